// The map's background sounds: the chunk's load and the mix by the listener, with the sound
// front running on its mute device.
#include "Engine/Map/Sound/MapSound.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSndFrame.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace {

struct Source {
    uint16_t blend, nearest;
    int32_t x, y;
    uint32_t inner, outer, middle;
};

constexpr uint16_t NONE = MAP_SOUND_NO_NAME;

std::vector<uint8_t> Chunk(uint16_t defaultBlend, uint16_t defaultNearest, const std::vector<Source>& sources) {
    std::vector<uint8_t> out = {'d', 'n', 's', 'm', 2, 0, 0, 0};
    auto u16 = [&](uint16_t v) {
        out.push_back((uint8_t)v);
        out.push_back((uint8_t)(v >> 8));
    };
    auto u32 = [&](uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out.push_back((uint8_t)(v >> (8 * i)));
    };
    out.push_back(0);
    u16(defaultBlend);
    u16(defaultNearest);
    out.push_back(1);
    u16((uint16_t)sources.size());
    for (const Source& s : sources) {
        u16(s.blend);
        u16(s.nearest);
        u32((uint32_t)s.x);
        u32((uint32_t)s.y);
        u32(s.inner);
        u32(s.outer);
        u32(s.middle);
    }
    out.push_back(255);
    return out;
}

struct Stop {
    HSound sound;
    uint32_t fadeMs;
};
std::vector<Stop> s_stops;

class MapSoundTest : public ::testing::Test {
protected:
    void SetUp() override {
        ExeTimeTestSetMs(ExeTimeGetMs() + 1000);
        SndSetDeviceOption(SND_DEVICE_MUTE);
        SndInitialize(1);
        ASSERT_TRUE(SndIsOn());
        const std::u16string tone =
            TestSndFrame::Wide(std::filesystem::path(MG_MP3_TEST_DATA) / "tone44m.mp3");
        // Names: 0 the default blend, 1 the default nearest, 2 a source's, 3 it in capitals.
        std::u16string upper = tone;
        for (char16_t& c : upper)
            if (c >= u'a' && c <= u'z')
                c = (char16_t)(c - u'a' + u'A');
        m_names = {tone + u"?blend", tone + u"?nearest", tone, upper};
        for (const std::u16string& name : m_names)
            m_dependencies += name + u'\0';
        m_dependencies += u'\0';
        s_stops.clear();
        IMapSoundSetStopObserver([](HSound sound, uint32_t fadeMs) { s_stops.push_back({sound, fadeMs}); });
    }
    void TearDown() override {
        MapSoundDestroy(m_sound);
        IMapSoundSetStopObserver(nullptr);
        SndResetState();
        SndSetDeviceOption(SND_DEVICE_AUTO);
    }
    void LoadSources(uint16_t defaultBlend, uint16_t defaultNearest, const std::vector<Source>& sources) {
        const std::vector<uint8_t> chunk = Chunk(defaultBlend, defaultNearest, sources);
        m_sound = MapSoundLoad(nullptr, (uint32_t)chunk.size(), chunk.data(), m_dependencies.c_str());
        ASSERT_NE(m_sound, nullptr);
    }
    void Update(float x, float y) { MapSoundUpdate(m_sound, Vec3{x, y, 0}); }
    const TArray<MapSoundEntry>& Entries(unsigned group) { return m_sound->groups[group].entries; }
    const MapSoundEntry* Entry(unsigned group, int32_t key) {
        for (unsigned i = 0; i < Entries(group).Count(); ++i)
            if (Entries(group)[i].key == key)
                return &Entries(group)[i];
        return nullptr;
    }

    std::vector<std::u16string> m_names;
    std::u16string m_dependencies;
    MapSound* m_sound = nullptr;
};

