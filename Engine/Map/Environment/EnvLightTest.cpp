#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/Environment/EnvLight.h"

#include <gtest/gtest.h>

namespace {

CGrLight* Obj(HGrLight light) {
    return static_cast<CGrLight*>(HandleGetObject(light, GR_LIGHT_ACCESS_KEY));
}

struct Lights : testing::Test {
    EnvLights lights;
    EnvLightGroup group = ENV_DEFAULT.light;
    ~Lights() override { EnvLightDestroy(&lights); }
};

} // namespace

TEST_F(Lights, SunDirectionFollowsTheAngle) {
    group.angle = 0;
    EnvLightCreate(&lights, nullptr, group);
    EXPECT_FLOAT_EQ(EnvLightGetSunDirection(&lights).x, 1);
    EXPECT_FLOAT_EQ(EnvLightGetSunDirection(&lights).z, 0);
    EnvLightGroup next = group;
    next.angle = 0.785398f;
    EnvLightUpdate(&lights, {1, 0, 0}, group, next);
    const Vec3& sun = EnvLightGetSunDirection(&lights);
    EXPECT_NEAR(sun.x, 0.7071f, 1e-4);
    EXPECT_EQ(sun.y, 0);
    EXPECT_NEAR(sun.z, 0.7071f, 1e-4);
    // The device normalises with its fast root.
    EXPECT_NEAR(Obj(lights.sunLight)->m_vector.z, 0.7071f, 5e-3);
    EXPECT_NEAR(Obj(lights.sunLightB)->m_vector.x, 0.7071f, 5e-3);
}

TEST_F(Lights, FillIsAShareOfTheSunFromCreation) {
    EnvLightCreate(&lights, nullptr, group);
    // Colours are the bytes scaled by intensity / 255, red first: the sun's red byte is 255,
    // its blue one 128.
    EXPECT_FLOAT_EQ(Obj(lights.sunLight)->m_color[0], 0.8f);
    EXPECT_FLOAT_EQ(Obj(lights.sunLight)->m_color[2], 128 * 0.8f / 255);
    EXPECT_FLOAT_EQ(Obj(lights.fillLight)->m_color[0], 0.8f * ENV_FILL_SHARE);
    EnvLightGroup next = group;
    next.intensity = 0.4f;
    EnvLightUpdate(&lights, {1, 0, 0}, group, next);
    EXPECT_FLOAT_EQ(Obj(lights.sunLightB)->m_color[0], 0.4f);
    EXPECT_FLOAT_EQ(Obj(lights.fillLight)->m_color[1], 0.4f * ENV_FILL_SHARE);
}

TEST_F(Lights, UnchangedGroupTurnsOnlyTheFill) {
    EnvLightCreate(&lights, nullptr, group);
    CGrLight* sun = Obj(lights.sunLight);
    // Marks the sun so that any write to it shows.
    sun->m_vector = {0, 1, 0};
    sun->m_color[0] = sun->m_color2[0] = 7;
    Vec3 fillBefore = Obj(lights.fillLight)->m_vector;
    EnvLightUpdate(&lights, {0, 1, 0}, group, group);
    EXPECT_EQ(sun->m_vector.y, 1);
    EXPECT_EQ(sun->m_color[0], 7);
    EXPECT_EQ(sun->m_color2[0], 7);
    Vec3 fill = Obj(lights.fillLight)->m_vector;
    EXPECT_FALSE(fill.x == fillBefore.x && fill.y == fillBefore.y && fill.z == fillBefore.z);
}

TEST(EnvLightFill, TurnsTheReversedView) {
    // A vertical view has no turning axis: only the cosine remains.
    Vec3 up = EnvLightFillDirection({0, 0, 1});
    EXPECT_FLOAT_EQ(up.x, 0);
    EXPECT_FLOAT_EQ(up.y, 0);
    EXPECT_NEAR(up.z, -0.5f, 1e-6);
    // A level view along x: from behind, raised by a sixth of a turn about the y axis (whose
    // length comes from the fast root).
    Vec3 level = EnvLightFillDirection({1, 0, 0});
    EXPECT_NEAR(level.x, -0.5f, 5e-3);
    EXPECT_NEAR(level.y, 0, 1e-6);
    EXPECT_NEAR(fabsf(level.z), 0.8660f, 5e-3);
}

TEST(EnvLightZones, ZonesBecomeCurrent) {
    Environment* env = EnvCreateEmpty(nullptr);
    EXPECT_EQ(EnvGetLightZone(env, 1), env->lights.zoneA);
    EXPECT_EQ(EnvGetLightZone(env, 2), env->lights.zoneB);
    EXPECT_EQ(EnvGetLightZone(env, 0), nullptr);
    Vec3 sun;
    EnvGetSunDirection(env, &sun);
    EXPECT_NEAR(sun.x, 0.7071f, 1e-4);
    EnvDestroy(env);
}
