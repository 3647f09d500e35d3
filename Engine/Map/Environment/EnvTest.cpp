#include "Engine/Map/Environment/Env.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestEnvChunk.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>

namespace {

constexpr float PI = 3.14159265358979f;

Environment* Import(const std::string& bytes, const char16_t* names = nullptr) {
    return EnvImport((uint32_t)bytes.size(), bytes.data(), names);
}

// A chunk with two local environments: one overriding every group with its second elements,
// one selecting only first elements.
TestEnvChunk TwoLocals(uint32_t version = 0x00010010) {
    TestEnvChunk c = TestEnvChunkBasic(version);
    for (auto& table : c.tables)
        table.push_back(table[0]);
    c.locals.push_back({{1, 1, 1, 1, 1, 1, 1, 1}, 100, -200, 10, 30});
    c.locals.push_back({{0, 0, 0, 0, 0, 0, 0, 0}, 0, 0, 0, 5});
    return c;
}

// Destroys on scope exit so that a failed expectation leaves the name pool as it was.
struct Owned {
    Environment* env;
    explicit Owned(Environment* e) : env(e) {}
    ~Owned() { EnvDestroy(env); }
    Environment* operator->() const { return env; }
};

} // namespace

TEST(EnvImport, VersionsChooseTheSkyElement) {
    struct Case {
        uint32_t version;
        bool sixteenByteSky;
        bool loads;
    } cases[] = {
        {0x00010010, true, true},
        {0x00000010, false, true},
        {0x00000011, false, false},
        {0x00000011, true, false},
        // The element size the version does not choose misplaces the records after the sky.
        {0x00000010, true, false},
        {0x00010010, false, false},
    };
    for (const Case& c : cases) {
        TestEnvChunk chunk = TwoLocals(c.sixteenByteSky ? 0x00010010 : 0x00000010);
        static const uint16_t NONE[4] = {TEST_ENV_NO_NAME, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME};
        chunk.tables[5][1] = TestEnvSky(0, NONE, 0, 0, 0, 0, c.sixteenByteSky, 128);
        chunk.version = c.version;
        Owned env(Import(TestEnvChunkBytes(chunk)));
        ASSERT_EQ(env.env != nullptr, c.loads) << std::hex << c.version;
        if (env.env) {
            EXPECT_FLOAT_EQ(env->envArray[0]->sky.hazeBias, c.sixteenByteSky ? 0.5f : 0);
        }
    }
}

TEST(EnvImport, CirclesGroupsAndFlags) {
    std::string bytes = TestEnvChunkBytes(TwoLocals());
    Owned env(EnvLoad(nullptr, (uint32_t)bytes.size(), bytes.data(), nullptr, nullptr, nullptr));
    ASSERT_TRUE(env.env);
    EXPECT_EQ(env->envGlobal.flags, 0xFFFFFFFFu);
    EXPECT_EQ(env->envGlobal.index, -1);
    ASSERT_EQ(env->envArray.Count(), 2u);
    const EnvRecord* a = env->envArray[0];
    const EnvRecord* b = env->envArray[1];
    EXPECT_EQ(a->flags, 0x1EFu);
    EXPECT_EQ(b->flags, 0u);
    EXPECT_EQ(a->index, 0);
    EXPECT_EQ(b->index, 1);
    EXPECT_FLOAT_EQ(a->x, 100);
    EXPECT_FLOAT_EQ(a->y, -200);
    EXPECT_FLOAT_EQ(a->innerRadiusSq, 100);
    EXPECT_FLOAT_EQ(a->outerRadiusSq, 900);
    EXPECT_EQ(a->polygon.Count(), 0u);
    EXPECT_EQ(b->polygon.Count(), 0u);
    // Local environments carry the global angle; the chunk's byte 32 is a quarter turn of pi.
    EXPECT_FLOAT_EQ(env->envGlobal.light.angle, PI / 4);
    EXPECT_FLOAT_EQ(a->light.angle, PI / 4);
}

