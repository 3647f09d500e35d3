#include "Engine/Map/Environment/EnvFireworks.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Random.h"
#include "Engine/Gr/GrCloud.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/GrDdiRecorder.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>

namespace {

// An empty map's environment on the recording driver, its global sky naming a cloud and a
// haze texture, with both generators seeded.
class EnvFireworksTest : public testing::Test {
protected:
    void SetUp() override {
        device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(device, nullptr);
        context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(context);
        RandomSetSeeds(1234, 5678);
        RandomRandSeed(99);
        MapParamsInit(&params, {6144, 6144});
        env = EnvCreateEmpty(&params);
        EnvSettings names{};
        names.sky.cloudTexture = u"clouds.dds";
        names.sky.hazeTexture = u"haze.dds";
        EnvAcquireNames(&names);
        env->envGlobal.sky.cloudTexture = names.sky.cloudTexture;
        env->envGlobal.sky.hazeTexture = names.sky.hazeTexture;
        before = env->envGlobal;
    }
    void TearDown() override {
        EnvDestroy(env);
        EXPECT_EQ(EnvNameCount(), 0u);
        EXPECT_EQ(EnvFireworkCount(), 0u);
        // The generators' context goes before the device, whose closing keeps no time of it.
        PropContextSet(nullptr);
        PropContextDestroy(context);
        HandleClose(device);
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }
    uint32_t Start(const char16_t* sound = nullptr, uint32_t palette = 0) {
        return EnvFireworksStart(env, u"t0.dds", u"t1.dds", u"t2.dds", u"t3.dds", u"night.dds", sound, palette);
    }
    void Update(float seconds) { EnvFireworkShowUpdate(env->fireworks, seconds, {0, 0, 0}, {1, 0, 0}); }
    // Puts off every further launch.
    void NoMoreLaunches() {
        for (float& t : env->fireworks->launchTimers)
            t = 1e9f;
    }
    unsigned Objects() {
        unsigned n = 0;
        for (EnvFirework* f = env->fireworks->fireworks.Head(); f; f = env->fireworks->fireworks.Next(f))
            ++n;
        return n;
    }
    const CGrLight* Light() {
        return static_cast<const CGrLight*>(HandleGetObject(env->fireworks->light, GR_LIGHT_ACCESS_KEY));
    }
    const CIGrDynaset* Batch(unsigned row) {
        return static_cast<const CIGrDynaset*>(HandleGetObject(env->fireworks->batches[row], GR_DYNASET_ACCESS_KEY));
    }
    static bool SameSettings(const EnvSettings& a, const EnvSettings& b) { return memcmp(&a, &b, sizeof a) == 0; }

    CGrDdiRecorder driver{GR_INTERFACE_DX9};
    HGrDevice device = nullptr;
    PropContext* context = nullptr;
    MapParams params;
    Environment* env = nullptr;
    EnvSettings before;
};

} // namespace

