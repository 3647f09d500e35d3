// Agent shadows as tables: the pool by quality and device, the ranking with its fades, the
// oversized blobs, the distance fade and the light rules.

#include "Client/AgentView/AvShadow.h"

#include "Base/Rtl/Handle.h"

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
