#include "Engine/Gr/GrTextureFile.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureAccess.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/GrTextureTestFiles.h"
#include "Engine/Gr/Img/ImgBlt.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

namespace {

// A DDS file relabelled as a format whose missing levels cannot be generated.
std::string WithoutMipGenerator(std::string file) {
    uint32_t fourCc = 0x4;  // the pixel format is a four-character code
    memcpy(&file[80], &fourCc, 4);
    memcpy(&file[84], "DXTN", 4);
    return file;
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

bool IsPlaceholder(HGrTexture texture) {
    std::vector<uint32_t> pixels = DriverPixels(texture);
    if (pixels.size() != 16)
        return false;
    for (uint32_t p : pixels)
        if (p >> 24)
            return false;
    return true;
}

// Waits until the file read an entry started has completed (reads run on the worker pool).
void WaitForRead(CIGrTextureFile* entry) {
    for (int i = 0; i < 20000 && entry && entry->m_file && !FileIsReadDone(entry->m_file); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class GrTextureFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_folder = TestMakeTempFolder("GrTextureFile");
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
    std::string Write(const std::string& name, const std::string& bytes) {
        std::filesystem::path path = m_folder / name;
        TestWriteFile(path, bytes);
        return path.string();
    }
    void OpenArchive() {
        m_archive = FileOpenArchive(GrTestWide((m_folder / "Data.dat").string()).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE,
                                    nullptr, nullptr);
        ASSERT_TRUE(m_archive);
        FileSetDefaultArchive(m_archive);
    }
    void Store(uint32_t fileId, const std::string& bytes) {
        HFile file = FileOpenArchiveId(m_archive, fileId, 0, FILE_OPEN_WRITE, nullptr);
        ASSERT_TRUE(file);
        FileWrite(file, bytes.data(), (uint32_t)bytes.size());
        HandleClose(file);
        FileArchiveWaitCommitted(m_archive);
    }
    static std::u16string ArchivePath(uint32_t fileId) {
        char16_t path[FILE_ID_MAX_PATH + 1] = {};
        MakeArchiveFilePath(path, fileId);
        return std::u16string(path);
    }
    std::filesystem::path m_folder;
    HArchive m_archive = nullptr;
};

}  // namespace

TEST_F(GrTextureFileTest, OneDataPerNameAndMipWishIgnoringCase) {
    Write("Stone.dds", GrTestImageFile({8, 8}, 0xFF204060));
    std::u16string path = GrTestWide((m_folder / "Stone.dds").string());
    std::u16string shouted = GrTestWide((m_folder / "STONE.DDS").string());
    HGrTexture plain = GrTextureCreateFromFile(path.c_str(), 0);
    HGrTexture again = GrTextureCreateFromFile(shouted.c_str(), 0);  // found by name, never opened
    HGrTexture oneLevel = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_ONE_LEVEL);
    HGrTexture modifiable = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_ENABLE_MODIFICATION);
    EXPECT_EQ(IGrTextureGetCount(), 2u);
    EXPECT_EQ(IGrTextureGet(plain), IGrTextureGet(again));
    EXPECT_NE(Data(plain), Data(oneLevel));
    EXPECT_EQ(Data(plain), Data(modifiable));
    EXPECT_NE(IGrTextureGet(plain), IGrTextureGet(modifiable));
    EXPECT_EQ(Data(plain)->m_flags & 0x42u, 0x42u);  // the later request's flags joined in

    IGrTexturePrepare(IGrTextureGet(plain));
    IGrTexturePrepare(IGrTextureGet(oneLevel));
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(plain)));
    EXPECT_EQ(Data(plain)->m_levels, 4u);
    EXPECT_EQ(Data(oneLevel)->m_levels, 1u);
    EXPECT_EQ(DriverPixels(plain), std::vector<uint32_t>(64, 0xFF204060));
    for (HGrTexture t : {plain, again, oneLevel, modifiable})
        HandleClose(t);
}

