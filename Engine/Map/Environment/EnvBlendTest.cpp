#include "Engine/Map/Environment/EnvBlend.h"
#include "Engine/Map/Environment/Env.h"
#include "Engine/Map/MapWater.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Model/ModelTime.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestEnvChunk.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

namespace {

EnvRecord Ring(float inner, float outer) {
    EnvRecord r;
    static_cast<EnvSettings&>(r) = ENV_DEFAULT;
    r.x = 100;
    r.y = 50;
    r.innerRadiusSq = inner * inner;
    r.outerRadiusSq = outer * outer;
    return r;
}

} // namespace

TEST(EnvWeight, Circles) {
    EnvRecord r = Ring(10, 30);
    struct Case {
        Vec2 point;
        bool inRange;
        float weight;
    } cases[] = {
        {{100, 50}, true, 1},
        {{105, 50}, true, 1},
        {{130, 50}, true, 0},  // on the outer edge: in range, no weight
        {{100, 80.5f}, false, 0},
        {{100, 50 + 20}, true, (900.0f - 400) / (900 - 100)},
    };
    for (const Case& c : cases) {
        float w = -1;
        EXPECT_EQ(EnvGetWeight(c.point, &r, &w), c.inRange) << c.point.x << "," << c.point.y;
        if (c.inRange) {
            EXPECT_FLOAT_EQ(w, c.weight) << c.point.x << "," << c.point.y;
        }
    }
    // Without a fade band the edge weighs 0, as a number.
    for (float radius : {30.0f, 0.0f}) {
        EnvRecord band = Ring(radius, radius);
        float w = -1;
        Vec2 edge = {100 + sqrtf(band.outerRadiusSq), 50};
        EXPECT_TRUE(EnvGetWeight(edge, &band, &w));
        EXPECT_EQ(w, 0);
    }
}

TEST(EnvWeight, Polygons) {
    EnvRecord r = Ring(0, 1000);
    for (Vec2 p : {Vec2{0, 0}, Vec2{40, 0}, Vec2{40, 40}, Vec2{0, 40}})
        r.polygon.Add(p);
    float w = -1;
    // Without a fade distance the whole inside weighs 1, the centre's circle plays no part.
    EXPECT_TRUE(EnvGetWeight({1, 39}, &r, &w));
    EXPECT_FLOAT_EQ(w, 1);
    EXPECT_FALSE(EnvGetWeight({41, 20}, &r, &w));
    EXPECT_FALSE(EnvGetWeight({-0.5f, 20}, &r, &w));
    // A fade distance of 10: 5 inside the nearest edge, including the closing one, is 25/100.
    r.innerRadiusSq = 100;
    EXPECT_TRUE(EnvGetWeight({5, 20}, &r, &w));
    EXPECT_FLOAT_EQ(w, 0.25f);
    EXPECT_TRUE(EnvGetWeight({20, 20}, &r, &w));
    EXPECT_FLOAT_EQ(w, 1);
}

namespace {

// The global environment and two locals with their own haze, the second fade-only; tags 1
// (the global one), 2 and 3 (the locals). The second local's cloud names a texture.
Environment* Tagged() {
    TestEnvChunk c = TestEnvChunkBasic();
    for (auto& table : c.tables)
        table.push_back(table[0]);
    c.tables[0].push_back(TestEnvCloud(0, 0, 0, 0, 0, 0));
    c.tables[2][1] = TestEnvHaze(1, 1, 1, 10, 20, 0, 0);
    c.tables[2].push_back(TestEnvHaze(2, 2, 2, 30, 40, 0, 0));
    c.locals.push_back({{1, 1, 1, 1, 1, 1, 1, 1}, 0, 0, 10, 20});
    c.locals.push_back({{2, 1, 2, 1, 1, 1, 1, 1}, 0, 0, 10, 20});
    c.tags = {{1, 0xFFFF, 0}, {2, 0, 0}, {3, 1, 1}};
    std::string bytes = TestEnvChunkBytes(c);
    return EnvImport((uint32_t)bytes.size(), bytes.data(), u"cloud.dds\0");
}

} // namespace