TEST_F(EnvFireworksTest, AStartDarkensTheGlobalEnvironmentAndASecondAnswersZero) {
    EXPECT_EQ(Start(), 1u);
    ASSERT_TRUE(env->fireworks);
    EXPECT_EQ(env->sky.selectSignature, -2);
    const EnvSettings& g = env->envGlobal;
    EXPECT_FLOAT_EQ(g.light.secondaryIntensity, 0.2f);
    EXPECT_FLOAT_EQ(g.light.intensity, 0.896094f);
    EXPECT_EQ(g.sky.sunSize, 0);
    EXPECT_EQ(g.light.color.b, 255);
    EXPECT_EQ(g.light.color.r, 118);
    EXPECT_EQ(g.haze.color.r + g.haze.color.g + g.haze.color.b, 0);
    EXPECT_FLOAT_EQ(g.post.level, 0.6f);
    EXPECT_EQ(g.sky.cloudTexture, nullptr);
    EXPECT_EQ(g.sky.hazeTexture, nullptr);
    // The saved copy holds the only references left on the two names.
    EXPECT_TRUE(SameSettings(env->savedGlobal, before));
    EXPECT_EQ(EnvNameRefs(before.sky.cloudTexture), 1);
    ASSERT_EQ(env->sky.cache.Count(), 1u);

    EnvFireworkShow* show = env->fireworks;
    EnvSettings darkened = env->envGlobal;
    env->sky.selectSignature = 7;
    EXPECT_EQ(Start(), 0u);
    EXPECT_EQ(env->fireworks, show);
    EXPECT_TRUE(SameSettings(env->envGlobal, darkened));
    EXPECT_EQ(env->sky.selectSignature, 7);

    // The stop gives the global settings back, names and all.
    EnvFireworksStop(env);
    EXPECT_EQ(env->fireworks, nullptr);
    EXPECT_TRUE(SameSettings(env->envGlobal, before));
    EXPECT_TRUE(SameSettings(env->savedGlobal, EnvSettings{}));
    EXPECT_EQ(EnvNameRefs(before.sky.cloudTexture), 1);
    EXPECT_EQ(env->sky.selectSignature, -2);
}

TEST_F(EnvFireworksTest, AStopWithoutAShowOnlyInvalidatesTheSky) {
    env->sky.selectSignature = 7;
    EnvFireworksStop(env);
    EXPECT_EQ(env->sky.selectSignature, -2);
    EXPECT_TRUE(SameSettings(env->envGlobal, before));
    EXPECT_EQ(EnvNameRefs(before.sky.hazeTexture), 1);
}

// The fixture's tear-down finds every name released once and no firework object left.
TEST_F(EnvFireworksTest, DestructionDuringAShowRestoresAndReleasesEverything) {
    ASSERT_EQ(Start(), 1u);
    Update(0.1f);
    EXPECT_GT(EnvFireworkCount(), 0u);
    EnvDestroy(env);
    env = nullptr;
}

TEST_F(EnvFireworksTest, TheFirstUpdateLaunchesOneOfEachKindAndTheFlashLivesOneUpdate) {
    ASSERT_EQ(Start(), 1u);
    EXPECT_EQ(EnvFireworkCount(), 0u);
    Update(0.01f);
    // The flash emitted its particle and was deleted; the two rockets fly on.
    EXPECT_EQ(EnvFireworkCount(), 2u);
    EXPECT_EQ(Objects(), 2u);
    for (float t : env->fireworks->launchTimers)
        EXPECT_GT(t, 0);
    ASSERT_EQ(env->fireworks->rows[0].Count(), 1u);
    const EnvFireworkParticle& flash = env->fireworks->rows[0][0];
    EXPECT_EQ(flash.ownsLight, 1u);
    EXPECT_EQ(env->fireworks->lightTaken, 1u);
    EXPECT_FLOAT_EQ(flash.life, 0.6f);
    EXPECT_EQ(flash.color, 0xFFFFFFFFu);
    // A point of the sky: above the ground (z grows downward), on the cylinder the show uses.
    const Vec3& p = flash.position;
    EXPECT_LT(p.z, -14036 * sinf(3.14159265f / 16) + 1);
    EXPECT_LE(p.y, 0);
    EXPECT_NEAR(sqrtf(p.x * p.x + p.y * p.y), 14036, 2);
    for (unsigned r = 1; r < ENV_FIREWORK_ROWS; ++r)
        EXPECT_EQ(env->fireworks->rows[r].Count(), 0u) << r;
}

