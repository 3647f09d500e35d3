// The environment light as the agent views read it: the last blend or the global
// environment's, nothing without a map, and no other kind.

#include "Engine/Map/MapEnvironmentColor.h"

#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapObject.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

namespace {

class MapEnvironmentColorTest : public TestGrDeviceFixture {};

TEST_F(MapEnvironmentColorTest, TheBlendOrTheGlobalLightAndNothingElse) {
    EnvLightColors colors;
    colors.intensity = 5;
    EXPECT_FALSE(MapGetEnvironmentColor(0, &colors)) << "no map";
    EXPECT_EQ(colors.intensity, 0) << "zeroed";

    ASSERT_TRUE(MapCreate(u"Missing.map", 0, nullptr, nullptr));
    Environment* env = MapGetCurrent()->environment;
    env->current.light.secondaryColor = {0x10, 0x20, 0x30};
    env->current.light.secondaryIntensity = 0.25f;
    env->current.light.color = {0x40, 0x50, 0x60};
    env->current.light.intensity = 0.75f;
    env->envGlobal.light.angle = 1.2f;
    ASSERT_TRUE(MapGetEnvironmentColor(0, &colors));
    EXPECT_EQ(colors.secondaryColor, 0x302010u) << "B, G, R from the low byte";
    EXPECT_FLOAT_EQ(colors.secondaryIntensity, 0.25f);
    EXPECT_EQ(colors.color, 0x605040u);
    EXPECT_FLOAT_EQ(colors.intensity, 0.75f);
    ASSERT_TRUE(MapGetEnvironmentColor(1, &colors));
    EXPECT_FLOAT_EQ(colors.angle, 1.2f) << "the global environment's";

    TestLogLines log;
    EXPECT_FALSE(MapGetEnvironmentColor(2, &colors));
    EXPECT_EQ(log.ReadErrors().size(), 1u) << "refused, logged";
    EXPECT_EQ(colors.color, 0u);
    MapDestroy();
}

}  // namespace
