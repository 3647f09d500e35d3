#include "Engine/Gr/GrTextureCube.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Engine/Gr/GrFrustum.h"  // IGrTransformShutdown, for the device fixture
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// A one-level ARGB 8888 DDS cube map whose face f is all colours[f].
std::string CubeFile(uint32_t side, const uint32_t colours[6], uint32_t height = 0) {
    Coord2u dims = {side, height ? height : side};
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    std::fill((uint32_t*)slots[0], (uint32_t*)slots[0] + dims.x * dims.y, colours[0]);
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"cube.dds", slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1));
    GrImageFree(slots);
    std::string bytes((const char*)file.Ptr(), file.Count());
    uint32_t caps2 = 0x200 | 0xFC00;  // a cube map with all six faces
    memcpy(&bytes[112], &caps2, 4);
    for (unsigned face = 1; face < 6; ++face)
        for (uint32_t i = 0; i < dims.x * dims.y; ++i)
            bytes.append((const char*)&colours[face], 4);
    return bytes;
}

class GrTextureCubeTest : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("GrTextureCube");
        TestGrDeviceFixture::SetUp();
    }
    void TearDown() override {
        EXPECT_EQ(IGrTextureCubeGetCount(), 0u);
        TestGrDeviceFixture::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    std::u16string Path(const std::string& name) { return GrTestWide((m_folder / name).string()); }
    // The services a driver reads textures through.
    const IGrDdiServices& S() { return m_driver->m_services ? *m_driver->m_services : *IGrDdiServicesGet(); }
    // One level of one face as a driver receives it, in ARGB 8888.
    std::vector<uint32_t> Face(HGrTextureCube texture, uint32_t face, uint32_t level) {
        uint32_t id = IGrTextureGetId(IGrTextureCubeGet(texture));
        uint32_t side = std::max(4u >> level, 1u);
        uint32_t dims[2], levels, flags;
        S().textureGetDesc(id, dims, &levels, &flags);
        if (dims[0] > 4)
            side = std::max(dims[0] >> level, 1u);
        std::vector<uint32_t> pixels(side * side, 0x12345678);
        S().textureCubeBlt(id, face, pixels.data(), GR_FORMAT_ARGB_8888, side * 4, level);
        return pixels;
    }

    std::filesystem::path m_folder;
};

}  // namespace

TEST_F(GrTextureCubeTest, MissingFileGivesSixTransparentFacesWithThreeLevels) {
    TestLogLines lines;
    std::u16string path = Path("Missing.dds");
    HGrTextureCube texture = GrTextureCubeCreateFromFile(path.c_str(), 0);
    std::string message = "Cube texture '" + (m_folder / "Missing.dds").string() + "' file not found";
    EXPECT_EQ(lines.ReadErrors(), std::vector<std::string>{message});

    CIGrTexture* instance = IGrTextureCubeGet(texture);
    EXPECT_EQ(IGrTextureGetType(instance), DDI_TEXTURE_CUBE);
    EXPECT_TRUE(IGrTextureIsReady(instance));
    uint32_t id = IGrTextureGetId(instance);
    uint32_t dims[2], levels, flags, format, bits;
    S().textureGetDesc(id, dims, &levels, &flags);
    EXPECT_EQ(dims[0], 4u);
    EXPECT_EQ(dims[1], 4u);
    EXPECT_EQ(levels, 3u);
    ASSERT_EQ(S().textureGetFormat(id, 0, &format, &bits), 1u);
    EXPECT_EQ(format, (uint32_t)GR_FORMAT_DXT1);
    EXPECT_EQ(S().textureIdGetType(id), DDI_TEXTURE_CUBE);
    for (uint32_t face = 0; face < 6; ++face)
        for (uint32_t level = 0; level < 3; ++level)
            for (uint32_t p : Face(texture, face, level))
                EXPECT_EQ(p >> 24, 0u) << "face " << face << " level " << level;

    // The name is not cached: a second request makes its own placeholder and logs again.
    HGrTextureCube again = GrTextureCubeCreateFromFile(path.c_str(), 0);
    EXPECT_NE(IGrTextureCubeGet(again), instance);
    EXPECT_EQ(lines.ReadErrors().size(), 1u);
    HandleClose(again);
    HandleClose(texture);
}

TEST_F(GrTextureCubeTest, OneLevelPlaceholderHasOneLevel) {
    std::u16string path = Path("Missing.dds");
    HGrTextureCube texture = GrTextureCubeCreateFromFile(path.c_str(), GR_TEXTURE_ONE_LEVEL);
    uint32_t dims[2], levels, flags;
    S().textureGetDesc(IGrTextureGetId(IGrTextureCubeGet(texture)), dims, &levels, &flags);
    EXPECT_EQ(levels, 1u);
    HandleClose(texture);
}

