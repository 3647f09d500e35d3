// The reverb blend of the playing sources and the occlusion of positioned voices.

#include "Engine/Sound/SndReverb.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Map/Map.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <filesystem>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

class ReverbRecorder final : public CNullSoundDevice {
public:
    void SetReverb(const ReverbPreset* preset) override { sent.push_back(*preset); }
    std::vector<ReverbPreset> sent;
};

bool Same(const ReverbPreset& a, const ReverbPreset& b) {
    return !memcmp(&a, &b, sizeof(a));
}

class SndReverbFrameTest : public ::testing::Test {
protected:
    SndReverbFrameTest() : m_folder(TestMakeTempFolder("SndReverbFrameTest")) {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        m_clock = ExeTimeGetMs() + 1000;
        // Held, not set: a running clock moves the checks' times between the steps on a
        // loaded machine.
        ExeTimeTestHoldMs(m_clock);
        ISndSetDevice(&m_device);
        ISndThreadStartManual();
        SndSetReverbEnabled(true);
        SndVector origin = {0, 0, 0}, north = {0, 1, 0};
        SndSetListener(&origin, &north);
        Step(0);
    }
    ~SndReverbFrameTest() override {
        IMapSetStandIn(nullptr);
        SndResetState();
        SndSetReverbEnabled(false);
        SndSetChannelsPref(2);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        fs::remove_all(m_folder);
        ExeTimeTestSetMs(ExeTimeGetMs());  // the held clock runs again for the next test
    }
    void Step(uint32_t ms) {
        m_clock += ms;
        ExeTimeTestHoldMs(m_clock);
        SndUpdate();
    }
    void LoadPresets(const std::string& text) {
        std::string wide = "\xFF\xFE";
        for (char c : text) {
            wide.push_back(c);
            wide.push_back('\0');
        }
        TestWriteFile(m_folder / "eax.ini", wide);
        char16_t path[1024];
        StrUtf8ToUtf16(path, 1024, (m_folder / "eax.ini").c_str());
        ASSERT_NE(SndLoadReverbPresets(path), 0);
    }
    fs::path m_folder;
    PropContext* m_context;
    uint32_t m_clock;
    ReverbRecorder m_device;
};

TEST_F(SndReverbFrameTest, SourcesBlendByLoudnessWithinTheBounds) {
    LoadPresets("[hall]\r\nRoomEffect=-1000\r\nDecayTime=2.5\r\nReverb=1500\r\nReverbPan=0, 0, 1\r\n"
                "[cave]\r\nReverb=1500\r\nEchoTime=5\r\n");
    const ReverbPreset* hall = SndGetReverbPreset(0);
    m_device.sent.clear();

    int32_t loud = 0;
    SndReverbSource first;
    first.m_preset = 0;
    first.m_attenuation = &loud;
    SndAddReverbSource(&first);
    SndUpdateReverb();
    ASSERT_EQ(m_device.sent.size(), 1u);
    EXPECT_TRUE(Same(m_device.sent[0], *hall));
    // Unchanged: nothing is sent again.
    SndUpdateReverb();
    EXPECT_EQ(m_device.sent.size(), 1u);

    // At -20 dB a tenth of the way from the minimum record.
    loud = -2000;
    SndUpdateReverb();
    ASSERT_EQ(m_device.sent.size(), 2u);
    const ReverbPreset& quiet = m_device.sent[1];
    const ReverbPreset& lo = SND_REVERB_MIN;
    EXPECT_EQ(quiet.roomEffect, lo.roomEffect + (int32_t)(0.1f * (float)(hall->roomEffect - lo.roomEffect)));
    EXPECT_EQ(quiet.reverb, lo.reverb + (int32_t)(0.1f * (float)(hall->reverb - lo.reverb)));
    EXPECT_NEAR(quiet.decayTime, lo.decayTime + 0.1f * (hall->decayTime - lo.decayTime), 1e-5f);
    EXPECT_NEAR(quiet.reverbPan[2], lo.reverbPan[2] + 0.1f * 2.0f, 1e-5f);

    // Two loud presets add up past the bound of Reverb, and the cave's echo time is held too.
    loud = 0;
    SndReverbSource second;
    second.m_preset = 1;
    second.m_attenuation = &loud;
    SndAddReverbSource(&second);
    SndUpdateReverb();
    EXPECT_EQ(SndGetCurrentReverb()->reverb, 2000);
    EXPECT_FLOAT_EQ(SndGetCurrentReverb()->echoTime, SND_REVERB_MAX.echoTime);

    // Only the first four sources count (the fifth, the cave's, would change the blend); an
    // index past the table adds nothing.
    int32_t silent = SND_ATTENUATION_SILENT;
    SndReverbSource more[3];
    more[0].m_preset = 7;
    more[0].m_attenuation = &loud;
    more[1].m_preset = 0;
    more[1].m_attenuation = &silent;
    more[2].m_preset = 1;
    more[2].m_attenuation = &loud;
    for (SndReverbSource& source : more)
        SndAddReverbSource(&source);
    ReverbPreset blend;
    const ReverbPreset* presets[] = {hall, SndGetReverbPreset(1), hall};
    float weights[] = {1.0f, 1.0f, SndDbToVolume(SND_ATTENUATION_SILENT)};
    SndBlendReverb(presets, weights, 3, &blend);
    SndClampReverb(&blend);
    SndUpdateReverb();
    EXPECT_TRUE(Same(*SndGetCurrentReverb(), blend));

    // While reverb is off blends are kept but not sent.
    SndSetReverbEnabled(false);
    ASSERT_FALSE(m_device.sent.empty());
    const ReverbPreset& off = m_device.sent.back();
    EXPECT_EQ(off.roomEffect, -10000);
    EXPECT_EQ(off.roomEffectHf, 0);
    EXPECT_EQ(off.roomEffectLf, 0);
    EXPECT_EQ(off.reverb, SND_REVERB_DEFAULT.reverb);
    size_t sentBefore = m_device.sent.size();
    SndUpdateReverb();
    EXPECT_EQ(m_device.sent.size(), sentBefore);
    EXPECT_TRUE(Same(*SndGetCurrentReverb(), blend));
}

