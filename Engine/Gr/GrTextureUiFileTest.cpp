#include "Engine/Gr/GrImage.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Services/Riff.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::string Words(std::initializer_list<uint32_t> words) {
    std::string out;
    for (uint32_t w : words)
        out.append((const char*)&w, 4);
    return out;
}

// A container of type with chunk id holding chunk.
std::string Container(unsigned type, uint32_t id, const std::string& chunk) {
    HRiff riff = RiffCreate(type);
    TArray<uint8_t>* buffer = RiffWriteChunkBegin(riff, id);
    for (char c : chunk)
        buffer->Add((uint8_t)c);
    RiffWriteChunkEnd(riff, id);
    TArray<uint8_t> bytes;
    RiffSave(riff, &bytes);
    HandleClose(riff);
    return std::string((const char*)bytes.Ptr(), bytes.Count());
}

// The image chunk of a picture: its header {1, ignored, 1, offset}, then the image at offset.
std::string PictureChunk(const std::string& image, uint32_t offset = 16) {
    std::string chunk = Words({1, 0x12345678, 1, offset});
    chunk.resize(offset < 16 ? 16 : offset, '\0');
    return chunk + image;
}

CIGrTexture2dData* Data(HGrTexture texture) {
    return IGrTextureGet(texture)->m_data;
}

// Level 0 as the driver receives it, in ARGB 8888.
std::vector<uint32_t> DriverPixels(HGrTexture texture) {
    const IGrDdiServices& s = *IGrDdiServicesGet();
    uint32_t id = IGrTextureGetId(IGrTextureGet(texture));
    uint32_t dims[2], levels, flags;
    s.textureGetDesc(id, dims, &levels, &flags);
    std::vector<uint32_t> pixels(dims[0] * dims[1], 0x12345678);
    s.textureBlt(id, pixels.data(), GR_FORMAT_ARGB_8888, dims[0] * 4, 0);
    return pixels;
}

class GrTextureUiFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("GrTextureUiFile");
    }
    void TearDown() override {
        if (m_archive) {
            FileSetDefaultArchive(nullptr);
            HandleClose(m_archive);
        }
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        IGrIdShutdown();
        std::filesystem::remove_all(m_folder);
    }
    std::u16string Write(const std::string& name, const std::string& bytes) {
        TestWriteFile(m_folder / name, bytes);
        return GrTestWide((m_folder / name).string());
    }
    void OpenArchive() {
        m_archive = FileOpenArchive(GrTestWide((m_folder / "Data.dat").string()).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE,
                                    nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        FileSetDefaultArchive(m_archive);
    }
    void Store(uint32_t fileId, unsigned stream, const std::string& bytes) {
        HFile file = FileOpenArchiveId(m_archive, fileId, stream, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, bytes.data(), (uint32_t)bytes.size());
        HandleClose(file);
        FileArchiveWaitCommitted(m_archive);
    }
    static std::u16string ArchivePath(uint32_t fileId, unsigned stream = 0) {
        char16_t path[FILE_ID_MAX_PATH + 1] = {};
        MakeArchiveFileStreamPath(path, fileId, stream);
        return std::u16string(path);
    }
    std::filesystem::path m_folder;
    HArchive m_archive = nullptr;
};

}  // namespace