TEST_F(GrTextureCubeTest, TwoRequestsShareOneReadOnlyInstance) {
    const uint32_t colours[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    TestWriteFile(m_folder / "Sky.dds", CubeFile(8, colours));
    std::u16string path = Path("Sky.dds");
    std::u16string shouted = Path("SKY.DDS");
    HGrTextureCube first = GrTextureCubeCreateFromFile(path.c_str(), 0);
    HGrTextureCube second = GrTextureCubeCreateFromFile(shouted.c_str(), GR_TEXTURE_REDUCE_LESS);
    EXPECT_NE(first, second);
    CIGrTexture* instance = IGrTextureCubeGet(first);
    EXPECT_EQ(IGrTextureCubeGet(second), instance);
    auto* data = static_cast<CIGrTextureCubeData*>(IGrObjectGetData(instance));
    EXPECT_EQ(data->m_readOnlyTexture, instance);
    EXPECT_EQ(data->m_ownerCount, 1u);
    EXPECT_TRUE(data->m_flags & GR_TEXTURE_REDUCE_LESS);  // the later request's flags joined in
    EXPECT_EQ(IGrTextureCubeGetCount(), 1u);
    // A cube texture is never a two-dimensional one, even by the same name.
    HGrTexture flat = GrTextureCreateFromFile(path.c_str(), 0);
    EXPECT_NE(IGrTextureGet(flat), instance);
    HandleClose(flat);
    HandleClose(first);
    EXPECT_EQ(IGrTextureCubeGetCount(), 1u);
    HandleClose(second);
}

TEST_F(GrTextureCubeTest, FacesReachTheDriverInTheDecodersOrder) {
    const uint32_t colours[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    TestWriteFile(m_folder / "Sky.dds", CubeFile(8, colours));
    std::u16string path = Path("Sky.dds");
    HGrTextureCube texture = GrTextureCubeCreateFromFile(path.c_str(), 0);
    uint32_t id = IGrTextureGetId(IGrTextureCubeGet(texture));
    // The driver's description request finishes the read creation started.
    uint32_t dims[2], levels, flags;
    S().textureGetDesc(id, dims, &levels, &flags);
    EXPECT_EQ(dims[0], 8u);
    EXPECT_EQ(levels, 4u);  // the missing levels are generated
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < levels; ++level) {
            std::vector<uint32_t> pixels = Face(texture, face, level);
            EXPECT_EQ(pixels.size(), (size_t)(64u >> (2 * level)));
            for (uint32_t p : pixels)
                ASSERT_EQ(p, colours[face]) << "face " << face << " level " << level;
        }
    }
    HandleClose(texture);
}

// An archive file that arrives after the request: the cube step tries it no sooner than ten
// frames on, counting its own frames.
TEST_F(GrTextureCubeTest, AnArchiveFileFillsInByTheCubeStep) {
    HArchive archive = FileOpenArchive(GrTestWide((m_folder / "Data.dat").string()).c_str(),
                                       FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ASSERT_TRUE(archive);
    FileSetDefaultArchive(archive);
    char16_t path[FILE_ID_MAX_PATH + 1] = {};
    MakeArchiveFilePath(path, 0x51235);
    TestLogLines lines;
    HGrTextureCube texture = GrTextureCubeCreateFromFile(path, 0);
    EXPECT_TRUE(lines.ReadErrors().empty());  // it may still arrive
    auto* data = static_cast<CIGrTextureCubeData*>(IGrObjectGetData(IGrTextureCubeGet(texture)));
    EXPECT_FALSE(data->m_ready);
    EXPECT_EQ(Face(texture, 3, 0)[0] >> 24, 0u);  // drivers meanwhile get the placeholder

    const uint32_t colours[6] = {0xFF101010, 0xFF202020, 0xFF303030, 0xFF404040, 0xFF505050, 0xFF606060};
    std::string bytes = CubeFile(4, colours);
    HFile file = FileOpenArchiveId(archive, 0x51235, 0, FILE_OPEN_WRITE, nullptr);
    ASSERT_TRUE(file);
    FileWrite(file, bytes.data(), (uint32_t)bytes.size());
    HandleClose(file);
    FileArchiveWaitCommitted(archive);

    uint32_t twoDFrame = IGrTextureFileGetFrame();
    uint32_t start = IGrTextureCubeGetFrame();
    for (int i = 1; i < 10; ++i) {
        IGrTextureCubeEndFrame();
        ASSERT_EQ(data->m_file->m_file, nullptr) << "frame " << i;  // not tried yet
    }
    uint32_t filled = 0;
    for (int i = 10; i <= 40 && !filled; ++i) {
        IGrTextureCubeEndFrame();
        for (int wait = 0; wait < 20000 && data->m_file->m_file && !FileIsReadDone(data->m_file->m_file); ++wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (data->m_ready)
            filled = IGrTextureCubeGetFrame() - start;
    }
    EXPECT_GE(filled, 10u);
    EXPECT_TRUE(data->m_valid);
    EXPECT_EQ(Face(texture, 5, 0)[0], colours[5]);
    EXPECT_EQ(IGrTextureFileGetFrame(), twoDFrame);  // the two caches count their own frames
    EXPECT_TRUE(lines.ReadErrors().empty());
    HandleClose(texture);
    FileSetDefaultArchive(nullptr);
    HandleClose(archive);
}

TEST_F(GrTextureCubeTest, UnusableFilesBecomeThePlaceholder) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* message;
    };
    const uint32_t colours[6] = {0xFF000001, 0xFF000002, 0xFF000003, 0xFF000004, 0xFF000005, 0xFF000006};
    std::string plain = CubeFile(8, colours);
    uint32_t flat = 0;
    memcpy(&plain[112], &flat, 4);  // an ordinary two-dimensional DDS
    std::string noMipGenerator = CubeFile(8, colours);
    uint32_t fourCc = 0x4;
    memcpy(&noMipGenerator[80], &fourCc, 4);
    memcpy(&noMipGenerator[84], "DXTN", 4);  // missing levels of this format cannot be generated
    const Case cases[] = {
        {"Plain.dds", plain, "Cube texture '%s' format unrecognized"},
        {"Junk.dds", "not an image at all", "Cube texture '%s' format unrecognized"},
        {"Tiny.dds", CubeFile(2, colours), "Cube texture '%s' dimensions too small"},
        {"Odd.dds", CubeFile(12, colours), "Cube texture '%s' dimensions not a power of two"},
        {"Short.dds", noMipGenerator, "Cube texture '%s' format unrecognized"},
        {"Oblong.dds", CubeFile(8, colours, 4), "Cube texture '%s' format unrecognized"},  // faces are square
    };
    for (const Case& c : cases) {
        TestWriteFile(m_folder / c.name, c.bytes);
        TestLogLines lines;
        std::u16string path = Path(c.name);
        HGrTextureCube texture = GrTextureCubeCreateFromFile(path.c_str(), 0);
        uint32_t dims[2], levels, flags;
        S().textureGetDesc(IGrTextureGetId(IGrTextureCubeGet(texture)), dims, &levels, &flags);
        std::string message = c.message;
        message.replace(message.find("%s"), 2, (m_folder / c.name).string());
        EXPECT_EQ(lines.ReadErrors(), std::vector<std::string>{message}) << c.name;
        auto* data = static_cast<CIGrTextureCubeData*>(IGrObjectGetData(IGrTextureCubeGet(texture)));
        EXPECT_FALSE(data->m_valid) << c.name;
        EXPECT_EQ(dims[0], 4u) << c.name;
        EXPECT_EQ(Face(texture, 0, 0)[0] >> 24, 0u) << c.name;
        HandleClose(texture);
    }
}