TEST(EnvFade, CopiesSettingsBetweenTags) {
    unsigned before = EnvNameCount();
    Environment* env = Tagged();
    ASSERT_TRUE(env);
    const EnvRecord* first = env->envArray[0];
    const EnvRecord* second = env->envArray[1];
    EXPECT_EQ(EnvNameRefs(u"cloud.dds"), 1);

    // Into a local: all settings but place and flags.
    float x = first->x;
    uint32_t flags = first->flags;
    EnvFade(env, 2, 3, 5);
    EXPECT_FLOAT_EQ(first->haze.start, 30);
    EXPECT_EQ(first->cloud.texture, second->cloud.texture);
    EXPECT_EQ(first->x, x);
    EXPECT_EQ(first->flags, flags);
    EXPECT_EQ(EnvNameRefs(u"cloud.dds"), 2);

    // An unknown source tag, or the global one, fades the global environment.
    EnvFade(env, 99, 2, 0);
    EXPECT_FLOAT_EQ(env->envGlobal.haze.start, 30);
    EXPECT_EQ(env->envGlobal.flags, 0xFFFFFFFFu);
    EXPECT_EQ(EnvNameRefs(u"cloud.dds"), 3);
    EnvFade(env, 3, 3, 0);
    EnvFade(env, 1, 3, 0);
    EXPECT_EQ(EnvNameRefs(u"cloud.dds"), 3);

    // A target naming the global environment fades from it.
    EnvFade(env, 3, 1, 0);
    EXPECT_FLOAT_EQ(second->haze.start, 30);

    // An unknown target changes nothing.
    float start = first->haze.start;
    EnvFade(env, 2, 42, 0);
    EXPECT_EQ(first->haze.start, start);

    EnvDestroy(env);
    EXPECT_EQ(EnvNameCount(), before);
}

namespace {

// A map of 2 × 2 terrain chunks around the origin, its environment loaded on the recording
// driver so that each haze call shows as one command.
class EnvBlendUpdate : public testing::Test {
protected:
    void SetUp() override {
        device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(device, nullptr);
        MapParamsInit(&params, {6144, 6144});
    }
    void TearDown() override {
        EnvDestroy(env);
        HandleClose(device);
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }

    void Load(const TestEnvChunk& c) {
        std::string bytes = TestEnvChunkBytes(c);
        env = EnvLoad(&params, (uint32_t)bytes.size(), bytes.data(), u"cloud.dds\0", nullptr, nullptr);
        ASSERT_TRUE(env);
        Commands();
    }
    void Update(float x, float y, float seconds = 0.1f) { EnvUpdate(env, nullptr, seconds, {x, y, 0}, {0, 1, 0}); }
    // The haze and haze-height commands sent since the last call.
    std::pair<size_t, size_t> Commands() {
        EXPECT_TRUE(IGrDeviceSendPendingChanges(IGrDeviceGet(device)));
        std::pair<size_t, size_t> n = {driver.OfType(DDI_CMD_SET_HAZE).size(),
                                       driver.OfType(DDI_CMD_SET_HAZE_HEIGHT).size()};
        driver.Clear();
        return n;
    }
    static void ExpectSelection(const TArray<EnvSelection>& selection,
                                std::vector<std::pair<int32_t, float>> expected) {
        ASSERT_EQ(selection.Count(), expected.size());
        for (unsigned i = 0; i < selection.Count(); ++i) {
            EXPECT_EQ(selection[i].key, expected[i].first) << i;
            EXPECT_FLOAT_EQ(selection[i].weight, expected[i].second) << i;
        }
    }

    CGrDdiRecorder driver{GR_INTERFACE_DX9};
    HGrDevice device = nullptr;
    MapParams params;
    Environment* env = nullptr;
};

// Two circles of radius 100 centred at (-50, 0) and (50, 0), each overriding every group;
// their hazes start at 100 and 300, the second one's cloud names a texture.
TestEnvChunk TwoCircles() {
    TestEnvChunk c = TestEnvChunkBasic();
    for (auto& table : c.tables)
        table.push_back(table[0]);
    c.tables[0].push_back(TestEnvCloud(0, 0, 0, 0, 0, 0));
    c.tables[2][1] = TestEnvHaze(10, 20, 30, 100, 1000, -1000, -1000);
    c.tables[2].push_back(TestEnvHaze(30, 40, 50, 300, 3000, -1000, -1000));
    c.locals.push_back({{1, 1, 1, 1, 1, 1, 1, 1}, -50, 0, 0, 100});
    c.locals.push_back({{2, 1, 2, 1, 1, 1, 1, 1}, 50, 0, 0, 100});
    return c;
}

} // namespace

TEST_F(EnvBlendUpdate, FarFromEveryLocalTheGlobalHoldsAndNoHazeIsSent) {
    Load(TwoCircles());
    Update(2000, 2000);
    EXPECT_EQ(memcmp(&env->current, static_cast<const EnvSettings*>(&env->envGlobal), sizeof(EnvSettings)), 0);
    ExpectSelection(env->cloudShadows.selection, {{-1, 1}});
    ExpectSelection(env->sky.selection, {{-1, 1}});
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{0, 0}));
}

