#include "Engine/Gr/Img/ImgJpeg.h"

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <stdio.h>
#include <string.h>
#include <vector>

#include <jpeglib.h>

namespace {

// Decodes with libjpeg-turbo into blue, green, red, unused bytes; false on any error.
struct RefError {
    jpeg_error_mgr manager;
    bool failed;
};

void RefErrorExit(j_common_ptr info) {
    ((RefError*)info->err)->failed = true;
    // Without a jump back the library cannot go on; the test fails on the flag first.
    throw 0;
}

bool RefDecode(const TArray<uint8_t>& file, std::vector<uint8_t>* bgrx, unsigned* width, unsigned* height) {
    jpeg_decompress_struct info;
    RefError error = {};
    info.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = RefErrorExit;
    try {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, file.Ptr(), file.Count());
        jpeg_read_header(&info, TRUE);
        info.out_color_space = JCS_EXT_BGRX;
        jpeg_start_decompress(&info);
        *width = info.output_width;
        *height = info.output_height;
        bgrx->resize((size_t)*width * *height * 4);
        while (info.output_scanline < info.output_height) {
            JSAMPROW row = bgrx->data() + (size_t)info.output_scanline * *width * 4;
            jpeg_read_scanlines(&info, &row, 1);
        }
        jpeg_finish_decompress(&info);
    } catch (int) {
    }
    jpeg_destroy_decompress(&info);
    return !error.failed;
}

// A smooth picture: sharp colour edges would measure the chroma subsampling, not the writer.
void** MakeImage(const Coord2u& dims) {
    void** image = ImgMemAlloc(GR_FORMAT_XRGB_8888, dims, 1, nullptr);
    uint32_t* p = (uint32_t*)image[0];
    for (uint32_t y = 0; y < dims.y; ++y) {
        for (uint32_t x = 0; x < dims.x; ++x) {
            uint32_t r = x * 255 / dims.x, g = y * 255 / dims.y;
            uint32_t b = (uint32_t)(128 + 100 * sin(x / 9.0) * cos(y / 7.0));
            p[y * dims.x + x] = 0xFF000000 | r << 16 | g << 8 | b;
        }
    }
    return image;
}

}  // namespace

TEST(ImgJpeg, DecodesCloseToTheImage) {
    const Coord2u dims = {97, 61};
    void** image = MakeImage(dims);
    TArray<uint8_t> file(65536);
    ASSERT_TRUE(GrImageSaveToMemory(&file, u"shot.JPG", (const void* const*)image, nullptr, GR_FORMAT_XRGB_8888,
                                    dims, 1));
    ASSERT_GE(file.Count(), 4u);
    EXPECT_EQ(file[0], 0xFF);
    EXPECT_EQ(file[1], 0xD8);
    EXPECT_EQ(file[file.Count() - 2], 0xFF);
    EXPECT_EQ(file[file.Count() - 1], 0xD9);
    std::vector<uint8_t> decoded;
    unsigned width = 0, height = 0;
    ASSERT_TRUE(RefDecode(file, &decoded, &width, &height));
    ASSERT_EQ(width, dims.x);
    ASSERT_EQ(height, dims.y);
    const uint8_t* source = (const uint8_t*)image[0];
    double squares = 0;
    for (size_t i = 0; i < decoded.size(); ++i) {
        if (i % 4 == 3)
            continue;
        double d = (double)decoded[i] - source[i];
        squares += d * d;
    }
    double mse = squares / (dims.x * dims.y * 3.0);
    double psnr = 10 * log10(255.0 * 255.0 / mse);
    EXPECT_GT(psnr, 38.0);
    MemFree(image);
}

TEST(ImgJpeg, RefusesWhatItCannotWrite) {
    struct Case {
        const char* name;
        unsigned format;
        Coord2u dims;
        unsigned levels;
    };
    const Case cases[] = {
        {"RGB 888", GR_FORMAT_RGB_888, {8, 8}, 1},
        {"ARGB 8888", GR_FORMAT_ARGB_8888, {8, 8}, 1},
        {"two levels", GR_FORMAT_XRGB_8888, {8, 8}, 2},
        {"width 0", GR_FORMAT_XRGB_8888, {0, 8}, 1},
        {"height 0", GR_FORMAT_XRGB_8888, {8, 0}, 1},
    };
    uint32_t pixels[64] = {};
    const void* slots[2] = {pixels, pixels};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TArray<uint8_t> file(65536);
        EXPECT_FALSE(ImgJpegSave(slots, nullptr, c.format, c.dims, c.levels, &file));
        EXPECT_EQ(file.Count(), 0u);
    }
}

// The encoder's own refusal comes back as false instead of ending the process.
TEST(ImgJpeg, EncoderErrorReturnsFalse) {
    const Coord2u dims = {65501, 1};
    std::vector<uint32_t> row(dims.x);
    const void* slots[1] = {row.data()};
    TArray<uint8_t> file(65536);
    EXPECT_FALSE(ImgJpegSave(slots, nullptr, GR_FORMAT_XRGB_8888, dims, 1, &file));
    EXPECT_TRUE(ImgJpegSave(slots, nullptr, GR_FORMAT_XRGB_8888, {64, 1}, 1, &file));
}