TEST_F(GrTextureCubeTest, CreateFromFacesCopiesOrAdopts) {
    Coord2u dims = {4, 4};
    void*** faces = ImgMemAllocUnpaletted(GR_FORMAT_ARGB_8888, dims, 3);
    for (unsigned face = 0; face < 6; ++face)
        for (unsigned level = 0; level < 3; ++level)
            std::fill((uint32_t*)faces[face][level], (uint32_t*)faces[face][level] + (16u >> (2 * level)),
                      0xFF000000u + face);
    HGrTextureCube copied = GrTextureCubeCreate(faces, GR_FORMAT_ARGB_8888, dims, 3, 0);
    auto* copy = static_cast<CIGrTextureCubeData*>(IGrObjectGetData(IGrTextureCubeGet(copied)));
    EXPECT_NE(copy->m_bits, faces);
    HGrTextureCube adopted = GrTextureCubeCreate(faces, GR_FORMAT_ARGB_8888, dims, 3, GR_TEXTURE_TRANSFER_OWNERSHIP);
    auto* own = static_cast<CIGrTextureCubeData*>(IGrObjectGetData(IGrTextureCubeGet(adopted)));
    EXPECT_EQ(own->m_bits, faces);
    for (uint32_t face = 0; face < 6; ++face)
        EXPECT_EQ(Face(copied, face, 2)[0], 0xFF000000u + face);
    HandleClose(copied);
    HandleClose(adopted);
}

TEST_F(GrTextureCubeTest, MisuseStops) {
    std::u16string path = Path("Sky.dds");
    EXPECT_ASSERT(GrTextureCubeCreateFromFile(path.c_str(), GR_TEXTURE_ENABLE_MODIFICATION),
                  "!(flags & GR_TEXTURE_ENABLE_MODIFICATION)");
    EXPECT_ASSERT(GrTextureCubeCreateFromFile(path.c_str(), GR_TEXTURE_CURSOR), "!(flags & GR_TEXTURE_CURSOR)");
    EXPECT_ASSERT(GrTextureCubeCreateFromFile(nullptr, 0), "filename");
    void*** faces = ImgMemAllocUnpaletted(GR_FORMAT_ARGB_8888, Coord2u{8, 8}, 1);
    EXPECT_ASSERT(GrTextureCubeCreate(faces, GR_FORMAT_ARGB_8888, Coord2u{6, 6}, 1, 0),
                  "!CIGrTextureCubeData::CheckDimsError(dims)");
    MemFree(faces);
}