TEST(EnvImport, ByteDecodings) {
    TestEnvChunk c = TestEnvChunkBasic();
    static const uint16_t NONE[4] = {TEST_ENV_NO_NAME, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME};
    c.tables[0][0] = TestEnvCloud(64, 128, 2000, 255, 32);
    c.tables[2][0] = TestEnvHaze(1, 2, 3, 100, 4000000000u, -50, 70);
    c.tables[5][0] = TestEnvSky(128, NONE, 64, 0, 65535, 192, true, 32);
    c.tables[7][0] = TestEnvWind(64, 96, 128, 128);
    c.angle = 0;
    Owned env(Import(TestEnvChunkBytes(c)));
    ASSERT_TRUE(env.env);
    const EnvSettings& g = env->envGlobal;
    EXPECT_FLOAT_EQ(g.cloud.opacity, 0.25f);
    EXPECT_FLOAT_EQ(g.cloud.terrainFade, 0.5f);
    EXPECT_FLOAT_EQ(g.cloud.height, 2000);
    EXPECT_FLOAT_EQ(g.cloud.scale, 255 * 15.0f / 256 + 1);
    EXPECT_FLOAT_EQ(g.cloud.speed, 0.125f);
    EXPECT_EQ(g.haze.color.b, 1);
    EXPECT_EQ(g.haze.color.r, 3);
    EXPECT_FLOAT_EQ(g.haze.end, 4000000000.0f);
    EXPECT_FLOAT_EQ(g.haze.heightLow, -50);
    EXPECT_FLOAT_EQ(g.haze.heightHigh, 70);
    EXPECT_FLOAT_EQ(g.sky.hazeDomeSize, 0.5f);
    EXPECT_FLOAT_EQ(g.sky.hazeRange, 0.25f);
    EXPECT_FLOAT_EQ(g.sky.cloudSpeed1, -1);
    EXPECT_NEAR(g.sky.cloudSpeed2, 1, 1e-4);
    EXPECT_FLOAT_EQ(g.sky.sunSize, 0.75f);
    EXPECT_FLOAT_EQ(g.sky.hazeBias, 0.125f);
    EXPECT_FLOAT_EQ(g.wind.azimuth, PI / 2);
    // Past a quarter turn the elevation wraps below zero.
    EXPECT_FLOAT_EQ(g.wind.elevation, 3 * PI / 4 - 2 * PI);
    EXPECT_FLOAT_EQ(g.wind.strength, 0.5f);
    EXPECT_FLOAT_EQ(g.wind.speed, 500);
    EXPECT_FLOAT_EQ(g.light.angle, 0);
    EXPECT_EQ(g.water.mode, 1u);
    EXPECT_EQ(g.water.waterFlags, 7u);
    EXPECT_FLOAT_EQ(g.water.fresnel, 0.5f);
    EXPECT_EQ(g.water.absorptionColor, 0xC080B0D0u);
}