TEST_F(EnvBlendUpdate, TwoCirclesOverOneShareTheWholeWeight) {
    Load(TwoCircles());
    // 50 from both centres: each weighs 0.75, the total 1.5 leaves the global nothing.
    Update(0, 0);
    ExpectSelection(env->cloudShadows.selection, {{0, 0.5f}, {1, 0.5f}});
    ExpectSelection(env->sky.selection, {{0, 0.5f}, {1, 0.5f}});
    EXPECT_FLOAT_EQ(env->current.haze.start, 200);
    EXPECT_FLOAT_EQ(env->current.haze.end, 2000);
    EXPECT_EQ(env->current.haze.color.b, 20);
    EXPECT_EQ(env->current.haze.color.g, 30);
    EXPECT_EQ(env->current.haze.color.r, 40);
    // Ties keep the earlier candidate as the strongest cloud.
    EXPECT_EQ(env->current.cloud.texture, env->envArray[0]->cloud.texture);
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{1, 0}));
    Update(0, 0);
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{0, 0}));
}

TEST_F(EnvBlendUpdate, OnTheOuterEdgeALocalWeighsNothingYetIsStrongest) {
    Load(TwoCircles());
    Update(150, 0);
    // The cloud shadows order their layers heaviest first.
    ExpectSelection(env->cloudShadows.selection, {{-1, 1}, {1, 0}});
    EXPECT_EQ(env->current.cloud.texture, env->envArray[1]->cloud.texture);
    EXPECT_NE(env->current.cloud.texture, nullptr);
    EXPECT_FLOAT_EQ(env->current.haze.start, env->envGlobal.haze.start);
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{0, 0}));
}

TEST_F(EnvBlendUpdate, PartWeightLeavesTheGlobalItsShare) {
    Load(TwoCircles());
    // 75 from the first centre only: weight 1 - 5625/10000.
    Update(-125, 0);
    float w = 1 - 5625.0f / 10000;
    ExpectSelection(env->sky.selection, {{-1, 1 - w}, {0, w}});
    EXPECT_NEAR(env->current.haze.start, w * 100 + (1 - w) * 5000, 0.01f);
}

TEST_F(EnvBlendUpdate, AFadeOnlyLocalNeverBlendsButServesAFade) {
    TestEnvChunk c = TwoCircles();
    c.tags = {{1, 0xFFFF, 0}, {3, 1, 1}};
    Load(c);
    Update(50, 0);
    ExpectSelection(env->cloudShadows.selection, {{-1, 1}, {0, 0}});
    EXPECT_FLOAT_EQ(env->current.haze.start, 5000);
    EnvFade(env, 1, 3, 0);
    EXPECT_EQ(env->cloudShadows.signature, -2);
    EXPECT_EQ(env->sky.selectSignature, -2);
    Update(2000, 2000);
    EXPECT_FLOAT_EQ(env->current.haze.start, 300);
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{1, 0}));
}

TEST_F(EnvBlendUpdate, HazeAndHeightCommandsOnlyOnChange) {
    TestEnvChunk c = TwoCircles();
    // The second circle differs from the first in its heights alone.
    c.tables[2][2] = TestEnvHaze(10, 20, 30, 100, 1000, -5, 7);
    Load(c);
    // Weight 0.75 in the first circle: the heights blend to the global ones, unchanged.
    Update(-100, 0);
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{1, 0}));
    Update(-100, 0);
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{0, 0}));
    Update(100, 0);
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{0, 1}));
    // A new haze scale alone resends the haze.
    EnvSetHazeScale(2);
    Update(100, 0);
    EnvSetHazeScale(1);
    EXPECT_EQ(Commands(), (std::pair<size_t, size_t>{1, 0}));
    EXPECT_FLOAT_EQ(env->hazeScaleInUse, 2);
}

TEST_F(EnvBlendUpdate, StillWindIsRecomputedOnlyOnChange) {
    TestEnvChunk c = TwoCircles();
    // Global: no wind. The first circle: a still wind of speed 500 towards +y (azimuth 64/256);
    // each centre lies on the other circle's edge, so there its own circle alone counts.
    c.tables[7][1] = TestEnvWind(64, 0, 0, 128);
    c.tables[7].push_back(TestEnvWind(0, 0, 128, 128));
    c.locals[1].groups[7] = 2;
    Load(c);
    const Vec3 sentinel = {7, 8, 9};
    ModelSetWind(sentinel);
    float clock = EnvGetWindClock();
    Update(2000, 2000);
    EXPECT_EQ(ModelGetWind().x, sentinel.x);
    EXPECT_EQ(EnvGetWindClock(), clock);

    Update(-50, 0, 0.5f);
    Vec3 wind = ModelGetWind();
    EXPECT_NEAR(wind.x, 0, 0.01f);
    EXPECT_NEAR(wind.y, 500, 0.01f);
    EXPECT_NEAR(env->windDirection.y, 1, 1e-5f);
    EXPECT_FLOAT_EQ(EnvGetWindClock(), clock + 0.5f);
    ModelSetWind(sentinel);
    Update(-50, 0, 0.5f);
    EXPECT_EQ(ModelGetWind().x, sentinel.x);
    EXPECT_FLOAT_EQ(EnvGetWindClock(), clock + 0.5f);

    // A gusty wind turns every frame and runs the clock.
    Update(50, 0, 0.25f);
    Update(50, 0, 0.25f);
    EXPECT_FLOAT_EQ(EnvGetWindClock(), clock + 1);
    Vec3 gusty = ModelGetWind();
    EXPECT_NEAR(sqrtf(gusty.x * gusty.x + gusty.y * gusty.y + gusty.z * gusty.z), 500, 0.5f);
}

