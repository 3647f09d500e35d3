#include "Engine/Gr/GrTexture.h"

#include "Engine/Gr/GrDevice.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

namespace {

class GrTextureTest : public ::testing::Test {
protected:
    void TearDown() override { IGrIdShutdown(); }
};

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

TEST(GrTextureDeathTest, MisuseStops) {
    EXPECT_ASSERT(GrTextureCreateRenderTarget({4, 6}, true), "!CIGrTexture2dData::CheckDimsError(dims)");
    EXPECT_ASSERT(GrTextureCreateEmpty(GR_FORMATS, {4, 4}, 0, 0), "format < GR_FORMATS");
    EXPECT_ASSERT(GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {4, 4}, 2, 0),
                  "!levels || (flags & GR_TEXTURE_FORCE_MIP_LEVELS)");
    EXPECT_ASSERT(IGrTextureGet(nullptr), "texturePtr");
}
