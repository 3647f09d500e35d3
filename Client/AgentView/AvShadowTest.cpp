// Agent shadows as tables: the pool by quality and device, the ranking with its fades, the
// oversized blobs, the distance fade and the light rules.

#include "Client/AgentView/AvShadow.h"

#include "Base/Rtl/Handle.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Overlay/MapOverlay.h"
#include "Engine/Model/ModelTime.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class AvShadowTest : public ::testing::Test {
protected:
    void SetUp() override {
        AvShadowSetRenderTargets(true);
        AvShadowSetQuality(1);
        AvShadowStartup();
    }
    void TearDown() override {
        for (HShadow s : m_shadows)
            HandleClose(s);
        AvShadowShutdown();
        AvShadowSetRenderTargets(false);
        AvShadowSetQuality(1);
    }
    HShadow Make(float x, bool controlled = false, float radius = 20) {
        HShadow s = AvShadowCreateSized(radius, 60, {x, 0, 0}, controlled);
        m_shadows.push_back(s);
        return s;
    }
    // Frames of the fades until every transition finished.
    void Settle() {
        for (int i = 0; i < 40; ++i) {
            AvShadowFinishTransitions();
            for (HShadow s : m_shadows)
                AvShadowStep(s, {0, 0, 0}, 0.05f, 100);
        }
    }
    std::vector<HShadow> m_shadows;
};

TEST_F(AvShadowTest, PoolsByQualityAndDevice) {
    struct Case {
        uint32_t quality;
        unsigned groups, count, size;
    } const cases[] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {2, 1, 1, 128}, {3, 1, 9, 128}, {4, 1, 32, 256}, {2, 1, 1, 128}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.quality);
        AvShadowSetQuality(c.quality);
        const AvShadowGroup* groups;
        ASSERT_EQ(AvShadowGetGroups(&groups), c.groups);
        if (c.groups) {
            EXPECT_EQ(groups[0].count, c.count);
            EXPECT_EQ(groups[0].width, c.size);
            EXPECT_EQ(groups[0].height, c.size);
        }
    }
    AvShadowSetQuality(7);
    EXPECT_EQ(AvShadowGetQuality(), 2u) << "refused";
    AvShadowSetRenderTargets(false);
    const AvShadowGroup* groups;
    EXPECT_EQ(AvShadowGetGroups(&groups), 0u) << "no pool without render targets";
    HShadow s = Make(0, true);
    EXPECT_EQ(AvShadowGetGroup(s), -1);
    // Asking the device: there is none here, which is a device without render targets.
    AvShadowUseDeviceRenderTargets();
    AvShadowSetQuality(4);
    EXPECT_EQ(AvShadowGetGroups(&groups), 0u) << "no device, no pool";
}

// At quality 2 only the controlled agent's shadow is projected, taken at once; a shadow moving
// out of the nearest group fades out at rate 4, becomes a blob and fades in.
TEST_F(AvShadowTest, RankingHandsTheTextureToTheNearest) {
    AvShadowSetQuality(2);
    HShadow near = Make(100);
    EXPECT_EQ(AvShadowGetGroup(near), 0) << "a free slot";
    HShadow controlled = Make(500, true);
    EXPECT_EQ(AvShadowGetGroup(controlled), 0) << "at once";
    EXPECT_EQ(AvShadowGetGroup(near), -1);
    EXPECT_EQ(AvShadowGetRate(controlled), 0) << "without fading";
    HShadow far = Make(900);
    EXPECT_EQ(AvShadowGetGroup(far), -1);
    AvShadowRankAround({500, 0, 0});
    Settle();
    EXPECT_EQ(AvShadowGetGroup(controlled), 0);
    EXPECT_EQ(AvShadowGetGroup(near), -1);
    EXPECT_EQ(AvShadowGetGroup(far), -1);

    // The controlled shadow's flag is its own: a later plain shadow next to the point does not
    // take the texture from it.
    HShadow closest = Make(501);
    AvShadowRankAround({500, 0, 0});
    EXPECT_EQ(AvShadowGetGroup(closest), -1);
    EXPECT_EQ(AvShadowGetRate(controlled), 0) << "nothing moves";

    // Quality 3: the others move in, fading out first at rate 4.
    AvShadowSetQuality(3);
    EXPECT_EQ(AvShadowGetGroup(controlled), -1) << "the pool changed: blobs";
    AvShadowRankAround({500, 0, 0});
    EXPECT_EQ(AvShadowGetRate(near), 4);
    EXPECT_EQ(AvShadowGetGroup(near), -1) << "still fading out";
    AvShadowStep(near, {100, 0, 0}, 0.125f, 100);
    EXPECT_FLOAT_EQ(AvShadowGetAlpha(near), 0.5f);
    AvShadowFinishTransitions();
    EXPECT_EQ(AvShadowGetGroup(near), -1) << "not before the fade-out ended";
    for (HShadow s : m_shadows)
        AvShadowStep(s, {0, 0, 0}, 0.25f, 100);
    AvShadowFinishTransitions();
    EXPECT_EQ(AvShadowGetGroup(near), 0);
    EXPECT_EQ(AvShadowGetAlpha(near), 0);
    EXPECT_EQ(AvShadowGetRate(near), -4) << "fading in";
}