TEST_F(MapSoundTest, LoadDropsSourcesWithoutARingAndInternsNames) {
    LoadSources(0, 1,
                {{2, NONE, 0, 0, 0, 30, 20},     // inner 0
                 {2, NONE, 0, 0, 10, 30, 40},    // middle beyond outer
                 {2, NONE, 0, 0, 20, 30, 10},    // inner beyond middle
                 {2, 3, -5, 7, 10, 30, 20},      // kept
                 {NONE, 3, 1, 2, 30, 30, 30}});  // kept: all three equal
    ASSERT_EQ(m_sound->sources.Count(), 2u);
    const MapSoundSource& s = m_sound->sources[0];
    EXPECT_EQ(s.x, -5.0f);
    EXPECT_EQ(s.y, 7.0f);
    EXPECT_EQ(s.inner2, 100.0f);
    EXPECT_EQ(s.middle2, 400.0f);
    EXPECT_EQ(s.outer2, 900.0f);
    // Names equal but for case share one interned name.
    EXPECT_EQ(s.blendName, s.nearestName);
    EXPECT_EQ(m_sound->sources[1].blendName, nullptr);
    EXPECT_EQ(MapSoundNameRefs(m_names[2].c_str()), 3);
    EXPECT_EQ(MapSoundNameRefs(m_names[0].c_str()), 1);
    // Loaded twice, the names gain references; destroyed, they lose them.
    MapSound* second = MapSoundLoad(nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(second, nullptr);
    const std::vector<uint8_t> chunk = Chunk(0, NONE, {});
    second = MapSoundLoad(nullptr, (uint32_t)chunk.size(), chunk.data(), m_dependencies.c_str());
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(MapSoundNameRefs(m_names[0].c_str()), 2);
    MapSoundDestroy(second);
    MapSoundDestroy(m_sound);
    m_sound = nullptr;
    EXPECT_EQ(MapSoundNameRefs(m_names[0].c_str()), 0);
    EXPECT_EQ(MapSoundNameRefs(m_names[2].c_str()), 0);
}

TEST_F(MapSoundTest, MalformedChunksFailTheLoad) {
    const std::vector<uint8_t> good = Chunk(0, 1, {{2, 3, 0, 0, 10, 30, 20}});
    std::vector<uint8_t> wrongMagic = good, wrongVersion = good, wrongTag = good;
    const std::vector<uint8_t> cutEntry(good.begin(), good.end() - 5);
    wrongMagic[0] = 'x';
    wrongVersion[4] = 3;
    wrongTag[8] = 1;
    struct Case {
        const char* name;
        std::vector<uint8_t> chunk;
    };
    const Case cases[] = {
        {"nothing", {}},
        {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
        {"wrong magic", wrongMagic},
        {"wrong version", wrongVersion},
        {"wrong first tag", wrongTag},
        {"an entry cut short", cutEntry},
        {"no end record", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"a default name past the list", Chunk(4, 1, {})},
        {"a source name past the list", Chunk(0, 1, {{2, 4, 0, 0, 10, 30, 20}})},
    };
    TestLogLines log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MapSoundLoad(nullptr, (uint32_t)c.chunk.size(), c.chunk.data(), m_dependencies.c_str()), nullptr);
        EXPECT_EQ(log.ReadErrors(), std::vector<std::string>{"Sound: Failed to import data."});
    }
    // A failed load keeps no reference on the names it interned.
    for (const std::u16string& name : m_names)
        EXPECT_EQ(MapSoundNameRefs(name.c_str()), 0);
    LoadSources(0, 1, {{2, 3, 0, 0, 10, 30, 20}});
}

