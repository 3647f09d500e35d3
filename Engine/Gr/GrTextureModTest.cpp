#include "Engine/Gr/GrTextureMod.h"

#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgCalc.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string>
#include <vector>

namespace {

CIGrTexture2dData* Data(HGrTexture texture) {
    return IGrTextureGet(texture)->m_data;
}

// A modifiable ARGB 8888 texture of one colour with a full chain.
HGrTexture Solid(Coord2u dims, uint32_t colour, uint32_t flags = GR_TEXTURE_ENABLE_MODIFICATION) {
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    for (uint32_t i = 0; i < dims.x * dims.y; ++i)
        ((uint32_t*)slots[0])[i] = colour;
    return GrTextureCreate(slots, GR_FORMAT_ARGB_8888, dims, 1, flags | GR_TEXTURE_TRANSFER_OWNERSHIP);
}

uint32_t Pixel(HGrTexture texture, uint32_t i = 0, uint32_t level = 0) {
    return ((const uint32_t*)Data(texture)->m_bits[level])[i];
}

class GrTextureModTest : public ::testing::Test {
protected:
    void SetUp() override { IGrTextureResetFrameCount(); }
    void TearDown() override {
        GrTextureSetModificationLimit(1);
        IGrTextureResetFrameCount();
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        IGrIdShutdown();
    }
    // Uses up the frame's budget on a texture of its own.
    void SpendBudget() {
        HGrTexture spend = Solid({4, 4}, 0xFF000000);
        while (IGrTextureModGetFrameCount() < GR_TEXMOD_FRAME_LIMIT)
            GrTextureAdjustColor(spend, 0, 1, 0, 1, 1);
        HandleClose(spend);
    }
};

}  // namespace

TEST_F(GrTextureModTest, AQueuedBlitStillCopiesTheSourcesOldColours) {
    HGrTexture a = Solid({8, 8}, 0xFF402010);
    HGrTexture b = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {8, 8}, 0, 0);
    SpendBudget();
    GrTextureBltWhole(b, {0, 0}, a, 1);
    EXPECT_NE(Data(b)->m_modHead, nullptr);
    GrTextureAdjustColor(a, 0.25f, 1, 0, 1, 1);  // waits behind the blit in a's queue
    EXPECT_EQ(Pixel(a), 0xFF402010u);
    IGrTextureResetFrameCount();
    IGrTextureEndFrame();
    EXPECT_EQ(Data(a)->m_modHead, nullptr);
    EXPECT_EQ(Data(b)->m_modHead, nullptr);
    EXPECT_EQ(Pixel(b), 0xFF402010u);
    EXPECT_EQ(Pixel(b, 0, 3), 0xFF402010u);  // the chain was filled in below
    EXPECT_EQ(Pixel(a), 0xFF806050u);
    HandleClose(a);
    HandleClose(b);
}

TEST_F(GrTextureModTest, TheSixtyFirstChangeOfAFrameWaitsForTheFrameEndOrADriver) {
    const IGrDdiServices& s = *IGrDdiServicesGet();
    for (bool driverFirst : {false, true}) {
        SCOPED_TRACE(driverFirst ? "driver asks first" : "frame end");
        IGrTextureResetFrameCount();
        HGrTexture t = Solid({4, 4}, 0xFF404040);
        uint32_t id = IGrTextureGetId(IGrTextureGet(t));
        uint32_t dims[2], levels, flags;
        s.textureGetDesc(id, dims, &levels, &flags);
        EXPECT_EQ(Data(t)->m_recreatePending, 0u);
        for (int i = 0; i < 60; ++i)
            GrTextureAdjustColor(t, 0, 1, 0, 1, 1);
        EXPECT_EQ(Data(t)->m_modHead, nullptr);
        GrTextureAdjustColor(t, 0.25f, 1, 0, 1, 1);
        EXPECT_NE(Data(t)->m_modHead, nullptr);
        EXPECT_EQ(Data(t)->m_recreatePending, 1u);  // every driver drops its object
        EXPECT_EQ(Pixel(t), 0xFF404040u);
        if (driverFirst) {
            s.textureGetDesc(id, dims, &levels, &flags);
        } else {
            IGrTextureResetFrameCount();
            IGrTextureEndFrame();
        }
        EXPECT_EQ(Data(t)->m_modHead, nullptr);
        EXPECT_EQ(Pixel(t), 0xFF808080u);
        HandleClose(t);
    }
}

TEST_F(GrTextureModTest, WithoutALimitNothingWaits) {
    GrTextureSetModificationLimit(0);
    HGrTexture t = Solid({4, 4}, 0xFF404040);
    for (int i = 0; i < 100; ++i)
        GrTextureAdjustColor(t, 0, 1, 0, 1, 1);
    EXPECT_EQ(Data(t)->m_modHead, nullptr);
    HandleClose(t);
}

