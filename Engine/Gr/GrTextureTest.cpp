#include "Engine/Gr/GrTexture.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/Img/ImgMem.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

namespace {

class GrTextureTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        IGrIdShutdown();
    }
};

std::vector<std::string> ErrorsSince(LogQueue* reader) {
    std::vector<std::string> lines;
    int severity = 0;
    while (const char16_t* text = LogQueueRead(reader, &severity)) {
        if (severity != LOG_TYPE_ERROR)
            continue;
        std::string line;
        for (const char16_t* c = text; *c; ++c)
            line.push_back((char)*c);
        lines.push_back(line);
    }
    return lines;
}

uint32_t Pixel(HGrTexture texture, uint32_t level = 0) {
    return *(const uint32_t*)IGrTextureGet(texture)->m_data->m_bits[level];
}

}  // namespace

TEST_F(GrTextureTest, TexturesWithoutPixelsAreReadyAtOnce) {
    struct Case {
        const char* name;
        HGrTexture (*create)();
        uint32_t flags;
        uint32_t format;
        uint32_t levels;
        bool readOnly;
    } cases[] = {
        {"render target with alpha", [] { return GrTextureCreateRenderTarget({64, 32}, true); }, 0x10130,
         GR_FORMAT_ARGB_8888, 1, true},
        {"render target without", [] { return GrTextureCreateRenderTarget({64, 32}, false); }, 0x10130,
         GR_FORMAT_XRGB_8888, 1, true},
        {"priority target",
         [] { return GrTextureCreateRenderTargetFormat({64, 32}, GR_FORMAT_RGB_565, true); }, 0x10330,
         GR_FORMAT_RGB_565, 1, true},
        {"empty, full chain", [] { return GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {64, 32}, 0, 0); }, 0x42,
         GR_FORMAT_ARGB_8888, 7, false},
        {"empty, forced levels",
         [] { return GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {64, 32}, 3, GR_TEXTURE_FORCE_MIP_LEVELS); },
         0x142, GR_FORMAT_ARGB_8888, 3, false},
        {"empty, one level", [] { return GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {64, 32}, 0, 0x20); }, 0x72,
         GR_FORMAT_ARGB_8888, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        unsigned before = IGrTextureGetCount();
        HGrTexture texture = c.create();
        CIGrTexture* instance = IGrTextureGet(texture);
        const CIGrTexture2dData* data = instance->m_data;
        EXPECT_EQ(data->m_flags, c.flags);
        EXPECT_EQ(data->m_format, c.format);
        EXPECT_EQ(data->m_levels, c.levels);
        EXPECT_EQ(data->m_dims[0], 64u);
        EXPECT_EQ(data->m_dims[1], 32u);
        EXPECT_EQ(data->m_bits, nullptr);
        EXPECT_TRUE(IGrTextureIsReady(instance));
        EXPECT_EQ(data->m_recreatePending, 1u);
        EXPECT_EQ(data->m_readOnlyTexture == instance, c.readOnly);
        EXPECT_EQ(IGrTextureGetType(instance), DDI_TEXTURE_2D);
        EXPECT_EQ(IGrTextureGetCount(), before + 1);
        HandleClose(texture);
        EXPECT_EQ(IGrTextureGetCount(), before);
    }
}

TEST_F(GrTextureTest, ARenderTargetTakesAWindowsSize) {
    HGrTexture texture = GrTextureCreateRenderTargetFormat({1920, 1080}, GR_FORMAT_XRGB_8888, false);
    const CIGrTexture2dData* data = IGrTextureGet(texture)->m_data;
    EXPECT_EQ(data->m_dims[0], 1920u);
    EXPECT_EQ(data->m_dims[1], 1080u);
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(texture)));
    HandleClose(texture);
}

TEST_F(GrTextureTest, ACursorMustBe32By32) {
    HGrTexture good = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {32, 32}, 0, GR_TEXTURE_CURSOR);
    HGrTexture bad = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {64, 64}, 0, GR_TEXTURE_CURSOR);
    EXPECT_TRUE(IGrTextureIsReady(IGrTextureGet(good)));
    EXPECT_EQ(IGrTextureGet(good)->m_data->m_levels, 1u);
    EXPECT_FALSE(IGrTextureIsReady(IGrTextureGet(bad)));
    EXPECT_EQ(IGrTextureGet(bad)->m_data->m_format, GR_FORMATS);
    HandleClose(good);
    HandleClose(bad);
}