TEST_F(MapSoundTest, TheOuterRadiusIsHeardAtWeightZeroAndBeyondItNothing) {
    LoadSources(0, NONE, {{2, NONE, 0, 0, 10, 30, 20}});
    Update(30, 0);
    const MapSoundEntry* source = Entry(MAP_SOUND_GROUP_BLEND, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(source->weight, 0.0f);
    EXPECT_EQ(source->volume, 0.0f);
    ASSERT_NE(Entry(MAP_SOUND_GROUP_BLEND, -1), nullptr);
    EXPECT_EQ(Entry(MAP_SOUND_GROUP_BLEND, -1)->volume, 1.0f);
    EXPECT_TRUE(Entries(MAP_SOUND_GROUP_NEAREST).Count() == 0);
    Update(30.01f, 0);
    EXPECT_EQ(Entry(MAP_SOUND_GROUP_BLEND, 0), nullptr);
    ASSERT_EQ(s_stops.size(), 1u);
    EXPECT_EQ(s_stops[0].fadeMs, MAP_SOUND_DROP_FADE_MS);
}

TEST_F(MapSoundTest, BlendsShareTheVolumeByWeight) {
    // Weights 0.75 and 0.5 at the listener: a total of 1.25 and no default.
    LoadSources(0, NONE, {{2, NONE, 0, 0, 10, 30, 20}, {2, NONE, 0, 10, 4, 28, 28}});
    const float x = sqrtf(300);
    Update(x, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_BLEND).Count(), 2u);
    EXPECT_NEAR(Entry(MAP_SOUND_GROUP_BLEND, 0)->weight, 0.75f, 1e-5);
    EXPECT_NEAR(Entry(MAP_SOUND_GROUP_BLEND, 1)->weight, 0.5f, 1e-5);
    EXPECT_NEAR(Entry(MAP_SOUND_GROUP_BLEND, 0)->volume, 0.6f, 1e-5);
    EXPECT_NEAR(Entry(MAP_SOUND_GROUP_BLEND, 1)->volume, 0.4f, 1e-5);
    for (unsigned i = 0; i < 2; ++i) {
        EXPECT_NE(Entries(MAP_SOUND_GROUP_BLEND)[i].sound, nullptr);
        EXPECT_FALSE(Entries(MAP_SOUND_GROUP_BLEND)[i].failed);
    }
    // One source at 0.3: the default blend sound makes up the rest.
    Update(0, -sqrtf(660));
    const MapSoundEntry* source = Entry(MAP_SOUND_GROUP_BLEND, 0);
    ASSERT_NE(source, nullptr);
    EXPECT_NEAR(source->volume, 0.3f, 1e-5);
    ASSERT_NE(Entry(MAP_SOUND_GROUP_BLEND, -1), nullptr);
    EXPECT_NEAR(Entry(MAP_SOUND_GROUP_BLEND, -1)->volume, 0.7f, 1e-5);
    EXPECT_EQ(Entry(MAP_SOUND_GROUP_BLEND, 1), nullptr);
}

TEST_F(MapSoundTest, BeyondTheBestsMiddleRadiusOnlyTheDefaultNearestPlays) {
    LoadSources(NONE, 1, {{NONE, 2, 0, 0, 10, 30, 20}});
    Update(25, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_NEAREST).Count(), 1u);
    const MapSoundEntry& fallback = Entries(MAP_SOUND_GROUP_NEAREST)[0];
    EXPECT_EQ(fallback.key, -1);
    EXPECT_NEAR(fallback.weight, (625.0f - 400) / (900 - 400), 1e-6);
    EXPECT_NEAR(fallback.volume, fallback.weight, 1e-6);  // over a total raised to 1
    EXPECT_TRUE(Entries(MAP_SOUND_GROUP_BLEND).Count() == 0);
    // Inside the middle radius the source itself, its default stopped.
    Update(15, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_NEAREST).Count(), 1u);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_NEAREST)[0].key, 0);
    EXPECT_NEAR(Entries(MAP_SOUND_GROUP_NEAREST)[0].weight, (400.0f - 225) / (400 - 100), 1e-6);
    // Beyond every source the default at full weight.
    Update(100, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_NEAREST).Count(), 1u);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_NEAREST)[0].key, -1);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_NEAREST)[0].weight, 1.0f);
}