TEST_F(AvShadowTest, OversizedModelsAreAlwaysBlobs) {
    AvShadowSetQuality(4);
    HShadow big = AvShadowCreateSized(150, 60, {0, 0, 0}, true);
    HShadow tall = AvShadowCreateSized(20, 200, {0, 0, 0}, true);
    m_shadows = {big, tall};
    AvShadowRankAround({0, 0, 0});
    Settle();
    EXPECT_EQ(AvShadowGetGroup(big), -1);
    EXPECT_EQ(AvShadowGetGroup(tall), -1);
}

TEST_F(AvShadowTest, DistanceFadeAndLight) {
    HShadow s = Make(0);
    EXPECT_FLOAT_EQ(AvShadowStep(s, {0, 0, 0}, 0, 1000), 1);
    EXPECT_FLOAT_EQ(AvShadowStep(s, {0, 0, 0}, 0, 1250), 0.5f);
    EXPECT_FLOAT_EQ(AvShadowStep(s, {0, 0, 0}, 0, 1500), 0);
    AvShadowSetQuality(4);
    EXPECT_FLOAT_EQ(AvShadowDistanceMax(), 2500);
    EXPECT_GT(AvShadowStep(s, {0, 0, 0}, 0, 2000), 0) << "kept at quality 4";

    EXPECT_FLOAT_EQ(AvShadowClampElevation(0.3f), SHADOW_ELEVATION_MIN);
    EXPECT_FLOAT_EQ(AvShadowClampElevation(1.0f), 1.0f);
    EXPECT_FLOAT_EQ(AvShadowClampElevation(1.6f), SHADOW_ELEVATION_MAX);
    const uint8_t dark[3] = {0, 0, 0}, white[3] = {255, 255, 255};
    EXPECT_FLOAT_EQ(AvShadowDarkness(0.2f, dark, 1), 0.75f) << "capped";
    EXPECT_NEAR(AvShadowDarkness(0.2f, white, 1), 0.2f, 1e-4);
}

}  // namespace

namespace {

// A shadow still held when the module ends is a blob, and its release touches no pool.
TEST(AvShadowLife, AShadowOutlivingTheModuleIsABlob) {
    AvShadowSetRenderTargets(true);
    AvShadowSetQuality(4);
    AvShadowStartup();
    HShadow s = AvShadowCreateSized(20, 60, {0, 0, 0}, true);
    EXPECT_EQ(AvShadowGetGroup(s), 0);
    AvShadowShutdown();
    EXPECT_EQ(AvShadowGetGroup(s), -1);
    HandleClose(s);
    AvShadowSetRenderTargets(false);
    AvShadowSetQuality(1);
}

}  // namespace