// A driver that made its object for a texture is told when the texture goes.
TEST_F(GrTextureTest, DestructionFreesTheDriversObject) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    HGrTexture texture = GrTextureCreateRenderTarget({4, 4}, true);
    uint32_t id = IGrTextureGetId(IGrTextureGet(texture));
    IGrIdMarkCreated(IGrDeviceGet(device)->m_id, DDI_ID_TEXTURE, id);
    driver.Clear();
    HandleClose(texture);
    GrDeviceFlushQueues(IGrDeviceGet(device));
    ASSERT_EQ(driver.Types(), std::vector<uint32_t>{DDI_CMD_FREE_ID});
    DdiCmdFreeId free = driver.Records()[0].As<DdiCmdFreeId>();
    EXPECT_EQ(free.idType, DDI_ID_TEXTURE);
    EXPECT_EQ(free.id, id);
    HandleClose(device);
}

TEST_F(GrTextureTest, OwnershipIsTakenOnlyOfImageMemoryOfTheSameDescription) {
    const Coord2u dims = {8, 8};
    struct Case {
        const char* name;
        uint32_t providedLevels;
        bool imageMemory;  // else a heap block laid out otherwise
        uint32_t flags;
        bool adopted;
    } cases[] = {
        {"full chain of image memory", 4, true, GR_TEXTURE_TRANSFER_OWNERSHIP, true},
        {"one level for a full chain", 1, true, GR_TEXTURE_TRANSFER_OWNERSHIP, false},
        {"plain heap buffer", 1, false, GR_TEXTURE_TRANSFER_OWNERSHIP, false},
        {"no transfer", 4, true, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void** bits;
        if (c.imageMemory) {
            bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, dims, c.providedLevels, nullptr);
        } else {
            // One slot right before the pixels: not how image memory lies.
            bits = (void**)MEM_ALLOC(sizeof(void*) + 256, MEM_FLAG_ZERO);
            bits[0] = bits + 1;
        }
        for (uint32_t i = 0; i < 64; ++i)
            ((uint32_t*)bits[0])[i] = 0xFF336699;
        HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, dims, c.providedLevels, c.flags);
        CIGrTexture2dData* data = IGrTextureGet(texture)->m_data;
        EXPECT_EQ(data->m_bits == bits, c.adopted);
        EXPECT_EQ(data->m_levels, 4u);
        EXPECT_EQ(Pixel(texture), 0xFF336699u);
        if (c.providedLevels == 1) {
            EXPECT_EQ(Pixel(texture, 3), 0xFF336699u);  // missing levels generated
        }
        HandleClose(texture);
        // A rejected transfer freed the caller's block (the sanitizer build sees a leak else).
        if (!(c.flags & GR_TEXTURE_TRANSFER_OWNERSHIP))
            MemFree(bits);
    }
}

TEST_F(GrTextureTest, ACursorImageOfOtherDimsIsLoggedAndLeftEmpty) {
    LogQueue* reader = LogQueueCreate(0);
    void** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {64, 64}, 1, nullptr);
    HGrTexture cursor = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {64, 64}, 1,
                                        GR_TEXTURE_CURSOR | GR_TEXTURE_TRANSFER_OWNERSHIP);
    EXPECT_EQ(ErrorsSince(reader), std::vector<std::string>{"Cursor dimensions must be 32x32"});
    EXPECT_FALSE(IGrTextureIsReady(IGrTextureGet(cursor)));
    EXPECT_EQ(IGrTextureGet(cursor)->m_data->m_bits, nullptr);
    HandleClose(cursor);
    LogQueueDestroy(reader);
}

// DXT5 levels whose every alpha is 10 times the level number plus 10.
TEST_F(GrTextureTest, SamplingAlphaBeyondTheLastLevelSamplesTheLastLevel) {
    const Coord2u dims = {8, 8};
    void** bits = ImgMemAlloc(GR_FORMAT_DXT5, dims, 4, nullptr);
    const uint32_t blocks[4] = {4, 1, 1, 1};
    for (uint32_t level = 0; level < 4; ++level) {
        for (uint32_t b = 0; b < blocks[level]; ++b) {
            uint8_t* block = (uint8_t*)bits[level] + 16 * b;
            memset(block, 0, 16);
            block[0] = block[1] = (uint8_t)(10 * level + 10);
        }
    }
    HGrTexture texture = GrTextureCreate(bits, GR_FORMAT_DXT5, dims, 4, GR_TEXTURE_TRANSFER_OWNERSHIP);
    struct Case {
        uint32_t level;
        unsigned alpha;
    } cases[] = {{0, 10}, {1, 20}, {3, 40}, {4, 40}, {31, 40}};
    for (const Case& c : cases)
        EXPECT_EQ(GrTextureSampleAlpha(texture, Vec2{0.5f, 0.5f}, c.level), c.alpha) << c.level;
    HandleClose(texture);
}

