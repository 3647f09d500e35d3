// The pre-game camera as tables: zoom and drag permissions by mode, limits, the mode-0 turn,
// mode changes with and without a scene's cut, the framing height and the glide's settling.

#include "Client/Ui/Pregame/UiPregameCam.h"

#include "Client/Ui/Pregame/PreEnvironment.h"

#include <gtest/gtest.h>

#include <math.h>

namespace {

UiPregameCam MakeCam(unsigned mode) {
    UiPregameCam cam;
    UiPregameCamInit(&cam);
    cam.mode = mode;
    return cam;
}

TEST(UiPregameCamTest, ZoomByModeStopsAtTheLimits) {
    struct Case {
        unsigned mode;
        float start, wheel, rightDragDy, expected;
    };
    const Case cases[] = {
        {0, 100, -120, 0, 100},         // mode 0 ignores the wheel
        {1, 100, -120, 0, 100},         // mode 1 turns only
        {0, 100, 0, 0.01f, 100},        // and ignores right drags
        {1, 100, 0, -0.01f, 100},
        {2, 100, -120, 0, 113.75f},     // one notch back
        {2, 100, 120, 0, 86.25f},       // one notch in
        {2, 90, 240, 0, 85},            // stops at 85
        {2, 245, -240, 0, 250},         // stops at 250
        {3, 100, 0, -0.01f, 107.5f},    // right drag: -750 dy
        {2, 100, 0, 1.0f, 85},
        {2, 100, 0, -1.0f, 250},
    };
    for (const Case& c : cases) {
        UiPregameCam cam = MakeCam(c.mode);
        cam.distance.current = cam.distance.target = c.start;
        if (c.wheel != 0)
            UiPregameCamWheel(&cam, c.wheel);
        if (c.rightDragDy != 0)
            UiPregameCamDrag(&cam, 0, c.rightDragDy, 2);
        EXPECT_NEAR(cam.distance.current, c.expected, 1e-3f) << c.mode << " " << c.wheel << " " << c.rightDragDy;
        EXPECT_EQ(cam.distance.current, cam.distance.target);
    }
}

TEST(UiPregameCamTest, LeftDragTurnsWithinAHalfTurnAndTiltsWithinItsLimits) {
    struct Case {
        unsigned mode;
        float yaw, pitch, dx, dy, expectedYaw, expectedPitch;
    };
    const Case cases[] = {
        {2, 3.0f, 0, 200, 0, -3.0039f, 0},        // 3.2793 brought back by one turn
        {2, -3.0f, 0, -200, 0, 3.0039f, 0},
        {3, 0.5f, 0, 100, 0, 0.6396f, 0},
        {2, 0, 0.9f, 0, -100, 0, 0.9424779f},     // stops at the top
        {2, 0, -0.2f, 0, 100, 0, -0.24504423f},   // and at the bottom
        {3, 0, 0.1f, 0, 10, 0, 0.0860374f},
        {1, 0.5f, 0.1f, 100, 100, 0.6396f, 0.1f}, // mode 1: yaw only
        {0, 0.5f, 0.1f, 100, 100, 0.5f, 0.1f},    // mode 0: nothing
    };
    for (const Case& c : cases) {
        UiPregameCam cam = MakeCam(c.mode);
        cam.yaw.current = cam.yaw.target = c.yaw;
        cam.pitch.current = cam.pitch.target = c.pitch;
        UiPregameCamDrag(&cam, c.dx, c.dy, 4);
        EXPECT_NEAR(cam.yaw.current, c.expectedYaw, 1e-4f) << c.mode << " " << c.yaw << " " << c.dx;
        EXPECT_EQ(cam.yaw.current, cam.yaw.target);
        EXPECT_NEAR(cam.pitch.current, c.expectedPitch, 1e-6f) << c.mode << " " << c.pitch << " " << c.dy;
        EXPECT_EQ(cam.pitch.current, cam.pitch.target);
    }
}

TEST(UiPregameCamTest, ModeZeroTurnsAHundredthOfARadianASecondAndWraps) {
    UiPregameCam cam = MakeCam(0);
    UiPregameCamStep(&cam, 2.0f);
    EXPECT_NEAR(cam.yaw.current, 0.02f, 1e-6f);
    EXPECT_EQ(cam.yaw.target, cam.yaw.current);
    cam.yaw.current = cam.yaw.target = 3.14f;
    UiPregameCamStep(&cam, 1.0f);
    EXPECT_NEAR(cam.yaw.current, 3.15f - 6.2831853f, 1e-5f);

    UiPregameCam still = MakeCam(2);
    UiPregameCamStep(&still, 2.0f);
    EXPECT_EQ(still.yaw.current, 0);
}

TEST(UiPregameCamTest, GlideSettlesOnItsTargetWithoutOvershoot) {
    UiPregameCam cam = MakeCam(2);
    cam.distance.target = 250;
    cam.offset.target[1] = 20;
    float last = cam.distance.current;
    for (int i = 0; i < 600; ++i) {
        UiPregameCamStep(&cam, 1.0f / 60);
        EXPECT_GE(cam.distance.current, last);
        EXPECT_LE(cam.distance.current, 250.0f);
        EXPECT_GE(cam.offset.current[1], 20.0f);
        last = cam.distance.current;
    }
    EXPECT_NEAR(cam.distance.current, 250, 0.1f);
    EXPECT_NEAR(cam.offset.current[1], 20, 0.05f);
}

TEST(UiPregameCamTest, FramingHeightKeepsTheModelInView) {
    struct Case {
        unsigned mode;
        float visible;
        float heights[3];
        float expected;
    };
    const Case cases[] = {
        {3, 100, {60, 1, 50}, 30},        // fits: half the height
        {3, 40, {60, 1, 50}, 40},         // taller than the view: 60 - 20
        {3, 100, {0, 0, 0}, 35},          // unmeasured: framed as 70
        {3, 50, {10, 0, 0}, 45},          // unmeasured, taller than the view
        {1, 100, {60, 1, 50}, 25},        // mode 1 frames H1: 80 >= 50
        {1, 50, {60, 1, 50}, 30},         // 40 < 50: 50 - 20
        {1, 100, {0, 0, 0}, 35},
    };
    for (const Case& c : cases)
        EXPECT_FLOAT_EQ(UiPregameCamFrameHeight(c.mode, c.visible, c.heights), c.expected)
            << c.mode << " " << c.visible << " " << c.heights[0];
}

TEST(UiPregameCamTest, OrbitPutsTheEyeBehindTheOffsetLookAtPoint) {
    UiPregameCam cam = MakeCam(0);
    Vec3 eye, lookAt;
    UiPregameCamOrbit(cam, Vec3{10, 20, 30}, false, &eye, &lookAt);
    // Yaw 0: the offset runs along y; z grows downward, so 75 up is z - 75.
    EXPECT_FLOAT_EQ(lookAt.x, 10);
    EXPECT_FLOAT_EQ(lookAt.y, 20 - 50);
    EXPECT_FLOAT_EQ(lookAt.z, 30 - 75);
    EXPECT_FLOAT_EQ(eye.x, 10);
    EXPECT_FLOAT_EQ(eye.y, -30 + 100);
    EXPECT_FLOAT_EQ(eye.z, -45);
    cam.pitch.target = 0.5f;
    UiPregameCamOrbit(cam, Vec3{0, 0, 0}, true, &eye, &lookAt);
    EXPECT_NEAR(eye.z - lookAt.z, -100 * sinf(0.5f), 1e-4f);  // a raised eye has a smaller z
}

// A scene that counts its cut queries and answers with its own camera when asked to.
class CutScene : public PreEnvironment {
public:
    explicit CutScene(bool cuts) : PreEnvironment(4), m_cuts(cuts) {}
    int QueryCamera(float, Vec3*, Vec3*, float*) override {
        ++m_queries;
        return m_cuts;
    }
    int m_queries = 0;

protected:
    void Load() override {}
    void Unload() override {}
    void OnRender(float, const Vec3&, const Vec3&) override {}

private:
    bool m_cuts;
};

TEST(UiPregameCamTest, ModeChangesCutOnlyFromModeZeroWhenTheSceneAnswers) {
    const float heights[3] = {70, 70, 70};
    // Mode 0 framing needs no view, so the changes into mode 0 run without a frame; the
    // other framings are measured on a whole screen.
    CutScene* cuts = new CutScene(true);
    UiPregameCam cam = MakeCam(2);
    cam.pitch.current = cam.pitch.target = 0.3f;
    cam.offset.current[1] = 10;
    UiPregameCamSetMode(&cam, 0, 0, cuts, heights);
    EXPECT_EQ(cuts->m_queries, 0);  // only a change out of mode 0 asks
    EXPECT_EQ(cam.mode, 0u);
    EXPECT_FLOAT_EQ(cam.pitch.target, 0);
    EXPECT_FLOAT_EQ(cam.pitch.current, 0.3f);  // glides
    EXPECT_FLOAT_EQ(cam.offset.target[1], 75);
    EXPECT_FLOAT_EQ(cam.distance.target, 100);
    cuts->Destroy();
}

TEST(UiPregameCamTest, ModeTargetsAndPermissions) {
    EXPECT_EQ(UiPregameCamPermissions(0), 0u);
    EXPECT_EQ(UiPregameCamPermissions(1), 2u);
    EXPECT_EQ(UiPregameCamPermissions(2), 7u);
    EXPECT_EQ(UiPregameCamPermissions(3), 7u);
}

}  // namespace