TEST_F(GrTextureModTest, ChangesThatCannotBeMadeAreLoggedAndConsumed) {
    struct Case {
        const char* name;
        void (*run)(HGrTexture dest, HGrTexture source);
        std::vector<std::string> logged;
    } cases[] = {
        {"rectangle outside", [](HGrTexture d, HGrTexture s) { GrTextureBltWhole(d, {8, 8}, s, 0); },
         {"ProcessBlt(): Rectangle entirely outside bounds"}},
        {"last source level",
         [](HGrTexture d, HGrTexture s) {
             const uint32_t rect[4] = {0, 0, 1, 1};
             GrTextureBlt(d, {0, 0}, s, rect, 3, 0);
         },
         {}},
        {"beyond the source levels",
         [](HGrTexture d, HGrTexture s) {
             const uint32_t rect[4] = {0, 0, 1, 1};
             GrTextureBlt(d, {0, 0}, s, rect, 4, 0);
         },
         {"ProcessBlt(): Level offset beyond available level data"}},
        {"level of a DXT block's width",
         [](HGrTexture, HGrTexture) {
             HGrTexture t = GrTextureCreateEmpty(GR_FORMAT_DXT1, {4, 64}, 0, 0);
             GrTextureRemoveLevel(t, 1);
             EXPECT_EQ(Data(t)->m_levels, 7u);
             HandleClose(t);
         },
         {"ProcessRemoveLevel(): Attempted to remove last level"}},
        {"level of a one-level texture",
         [](HGrTexture, HGrTexture) {
             HGrTexture t = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {8, 8}, 0, GR_TEXTURE_ONE_LEVEL);
             GrTextureRemoveLevel(t, 1);
             HandleClose(t);
         },
         {"ProcessRemoveLevel(): Attempted to remove last level"}},
        {"a level removed",
         [](HGrTexture d, HGrTexture) {
             GrTextureRemoveLevel(d, 1);
             EXPECT_EQ(Data(d)->m_levels, 3u);
             EXPECT_EQ(Data(d)->m_dims[0], 4u);
             EXPECT_EQ(Pixel(d, 15), 0xFF00FF00u);
         },
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGrTexture dest = Solid({8, 8}, 0xFF00FF00);
        HGrTexture source = Solid({8, 8}, 0xFFFF0000);
        TestLogLines lines;
        c.run(dest, source);
        EXPECT_EQ(lines.ReadErrors(), c.logged);
        EXPECT_EQ(Data(dest)->m_modHead, nullptr);
        HandleClose(dest);
        HandleClose(source);
    }
}

TEST_F(GrTextureModTest, APartialBlitReachesTheDriverAsTheUnionOfItsRectangles) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    HGrTexture dest = Solid({16, 16}, 0xFF000000);
    HGrTexture source = Solid({4, 4}, 0xFFFFFFFF);
    uint32_t id = IGrTextureGetId(IGrTextureGet(dest));
    uint32_t dims[2], levels, flags;
    IGrDdiServicesGet()->textureGetDesc(id, dims, &levels, &flags);
    IGrIdMarkCreated(IGrDeviceGet(device)->m_id, DDI_ID_TEXTURE, id);
    GrTextureBltWhole(dest, {0, 4}, source, 0);
    GrTextureBltWhole(dest, {8, 8}, source, 0);
    EXPECT_EQ(Pixel(dest, 4 * 16), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(dest, 8 * 16 + 11), 0xFFFFFFFFu);
    EXPECT_EQ(Pixel(dest, 8 * 16 + 12), 0xFF000000u);
    driver.Clear();
    GrDeviceFlushQueues(IGrDeviceGet(device));
    std::vector<GrDdiRecord> updates = driver.OfType(DDI_CMD_UPDATE_TEXTURE);
    ASSERT_EQ(updates.size(), 1u);
    DdiCmdUpdateTexture update = updates[0].As<DdiCmdUpdateTexture>();
    EXPECT_EQ(update.textureId, id);
    EXPECT_EQ(std::vector<uint32_t>(update.change, update.change + 4), (std::vector<uint32_t>{0, 4, 12, 12}));
    HandleClose(dest);
    HandleClose(source);
    HandleClose(device);
}

TEST_F(GrTextureModTest, QueuedChangesOfAClosedTextureAreDropped) {
    HGrTexture a = Solid({8, 8}, 0xFF402010);
    HGrTexture b = Solid({8, 8}, 0xFF000000);
    SpendBudget();
    GrTextureBltWhole(b, {0, 0}, a, 1);
    GrTextureAdjustColor(b, 0.1f, 1, 0, 1, 1);
    GrTextureAdjustColor(a, 0.1f, 1, 0, 1, 1);
    HandleClose(b);  // its blit and adjustment can no longer be seen
    ASSERT_NE(Data(a)->m_modHead, nullptr);
    EXPECT_EQ(Data(a)->m_modHead, Data(a)->m_modTail);  // a's own change stays
    EXPECT_EQ(Data(a)->m_modHead->m_modType, (uint32_t)GR_TEXMOD_ADJUST_COLOR);
    IGrTextureResetFrameCount();
    IGrTextureEndFrame();
    EXPECT_EQ(Data(a)->m_modHead, nullptr);
    EXPECT_NE(Pixel(a), 0xFF402010u);
    HandleClose(a);
}