// A container file's image chunk becomes the first texture, which takes over the decoded
// image; the second output is only for archive files.
TEST_F(GrTextureUiFileTest, ContainerFileOnDiskGivesTheFirstTexture) {
    for (unsigned type : {2u, 5u}) {
        SCOPED_TRACE(type);
        std::u16string path =
            Write("portrait.ffgm", Container(type, 4003, PictureChunk(GrTestImageFile({8, 4}, 0xFF102030), 24)));
        HGrTexture first = nullptr, second = (HGrTexture)&second;
        GrTextureLoadUiFile(path.c_str(), &first, GR_TEXTURE_ONE_LEVEL, &second, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(second, nullptr);
        EXPECT_EQ(Data(first)->m_format, (uint32_t)GR_FORMAT_ARGB_8888);
        EXPECT_EQ(Data(first)->m_dims[0], 8u);
        EXPECT_EQ(Data(first)->m_dims[1], 4u);
        EXPECT_TRUE(Data(first)->m_flags & GR_TEXTURE_ONE_LEVEL);
        EXPECT_EQ(DriverPixels(first), std::vector<uint32_t>(32, 0xFF102030));
        HandleClose(first);
    }
}

// An image chunk whose image does not decode, or decodes to an image no texture can hold
// (logged), gives the model library's white 4 x 4 texture, modifiable.
TEST_F(GrTextureUiFileTest, UndecodableImageGivesTheWhiteTexture) {
    const struct {
        const char* name;
        std::string image;
        bool logged;
    } cases[] = {
        {"junk", "not an image at all", false},
        {"empty", "", false},
        {"6 x 4 pixels", GrTestImageFile({6, 4}, 0xFF102030), true},
        {"2 x 2 pixels", GrTestImageFile({2, 2}, 0xFF102030), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TestLogLines log;
        std::u16string path = Write("broken.ffgm", Container(2, 4003, PictureChunk(c.image)));
        HGrTexture first = nullptr;
        GrTextureLoadUiFile(path.c_str(), &first, 0, nullptr, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(Data(first)->m_format, (uint32_t)GR_FORMAT_DXT1);
        EXPECT_EQ(Data(first)->m_dims[0], 4u);
        EXPECT_EQ(Data(first)->m_levels, 3u);
        EXPECT_TRUE(Data(first)->m_flags & GR_TEXTURE_ENABLE_MODIFICATION);
        EXPECT_EQ(DriverPixels(first), std::vector<uint32_t>(16, 0xFFFFFFFF));
        HandleClose(first);
        std::vector<std::string> errors = log.ReadErrors();
        ASSERT_EQ(errors.size(), c.logged ? 1u : 0u);
        if (c.logged) {
            EXPECT_NE(errors[0].find("cannot be a texture"), std::string::npos) << errors[0];
        }
    }
}

// Whatever is not a container of type 2 or 5 with a well-formed image chunk leaves the
// output null, without a texture made.
TEST_F(GrTextureUiFileTest, BadContainersAndChunkHeadersLeaveTheOutputNull) {
    std::string image = GrTestImageFile({4, 4}, 0xFF00FF00);
    std::string chunk = PictureChunk(image);
    auto withHeader = [&](std::initializer_list<uint32_t> header) {
        return Words(header) + image;
    };
    uint32_t length = (uint32_t)chunk.size();
    const struct {
        const char* name;
        std::string file;
    } cases[] = {
        {"no file", ""},
        {"not a container", image},
        {"container of type 3", Container(3, 4003, chunk)},
        {"no image chunk", Container(2, 4004, chunk)},
        {"first word 0", Container(2, 4003, withHeader({0, 0, 1, 16}))},
        {"third word 2", Container(2, 4003, withHeader({1, 0, 2, 16}))},
        {"offset inside the header", Container(2, 4003, withHeader({1, 0, 1, 15}))},
        {"offset past the chunk", Container(2, 4003, withHeader({1, 0, 1, length + 1}))},
        {"offset far past the chunk", Container(2, 4003, withHeader({1, 0, 1, 0xFFFFFFF0}))},
        {"chunk shorter than its header", Container(2, 4003, Words({1, 0, 1}))},
        {"container cut inside the chunk", Container(2, 4003, chunk).substr(0, 20)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::u16string path = c.file.empty() ? GrTestWide((m_folder / "absent").string()) : Write("bad.ffgm", c.file);
        HGrTexture first = (HGrTexture)&first;
        GrTextureLoadUiFile(path.c_str(), &first, 0, nullptr, 0);
        EXPECT_EQ(first, nullptr);
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        if (!c.file.empty()) {
            EXPECT_EQ(IGrTextureLoadUiContainer(c.file.data(), (uint32_t)c.file.size(), 0), nullptr);
        }
    }
    // The image may end the chunk exactly: an empty image, which does not decode.
    std::string empty = Container(2, 4003, withHeader({1, 0, 1, length}).substr(0, length));
    HGrTexture texture = IGrTextureLoadUiContainer(empty.data(), (uint32_t)empty.size(), 0);
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(Data(texture)->m_format, (uint32_t)GR_FORMAT_DXT1);
    HandleClose(texture);
}

// A file-id path serves both outputs from streams 1 and 12 of the archive file.
TEST_F(GrTextureUiFileTest, ArchiveFileGivesStreamsOneAndTwelve) {
    OpenArchive();
    const uint32_t fileId = 0x52100;
    Store(fileId, 0, Container(5, 4003, PictureChunk(GrTestImageFile({4, 4}, 0xFF000000))));
    Store(fileId, 1, GrTestImageFile({8, 8}, 0xFF112233));
    Store(fileId, 12, GrTestImageFile({4, 4}, 0xFF445566));
    std::u16string path = ArchivePath(fileId);
    HGrTexture first = nullptr, second = nullptr;
    GrTextureLoadUiFile(path.c_str(), &first, 0, &second, GR_TEXTURE_ONE_LEVEL);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    ASSERT_NE(Data(first)->m_file, nullptr);
    EXPECT_EQ(std::u16string(Data(first)->m_file->m_name), ArchivePath(fileId, 1));
    EXPECT_EQ(std::u16string(Data(second)->m_file->m_name), ArchivePath(fileId, 12));
    EXPECT_TRUE(Data(second)->m_flags & GR_TEXTURE_ONE_LEVEL);
    EXPECT_EQ(DriverPixels(first), std::vector<uint32_t>(64, 0xFF112233));
    EXPECT_EQ(DriverPixels(second), std::vector<uint32_t>(16, 0xFF445566));
    HandleClose(first);
    HandleClose(second);

    // Only the outputs asked for.
    second = (HGrTexture)&second;
    GrTextureLoadUiFile(path.c_str(), nullptr, 0, &second, 0);
    ASSERT_NE(second, nullptr);
    HandleClose(second);
}

TEST_F(GrTextureUiFileTest, ArchiveFileWithoutItsStreamsGivesNothing) {
    OpenArchive();
    // Stream 12 missing: only the first.
    Store(0x52200, 0, "packed");
    Store(0x52200, 1, GrTestImageFile({4, 4}, 0xFF010203));
    HGrTexture first = nullptr, second = (HGrTexture)&second;
    GrTextureLoadUiFile(ArchivePath(0x52200).c_str(), &first, 0, &second, 0);
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(second, nullptr);
    HandleClose(first);

    // A file the archive lacks, which the model library cannot unpack either.
    first = (HGrTexture)&first;
    second = (HGrTexture)&second;
    GrTextureLoadUiFile(ArchivePath(0x52300).c_str(), &first, 0, &second, 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);

    // The file without picture streams.
    Store(0x52400, 0, "packed");
    GrTextureLoadUiFile(ArchivePath(0x52400).c_str(), &first, 0, &second, 0);
    EXPECT_EQ(first, nullptr);
    EXPECT_EQ(second, nullptr);
}