// Written at age 0 the flash fades in from alpha 0; half through its fade-in it is half
// opaque and lights the scene white at intensity 1.
TEST_F(EnvFireworksTest, TheFlashFadesInAndOwnsTheLight) {
    ASSERT_EQ(Start(), 1u);
    Update(0.01f);
    NoMoreLaunches();
    const CIGrDynaset* batch = Batch(0);
    ASSERT_EQ(batch->m_vertexCount, 4u);
    const CloudVertex* v = (const CloudVertex*)batch->m_vertices.Ptr();
    EXPECT_EQ(v[0].color, 0x00FFFFFFu);
    // Age 0.03 of a 0.6 life: half of the 0.1 fade-in.
    Update(0.03f);
    v = (const CloudVertex*)Batch(0)->m_vertices.Ptr();
    EXPECT_EQ(v[0].color >> 24, 255u * 127 / 255);
    EXPECT_EQ(v[0].u, 0);
    EXPECT_EQ(v[2].u, 1);
    EXPECT_EQ(v[2].v, 1);
    const uint16_t* idx = Batch(0)->m_index.Ptr();
    const uint16_t quad[6] = {0, 1, 3, 3, 1, 2};
    for (unsigned i = 0; i < 6; ++i)
        EXPECT_EQ(idx[i], quad[i]) << i;
    const CGrLight* light = Light();
    EXPECT_NEAR(light->m_color[0], 1.0f, 0.02f);
    EXPECT_NEAR(light->m_color[2], 1.0f, 0.02f);
    // Toward the origin from the flash.
    const Vec3& p = env->fireworks->rows[0][0].position;
    float distance = sqrtf(p.x * p.x + p.y * p.y + p.z * p.z);
    EXPECT_GT(light->m_vector.z, 0);
    EXPECT_NEAR(light->m_vector.x * p.x + light->m_vector.y * p.y + light->m_vector.z * p.z, -distance,
                distance * 0.01f);
}

// With the flash gone and the ring taken out, the sphere bursts: 99 coloured particles and
// an invisible one that takes the light, colours it every frame and turns it black at death.
TEST_F(EnvFireworksTest, ABurstsInvisibleParticleColoursTheLightUntilItDies) {
    ASSERT_EQ(Start(), 1u);
    Update(0.01f);
    NoMoreLaunches();
    EnvFireworkShow* show = env->fireworks;
    delete show->fireworks.Head();  // the ring
    ASSERT_EQ(Objects(), 1u);
    for (int i = 0; i < 10; ++i)
        Update(0.1f);
    // The rocket has burst and ended.
    EXPECT_EQ(Objects(), 0u);
    EXPECT_EQ(EnvFireworkCount(), 0u);
    EXPECT_EQ(show->rows[0].Count(), 0u);
    EXPECT_GE(show->rows[2].Count(), 9u);  // the trail: one particle an update
    ASSERT_EQ(show->rows[1].Count(), 100u);
    const EnvFireworkParticle& last = show->rows[1][99];
    EXPECT_EQ(last.ownsLight, 1u);
    EXPECT_EQ(last.startSize, 0);
    EXPECT_EQ(last.endSize, 0);
    EXPECT_EQ(last.velocity.x, 0);
    uint32_t color = last.color;
    bool inPalette = false;
    const uint32_t palette[6] = {0xFF10F7FF, 0xFF0096E9, 0xFF00D3FF, 0xFFEE4500, 0xFFC82900, 0xFFF79E00};
    for (uint32_t c : palette)
        inPalette |= c == color;
    EXPECT_TRUE(inPalette) << std::hex << color;
    for (unsigned i = 0; i < 99; ++i) {
        const EnvFireworkParticle& p = show->rows[1][i];
        EXPECT_EQ(p.ownsLight, 0u);
        EXPECT_EQ(p.color, color);
        float speed = sqrtf(p.velocity.x * p.velocity.x + p.velocity.y * p.velocity.y + p.velocity.z * p.velocity.z);
        EXPECT_NEAR(speed, 2000, 20) << i;
    }
    // Held at full alpha: the light shows the burst's colour at intensity 2.
    for (int i = 0; i < 5; ++i)
        Update(0.1f);
    const CGrLight* light = Light();
    EXPECT_NEAR(light->m_color[0], (color >> 16 & 255) * 2 / 255.0f, 0.02f);
    EXPECT_NEAR(light->m_color[1], (color >> 8 & 255) * 2 / 255.0f, 0.02f);
    EXPECT_NEAR(light->m_color[2], (color & 255) * 2 / 255.0f, 0.02f);
    for (int i = 0; i < 20; ++i)
        Update(0.1f);
    EXPECT_EQ(show->rows[1].Count(), 0u);
    EXPECT_EQ(show->lightTaken, 0u);
    EXPECT_EQ(light->m_color[0] + light->m_color[1] + light->m_color[2], 0);
}