TEST_F(GrTextureModTest, ColourAdjustmentFollowsTheDoublePrecisionMatrix) {
    const Coord2u dims = {16, 16};
    void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
    uint32_t* in = (uint32_t*)slots[0];
    uint32_t seed = 12345;
    for (uint32_t i = 0; i < dims.x * dims.y; ++i) {
        seed = seed * 1103515245 + 12345;
        in[i] = seed;
    }
    std::vector<uint32_t> original(in, in + dims.x * dims.y);
    HGrTexture t = GrTextureCreate(slots, GR_FORMAT_ARGB_8888, dims, 1,
                                   GR_TEXTURE_ENABLE_MODIFICATION | GR_TEXTURE_ONE_LEVEL | GR_TEXTURE_TRANSFER_OWNERSHIP);
    struct Case {
        float brightness, contrast, hue, saturation, value;
    } cases[] = {
        {0.1f, 1.3f, 0, 1, 1},
        {0, 1, 0.7f, 0.8f, 1.1f},
        {-0.05f, 0.9f, -1.2f, 1.2f, 0.9f},
    };
    const double basis[3][3] = {{0.70711, 0, -0.70711}, {-0.40825, 0.81650, -0.40825}, {0.57735, 0.57735, 0.57735}};
    for (const Case& c : cases) {
        std::vector<uint32_t> before(original);
        for (uint32_t i = 0; i < before.size(); ++i)
            ((uint32_t*)Data(t)->m_bits[0])[i] = before[i];
        GrTextureAdjustColor(t, c.brightness, c.contrast, c.hue, c.saturation, c.value);
        const uint32_t* out = (const uint32_t*)Data(t)->m_bits[0];
        int worst = 0;
        for (uint32_t i = 0; i < before.size(); ++i) {
            double v[3] = {double(before[i] & 0xFF), double((before[i] >> 8) & 0xFF), double((before[i] >> 16) & 0xFF)};
            for (double& x : v)
                x = c.contrast * x + (2.0 * c.brightness + 1 - c.contrast) * 128;
            double u[3];
            for (int r = 0; r < 3; ++r)
                u[r] = basis[r][0] * v[0] + basis[r][1] * v[1] + basis[r][2] * v[2];
            double cs = cos((double)c.hue), sn = sin((double)c.hue);
            double u0 = c.saturation * (cs * u[0] + sn * u[1]);
            double u1 = c.saturation * (cs * u[1] - sn * u[0]);
            u[0] = u0;
            u[1] = u1;
            u[2] *= c.value;
            for (int k = 0; k < 3; ++k) {
                double x = basis[0][k] * u[0] + basis[1][k] * u[1] + basis[2][k] * u[2];
                x = x < 0 ? 0 : x > 255 ? 255 : x;
                int got = (int)((out[i] >> (8 * k)) & 0xFF);
                int diff = abs(got - (int)lround(x));
                worst = diff > worst ? diff : worst;
            }
            EXPECT_EQ(out[i] >> 24, before[i] >> 24);
        }
        EXPECT_LE(worst, 1) << c.brightness << " " << c.contrast << " " << c.hue;
    }
    HandleClose(t);
}

TEST_F(GrTextureModTest, UnpackingStretchesTheAlphaHalves) {
    HGrTexture t = Solid({4, 4}, 0x90FFFFFF);
    GrTextureUnpack(t, 1);
    EXPECT_EQ(Pixel(t) >> 24, 0xFFu);
    HGrTexture u = Solid({4, 4}, 0x90FFFFFF);
    GrTextureUnpack(u, 7);  // any non-zero flag is 1
    EXPECT_EQ(Pixel(u), Pixel(t));
    // A drawing target never written has no pixels to change.
    HGrTexture empty = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {4, 4}, 0, 0);
    GrTextureUnpack(empty, 1);
    GrTextureAdjustColor(empty, 0.5f, 1, 0, 1, 1);
    EXPECT_EQ(Data(empty)->m_bits, nullptr);
    HandleClose(t);
    HandleClose(u);
    HandleClose(empty);
}

TEST(GrTextureModDeathTest, MisuseStops) {
    EXPECT_ASSERT(GrTextureAdjustColor(nullptr, 0, 1, 0, 1, 1), "texturePtr");
    EXPECT_ASSERT(
        {
            HGrTexture fixed = Solid({4, 4}, 0, 0);
            GrTextureUnpack(fixed, 1);
        },
        "data.GetFlags() & GR_TEXTURE_ENABLE_MODIFICATION");
    EXPECT_ASSERT(
        {
            HGrTexture t = Solid({4, 4}, 0);
            GrTextureBltWhole(t, {0, 0}, t, 0);
        },
        "target != source");
}
