#include "Client/Download/DnPicture.h"

#include "Base/Compress/CmpApi.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <vector>

namespace {

unsigned Transparent(const DnImage& image) {
    unsigned count = 0;
    for (size_t i = 3; i < image.rgba.size(); i += 4)
        count += image.rgba[i] == 0;
    return count;
}

// Every picture the program carries decodes: the BC1 pictures with their transparent
// surroundings, the files to four channels at their sizes.
TEST(DnPicture, TheBuiltInPicturesDecode) {
    const struct {
        unsigned picture;
        int width, height;
        bool transparent;
    } pictures[] = {
        {DNPICTURE_LOGO, 228, 68, true},
        {DNPICTURE_LOGO_EAST, 228, 68, true},
        {DNPICTURE_FOLDER, 16, 16, true},
        {DNPICTURE_SIDE, 96, 240, false},
    };
    for (const auto& p : pictures) {
        std::shared_ptr<const DnImage> image = DnPictureGet(p.picture);
        ASSERT_TRUE(image) << p.picture;
        EXPECT_EQ(image->width, p.width) << p.picture;
        EXPECT_EQ(image->height, p.height) << p.picture;
        EXPECT_EQ(Transparent(*image) > 0, p.transparent) << p.picture;
        EXPECT_LT(Transparent(*image), (unsigned)(p.width * p.height)) << p.picture;
        EXPECT_EQ(DnPictureGet(p.picture), image) << "decoded once";
    }
    const struct {
        unsigned file;
        int width, height;
    } files[] = {{DNPICTURE_FILE_TITLE, 740, 250}, {DNPICTURE_FILE_FILL, 512, 32}, {DNPICTURE_FILE_BACKGROUND, 640, 400}};
    for (const auto& f : files) {
        std::shared_ptr<const DnImage> image = DnPictureGetFile(f.file);
        ASSERT_TRUE(image) << f.file;
        EXPECT_EQ(image->width, f.width) << f.file;
        EXPECT_EQ(image->height, f.height) << f.file;
        EXPECT_EQ(image->rgba.size(), (size_t)f.width * f.height * 4) << f.file;
    }
    EXPECT_GT(Transparent(*DnPictureGetFile(DNPICTURE_FILE_TITLE)), 0u);
    EXPECT_EQ(Transparent(*DnPictureGetFile(DNPICTURE_FILE_BACKGROUND)), 0u);
}

std::vector<uint8_t> Record(uint32_t width, uint32_t height, const std::vector<uint8_t>& blocks) {
    std::vector<uint8_t> packed(blocks.size());
    size_t packedBytes = 0;
    CmpCompress(packed.data(), &packedBytes, blocks.data(), blocks.size(), nullptr, 0, 0);
    std::vector<uint8_t> record;
    for (uint32_t w : {width, height, (uint32_t)packedBytes, (uint32_t)blocks.size()})
        for (int i = 0; i < 4; ++i)
            record.push_back((uint8_t)(w >> (8 * i)));
    record.insert(record.end(), packed.begin(), packed.begin() + (ptrdiff_t)packedBytes);
    return record;
}

// Blocks in rows: the second block of an 8 x 4 picture lands at x 4.
TEST(DnPicture, ARecordDecodesBlockByBlockAndABrokenOneFails) {
    std::vector<uint8_t> blocks(16, 0);
    const uint8_t red[8] = {0x00, 0xF8, 0x00, 0xF8, 0, 0, 0, 0}, blue[8] = {0x1F, 0x00, 0x1F, 0x00, 0, 0, 0, 0};
    memcpy(blocks.data(), red, 8);
    memcpy(blocks.data() + 8, blue, 8);
    std::vector<uint8_t> record = Record(8, 4, blocks);
    DnImage image;
    ASSERT_TRUE(DnPictureDecode(record.data(), record.size(), &image));
    EXPECT_EQ(image.rgba[0], 255);
    EXPECT_EQ(image.rgba[2], 0);
    EXPECT_EQ(image.rgba[4 * 4 + 2], 255);
    EXPECT_EQ(image.rgba[4 * 4 + 0], 0);
    const struct {
        std::vector<uint8_t> record;
        const char* why;
    } broken[] = {
        {Record(6, 4, blocks), "a width of no whole blocks"},
        {Record(8, 8, blocks), "fewer blocks than the size"},
        {std::vector<uint8_t>(record.begin(), record.end() - 1), "cut short"},
        {std::vector<uint8_t>(10, 0), "no header"},
        {Record(0, 4, {}), "empty"},
    };
    for (const auto& b : broken) {
        DnImage out;
        EXPECT_FALSE(DnPictureDecode(b.record.data(), b.record.size(), &out)) << b.why;
    }
    DnImage out;
    EXPECT_FALSE(DnPictureDecodeFile("not a picture", 13, &out));
}

}  // namespace