// 59 sparks fly across the ring's axis, all at one speed; the flash and the invisible light
// particle sit at the burst point.
TEST_F(EnvFireworksTest, ARingBurstsIntoAFlashSparksAndALightParticle) {
    ASSERT_EQ(Start(nullptr, 1), 1u);
    Update(0.01f);
    NoMoreLaunches();
    EnvFireworkShow* show = env->fireworks;
    delete show->fireworks.Tail();  // the sphere
    for (int i = 0; i < 7; ++i)
        Update(0.1f);
    // The first flash died at 0.6 s and gave the light back.
    EXPECT_EQ(show->lightTaken, 0u);
    show->rows[0].Trim(0);
    for (int i = 0; i < 4; ++i)
        Update(0.1f);
    ASSERT_EQ(show->rows[0].Count(), 61u);
    const EnvFireworkParticle& flash = show->rows[0][0];
    EXPECT_EQ(flash.color, 0xFFFFFFFFu);
    EXPECT_GE(flash.fadeIn, 0.05f);
    EXPECT_LT(flash.fadeIn, 0.15f);
    EXPECT_GE(flash.endSize, 5000 * 0.8f);
    EXPECT_LT(flash.endSize, 5000 * 1.5f);
    const EnvFireworkParticle& light = show->rows[0][60];
    EXPECT_EQ(light.ownsLight, 1u);
    EXPECT_EQ(light.endSize, 0);
    const uint32_t palette[6] = {0xFF21875A, 0xFF07FFE6, 0xFF4CC83F, 0xFF298906, 0xFF2CB983, 0xFFA36990};
    bool inPalette = false;
    for (uint32_t c : palette)
        inPalette |= c == light.color;
    EXPECT_TRUE(inPalette) << std::hex << light.color;
    float speed0 = 0;
    for (unsigned i = 1; i < 60; ++i) {
        const Vec3& v = show->rows[0][i].velocity;
        float speed = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
        if (i == 1)
            speed0 = speed;
        EXPECT_NEAR(speed, speed0, speed0 * 0.01f) << i;
        EXPECT_EQ(show->rows[0][i].color, light.color);
    }
    EXPECT_GE(speed0, 1200 * 0.99f);
    EXPECT_LT(speed0, 2500 * 1.01f);
}

// A flight time of exactly the rocket's flight ends it without a burst.
TEST_F(EnvFireworksTest, ARocketEndingExactlyOnItsFlightTimeDoesNotBurst) {
    ASSERT_EQ(Start(), 1u);
    Update(0.5f);
    NoMoreLaunches();
    Update(0.5f);
    EXPECT_EQ(Objects(), 0u);
    EXPECT_EQ(env->fireworks->rows[1].Count(), 0u);
    EXPECT_EQ(env->fireworks->rows[0].Count(), 1u);  // the flash alone
}

// Rockets launched every update: the twentieth is discarded at once.
TEST_F(EnvFireworksTest, AtMostNineteenObjectsLiveTogether) {
    ASSERT_EQ(Start(), 1u);
    Update(0.001f);
    for (int i = 0; i < 30; ++i) {
        env->fireworks->launchTimers[0] = 1e9f;
        env->fireworks->launchTimers[1] = env->fireworks->launchTimers[2] = 0;
        Update(0.001f);
        ASSERT_LE(EnvFireworkCount(), ENV_FIREWORK_MAX_OBJECTS);
    }
    EXPECT_EQ(EnvFireworkCount(), ENV_FIREWORK_MAX_OBJECTS);
    EXPECT_EQ(Objects(), ENV_FIREWORK_MAX_OBJECTS);
}