TEST_F(GrTextureFileTest, UnusableFilesAreLoggedAndDrawAsThePlaceholder) {
    struct Case {
        const char* name;
        std::string bytes;  // empty: no file
        const char* message;
    } cases[] = {
        {"small.dds", GrTestImageFile({2, 8}, 0xFFFFFFFF), "dimensions too small"},
        {"odd.dds", GrTestImageFile({48, 64}, 0xFFFFFFFF), "dimensions not a power of two"},
        {"noise.dds", "these bytes are no image at all", "format unrecognized"},
        // One level of a format the mip generator does not know, where a chain is wanted.
        {"short.dds", WithoutMipGenerator(GrTestImageFile({8, 8}, 0xFFFFFFFF)), "format unrecognized"},
        {"missing.dds", "", "file not found"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string path = (m_folder / c.name).string();
        if (!c.bytes.empty())
            Write(c.name, c.bytes);
        TestLogLines lines;
        HGrTexture texture = GrTextureCreateFromFile(GrTestWide(path).c_str(), 0);
        IGrTexturePrepare(IGrTextureGet(texture));
        EXPECT_EQ(lines.ReadErrors(), std::vector<std::string>{"Texture '" + path + "' " + c.message});
        EXPECT_EQ(Data(texture)->m_valid, 0u);
        EXPECT_EQ(Data(texture)->m_format, (uint32_t)GR_FORMAT_DXT1);
        EXPECT_TRUE(IsPlaceholder(texture));
        // A missing ordinary file is not cached: each request tries again.
        HGrTexture again = GrTextureCreateFromFile(GrTestWide(path).c_str(), GR_TEXTURE_ENABLE_MODIFICATION);
        bool missing = c.bytes.empty();
        EXPECT_EQ(Data(again) == Data(texture), !missing);
        EXPECT_EQ(lines.ReadErrors().size(), missing ? 1u : 0u);
        // Changes to a placeholder do nothing.
        GrTextureAdjustColor(again, 0.5f, 1, 0, 1, 1);
        EXPECT_TRUE(IsPlaceholder(again));
        HandleClose(again);
        HandleClose(texture);
    }
}

TEST_F(GrTextureFileTest, AnArchiveFileStoredAfterTheRequestFillsInTenFramesOnAtTheEarliest) {
    OpenArchive();
    std::u16string path = ArchivePath(0x51234);
    TestLogLines lines;
    HGrTexture texture = GrTextureCreateFromFile(path.c_str(), 0);
    // Nothing logged: an archive file may still arrive. Drivers meanwhile get the placeholder.
    EXPECT_TRUE(lines.ReadErrors().empty());
    EXPECT_FALSE(IGrTextureIsReady(IGrTextureGet(texture)));
    EXPECT_TRUE(IsPlaceholder(texture));
    // In the driver's own format: the transparent block converted.
    static const uint8_t block[8] = {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    for (uint32_t format : {GR_FORMAT_ARGB_4444, GR_FORMAT_DXT1, GR_FORMAT_ABGR_8888}) {
        SCOPED_TRACE(format);
        std::vector<uint8_t> got(64, 0xCD), want(64, 0xCD);
        unsigned pitch = 16;
        IGrDdiServicesGet()->textureBlt(IGrTextureGetId(IGrTextureGet(texture)), got.data(), format, pitch, 0);
        void* wantSlot = want.data();
        const void* source = block;
        ImgBltLevels(&wantSlot, nullptr, format, &pitch, &source, nullptr, GR_FORMAT_DXT1, nullptr, {4, 4}, 1, 0,
                     nullptr);
        EXPECT_EQ(got, want);
    }
    Store(0x51234, GrTestImageFile({16, 16}, 0xFF00FF00));
    uint32_t start = IGrTextureFileGetFrame();
    for (int i = 1; i < 10; ++i) {
        IGrTextureEndFrame();
        ASSERT_EQ(Data(texture)->m_file->m_file, nullptr) << "frame " << i;  // not tried yet
    }
    uint32_t filled = 0;
    for (int i = 10; i <= 40 && !filled; ++i) {
        IGrTextureEndFrame();
        WaitForRead(Data(texture)->m_file);
        if (IGrTextureIsReady(IGrTextureGet(texture)))
            filled = IGrTextureFileGetFrame() - start;
    }
    EXPECT_GE(filled, 10u);
    EXPECT_EQ(DriverPixels(texture), std::vector<uint32_t>(256, 0xFF00FF00));
    EXPECT_TRUE(lines.ReadErrors().empty());
    HandleClose(texture);
}

TEST_F(GrTextureFileTest, DriverNeedFinishesAReadUnderWay) {
    OpenArchive();
    std::u16string path = ArchivePath(0x51240);
    HGrTexture texture = GrTextureCreateFromFile(path.c_str(), 0);
    Store(0x51240, GrTestImageFile({8, 8}, 0xFF112233));
    for (int i = 0; i < 10; ++i)
        IGrTextureEndFrame();
    // Opened by the tenth step (and, when its read completed at once, decoded there too):
    // the driver's description waits for the read rather than taking the placeholder.
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture)) || Data(texture)->m_file->m_file);
    EXPECT_EQ(DriverPixels(texture), std::vector<uint32_t>(64, 0xFF112233));
    HandleClose(texture);
}