// The stand-in map: every line is blocked, the hit value below or above its bound.
float s_hit = 0.5f;
int s_queries = 0;
bool Blocked(const Vec3*, const Vec3*, uint32_t flags, float* hit, float) {
    EXPECT_EQ(flags, 0x1Cu);
    ++s_queries;
    *hit = s_hit;
    return true;
}

struct Voice {
    SndVector position;
    SoundEffectParams params;
    float smoothed = 1.0f;
    float next = 0.0f;
    Voice(float x, float y) : position{x, y, -120.0f} { SndDefaultEffectParams(&params); }
    void Update() { SndUpdateOcclusion(&position, -300, &params, &smoothed, &next); }
    float Level() const { return SndDbToVolume(params.occlusion); }
};

TEST_F(SndReverbFrameTest, BlockedVoicesFallByDistanceAndEaseBack) {
    IMapSetStandIn(Blocked);
    SndSetChannelsPref(3);
    s_hit = 0.5f;
    s_queries = 0;
    Voice near(0, 1000), far(0, 8000);
    near.Update();
    far.Update();
    EXPECT_EQ(s_queries, 2);
    // A first check applies at once: 0.4 near, down to 0.2 beyond 5995 units.
    EXPECT_NEAR(near.Level(), 0.4f - 0.2f * (1000.0f * 1000.0f / 35942400.0f), 0.002f);
    EXPECT_NEAR(far.Level(), 0.2f, 0.002f);
    EXPECT_EQ(near.params.room, -300);
    EXPECT_EQ(near.params.roomHf, -300);
    // The sound clock is a float of seconds since the machine started: after some hours of
    // uptime its step is a few milliseconds.
    float now = SndGetCurrentTimeSeconds();
    const float tick = std::max(0.002f, 2 * (nextafterf(now, INFINITY) - now));
    EXPECT_GE(near.next, now + 1.5f - tick);
    EXPECT_LE(near.next, now + 2.0f + tick);

    // The map clears; until the next check the voice keeps its level.
    s_hit = 0.9f;
    float held = near.Level();
    Step(100);
    near.Update();
    EXPECT_EQ(s_queries, 2);
    EXPECT_NEAR(near.Level(), held, 0.001f);
    // Past its check it rises at half its range per second. The check falls at most 2 s out,
    // which 20 steps reach only up to the float rounding of the clock: allow a few more.
    for (int n = 0; n < 25 && s_queries == 2; ++n) {
        Step(100);
        held = near.Level();
        near.Update();
    }
    EXPECT_EQ(s_queries, 3);
    EXPECT_NEAR(near.Level(), held + 0.05f, 0.003f);
    Step(100);
    held = near.Level();
    near.Update();
    EXPECT_NEAR(near.Level(), held + 0.05f, 0.003f);
}

TEST_F(SndReverbFrameTest, ThreeChecksAFrameNewVoicesExcepted) {
    IMapSetStandIn(Blocked);
    SndSetChannelsPref(3);
    s_hit = 0.5f;
    std::vector<Voice> voices(5, Voice(0, 1000));
    for (Voice& voice : voices)
        voice.next = 0.001f;  // checked before, due now
    s_queries = 0;
    for (Voice& voice : voices)
        voice.Update();
    EXPECT_EQ(s_queries, 3);
    Voice fresh(0, 1000);
    fresh.Update();
    EXPECT_EQ(s_queries, 4);
    SndOcclusionTick();
    voices[4].Update();
    EXPECT_EQ(s_queries, 5);
}

TEST_F(SndReverbFrameTest, NothingOccludesNearOnLowPreferenceOrWithoutAMap) {
    struct Case {
        const char* what;
        bool map;
        int pref;
        float y;
    };
    const Case cases[] = {
        {"within 240 units", true, 3, 200.0f},
        {"preference 2", true, 2, 1000.0f},
        {"no map", false, 3, 1000.0f},
    };
    s_hit = 0.5f;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IMapSetStandIn(c.map ? Blocked : nullptr);
        SndSetChannelsPref(c.pref);
        s_queries = 0;
        Voice voice(0, c.y);
        voice.Update();
        EXPECT_EQ(s_queries, 0);
        EXPECT_EQ(voice.params.occlusion, 0);
        EXPECT_EQ(voice.next, 0.0f);
    }
    // The global level holds every voice down; without reverb there is no room send.
    SndOcclusionFade(0.5f, 0);
    SndOcclusionTick();
    SndSetReverbEnabled(false);
    Voice voice(0, 1000);
    voice.Update();
    EXPECT_EQ(voice.params.occlusion, SndVolumeToDb(0.5f));
    EXPECT_EQ(voice.params.room, -10000);
    // Levels outside 0..1 are held to it.
    SndOcclusionFade(7.0f, 0);
    SndOcclusionTick();
    EXPECT_EQ(SndGetOcclusionAttenuation(), 0);
}

}  // namespace