// Each batch's box holds every vertex written to it; row 3 stays empty.
TEST_F(EnvFireworksTest, EachBatchIsBoundedByItsOwnParticles) {
    ASSERT_EQ(Start(), 1u);
    for (int i = 0; i < 14; ++i)
        Update(0.1f);
    EnvFireworkShow* show = env->fireworks;
    unsigned nonEmpty = 0;
    for (unsigned r = 0; r < ENV_FIREWORK_ROWS; ++r) {
        const CIGrDynaset* batch = Batch(r);
        ASSERT_EQ(batch->m_vertexCount, show->rows[r].Count() * 4) << r;
        nonEmpty += batch->m_vertexCount != 0;
        const CloudVertex* v = (const CloudVertex*)batch->m_vertices.Ptr();
        for (uint32_t i = 0; i < batch->m_vertexCount; ++i) {
            EXPECT_GE(v[i].x, show->boundsMin[r].x);
            EXPECT_GE(v[i].y, show->boundsMin[r].y);
            EXPECT_GE(v[i].z, show->boundsMin[r].z);
            EXPECT_LE(v[i].x, show->boundsMax[r].x);
            EXPECT_LE(v[i].y, show->boundsMax[r].y);
            EXPECT_LE(v[i].z, show->boundsMax[r].z);
        }
    }
    EXPECT_GE(nonEmpty, 2u);
    EXPECT_EQ(Batch(3)->m_vertexCount, 0u);
    // The rows' boxes differ: each is its own row's, not the last row's.
    EXPECT_NE(show->boundsMin[1].z, show->boundsMin[2].z);
}

// The environment's update advances the show and its render queues the show's model last.
TEST_F(EnvFireworksTest, TheEnvironmentUpdatesAndRendersTheShow) {
    EnvUpdate(env, nullptr, 0.01f, {0, 0, 0}, {1, 0, 0});
    TArray<HandleRec*> list;
    EnvRender(env, {0, 0, 0}, &list);
    unsigned without = list.Count();
    ASSERT_EQ(Start(), 1u);
    EnvUpdate(env, nullptr, 0.01f, {0, 0, 0}, {1, 0, 0});
    EXPECT_EQ(EnvFireworkCount(), 2u);
    list.Trim(0);
    EnvRender(env, {0, 0, 0}, &list);
    ASSERT_EQ(list.Count(), without + 1);
    EXPECT_EQ(list[without], env->fireworks->model);
}

// The show's sound plays on the sound front's mute device; a stop releases every handle the
// show made. Left: the sky's prefetched texture in its cache with the placeholder the sky
// makes before its first entry, and the sound front's own handle of the one-shot sound,
// which plays on once the show lets go of it.
TEST_F(EnvFireworksTest, TheShowPlaysItsSoundAndTheStopReleasesEverything) {
    SndSetDeviceOption(SND_DEVICE_MUTE);
    SndInitialize(1);
    ASSERT_TRUE(SndIsOn());
    std::u16string tone;
    for (char c : std::string(MG_MP3_TEST_DATA "/tone44m.mp3"))
        tone += (char16_t)c;
    unsigned handles = HandleGetLiveCount();
    ASSERT_EQ(Start(tone.c_str()), 1u);
    ASSERT_TRUE(env->fireworks->sound);
    EXPECT_TRUE(SndIsPlaying(env->fireworks->sound));
    Update(0.5f);
    EnvFireworksStop(env);
    EXPECT_FALSE(env->fireworks);
    // What the sound front still holds of the decode, timed by its thread, goes with its reset:
    // the count after it no longer depends on that thread.
    SndResetState();
    EXPECT_EQ(HandleGetLiveCount(), handles + 2);
    SndSetDeviceOption(SND_DEVICE_AUTO);
}
