// The radial clock: the fan of the time still to run for each part of the turn, its end,
// clamped server times, and the shared material's life with the clocks.

#include "Client/Ui/Game/GmClock.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"

#include <gtest/gtest.h>
#include <math.h>
#include <vector>

namespace {

const float RECT[4] = {10, 20, 42, 52};  // a 32-unit icon, centre (26, 36)

struct Fan {
    unsigned triangles;
    Vec3 start;  // the first triangle's second corner
};

Fan Build(float elapsed, float total, std::vector<Vec3>* corners = nullptr) {
    Vec3 out[GM_CLOCK_MAX_VERTICES];
    unsigned count = GmClockBuildFan(RECT, elapsed, total, out);
    EXPECT_EQ(count % 3, 0u);
    if (corners)
        corners->assign(out, out + count);
    return {count / 3, count ? out[1] : Vec3{}};
}

TEST(GmClockTest, TheFanCoversTheTimeStillToRun) {
    struct Case {
        float elapsed, total;
        unsigned triangles;
        float startX, startY;
    } cases[] = {
        {0, 10, 5, 26, 52},     // the whole rectangle from the bottom centre
        {1, 8, 4, 42, 52},      // an eighth: from the bottom right corner
        {2, 8, 4, 42, 36},      // a quarter: the right side's middle
        {5, 10, 3, 26, 20},     // half: the top centre
        {7.5f, 10, 2, 10, 36},  // three quarters: the left side's middle
        {9.9f, 10, 1, 0, 0},
        {10, 10, 0, 0, 0},      // done: nothing
        {3, 0, 0, 0, 0},        // no total: nothing
    };
    for (const Case& c : cases) {
        Fan fan = Build(c.elapsed, c.total);
        EXPECT_EQ(fan.triangles, c.triangles) << c.elapsed << " of " << c.total;
        if (c.triangles > 1) {
            EXPECT_NEAR(fan.start.x, c.startX, 1e-3f) << c.elapsed << " of " << c.total;
            EXPECT_NEAR(fan.start.y, c.startY, 1e-3f) << c.elapsed << " of " << c.total;
        }
    }
}

TEST(GmClockTest, AFullFanRunsRoundTheCorners) {
    std::vector<Vec3> corners;
    Build(0, 1, &corners);
    ASSERT_EQ(corners.size(), 15u);
    const float expected[5][2] = {{42, 52}, {42, 20}, {10, 20}, {10, 52}, {26, 52}};
    for (unsigned t = 0; t < 5; ++t) {
        EXPECT_EQ(corners[t * 3].x, 26.0f);
        EXPECT_EQ(corners[t * 3].y, 36.0f);
        EXPECT_NEAR(corners[t * 3 + 2].x, expected[t][0], 1e-4f) << t;
        EXPECT_NEAR(corners[t * 3 + 2].y, expected[t][1], 1e-4f) << t;
        if (t) {
            EXPECT_EQ(corners[t * 3 + 1].x, corners[t * 3 - 1].x);  // each starts where the last ended
        }
        for (unsigned k = 0; k < 3; ++k)
            EXPECT_EQ(corners[t * 3 + k].z, 0.0f);
    }
}

class GmClockGrTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown() override {
        EXPECT_EQ(IGrTextureGetCount(), 0u);
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static unsigned Vertices(const GmClock& clock) {
        return static_cast<CIGrDynaset*>(HandleGetObject(clock.vertices, GR_DYNASET_ACCESS_KEY))->m_vertexCount;
    }
    PropContext* m_context = nullptr;
};

TEST_F(GmClockGrTest, AdvancesToItsEndAndDrawsThroughAModel) {
    GmClock clock;
    GmClockInit(&clock, 4);
    HandleRec* model = GmClockSetRect(&clock, RECT);
    ASSERT_NE(model, nullptr);
    EXPECT_EQ(Vertices(clock), 15u);
    EXPECT_TRUE(GmClockAdvance(&clock, 2));
    EXPECT_EQ(Vertices(clock), 9u);
    EXPECT_FALSE(GmClockAdvance(&clock, 3));
    EXPECT_EQ(clock.elapsed, 4.0f);
    EXPECT_EQ(Vertices(clock), 0u);
    HandleClose(model);
    GmClockRelease(&clock);
}

TEST_F(GmClockGrTest, AServerTimePastTheTotalIsClamped) {
    GmClock a, b;
    GmClockInit(&a, 1);
    GmClockInit(&b, 1);  // shares the first one's material
    GmClockSet(&a, 12, 10);
    EXPECT_EQ(a.elapsed, 10.0f);
    EXPECT_EQ(Vertices(a), 0u);
    GmClockSet(&a, 2.5f, 10);
    EXPECT_EQ(Vertices(a), 12u);
    GmClockRelease(&a);
    GmClockRelease(&b);
}

}  // namespace