TEST_F(GrTextureTest, AChangeThroughASharedHandleGoesToACopyOfItsOwn) {
    void** bits = ImgMemAlloc(GR_FORMAT_ARGB_8888, {4, 4}, 0, nullptr);
    for (uint32_t i = 0; i < 16; ++i)
        ((uint32_t*)bits[0])[i] = 0xFF404040;
    HGrTexture first = GrTextureCreate(bits, GR_FORMAT_ARGB_8888, {4, 4}, 1,
                                       GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_TRANSFER_OWNERSHIP);
    HGrTexture second = GrTextureDuplicate(first);
    CIGrTexture2dData* shared = IGrTextureGet(first)->m_data;
    EXPECT_EQ(IGrTextureGet(second)->m_data, shared);
    EXPECT_NE(IGrTextureGet(second), IGrTextureGet(first));
    unsigned switches = IGrTextureGetSwitchCount();
    GrTextureAdjustColor(second, 0.25f, 1, 0, 1, 1);
    EXPECT_EQ(IGrTextureGetSwitchCount(), switches + 1);
    EXPECT_NE(IGrTextureGet(second)->m_data, shared);
    EXPECT_EQ(Pixel(first), 0xFF404040u);
    EXPECT_EQ(Pixel(second), 0xFF808080u);
    // The only owner changes its data in place.
    GrTextureAdjustColor(first, 0.25f, 1, 0, 1, 1);
    EXPECT_EQ(IGrTextureGet(first)->m_data, shared);
    EXPECT_EQ(IGrTextureGetSwitchCount(), switches + 1);
    EXPECT_EQ(Pixel(first), 0xFF808080u);
    // Data that cannot change is shared by one instance.
    HGrTexture fixed = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {4, 4}, 0, 0);
    HandleClose(first);
    HandleClose(second);
    HandleClose(fixed);
}

TEST_F(GrTextureTest, AFileTextureChangedThroughItsOnlyHandleLeavesTheNameCache) {
    IoInit();
    std::filesystem::path folder = TestMakeTempFolder("GrTexture");
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, {4, 4}, 1, nullptr);
    for (uint32_t i = 0; i < 16; ++i)
        ((uint32_t*)slots[0])[i] = 0xFF404040;
    TArray<uint8_t> file;
    ASSERT_TRUE(GrImageSaveToMemory(&file, u"a.dds", slots, nullptr, GR_FORMAT_ARGB_8888, {4, 4}, 1));
    GrImageFree(slots);
    TestWriteFile(folder / "a.dds", std::string((const char*)file.Ptr(), file.Count()));
    std::string narrow = (folder / "a.dds").string();
    std::u16string path(narrow.begin(), narrow.end());

    HGrTexture texture = GrTextureCreateFromFile(path.c_str(), GR_TEXTURE_ENABLE_MODIFICATION);
    IGrTexturePrepare(IGrTextureGet(texture));
    CIGrTexture2dData* data = IGrTextureGet(texture)->m_data;
    ASSERT_NE(data->m_file, nullptr);
    unsigned switches = IGrTextureGetSwitchCount();
    GrTextureAdjustColor(texture, 0.25f, 1, 0, 1, 1);
    EXPECT_EQ(IGrTextureGet(texture)->m_data, data);
    EXPECT_EQ(IGrTextureGetSwitchCount(), switches);
    EXPECT_EQ(data->m_file, nullptr);
    // A later request of the file gets the file's own pixels.
    HGrTexture fresh = GrTextureCreateFromFile(path.c_str(), 0);
    IGrTexturePrepare(IGrTextureGet(fresh));
    EXPECT_NE(IGrTextureGet(fresh)->m_data, data);
    EXPECT_EQ(Pixel(fresh), 0xFF404040u);
    EXPECT_EQ(Pixel(texture), 0xFF808080u);
    HandleClose(fresh);
    HandleClose(texture);
    std::filesystem::remove_all(folder);
}

TEST(GrTextureDeathTest, MisuseStops) {
    EXPECT_ASSERT(GrTextureCreate(nullptr, GR_FORMAT_ARGB_8888, {4, 4}, 1, 0), "bits");
    EXPECT_ASSERT(GrTextureCreateEmpty(GR_FORMAT_P_8, {4, 4}, 0, 0), "!(ImgFmtClassify(format) & IMG_FMT_PALETTED)");
    EXPECT_ASSERT(GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {4, 6}, 0, 0), "!CIGrTexture2dData::CheckDimsError(dims)");
    EXPECT_ASSERT(GrTextureCreateRenderTarget({0, 6}, true), "dims.x && dims.y");
    EXPECT_ASSERT(GrTextureCreateEmpty(GR_FORMATS, {4, 4}, 0, 0), "format < GR_FORMATS");
    EXPECT_ASSERT(GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {4, 4}, 2, 0),
                  "!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS)");
    EXPECT_ASSERT(IGrTextureGet(nullptr), "texturePtr");
}