TEST_F(GrTextureFileTest, AFrameStepReadsAbout64KiB) {
    OpenArchive();
    const uint32_t first = 0x52000;
    std::vector<HGrTexture> textures;
    for (uint32_t i = 0; i < 6; ++i)
        textures.push_back(GrTextureCreateFromFile(ArchivePath(first + i).c_str(), 0));
    std::string file = GrTestImageFile({64, 64}, 0xFF808080);  // a little over 16 KiB
    ASSERT_GT(file.size(), 16384u);
    ASSERT_LT(file.size(), 65536u / 3);
    for (uint32_t i = 0; i < 6; ++i)
        Store(first + i, file);
    auto readyCount = [&] {
        unsigned n = 0;
        for (HGrTexture t : textures)
            n += IGrTextureIsReady(IGrTextureGet(t));
        return n;
    };
    for (int i = 0; i < 10; ++i)
        IGrTextureEndFrame();  // the tenth opens them all
    bool allOpened = true;
    for (HGrTexture t : textures) {
        WaitForRead(Data(t)->m_file);
        // A read that completed at once may already have been decoded by the tenth step, and
        // four of those would end that step before the rest were opened.
        allOpened &= IGrTextureIsReady(IGrTextureGet(t)) || Data(t)->m_file->m_file;
    }
    unsigned before = readyCount();
    if (allOpened) {
        for (int i = 0; i < 9; ++i)
            IGrTextureEndFrame();
        EXPECT_EQ(readyCount(), before);  // each waits ten frames between attempts
        IGrTextureEndFrame();
        EXPECT_EQ(readyCount(), std::min(before + 4, 6u));  // four files make 64 KiB
    }
    for (int i = 0; i < 40 && readyCount() < 6; ++i) {
        unsigned ready = readyCount();
        IGrTextureEndFrame();
        EXPECT_LE(readyCount(), ready + 4);
        for (HGrTexture t : textures)
            WaitForRead(Data(t)->m_file);
    }
    EXPECT_EQ(readyCount(), 6u);
    for (HGrTexture t : textures)
        HandleClose(t);
}

TEST_F(GrTextureFileTest, ReleasedBitsReloadOrBecomeThePlaceholderWhenTheFileWent) {
    std::string path = Write("rock.dds", GrTestImageFile({8, 8}, 0xFF445566));
    HGrTexture texture = GrTextureCreateFromFile(GrTestWide(path).c_str(), DDI_TEXTURE_TRANSFER_DEVICE);
    const IGrDdiServices& s = *IGrDdiServicesGet();
    uint32_t id = IGrTextureGetId(IGrTextureGet(texture));
    CIGrTexture2dData* data = Data(texture);
    auto upload = [&] {
        std::vector<uint32_t> pixels = DriverPixels(texture);
        s.textureTransferDone(id);
        return pixels;
    };
    auto reloadByFrames = [&] {
        for (int i = 0; i < 40 && !data->IsReady(); ++i) {
            IGrTextureEndFrame();
            WaitForRead(data->m_file);
        }
    };
    EXPECT_EQ(upload(), std::vector<uint32_t>(64, 0xFF445566));
    EXPECT_EQ(data->m_bits, nullptr);

    // The next description asks for the file again; until it is read the driver gets the
    // placeholder.
    EXPECT_TRUE(IsPlaceholder(texture));
    EXPECT_FALSE(data->IsReady());
    reloadByFrames();
    ASSERT_TRUE(data->IsReady());
    EXPECT_EQ(upload(), std::vector<uint32_t>(64, 0xFF445566));

    // Gone by the next reload: logged, and the placeholder for good.
    std::filesystem::remove(path);
    TestLogLines lines;
    uint32_t dims[2], levels, flags;
    s.textureGetDesc(id, dims, &levels, &flags);
    reloadByFrames();
    EXPECT_EQ(lines.ReadErrors(), std::vector<std::string>{"Texture '" + path + "' file not found"});
    EXPECT_EQ(data->m_valid, 0u);
    EXPECT_TRUE(IsPlaceholder(texture));
    HandleClose(texture);
}

TEST_F(GrTextureFileTest, AChangeBeforeTheFileArrivedWaitsAndTheNameIsFreeAtOnce) {
    OpenArchive();
    std::u16string path = ArchivePath(0x51250);
    HGrTexture changed = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_ENABLE_MODIFICATION);
    GrTextureAdjustColor(changed, 0.25f, 1, 0, 1, 1);
    EXPECT_NE(Data(changed)->m_modHead, nullptr);  // waits for the image
    HGrTexture fresh = GrTextureCreateFromFile(path.c_str(), 0);
    EXPECT_NE(Data(fresh), Data(changed));
    Store(0x51250, GrTestImageFile({4, 4}, 0xFF404040));
    for (int i = 0; i < 40 && !(IGrTextureIsReady(IGrTextureGet(changed)) && IGrTextureIsReady(IGrTextureGet(fresh)));
         ++i) {
        IGrTextureEndFrame();
        WaitForRead(Data(changed)->m_file);
        WaitForRead(Data(fresh)->m_file);
    }
    EXPECT_EQ(DriverPixels(changed), std::vector<uint32_t>(16, 0xFF808080));
    EXPECT_EQ(DriverPixels(fresh), std::vector<uint32_t>(16, 0xFF404040));
    HandleClose(changed);
    HandleClose(fresh);
}

TEST(GrTextureFileDeathTest, MisuseStops) {
    EXPECT_ASSERT(
        {
            HGrTexture t = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {4, 4}, 0, 0);
            IGrDdiServicesGet()->textureTransferDone(IGrTextureGetId(IGrTextureGet(t)));
        },
        "m_flags & DDI_TEXTURE_TRANSFER_DEVICE");
    EXPECT_ASSERT(GrTextureCreateFromFile(nullptr, 0), "filename");
    EXPECT_ASSERT(GrTextureCreateFromFile(u"a.dds", GR_TEXTURE_TRANSFER_OWNERSHIP),
                  "!(flags & GR_TEXTURE_TRANSFER_OWNERSHIP)");
}