TEST_F(EnvBlendUpdate, APolygonWithoutFadeDistanceHoldsFullyInside) {
    TestEnvChunk c = TwoCircles();
    c.locals.resize(1);
    c.withPolygons = true;
    c.polygons = {{0, {{1000, 1000}, {1400, 1000}, {1400, 1400}, {1000, 1400}}}};
    Load(c);
    Update(1010, 1390);
    ExpectSelection(env->sky.selection, {{0, 1}});
    EXPECT_FLOAT_EQ(env->current.haze.start, 100);
    Update(1410, 1390);
    ExpectSelection(env->sky.selection, {{-1, 1}});
}

namespace {

// TwoCircles with the water group: the global's pattern names "pattern.dds", the second
// circle's water another pattern and altitude 50.
TestEnvChunk WaterCircles() {
    TestEnvChunk c = TwoCircles();
    static const float GLOBAL[10] = {0, 1, 1, 1, 1, 1, 1, 0.5f, 0, 0.5f};
    static const float LOCAL[10] = {50, 1, 1, 1, 1, 1, 1, 0.5f, 0, 0.5f};
    c.tables[6][0] = TestEnvWater(1, 7, GLOBAL, 0xC080B0D0, 0x60808080, 1);
    c.tables[6][1] = c.tables[6][0];
    c.tables[6].push_back(TestEnvWater(2, 3, LOCAL, 0xC080B0D0, 0x60808080, 2));
    c.locals[1].groups[6] = 2;
    return c;
}

std::u16string Name(const MapWater* water, bool pattern) {
    const TArray<char16_t>& name = pattern ? water->patternName : water->perturbationName;
    return name.Count() ? std::u16string(name.Ptr()) : std::u16string();
}

} // namespace

TEST_F(EnvBlendUpdate, TheWaterTakesTheBlendAndItsTexturesOnChange) {
    MapWater* water = MapWaterCreate();
    std::string bytes = TestEnvChunkBytes(WaterCircles());
    env = EnvLoad(&params, (uint32_t)bytes.size(), bytes.data(), u"cloud.dds\0pattern.dds\0other.dds\0", nullptr,
                  water);
    ASSERT_TRUE(env);
    // The set-up hands the global names over; a null one is left alone.
    EXPECT_EQ(Name(water, true), u"pattern.dds");
    EXPECT_EQ(water->perturbationName.Count(), 0u);

    EnvUpdate(env, water, 0.1f, {2000, 2000, 0}, {0, 1, 0});
    EXPECT_FLOAT_EQ(MapWaterGetHeight(water), MapWaterWaveOffset(1));
    EXPECT_FALSE(EnvGetReflectionWanted(env));  // a device without a display has no target
    EXPECT_FLOAT_EQ(EnvGetWaterAltitude(env), 0);
    // Into the second circle: its pattern and altitude, its mode and flags from the strongest.
    EnvUpdate(env, water, 0.1f, {100, 0, 0}, {0, 1, 0});
    EXPECT_EQ(Name(water, true), u"other.dds");
    EXPECT_FLOAT_EQ(EnvGetWaterAltitude(env), 50);
    EXPECT_FLOAT_EQ(MapWaterGetHeight(water), MapWaterWaveOffset(1) - 50);
    EXPECT_EQ(EnvGetWaterMode(env), 2u);
    EXPECT_EQ(EnvGetWaterFlags(env), 3u);
    // Back out: the global's pattern again; no perturbation name was ever set.
    EnvUpdate(env, water, 0.1f, {2000, 2000, 0}, {0, 1, 0});
    EXPECT_EQ(Name(water, true), u"pattern.dds");
    EXPECT_EQ(water->perturbationName.Count(), 0u);
    EnvDestroy(env);
    env = nullptr;
    MapWaterDestroy(water);
}