namespace {

// The overlay colour per channel of the shadow colour, at a darkness and fade.
TEST(AvShadowColor, OverlayColourFromShadowColourDarknessAndFade) {
    struct Case {
        uint32_t shadow;
        float darkness, fade;
        uint32_t want;
    } const cases[] = {
        {0x000000, 0.5f, 1, 0xFFFFFFFF},     // a black shadow colour takes nothing away
        {0xFFFFFF, 0.75f, 1, 0xFF404040},    // 255 - 191.25
        {0xFFFFFF, 0.75f, 0.5f, 0xFF202020},
        {0x804020, 0.5f, 1, 0xFFBFDFEF},     // per channel: 0x80, 0x40, 0x20
        {0xFFFFFF, 0.2f, 0, 0xFF000000},     // faded out: nothing drawn
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.shadow << " " << c.darkness << " " << c.fade);
        EXPECT_EQ(AvShadowOverlayColor(c.shadow, c.darkness, c.fade), c.want);
    }
}

// Shadows on the default map: their ground overlays, the environment light and the extents of
// a projected shadow (the pool without a device: its logic, no drawing).
class AvShadowMapTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        const TestModelGeometry boxes = ModelTestBoxes(3);
        TestModelSkeleton skeleton;
        // The size cylinder and the blob's.
        skeleton.cylinders = {{0, 2, 6, 0}, {1, 3, 6, 0}};
        ASSERT_TRUE(TestModelWriteArchive(MODEL_FILE, 2, TestModelExpanded(&boxes, &skeleton)));
        m_quality = AvShadowGetQuality();
    }
    void TearDown() override {
        for (HShadow s : m_shadows)
            HandleClose(s);
        for (HModel m : m_models)
            HandleClose(m);
        AvShadowSetQuality(m_quality);
        AvShadowUseDeviceRenderTargets();
        AvTestWorld::TearDown();
    }
    HModel Model(float scale) {
        HModel model = ModelCreate(PathOf(MODEL_FILE).c_str(), {0, 0, 0}, 0, nullptr);
        ModelSetScale(model, scale);
        m_models.push_back(model);
        return model;
    }
    static unsigned Overlays() {
        unsigned n = 0;
        MapObject* map = MapGetCurrent();
        for (MapOverlay* o = map->overlays.m_list.Head(); o; o = map->overlays.m_list.Next(o))
            ++n;
        return n;
    }
    static constexpr uint32_t MODEL_FILE = 0x6760;
    std::vector<HShadow> m_shadows;
    std::vector<HModel> m_models;
    uint32_t m_quality = 1;
};

// A blob is a round overlay of the blob cylinder's radius x scale x 0.75 (at most 150), coloured
// from the environment light and the fade, placed at the shadow on its plane; it goes with
// the shadow.
TEST_F(AvShadowMapTest, BlobOverlaysFollowTheShadowAndTheLight) {
    AvShadowSetQuality(1);
    MapObject* map = MapGetCurrent();
    Environment* env = map->environment;
    ASSERT_TRUE(env);
    // A grey shadow colour (64 a channel) at base darkness 0.2 under a white light of intensity 1.
    env->current.light.secondaryColor = {64, 64, 64};
    env->current.light.secondaryIntensity = 0.2f;
    env->current.light.color = {255, 255, 255};
    env->current.light.intensity = 1;
    AvShadowRankAround({0, 0, 0});  // the frame reads the light

    unsigned before = Overlays();
    HModel model = Model(10);
    HShadow s = AvShadowCreate(model, {100, 200, 0}, false);
    m_shadows.push_back(s);
    ASSERT_EQ(AvShadowGetGroup(s), -1);
    ASSERT_TRUE(AvShadowGetOverlay(s));
    EXPECT_EQ(Overlays(), before + 1);
    MapOverlay* o = MapOverlayGet(AvShadowGetOverlay(s));
    EXPECT_FLOAT_EQ(o->radius, 3 * 10 * 0.75f);
    EXPECT_TRUE(o->flags & MAP_OVERLAY_ROUND);
    EXPECT_EQ(o->color >> 24, 0u) << "not drawn before its first update";

    bool animated = true;
    float fade = AvShadowUpdate(s, model, {120, 210, 0}, 3, 0.016f, 1, 1250, &animated);
    EXPECT_FALSE(animated) << "a blob leaves the model to its view";
    EXPECT_FLOAT_EQ(fade, 0.5f);
    // round((255 - 64 x 0.2) x 0.5) = 121 a channel.
    EXPECT_EQ(o->color, 0xFF797979u);
    EXPECT_FLOAT_EQ(o->position.position.x, 120);
    EXPECT_FLOAT_EQ(o->position.position.y, 210);
    EXPECT_EQ(o->position.plane, 3u);
    EXPECT_FLOAT_EQ(o->direction[0], 0);
    EXPECT_FLOAT_EQ(o->direction[1], 1);

    // Darker light: the darkness is capped at 0.75.
    env->current.light.intensity = 0;
    AvShadowRankAround({0, 0, 0});
    AvShadowUpdate(s, model, {120, 210, 0}, 3, 0.016f, 1, 100, &animated);
    EXPECT_EQ(o->color, 0xFFCFCFCFu) << "255 - 64 x 0.75";

    // A huge model's blob stops at 150.
    HModel huge = Model(100);
    HShadow big = AvShadowCreate(huge, {0, 0, 0}, false);
    m_shadows.push_back(big);
    EXPECT_FLOAT_EQ(MapOverlayGet(AvShadowGetOverlay(big))->radius, 150);

    HandleClose(s);
    HandleClose(big);
    m_shadows.clear();
    EXPECT_EQ(Overlays(), before) << "the overlays go with their shadows";
}