TEST_F(MapSoundTest, TheBestNearestSourceIsTheOneTheListenerIsDeepestIn) {
    // The listener stands beyond the first's middle radius and inside the second's inner one.
    LoadSources(NONE, 1, {{NONE, 2, 0, 0, 10, 30, 12}, {NONE, 2, 20, 0, 10, 30, 20}, {NONE, 2, -40, 0, 5, 60, 50}});
    Update(15, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_NEAREST).Count(), 1u);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_NEAREST)[0].key, 1);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_NEAREST)[0].weight, 1.0f);
}

TEST_F(MapSoundTest, AGroupSwitchedOffStopsItsSoundsAndStartsThemAgainWhenOn) {
    LoadSources(0, 1, {{2, 2, 0, 0, 10, 30, 20}});
    Update(0, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_NEAREST).Count(), 1u);
    const HSound first = Entries(MAP_SOUND_GROUP_NEAREST)[0].sound;
    ASSERT_NE(first, nullptr);
    MapSoundEnableGroup(m_sound, MAP_SOUND_GROUP_NEAREST, false);
    ASSERT_EQ(s_stops.size(), 1u);
    EXPECT_EQ(s_stops[0].sound, first);
    EXPECT_EQ(s_stops[0].fadeMs, MAP_SOUND_OFF_FADE_MS);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_NEAREST).Count(), 0u);
    Update(0, 0);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_NEAREST).Count(), 0u);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_BLEND).Count(), 1u);  // the other group plays on
    MapSoundEnableGroup(m_sound, MAP_SOUND_GROUP_NEAREST, true);
    Update(0, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_NEAREST).Count(), 1u);
    EXPECT_NE(Entries(MAP_SOUND_GROUP_NEAREST)[0].sound, nullptr);
    EXPECT_EQ(s_stops.size(), 1u);
    // Destruction stops the rest as a group switched off does.
    MapSoundDestroy(m_sound);
    m_sound = nullptr;
    ASSERT_EQ(s_stops.size(), 3u);
    EXPECT_EQ(s_stops[2].fadeMs, MAP_SOUND_OFF_FADE_MS);
}

TEST_F(MapSoundTest, AFifthEntryIsStopped) {
    std::vector<Source> sources(4, Source{2, NONE, 0, 0, 5, 100, 50});
    sources.push_back(Source{2, NONE, 50, 0, 5, 20, 10});
    LoadSources(NONE, NONE, sources);
    Update(0, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_BLEND).Count(), 4u);
    EXPECT_EQ(Entry(MAP_SOUND_GROUP_BLEND, 4), nullptr);
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_EQ(Entries(MAP_SOUND_GROUP_BLEND)[i].volume, 0.25f);
    // Heard fully now, the fifth takes the place of one of the four.
    Update(50, 0);
    ASSERT_EQ(Entries(MAP_SOUND_GROUP_BLEND).Count(), 4u);
    ASSERT_NE(Entry(MAP_SOUND_GROUP_BLEND, 4), nullptr);
    EXPECT_NE(Entry(MAP_SOUND_GROUP_BLEND, 4)->sound, nullptr);
    ASSERT_EQ(s_stops.size(), 1u);
    EXPECT_EQ(s_stops[0].fadeMs, MAP_SOUND_DROP_FADE_MS);
    // Out of every range, all are stopped.
    Update(1000, 0);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_BLEND).Count(), 0u);
    EXPECT_EQ(s_stops.size(), 5u);
}

TEST_F(MapSoundTest, AMapWithoutSoundDataPlaysNothing) {
    m_sound = MapSoundCreate(nullptr, nullptr);
    Update(0, 0);
    EXPECT_EQ(Entries(MAP_SOUND_GROUP_BLEND).Count() + Entries(MAP_SOUND_GROUP_NEAREST).Count(), 0u);
    EXPECT_EQ(m_sound->listener.x, 0.0f);
    MapSoundEnableGroup(m_sound, MAP_SOUND_GROUP_BLEND, false);
    MapSoundEnableGroup(m_sound, MAP_SOUND_GROUP_BLEND, true);
    MapSoundDestroy(nullptr);
}

}  // namespace