TEST(EnvImport, WaterFlagsKeepThreeBits) {
    TestEnvChunk c = TestEnvChunkBasic();
    float floats[10] = {12.5f, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    c.tables[6][0] = TestEnvWater(3, 0xFF, floats, 1, 2);
    Owned env(Import(TestEnvChunkBytes(c)));
    ASSERT_TRUE(env.env);
    EXPECT_EQ(env->envGlobal.water.mode, 3u);
    EXPECT_EQ(env->envGlobal.water.waterFlags, 7u);
    EXPECT_FLOAT_EQ(env->envGlobal.water.altitude, 12.5f);
    EXPECT_FLOAT_EQ(env->envGlobal.water.specularSize, 10);
    EXPECT_EQ(env->envGlobal.water.patternColor, 2u);
}

TEST(EnvImport, NamesArePooledWithoutCase) {
    unsigned before = EnvNameCount();
    const char16_t names[] = u"Sky/Clouds.dds\0SKY/CLOUDS.DDS\0sun.dds\0";
    TestEnvChunk c = TwoLocals();
    static const uint16_t GLOBAL_SKY[4] = {0, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME, 2};
    static const uint16_t LOCAL_SKY[4] = {1, 1, TEST_ENV_NO_NAME, TEST_ENV_NO_NAME};
    c.tables[5][0] = TestEnvSky(0, GLOBAL_SKY, 0, 0, 0, 0, true);
    c.tables[5][1] = TestEnvSky(0, LOCAL_SKY, 0, 0, 0, 0, true);
    {
        Owned env(Import(TestEnvChunkBytes(c), names));
        ASSERT_TRUE(env.env);
        const char16_t* sky = env->envGlobal.sky.skyTexture;
        ASSERT_TRUE(sky);
        EXPECT_EQ(std::u16string(sky), u"Sky/Clouds.dds");
        EXPECT_EQ(env->envArray[0]->sky.skyTexture, sky);
        EXPECT_EQ(env->envArray[0]->sky.cloudTexture, sky);
        EXPECT_EQ(env->envArray[0]->sky.sunTexture, nullptr);
        // The second local selects the first elements, as the global does.
        EXPECT_EQ(env->envArray[1]->sky.skyTexture, sky);
        EXPECT_NE(sky, names);
        EXPECT_EQ(EnvNameRefs(u"sky/clouds.DDS"), 4);
        EXPECT_EQ(EnvNameRefs(u"sun.dds"), 2);
        EXPECT_EQ(EnvNameCount(), before + 2);
    }
    EXPECT_EQ(EnvNameCount(), before);
}

TEST(EnvImport, TagsNameGlobalAndLocal) {
    TestEnvChunk c = TwoLocals();
    c.tags = {{7, 0xFFFF, 0xFE}, {9, 1, 0xFF}};
    Owned env(Import(TestEnvChunkBytes(c)));
    ASSERT_TRUE(env.env);
    EnvTag* global = EnvFindTag(env.env, 7);
    EnvTag* local = EnvFindTag(env.env, 9);
    ASSERT_TRUE(global && local);
    EXPECT_EQ(global->envIndex, -1);
    EXPECT_EQ(global->tagFlags, 0u);
    EXPECT_EQ(env->envGlobal.tag, global);
    EXPECT_EQ(local->envIndex, 1);
    EXPECT_EQ(local->tagFlags, ENV_TAG_FADE_ONLY);
    EXPECT_EQ(env->envArray[1]->tag, local);
    EXPECT_EQ(env->envArray[0]->tag, nullptr);
    EXPECT_EQ(EnvFindTag(env.env, 8), nullptr);
}

TEST(EnvImport, PolygonsTakeTheirMeanAndFarthestPoint) {
    TestEnvChunk c = TwoLocals();
    c.withPolygons = true;
    // Environment 0 gathers two polygons into one border.
    c.polygons = {{1, {{0, 0}, {40, 0}, {40, 20}, {0, 20}}}, {0, {{-10, 0}, {10, 0}}}, {0, {{0, 30}}}};
    Owned env(Import(TestEnvChunkBytes(c)));
    ASSERT_TRUE(env.env);
    const EnvRecord* p = env->envArray[1];
    ASSERT_EQ(p->polygon.Count(), 4u);
    EXPECT_FLOAT_EQ(p->x, 20);
    EXPECT_FLOAT_EQ(p->y, 10);
    EXPECT_FLOAT_EQ(p->outerRadiusSq, 500);
    EXPECT_FLOAT_EQ(p->innerRadiusSq, 0);
    const EnvRecord* q = env->envArray[0];
    ASSERT_EQ(q->polygon.Count(), 3u);
    EXPECT_FLOAT_EQ(q->x, 0);
    EXPECT_FLOAT_EQ(q->y, 10);
    EXPECT_FLOAT_EQ(q->outerRadiusSq, 400);
    EXPECT_FLOAT_EQ(q->innerRadiusSq, 100);
}

// Every malformed chunk fails, with the names it had pooled given back.
TEST(EnvImport, MalformedChunksFail) {
    const char16_t names[] = u"a.dds\0b.dds\0";
    auto withNames = [] {
        TestEnvChunk c = TwoLocals();
        c.tables[0][1] = TestEnvCloud(0, 0, 0, 0, 0, 1);
        c.tables[4][0] = TestEnvName(0);
        c.tags = {{1, 0, 0}};
        c.withPolygons = true;
        c.polygons = {{0, {{1, 2}}}};
        return c;
    };
    struct Case {
        const char* what;
        void (*mend)(TestEnvChunk*);
    } cases[] = {
        {"magic", [](TestEnvChunk* c) { c->magic ^= 1; }},
        {"global group index", [](TestEnvChunk* c) { c->globalGroups[3] = 2; }},
        {"local group index", [](TestEnvChunk* c) { c->locals[1].groups[7] = 5; }},
        {"name index", [](TestEnvChunk* c) { c->tables[0][1] = TestEnvCloud(0, 0, 0, 0, 0, 2); }},
        {"water mode", [](TestEnvChunk* c) {
             float f[10] = {};
             c->tables[6][1] = TestEnvWater(4, 0, f, 0, 0);
         }},
        {"tag environment", [](TestEnvChunk* c) { c->tags.push_back({2, 2, 0}); }},
        {"polygon environment", [](TestEnvChunk* c) { c->polygons.push_back({2, {{0, 0}}}); }},
        {"polygon without points", [](TestEnvChunk* c) { c->polygons.push_back({1, {}}); }},
        {"polygon point no number", [](TestEnvChunk* c) { c->polygons.push_back({1, {{0, NAN}}}); }},
        {"polygon point infinite", [](TestEnvChunk* c) { c->polygons.push_back({1, {{INFINITY, 0}}}); }},
        {"no end", [](TestEnvChunk* c) { c->withEnd = false; }},
    };
    unsigned before = EnvNameCount();
    {
        Owned good(Import(TestEnvChunkBytes(withNames()), names));
        ASSERT_TRUE(good.env);
        EXPECT_EQ(EnvNameCount(), before + 2);
    }
    for (const Case& c : cases) {
        TestEnvChunk chunk = withNames();
        c.mend(&chunk);
        EXPECT_EQ(Import(TestEnvChunkBytes(chunk), names), nullptr) << c.what;
        EXPECT_EQ(EnvNameCount(), before) << c.what;
    }
    // Every shortened chunk fails, the end check included.
    std::string whole = TestEnvChunkBytes(withNames());
    for (size_t length = 0; length < whole.size(); ++length) {
        ASSERT_EQ(Import(whole.substr(0, length), names), nullptr) << length;
        EXPECT_EQ(EnvNameCount(), before);
    }
}

// A reader that fails fails the import even when the byte it stopped at is the end tag.
TEST(EnvImport, FailedReaderBeforeAnEndByteFails) {
    TestEnvChunk c = TwoLocals();
    std::string bytes = TestEnvChunkBytes(c);
    // The tags record's tag byte (11) is followed by its count; make the tag byte 255.
    size_t tagsAt = bytes.size() - 1 - 3;
    ASSERT_EQ((uint8_t)bytes[tagsAt], 11);
    bytes[tagsAt] = (char)255;
    EXPECT_EQ(Import(bytes), nullptr);
    bytes[tagsAt] = 11;
    Owned env(Import(bytes));
    EXPECT_TRUE(env.env);
}

TEST(EnvQueries, DefaultsAndHazeScale) {
    EnvSetHazeScale(0.05f);
    EXPECT_FLOAT_EQ(EnvGetHazeScale(), 0.1f);
    EnvSetHazeScale(2);
    Owned env(EnvCreateEmpty(nullptr));
    EXPECT_FLOAT_EQ(env->hazeScaleInUse, 2);
    // Past 1 the far haze reaches beyond the scaled end.
    EXPECT_FLOAT_EQ(EnvGetFarHazeDistance(env.env), 15000 * 2.5f);
    EnvSetHazeScale(0.5f);
    env->hazeScaleInUse = EnvGetHazeScale();
    EXPECT_FLOAT_EQ(EnvGetFarHazeDistance(env.env), 7500);
    EnvSetHazeScale(1);

    EnvLightColors light;
    EnvGetLightColors(env.env, 1, &light);
    EXPECT_EQ(light.secondaryColor, 0xC8C8FFu);
    EXPECT_FLOAT_EQ(light.secondaryIntensity, 0.7f);
    EXPECT_EQ(light.color, 0xFFFF80u);
    EXPECT_FLOAT_EQ(light.intensity, 0.8f);
    EXPECT_FLOAT_EQ(light.angle, 0.785398f);
    EXPECT_EQ(EnvGetClearColor(env.env) & 0xFFFFFF, 0x608080u);
    EXPECT_EQ(EnvGetWaterMode(env.env), 1u);
    EXPECT_EQ(EnvGetWaterFlags(env.env), 7u);
    EXPECT_FLOAT_EQ(EnvGetWindSpeedFactor(env.env), 0);
    EXPECT_FALSE(EnvGetReflectionWanted(env.env));
    EXPECT_EQ(env->envGlobal.flags, 0xFFFFFFFFu);
    EXPECT_EQ(env->envArray.Count(), 0u);
}

namespace {

class EnvHazeCommands : public testing::Test {
protected:
    void TearDown() override {
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }

    // The haze and haze height the device sends next.
    std::pair<DdiCmdSetHaze, DdiCmdSetHazeHeight> Sent(CGrDdiRecorder* driver, HGrDevice device) {
        driver->Clear();
        EXPECT_TRUE(IGrDeviceSendPendingChanges(IGrDeviceGet(device)));
        std::vector<GrDdiRecord> haze = driver->OfType(DDI_CMD_SET_HAZE);
        std::vector<GrDdiRecord> height = driver->OfType(DDI_CMD_SET_HAZE_HEIGHT);
        EXPECT_FALSE(haze.empty() || height.empty());
        if (haze.empty() || height.empty())
            return {};
        return {haze.back().As<DdiCmdSetHaze>(), height.back().As<DdiCmdSetHazeHeight>()};
    }
};

} // namespace

TEST_F(EnvHazeCommands, SetUpSendsTheGlobalHazeAndDestroyResetsIt) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    TestEnvChunk c = TestEnvChunkBasic();
    c.tables[2][0] = TestEnvHaze(1, 2, 3, 100, 4000, -50, 70);
    std::string bytes = TestEnvChunkBytes(c);
    EnvSetHazeScale(2);
    Environment* env = EnvLoad(nullptr, (uint32_t)bytes.size(), bytes.data(), nullptr, nullptr, nullptr);
    EnvSetHazeScale(1);
    ASSERT_TRUE(env);
    auto [haze, height] = Sent(&driver, device);
    EXPECT_EQ(haze.color, 0xFF030201u);
    EXPECT_EQ(haze.start, 100);
    EXPECT_EQ(haze.end, 8000);
    EXPECT_EQ(height.first, 50);
    EXPECT_EQ(height.second, -70);

    EnvDestroy(env);
    auto [reset, resetHeight] = Sent(&driver, device);
    EXPECT_EQ(reset.color, 0u);
    EXPECT_EQ(reset.start, 0);
    EXPECT_EQ(reset.end, 0);
    EXPECT_EQ(resetHeight.first, 0);
    EXPECT_EQ(resetHeight.second, 0);
    HandleClose(device);
}