// The light's elevation is the global environment's, kept within 40 and 85 degrees.
TEST_F(AvShadowMapTest, TheElevationComesFromTheGlobalEnvironment) {
    Environment* env = MapGetCurrent()->environment;
    struct Case {
        float angle, want;
    } const cases[] = {{0.3f, SHADOW_ELEVATION_MIN}, {1.0f, 1.0f}, {1.6f, SHADOW_ELEVATION_MAX}, {-2, SHADOW_ELEVATION_MIN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.angle);
        env->envGlobal.light.angle = c.angle;
        AvShadowShutdown();
        AvShadowStartup();
        EXPECT_FLOAT_EQ(AvShadowGetElevation(), c.want);
    }
}

// A projected shadow's extents grow at once with a margin of 10, and shrink to the largest seen
// only after 500 frames without growth; its update animates the model.
TEST_F(AvShadowMapTest, ProjectedExtentsGrowAtOnceAndShrinkLate) {
    AvShadowSetRenderTargets(true);
    AvShadowSetQuality(2);
    HModel model = Model(10);
    HShadow s = AvShadowCreate(model, {0, 0, 0}, true);
    m_shadows.push_back(s);
    ASSERT_EQ(AvShadowGetGroup(s), 0);
    float w0, h0;
    AvShadowGetExtents(s, &w0, &h0);
    EXPECT_GT(w0, 10 + 10) << "the box's half width and the margin";
    EXPECT_GE(h0, 60 + 10) << "its height and the margin";
    EXPECT_LE(h0, 200 + 10);

    ModelSetScale(model, 5);
    bool animated = false;
    float w, h;
    for (int frame = 1; frame < 500; ++frame) {
        AvShadowUpdate(s, model, {0, 0, 0}, 0, 0.016f, 1, 100, &animated);
        ASSERT_TRUE(animated);
    }
    AvShadowGetExtents(s, &w, &h);
    EXPECT_FLOAT_EQ(w, w0) << "499 frames: kept";
    EXPECT_FLOAT_EQ(h, h0);
    AvShadowUpdate(s, model, {0, 0, 0}, 0, 0.016f, 1, 100, &animated);
    AvShadowGetExtents(s, &w, &h);
    EXPECT_LT(w, w0 - 10) << "the 500th: shrunk to the half-size box";
    EXPECT_LT(h, h0 - 25);
    EXPECT_GT(h, 25);

    // Growing back is at once.
    ModelSetScale(model, 10);
    AvShadowUpdate(s, model, {0, 0, 0}, 0, 0.016f, 1, 100, &animated);
    AvShadowGetExtents(s, &w, &h);
    EXPECT_FLOAT_EQ(w, w0);
    EXPECT_FLOAT_EQ(h, h0);
}

}  // namespace
