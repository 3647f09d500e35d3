// The DirectSound device on the recording DirectSound stand-in: start-up, buffers and their
// duplicates, play, listener, EAX, lost devices, the decode thread's streams and the front.
#include "Engine/Sound/Ds/DsDevice.h"

#include "Engine/Sound/SndEax.h"
#include "Engine/Sound/SndMain.h"
#include "Platform/DSound/StandIn/DSoundStandIn.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSndStream.h"
#include "Tests/Support/TestSupport.h"

#include <memory>
#include <string.h>

namespace {

// Answers the channel counts the front's mix mode is computed from.
class ChannelsDevice final : public CNullSoundDevice {
public:
    explicit ChannelsDevice(unsigned channels) : m_channels(channels) {}
    unsigned GetChannels2d() override { return m_channels; }
    unsigned GetChannels3d() override { return m_channels; }

private:
    unsigned m_channels;
};

void SetMixMode(int mode) {
    ChannelsDevice device(mode == SND_MIX_HARDWARE ? 32 : 4);
    CSoundDevice* current = SndGetDevice();
    ISndSetDevice(&device);
    SndSetHardware3d(false);
    SndSetHardware3d(mode != SND_MIX_SOFTWARE);
    ISndSetDevice(current == SndGetNullDevice() ? nullptr : current);
    ASSERT_EQ(SndGetMixMode(), mode);
}

// The property sets a card of this EAX level answers, get and set both.
std::vector<DSoundStandInSupport> EaxSupport(unsigned level, uint32_t bits = 3) {
    std::vector<DSoundStandInSupport> s;
    if (level == 5) {
        s.push_back({SND_EAX5_CONTEXT, 1, bits});
        for (const Guid& slot : SND_EAX5_FX_SLOTS)
            s.push_back({slot, 0x10001, bits});
        s.push_back({SND_EAX5_SOURCE, 1, bits});
    }
    if (level >= 4) {
        s.push_back({SND_EAX4_CONTEXT, 1, bits});
        for (const Guid& slot : SND_EAX4_FX_SLOTS)
            s.push_back({slot, 0x10001, bits});
        s.push_back({SND_EAX4_SOURCE, 1, bits});
    }
    if (level >= 3) {
        s.push_back({SND_EAX3_LISTENER, 1, bits});
        s.push_back({SND_EAX3_BUFFER, 1, bits});
    }
    if (level >= 2) {
        s.push_back({SND_EAX2_LISTENER, 1, bits});
        s.push_back({SND_EAX2_BUFFER, 1, bits});
    }
    return s;
}

constexpr WaveFormat MONO = {WAVE_FORMAT_PCM, 1, 22050, 44100, 2, 16, 0};

template <class T>
T RecordOf(const DSoundStandInProperty& p) {
    T record;
    EXPECT_EQ(p.data.size(), sizeof(T));
    memcpy(&record, p.data.data(), sizeof(T));
    return record;
}

unsigned CountOf(const std::string& text, const std::string& part) {
    unsigned n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

class DsDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SndSetWindow(&m_window);
        SetMixMode(SND_MIX_SOFTWARE);
        SndSetChannelsPref(2);
        m_device->SetMaxEaxLevel(5);
        m_device->SetMaxHardwareVoices(256);
        m_device->SetForceStereo(false);
        m_device->SetListenerParams(1.0f, 0.15f, 15.0f, 600.0f);
        m_device->ClearLost();
    }
    void TearDown() override {
        m_device->Shutdown();
        m_standIn.reset();
        SndSetWindow(nullptr);
        SetMixMode(SND_MIX_SOFTWARE);
    }
    bool Start(DSoundStandInConfig config = DSoundStandInConfigFixture()) {
        m_device->Shutdown();
        m_standIn.reset();
        m_standIn = std::make_unique<CDSoundStandIn>(std::move(config));
        return m_device->Initialize();
    }
    DSoundStandInBuffer* Of(SndSound* sound) { return m_standIn->Buffer(sound); }
    SndSound* Create(uint32_t flags, uint32_t bytes = 4096, const void* data = nullptr) {
        return m_device->CreateSound(flags, &MONO, bytes, data);
    }

    int m_window = 0;
    CSoundDevice* m_device = SndGetDsDevice();
    std::unique_ptr<CDSoundStandIn> m_standIn;
};

TEST_F(DsDeviceTest, WithoutItsLibraryOrWindowTheDeviceDoesNotStart) {
    struct Case {
        const char* name;
        bool registered, library, window;
        const char* fail;  // a call that fails
    };
    const Case cases[] = {
        {"nothing registered", false, true, true, nullptr},
        {"no window", true, true, false, nullptr},
        {"library refused", true, false, true, nullptr},
        {"no object", true, true, true, "DirectSoundCreate8"},
        {"no primary buffer", true, true, true, "CreateSoundBuffer"},
    };
    for (const Case& c : cases) {
        m_device->Shutdown();
        m_standIn.reset();
        SndSetWindow(c.window ? &m_window : nullptr);
        if (c.registered) {
            DSoundStandInConfig config = DSoundStandInConfigFixture();
            config.hasLibrary = c.library;
            m_standIn = std::make_unique<CDSoundStandIn>(config);
            if (c.fail)
                m_standIn->Fail(c.fail, 4, DS_E_FAIL);
        }
        EXPECT_FALSE(m_device->Initialize()) << c.name;
    }
}

// Priority, then normal level; the primary format only at priority; the 3-D primary's
// listener; the description that an older runtime refuses replaced by the short one, kept.
TEST_F(DsDeviceTest, StartUpFollowsWhatTheRuntimeGrants) {
    struct Case {
        bool priorityRefused, longDescRefused, primary3dRefused;
        uint32_t level;
        bool formatSet, listener;
        uint32_t descSize;
    };
    const Case cases[] = {
        {false, false, false, DSSCL_PRIORITY, true, true, sizeof(DSBUFFERDESC)},
        {true, false, false, DSSCL_NORMAL, false, true, sizeof(DSBUFFERDESC)},
        {false, true, false, DSSCL_PRIORITY, true, true, sizeof(DSBUFFERDESC1)},
        {false, false, true, DSSCL_PRIORITY, true, false, sizeof(DSBUFFERDESC)},
        {true, true, true, DSSCL_NORMAL, false, false, sizeof(DSBUFFERDESC1)},
    };
    for (const Case& c : cases) {
        DSoundStandInConfig config = DSoundStandInConfigFixture();
        config.priorityRefused = c.priorityRefused;
        config.longDescRefused = c.longDescRefused;
        config.primary3dRefused = c.primary3dRefused;
        ASSERT_TRUE(Start(config));
        std::string label = std::to_string(&c - cases);
        EXPECT_EQ(m_standIn->CooperativeLevel(), c.level) << label;
        std::vector<std::string> levels = m_standIn->CallTexts("SetCooperativeLevel");
        EXPECT_EQ(levels.size(), c.priorityRefused ? 2u : 1u) << label;
        EXPECT_NE(levels[0].find(", 2)"), std::string::npos) << label;
        if (c.formatSet) {
            const WaveFormat& f = m_standIn->PrimaryFormat();
            EXPECT_EQ(f.formatTag, WAVE_FORMAT_PCM);
            EXPECT_EQ(f.channels, 2);
            EXPECT_EQ(f.samplesPerSec, 44100u);
            EXPECT_EQ(f.avgBytesPerSec, 176400u);
            EXPECT_EQ(f.blockAlign, 4);
            EXPECT_EQ(f.bitsPerSample, 16);
        }
        EXPECT_EQ(m_standIn->CallCount("primary.SetFormat"), c.formatSet ? 1u : 0u) << label;
        DSoundStandInBuffer* primary = m_standIn->Buffer("primary");
        ASSERT_NE(primary, nullptr);
        EXPECT_EQ(primary->flags, c.primary3dRefused ? 0x01u : 0x11u) << label;
        EXPECT_TRUE(primary->playing && primary->looping);
        EXPECT_EQ(primary->descSize, c.descSize) << label;
        const DSoundStandInListener* listener = m_standIn->Listener();
        EXPECT_EQ(listener != nullptr, c.listener) << label;
        if (listener) {
            EXPECT_FLOAT_EQ(listener->distanceFactor, 0.0254f);
            EXPECT_FLOAT_EQ(listener->rolloffFactor, 1.0f);
            EXPECT_EQ(m_standIn->CallTexts("listener.SetDistanceFactor")[0], "listener.SetDistanceFactor(0.0254, 1)");
        }
        // Later descriptions keep the size the primary buffer settled on.
        SndSound* sound = Create(SND_FLAG_3D | SND_FLAG_PAN);
        ASSERT_NE(sound, nullptr);
        EXPECT_EQ(Of(sound)->descSize, c.descSize) << label;
        // Without a listener a positioned sound is a panned one.
        EXPECT_EQ(Of(sound)->flags & (DSBCAPS_CTRL3D | DSBCAPS_CTRLPAN),
                  c.listener ? (uint32_t)DSBCAPS_CTRL3D : (uint32_t)DSBCAPS_CTRLPAN)
            << label;
        m_device->ReleaseSound(sound);
        EXPECT_TRUE(m_standIn->Misuse().empty()) << label;
    }
}

TEST_F(DsDeviceTest, SpeakerConfigurationsGiveTheirModesAndStereoCanBeForced) {
    struct Case {
        uint32_t config;
        unsigned mode;
    };
    const Case cases[] = {
        {DSSPEAKER_QUAD, 1},      {DSSPEAKER_SURROUND, 2}, {DSSPEAKER_5POINT1, 3}, {DSSPEAKER_7POINT1, 4},
        {DSSPEAKER_STEREO, 0},    {1, 0},                  {0x00030006, 3},  // the geometry byte above is not read
    };
    for (bool force : {false, true}) {
        for (const Case& c : cases) {
            m_device->SetForceStereo(force);
            DSoundStandInConfig config = DSoundStandInConfigFixture();
            config.speakerConfig = c.config;
            ASSERT_TRUE(Start(config));
            EXPECT_EQ(m_device->GetSpeakerMode(), c.mode) << c.config << " " << force;
            EXPECT_EQ(m_standIn->SpeakerConfig(), force ? (uint32_t)DSSPEAKER_STEREO : c.config);
            EXPECT_EQ(m_standIn->CallCount("SetSpeakerConfig"), force ? 1u : 0u);
        }
    }
}

TEST_F(DsDeviceTest, ChannelProbesStopAtTheHardwareLimitOr256) {
    struct Case {
        unsigned limit;
        unsigned channels;
    };
    const Case cases[] = {{0, 0}, {10, 10}, {256, 256}, {400, 256}};
    for (const Case& c : cases) {
        DSoundStandInConfig config = DSoundStandInConfigFixture();
        config.hardwareBuffers = c.limit;
        ASSERT_TRUE(Start(config));
        EXPECT_EQ(m_device->GetChannels3d(), c.channels) << c.limit;
        EXPECT_EQ(m_device->GetChannels2d(), c.channels) << c.limit;
        // The probes are released again; only the EAX probe stays.
        EXPECT_EQ(m_standIn->HardwareBuffersAlive(), c.limit ? 1u : 0u) << c.limit;
        unsigned made3d = 0, made2d = 0;
        for (DSoundStandInBuffer* b : m_standIn->Buffers()) {
            made3d += b->flags == 0x100B4;
            made2d += b->flags == 0x100E4;
        }
        EXPECT_EQ(made3d, c.channels);
        EXPECT_EQ(made2d, c.channels);
    }
}

// Levels from 5 down, each needing all its sets with get and set and a maximum above the
// level below; the level in use is at most 3.
TEST_F(DsDeviceTest, EaxIsDetectedFromFiveDownAndUsedAtMostAtThree) {
    struct Case {
        std::vector<DSoundStandInSupport> support;
        unsigned maxLevel;
        unsigned detected;
        const Guid* reverbSet;  // what SetReverb sets, null: nothing
    };
    std::vector<DSoundStandInSupport> halfThree = EaxSupport(2);
    halfThree.push_back({SND_EAX3_LISTENER, 1, 3});
    std::vector<DSoundStandInSupport> fiveWithoutSource = EaxSupport(5);
    fiveWithoutSource.erase(fiveWithoutSource.begin() + 5);
    const Case cases[] = {
        {EaxSupport(5), 5, 5, &SND_EAX3_LISTENER},
        {EaxSupport(5), 4, 4, &SND_EAX3_LISTENER},
        {EaxSupport(5), 2, 2, &SND_EAX2_LISTENER},
        {EaxSupport(5), 0, 0, nullptr},
        {fiveWithoutSource, 5, 4, &SND_EAX3_LISTENER},
        {EaxSupport(3), 5, 3, &SND_EAX3_LISTENER},
        {halfThree, 5, 2, &SND_EAX2_LISTENER},
        {EaxSupport(5, KSPROPERTY_SUPPORT_SET), 5, 0, nullptr},
        {{}, 5, 0, nullptr},
    };
    ReverbPreset preset = SND_REVERB_DEFAULT;
    for (const Case& c : cases) {
        std::string label = std::to_string(&c - cases);
        m_device->SetMaxEaxLevel(c.maxLevel);
        DSoundStandInConfig config = DSoundStandInConfigFixture();
        config.support = c.support;
        ASSERT_TRUE(Start(config));
        EXPECT_EQ(m_device->GetEaxLevel(), c.detected) << label;
        size_t before = m_standIn->Properties().size();
        m_device->SetReverb(&preset);
        ASSERT_EQ(m_standIn->Properties().size(), before + (c.reverbSet ? 1 : 0)) << label;
        if (c.reverbSet) {
            EXPECT_TRUE(DsGuidEqual(m_standIn->Properties().back().set, *c.reverbSet)) << label;
        }
    }
    // Without a hardware buffer for the probe there is no property set to ask.
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    config.support = EaxSupport(5);
    config.hardwareBuffers = 0;
    ASSERT_TRUE(Start(config));
    EXPECT_EQ(m_device->GetEaxLevel(), 0u);
}

ReverbPreset SamplePreset() {
    ReverbPreset p = {};
    p.roomEffect = -1000;
    p.roomEffectHf = -100;
    p.roomEffectLf = -10;
    p.roomRolloffFactor = 0.5f;
    p.decayTime = 1.49f;
    p.decayHfRatio = 0.83f;
    p.decayLfRatio = 1.1f;
    p.reflections = -2602;
    p.reflectionsDelay = 0.007f;
    p.reflectionsPan[0] = 0.1f;
    p.reflectionsPan[1] = 0.2f;
    p.reflectionsPan[2] = 0.3f;
    p.echoTime = 0.25f;
    p.echoDepth = 0.01f;
    p.modulationTime = 0.3f;
    p.modulationDepth = 0.02f;
    p.reverb = 200;
    p.reverbDelay = 0.011f;
    p.reverbPan[0] = -0.1f;
    p.reverbPan[1] = -0.2f;
    p.reverbPan[2] = -0.3f;
    p.environmentDiffusion = 0.9f;
    p.airAbsorptionHf = -5.0f;
    return p;
}

SoundEffectParams SampleEffects() {
    return SoundEffectParams{-100, -200, -300, -400, 0.25f, -500, 0.75f, 0.125f, -600, 0.375f, -700, 0.625f};
}

TEST_F(DsDeviceTest, EaxTwoRecordsFieldByField) {
    m_device->SetMaxEaxLevel(2);
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    config.support = EaxSupport(5);
    ASSERT_TRUE(Start(config));
    ReverbPreset p = SamplePreset();
    m_device->SetReverb(&p);
    ASSERT_EQ(m_standIn->Properties().size(), 1u);
    const DSoundStandInProperty& listener = m_standIn->Properties()[0];
    EXPECT_EQ(listener.id, 1u);
    EXPECT_EQ(listener.data.size(), 56u);
    SndEax2Listener l = RecordOf<SndEax2Listener>(listener);
    EXPECT_EQ(l.room, -1000);
    EXPECT_EQ(l.roomHf, -100);
    EXPECT_EQ(l.roomRolloffFactor, 0.5f);
    EXPECT_EQ(l.decayTime, 1.49f);
    EXPECT_EQ(l.decayHfRatio, 0.83f);
    EXPECT_EQ(l.reflections, -2602);
    EXPECT_EQ(l.reflectionsDelay, 0.007f);
    EXPECT_EQ(l.reverb, 200);
    EXPECT_EQ(l.reverbDelay, 0.011f);
    EXPECT_EQ(l.environment, 0u);
    EXPECT_EQ(l.environmentSize, 7.5f);
    EXPECT_EQ(l.environmentDiffusion, 0.9f);
    EXPECT_EQ(l.airAbsorptionHf, -5.0f);
    EXPECT_EQ(l.flags, 0x20u);

    SndSound* sound = Create(SND_FLAG_STREAMING | SND_FLAG_3D);  // software in this mix mode
    SoundEffectParams e = SampleEffects();
    m_device->SetSound3dParams(sound, &e);
    EXPECT_EQ(m_standIn->Properties().size(), 1u);
    m_device->ReleaseSound(sound);
    SetMixMode(SND_MIX_HARDWARE);
    sound = Create(SND_FLAG_STREAMING | SND_FLAG_3D);
    m_device->SetSound3dParams(sound, &e);
    ASSERT_EQ(m_standIn->Properties().size(), 2u);
    const DSoundStandInProperty& buffer = m_standIn->Properties()[1];
    EXPECT_EQ(buffer.object, Of(sound)->name + ".ks");
    EXPECT_TRUE(DsGuidEqual(buffer.set, SND_EAX2_BUFFER));
    EXPECT_EQ(buffer.data.size(), 52u);
    SndEax2Buffer b = RecordOf<SndEax2Buffer>(buffer);
    EXPECT_EQ(b.direct, -100);
    EXPECT_EQ(b.directHf, -200);
    EXPECT_EQ(b.room, -300);
    EXPECT_EQ(b.roomHf, -400);
    EXPECT_EQ(b.roomRolloffFactor, 0.25f);
    EXPECT_EQ(b.obstruction, -500);
    EXPECT_EQ(b.obstructionLfRatio, 0.125f);
    EXPECT_EQ(b.occlusion, -600);
    EXPECT_EQ(b.occlusionLfRatio, 0.375f);
    EXPECT_EQ(b.occlusionRoomRatio, 0.5f);
    EXPECT_EQ(b.outsideVolumeHf, 0);
    EXPECT_EQ(b.airAbsorptionFactor, 0.0f);
    EXPECT_EQ(b.flags, 7u);
    m_device->ReleaseSound(sound);
    EXPECT_EQ(Of(sound)->refs, 0);
}

TEST_F(DsDeviceTest, EaxThreeRecordsFieldByField) {
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    config.support = EaxSupport(5);
    ASSERT_TRUE(Start(config));
    ASSERT_EQ(m_device->GetEaxLevel(), 5u);
    ReverbPreset p = SamplePreset();
    m_device->SetReverb(&p);
    ASSERT_EQ(m_standIn->Properties().size(), 1u);
    EXPECT_EQ(m_standIn->Properties()[0].data.size(), 112u);
    SndEax3Listener l = RecordOf<SndEax3Listener>(m_standIn->Properties()[0]);
    const float expected[28] = {0, 7.5f, 0.9f, -1000, -100, -10, 1.49f, 0.83f, 1.1f, -2602, 0.007f, 0.1f, 0.2f, 0.3f,
                                200, 0.011f, -0.1f, -0.2f, -0.3f, 0.25f, 0.01f, 0.3f, 0.02f, -5.0f, 5000, 250, 0.5f, 0};
    const int intFields[] = {0, 3, 4, 5, 9, 14, 27};
    uint32_t words[28];
    memcpy(words, &l, sizeof(words));
    for (int i = 0; i < 28; ++i) {
        bool isInt = false;
        for (int f : intFields)
            isInt |= f == i;
        if (isInt) {
            if (i != 27) {
                EXPECT_EQ((int32_t)words[i], (int32_t)expected[i]) << i;
            }
        } else {
            float v;
            memcpy(&v, &words[i], 4);
            EXPECT_EQ(v, expected[i]) << i;
        }
    }
    EXPECT_EQ(l.flags, 0x20u);

    SetMixMode(SND_MIX_HARDWARE);
    SndSound* sound = Create(SND_FLAG_STREAMING | SND_FLAG_3D);
    SoundEffectParams e = SampleEffects();
    m_device->SetSound3dParams(sound, &e);
    ASSERT_EQ(m_standIn->Properties().size(), 2u);
    EXPECT_TRUE(DsGuidEqual(m_standIn->Properties()[1].set, SND_EAX3_BUFFER));
    EXPECT_EQ(m_standIn->Properties()[1].data.size(), 72u);
    SndEax3Buffer b = RecordOf<SndEax3Buffer>(m_standIn->Properties()[1]);
    EXPECT_EQ(b.direct, -100);
    EXPECT_EQ(b.directHf, -200);
    EXPECT_EQ(b.room, -300);
    EXPECT_EQ(b.roomHf, -400);
    EXPECT_EQ(b.obstruction, -500);
    EXPECT_EQ(b.obstructionLfRatio, 0.125f);
    EXPECT_EQ(b.occlusion, -600);
    EXPECT_EQ(b.occlusionLfRatio, 0.375f);
    EXPECT_EQ(b.occlusionRoomRatio, 1.5f);
    EXPECT_EQ(b.occlusionDirectRatio, 1.0f);
    EXPECT_EQ(b.exclusion, -700);
    EXPECT_EQ(b.exclusionLfRatio, 0.625f);
    EXPECT_EQ(b.outsideVolumeHf, 0);
    EXPECT_EQ(b.dopplerFactor, 0.0f);
    EXPECT_EQ(b.rolloffFactor, 0.0f);
    EXPECT_EQ(b.roomRolloffFactor, 0.0f);
    EXPECT_EQ(b.airAbsorptionFactor, 1.0f);
    EXPECT_EQ(b.flags, 7u);
    m_device->ReleaseSound(sound);
}

TEST_F(DsDeviceTest, AFailedPropertySetDropsEax) {
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    config.support = EaxSupport(3);
    ASSERT_TRUE(Start(config));
    ReverbPreset p = SamplePreset();
    m_standIn->Fail("Set", 1, DS_E_FAIL);
    m_device->SetReverb(&p);
    EXPECT_TRUE(m_standIn->Properties().empty());
    // The probe and its property set are gone: no more EAX calls, reverb or per voice.
    EXPECT_EQ(m_standIn->HardwareBuffersAlive(), 0u);
    m_standIn->ClearCalls();
    m_device->SetReverb(&p);
    SetMixMode(SND_MIX_HARDWARE);
    SndSound* sound = Create(SND_FLAG_STREAMING | SND_FLAG_3D);
    SoundEffectParams e = SampleEffects();
    m_device->SetSound3dParams(sound, &e);
    EXPECT_EQ(m_standIn->CallCount("Set"), 0u);
    EXPECT_EQ(m_device->GetEaxLevel(), 3u);  // the detected level stays
    m_device->ReleaseSound(sound);
}

// The description of each request: flags, location and 3-D algorithm.
TEST_F(DsDeviceTest, RequestsBecomeBufferDescriptions) {
    ASSERT_TRUE(Start());
    struct Case {
        uint32_t flags;
        int mix;
        int pref;
        uint32_t dsFlags;
        Guid algorithm;
        unsigned voices;  // hardware voices after
    };
    const Guid none = DS3DALG_DEFAULT, hrtf = DS3DALG_HRTF_FULL_ID, plain = DS3DALG_NO_VIRTUALIZATION;
    const uint32_t S = SND_FLAG_STREAMING;
    const Case cases[] = {
        {0, SND_MIX_HARDWARE, 2, 0x8088, none, 0},
        {S, SND_MIX_HARDWARE, 2, 0x18084, hrtf, 1},
        {S, SND_MIX_HARDWARE_FEW, 2, 0x18088, none, 0},
        {S, SND_MIX_SOFTWARE, 2, 0x18088, none, 0},
        {SND_FLAG_FREQUENCY, SND_MIX_SOFTWARE, 2, 0x80A8, none, 0},
        {SND_FLAG_PAN, SND_MIX_SOFTWARE, 2, 0x80C8, none, 0},
        {SND_FLAG_3D | SND_FLAG_PAN, SND_MIX_SOFTWARE, 0, 0x28098, plain, 0},
        {SND_FLAG_3D, SND_MIX_SOFTWARE, 2, 0x28098, plain, 0},
        {SND_FLAG_3D, SND_MIX_SOFTWARE, 3, 0x28098, hrtf, 0},
        {SND_FLAG_3D, SND_MIX_SOFTWARE, 4, 0x28098, hrtf, 0},
        {S | SND_FLAG_3D, SND_MIX_HARDWARE, 0, 0x38094, hrtf, 1},
    };
    std::vector<uint8_t> data(4096);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 7);
    for (const Case& c : cases) {
        std::string label = std::to_string(&c - cases);
        SetMixMode(c.mix);
        SndSetChannelsPref(c.pref);
        SndSound* sound = Create(c.flags, 4096, data.data());
        ASSERT_NE(sound, nullptr) << label;
        DSoundStandInBuffer* b = Of(sound);
        EXPECT_EQ(b->flags, c.dsFlags) << label;
        EXPECT_TRUE(DsGuidEqual(b->algorithm, c.algorithm)) << label;
        EXPECT_EQ(b->bytes, 4096u);
        EXPECT_EQ(*b->data, data) << label;
        EXPECT_EQ(m_device->GetHardwareVoicesUsed(), c.voices) << label;
        m_device->ReleaseSound(sound);
        EXPECT_EQ(b->refs, 0) << label;
        EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 0u) << label;
    }
}

TEST_F(DsDeviceTest, CreationFailuresAreLoggedAndNoDriverLosesTheDevice) {
    ASSERT_TRUE(Start());
    TestLogLines log;
    struct Case {
        const char* method;
        HRESULT result;
        bool made, lost;
        const char* line;
    };
    const Case cases[] = {
        {"ds.CreateSoundBuffer", DSERR_NODRIVER, false, true, "2:DsDevice::CreateSound() failed 0x88780078"},
        {"ds.CreateSoundBuffer", DSERR_OUTOFMEMORY, false, false, "2:DsDevice::CreateSound() failed 0x8007000e"},
        {"QueryInterface", DS_E_NOINTERFACE, false, false, "2:DsDevice::CreateSound() failed 0x80004002"},
        {"Lock", DSERR_INVALIDPARAM, false, false, "2:DsDev::CreateSound() lock failed 0x80070057"},
        {"Unlock", DSERR_INVALIDPARAM, true, false, "0:DsDev::CreateSound() unlock failed 0x80070057"},
    };
    std::vector<uint8_t> data(64, 1);
    size_t made = m_standIn->Buffers().size();
    for (const Case& c : cases) {
        m_device->ClearLost();
        m_standIn->Fail(c.method, 1, c.result);
        SndSound* sound = Create(0, 64, data.data());
        EXPECT_EQ(sound != nullptr, c.made) << c.line;
        EXPECT_EQ(m_device->IsLost(), c.lost) << c.line;
        EXPECT_EQ(log.Read(), std::vector<std::string>{c.line});
        if (sound)
            m_device->ReleaseSound(sound);
    }
    // Nothing made on the way is left behind.
    for (size_t i = made; i < m_standIn->Buffers().size(); ++i)
        EXPECT_EQ(m_standIn->Buffers()[i]->refs, 0) << m_standIn->Buffers()[i]->name;
    m_device->ClearLost();
    EXPECT_FALSE(m_device->IsLost());
}

TEST_F(DsDeviceTest, DuplicatesCopyIntoHardwareOrShareTheData) {
    struct Case {
        int mix;
        uint32_t flags;
        unsigned maxVoices;
        const char* expect;  // "copy", "share" or "none"
    };
    const Case cases[] = {
        {SND_MIX_SOFTWARE, 0, 256, "share"},
        {SND_MIX_SOFTWARE, SND_FLAG_3D, 256, "share"},
        {SND_MIX_HARDWARE, 0, 256, "copy"},
        {SND_MIX_HARDWARE, 0, 0, "none"},
        {SND_MIX_HARDWARE_FEW, 0, 256, "share"},
        {SND_MIX_HARDWARE_FEW, SND_FLAG_3D, 256, "copy"},
        {SND_MIX_HARDWARE_FEW, SND_FLAG_3D, 0, "share"},
    };
    std::vector<uint8_t> data(2048);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i ^ (i >> 8));
    ASSERT_TRUE(Start());
    for (const Case& c : cases) {
        std::string label = std::to_string(&c - cases);
        SetMixMode(c.mix);
        m_device->SetMaxHardwareVoices(c.maxVoices);
        SndSound* sound = Create(c.flags, 2048, data.data());
        unsigned voices = m_device->GetHardwareVoicesUsed();
        SndSound* duplicate = m_device->DuplicateSound(sound);
        std::string kind = !duplicate ? "none" : Of(duplicate)->duplicateOf.empty() ? "copy" : "share";
        EXPECT_EQ(kind, c.expect) << label;
        if (duplicate) {
            DSoundStandInBuffer* d = Of(duplicate);
            EXPECT_EQ(*d->data, data) << label;
            EXPECT_EQ(d->data == Of(sound)->data, kind == "share") << label;
            EXPECT_EQ((d->flags & DSBCAPS_LOCHARDWARE) != 0, kind == "copy") << label;
            EXPECT_EQ(m_device->GetHardwareVoicesUsed(), voices + (kind == "copy")) << label;
            m_device->ReleaseSound(duplicate);
        }
        m_device->ReleaseSound(sound);
        EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 0u) << label;
    }
}

TEST_F(DsDeviceTest, InModeZeroWith256HardwareVoicesDuplicatesAreNull) {
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    config.hardwareBuffers = 300;
    ASSERT_TRUE(Start(config));
    SetMixMode(SND_MIX_HARDWARE);
    std::vector<SndSound*> streams;
    for (int i = 0; i < 256; ++i)
        streams.push_back(Create(SND_FLAG_STREAMING));
    EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 256u);
    m_standIn->ClearCalls();
    EXPECT_EQ(m_device->DuplicateSound(streams[0]), nullptr);
    EXPECT_EQ(m_standIn->CallCount("CreateSoundBuffer"), 0u);
    EXPECT_EQ(m_standIn->CallCount("DuplicateSoundBuffer"), 0u);
    // Below the count a copy is made; a card that refuses the copy leaves none in mode 0.
    m_device->ReleaseSound(streams.back());
    streams.pop_back();
    m_standIn->Config().hardwareBuffers = m_standIn->HardwareBuffersAlive();
    EXPECT_EQ(m_device->DuplicateSound(streams[0]), nullptr);
    EXPECT_EQ(m_standIn->CallCount("DuplicateSoundBuffer"), 0u);
    m_standIn->Config().hardwareBuffers = 300;
    SndSound* copy = m_device->DuplicateSound(streams[0]);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 256u);
    m_device->ReleaseSound(copy);
    for (SndSound* s : streams)
        m_device->ReleaseSound(s);
    EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 0u);
}

TEST_F(DsDeviceTest, AHardwareCopyWhoseLockFailsIsDroppedAndTheDataShared) {
    ASSERT_TRUE(Start());
    SetMixMode(SND_MIX_HARDWARE_FEW);
    SndSound* sound = Create(SND_FLAG_3D);
    TestLogLines log;
    m_standIn->Fail("Lock", 1, DSERR_INVALIDPARAM);
    SndSound* duplicate = m_device->DuplicateSound(sound);
    ASSERT_NE(duplicate, nullptr);
    EXPECT_EQ(Of(duplicate)->duplicateOf, Of(sound)->name);
    EXPECT_EQ(log.Read(), std::vector<std::string>{"0:DsDev::DsLock() failed 0x80070057"});
    EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 0u);
    EXPECT_EQ(m_standIn->HardwareBuffersAlive(), 1u);  // the EAX probe alone
    // A duplicate that DirectSound refuses for want of a driver loses the device.
    SetMixMode(SND_MIX_SOFTWARE);
    m_standIn->Fail("DuplicateSoundBuffer", 1, DSERR_NODRIVER);
    EXPECT_EQ(m_device->DuplicateSound(sound), nullptr);
    EXPECT_TRUE(m_device->IsLost());
    m_device->ReleaseSound(duplicate);
    m_device->ReleaseSound(sound);
}

TEST_F(DsDeviceTest, ReleasingCountsAHardwareVoiceOnlyAtTheLastReference) {
    ASSERT_TRUE(Start());
    SetMixMode(SND_MIX_HARDWARE);
    SndSound* sound = Create(SND_FLAG_STREAMING);
    EXPECT_EQ(m_device->AddRefSound(sound), sound);
    EXPECT_EQ(Of(sound)->refs, 2);
    m_device->ReleaseSound(sound);
    EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 1u);
    m_device->ReleaseSound(sound);
    EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 0u);
    EXPECT_EQ(Of(sound)->refs, 0);
}

TEST_F(DsDeviceTest, PlaySetsVolumePanFrequencyAndPlacement) {
    ASSERT_TRUE(Start());
    struct Case {
        uint32_t flags;
        float pan, ratio, distance;
        int32_t attenuation;
        int32_t volume, dsPan;
        uint32_t frequency;
        float minDistance, maxDistance;
        bool looping;
    };
    const Case cases[] = {
        {SND_FLAG_PAN, 1.0f, 1, 0, -20000, -10000, 10000, 22050, 0, 0, false},
        {SND_FLAG_PAN, -0.25f, 1, 0, -300, -300, -2500, 22050, 0, 0, false},
        {SND_FLAG_PAN | SND_FLAG_LOOPING, -0.99999f, 1, 0, 0, 0, -9999, 22050, 0, 0, true},
        {SND_FLAG_FREQUENCY | SND_FLAG_LOOP_SCRIPT, 0, 1.5f, 0, 0, 0, 0, 33075, 0, 0, true},
        {SND_FLAG_3D, 0, 1, 0, -50, -50, 0, 22050, 0.15f * 600, 15.0f * 600, false},
        {SND_FLAG_3D | SND_FLAG_DISTANCE | SND_FLAG_STREAMING, 0, 1, 100, 0, 0, 0, 22050, 15, 1500, true},
    };
    for (const Case& c : cases) {
        std::string label = std::to_string(&c - cases);
        SndSound* sound = Create(c.flags);
        SoundParams params = {};
        params.flags = c.flags;
        params.attenuation = c.attenuation;
        params.pan = c.pan;
        params.frequencyRatio = c.ratio;
        params.distance = c.distance;
        params.position = {1, 2, 3};
        EXPECT_EQ(m_device->PlaySound(&params, &MONO, sound), DS_OK) << label;
        DSoundStandInBuffer* b = Of(sound);
        EXPECT_EQ(b->volume, c.volume) << label;
        EXPECT_EQ(b->pan, c.dsPan) << label;
        EXPECT_EQ(b->frequency, c.frequency) << label;
        EXPECT_FLOAT_EQ(b->minDistance, c.minDistance) << label;
        EXPECT_FLOAT_EQ(b->maxDistance, c.maxDistance) << label;
        if (c.flags & SND_FLAG_3D) {
            EXPECT_EQ(b->position[2], 3.0f) << label;
        }
        EXPECT_TRUE(b->playing);
        EXPECT_EQ(b->looping, c.looping) << label;
        EXPECT_TRUE(m_device->IsPlaying(sound));
        // EndLoop plays on without the loop.
        m_device->EndLoop(sound);
        EXPECT_FALSE(b->looping);
        EXPECT_TRUE(b->playing);
        b->playing = false;
        EXPECT_FALSE(m_device->IsPlaying(sound));
        m_device->ReleaseSound(sound);
    }
    SndSound* sound = Create(SND_FLAG_PAN);
    m_device->SetPan(sound, -0.25f);
    EXPECT_EQ(Of(sound)->pan, -2500);
    m_device->SetVolume(sound, -12345);
    EXPECT_EQ(Of(sound)->volume, -10000);
    EXPECT_ASSERT(m_device->SetVolume(sound, 1), "volume <= DSBVOLUME_MAX");
    EXPECT_ASSERT(m_device->SetPan(nullptr, 0), "dsb");
    EXPECT_ASSERT(m_device->DuplicateSound(nullptr), "old_dsb");
    m_device->ReleaseSound(sound);
    // The placement of a playing positioned sound moves without being applied at once.
    sound = Create(SND_FLAG_3D);
    SndVector at = {5, 6, 7};
    m_standIn->ClearCalls();
    m_device->SetSoundPosition(sound, &at);
    EXPECT_EQ(m_standIn->CallTexts("SetPosition"), std::vector<std::string>{Of(sound)->name + ".3d.SetPosition(5, 6, 7, 1)"});
    m_device->ReleaseSound(sound);
}

TEST_F(DsDeviceTest, LocksRestoreALostBufferAndSplitAtTheEnd) {
    ASSERT_TRUE(Start());
    SndSound* sound = Create(SND_FLAG_STREAMING, 1000);
    DSoundStandInBuffer* b = Of(sound);
    b->lost = true;
    void *span1, *span2;
    uint32_t bytes1, bytes2;
    m_standIn->ClearCalls();
    ASSERT_TRUE(m_device->LockSound(sound, 900, 300, &span1, &bytes1, &span2, &bytes2));
    const std::string& name = b->name;
    EXPECT_EQ(m_standIn->CallTexts(nullptr),
              (std::vector<std::string>{name + ".Lock(900, 300, 0)", name + ".Restore()", name + ".Lock(900, 300, 0)"}));
    EXPECT_EQ(span1, b->data->data() + 900);
    EXPECT_EQ(bytes1, 100u);
    EXPECT_EQ(span2, b->data->data());
    EXPECT_EQ(bytes2, 200u);
    m_device->UnlockSound(sound, span1, bytes1, span2, bytes2, 300);
    EXPECT_EQ(m_standIn->Calls().back().result, DS_OK);
    // A buffer that stays lost fails the lock.
    m_standIn->Fail("Lock", 2, DSERR_BUFFERLOST);
    EXPECT_FALSE(m_device->LockSound(sound, 0, 10, &span1, &bytes1, &span2, &bytes2));
    b->playCursor = 432;
    uint32_t position = 0;
    EXPECT_TRUE(m_device->GetPlayPosition(sound, &position));
    EXPECT_EQ(position, 432u);
    m_device->ReleaseSound(sound);
}

TEST_F(DsDeviceTest, NoDriverFromPlayOrStatusLosesTheDevice) {
    ASSERT_TRUE(Start());
    struct Case {
        const char* method;
    };
    for (const char* method : {"Play", "GetStatus"}) {
        m_device->ClearLost();
        SndSound* sound = Create(0);
        m_standIn->Fail(method, 1, DSERR_NODRIVER);
        SoundParams params = {};
        if (!strcmp(method, "Play"))
            EXPECT_EQ(m_device->PlaySound(&params, &MONO, sound), DSERR_NODRIVER);
        else
            EXPECT_FALSE(m_device->IsPlaying(sound));
        EXPECT_TRUE(m_device->IsLost()) << method;
        m_device->ReleaseSound(sound);
    }
    // A lost device places no sound.
    SndSound* sound = Create(SND_FLAG_3D);
    SoundParams params = {};
    params.flags = SND_FLAG_3D;
    m_standIn->ClearCalls();
    m_device->PlaySound(&params, &MONO, sound);
    EXPECT_EQ(m_standIn->CallCount("SetMinDistance"), 0u);
    m_device->ReleaseSound(sound);
}

TEST_F(DsDeviceTest, TheListenerIsDeferredAndCommittedAndASecondExceptionLosesTheDevice) {
    ASSERT_TRUE(Start());
    SndVector position = {10, 20, 30}, forward = {0, 1, 0};
    m_standIn->ClearCalls();
    m_device->SetListener(&position, &forward);
    EXPECT_EQ(m_standIn->CallTexts(nullptr),
              (std::vector<std::string>{"listener.SetPosition(10, 20, 30, 1)",
                                        "listener.SetOrientation(0, 1, 0, 0, 0, -1, 1)",
                                        "listener.CommitDeferredSettings()"}));
    m_device->SetListenerParams(2.5f, 0.2f, 20.0f, 500.0f);
    EXPECT_EQ(m_standIn->CallTexts("SetRolloffFactor").back(), "listener.SetRolloffFactor(2.5, 0)");
    TestLogLines log;
    m_standIn->Fail("CommitDeferredSettings", 2, DS_OK, true);
    m_device->SetListener(&position, &forward);
    EXPECT_FALSE(m_device->IsLost());
    EXPECT_EQ(log.Read(), std::vector<std::string>{"2:DirectSound initialization exception caught"});
    m_device->SetListener(&position, &forward);
    EXPECT_TRUE(m_device->IsLost());
    EXPECT_EQ(log.Read(), (std::vector<std::string>{
                              "2:DirectSound initialization exception caught",
                              "2:DsDevice::UpdateListener(): Unhandled exception in CommitDeferredSettings()."}));
}

TEST_F(DsDeviceTest, AnExceptionDuringStartUpFailsItWithoutReleasing) {
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    m_standIn = std::make_unique<CDSoundStandIn>(config);
    m_standIn->Fail("GetSpeakerConfig", 1, DS_OK, true);
    TestLogLines log;
    EXPECT_FALSE(m_device->Initialize());
    EXPECT_EQ(log.Read(), std::vector<std::string>{"2:DirectSound initialization exception caught"});
    EXPECT_EQ(m_standIn->CallCount("Release"), 0u);
    m_device->Shutdown();
    EXPECT_EQ(m_standIn->CallCount("Release"), 0u);
}

TEST_F(DsDeviceTest, ShutdownReleasesInOrder) {
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    config.support = EaxSupport(2);
    ASSERT_TRUE(Start(config));
    m_standIn->ClearCalls();
    m_device->Shutdown();
    std::vector<std::string> calls = m_standIn->CallTexts(nullptr);
    std::vector<std::string> expected = {"buffer" + std::to_string(m_standIn->Buffers().size() - 1) + ".ks.Release()",
                                         "buffer" + std::to_string(m_standIn->Buffers().size() - 1) + ".Release()",
                                         "listener.Release()", "primary.Release()", "ds.Release()",
                                         "dsound.dll.Close()"};
    EXPECT_EQ(calls, expected);
    EXPECT_TRUE(m_standIn->LiveObjects().empty());
    EXPECT_TRUE(m_standIn->Misuse().empty());
}

// Once per run; the default driver's description, module, version words and company.
TEST_F(DsDeviceTest, TheDeviceInfoSectionIsWrittenOncePerRun) {
    ISndDsReportAgain();
    DSoundStandInConfig config = DSoundStandInConfigFixture();
    config.hardwareBuffers = 20;
    config.support = EaxSupport(3);
    std::string before = TestErrorSections();
    ASSERT_TRUE(Start(config));
    std::string added = TestErrorSections().substr(before.size());
    EXPECT_EQ(added,
              "*--> DirectSound Device Info <--*\r\n"
              "Description  = Tarn Sound Card\r\nModule       = tarnsnd.sys\r\n"
              "Version (MS) = 0x00050001\r\nVersion (LS) = 0x0a280001\r\nCompany      = Tarn Audio Works\r\n"
              "3D channels  = 20\r\n2D channels  = 20\r\nEAX support  = EAX 3\r\nDevice count = 2\r\n\r\n");
    EXPECT_STREQ(m_device->GetDeviceName(), "Tarn Sound Card");
    EXPECT_STREQ(m_device->GetVendorName(), "Tarn Audio Works");
    ASSERT_TRUE(Start(config));
    EXPECT_EQ(TestErrorSections().size(), before.size() + added.size());
    // The second driver as the default: no company, so the vendor stays unknown.
    ISndDsReportAgain();
    config.defaultDriver = 1;
    before = TestErrorSections();
    ASSERT_TRUE(Start(config));
    added = TestErrorSections().substr(before.size());
    EXPECT_NE(added.find("Description  = Second Output\r\nModule       = second.sys\r\n"
                         "Version (MS) = 0x00060000\r\nVersion (LS) = 0x00000002\r\n3D channels"),
              std::string::npos);
    EXPECT_STREQ(m_device->GetDeviceName(), "Second Output");
    EXPECT_STREQ(m_device->GetVendorName(), "Unknown Vendor");
    EXPECT_EQ(CountOf(added, "DirectSound Device Info"), 1u);
}

// The decode thread's stream on a DirectSound buffer: the ring is refilled behind the cursor.
TEST_F(DsDeviceTest, AStreamRefillsFollowTheMovedCursor) {
    ASSERT_TRUE(Start());
    ISndSetDevice(m_device);
    std::string mp3 = TestReadFile(std::string(MG_MP3_TEST_DATA) + "/tone44m.mp3");
    TestSndStream stream;
    ASSERT_TRUE(TestSndOpenStream(mp3, &stream));
    DSoundStandInBuffer* ring = Of(stream.sound);
    ASSERT_NE(ring, nullptr);
    EXPECT_EQ(ring->flags & DSBCAPS_GETCURRENTPOSITION2, (uint32_t)DSBCAPS_GETCURRENTPOSITION2);
    uint32_t c = stream.chunk;
    TestSndCheckRefills(
        stream, {c + 40, 50 * c + 40, 3 * c}, [&](uint32_t cursor) { ring->playCursor = cursor; },
        [&] { return ring->data->data(); }, [&] { return m_standIn->CallCount("Lock"); });
    EXPECT_EQ(m_standIn->CallCount("Lock"), m_standIn->CallCount("Unlock"));
    TestSndCloseStream(&stream);
    ISndSetDevice(nullptr);
    EXPECT_TRUE(m_standIn->Misuse().empty());
}

// The front chooses DirectSound when its library is there, sets its listener on update, and
// turns sound off when the device is lost; without the library OpenAL is tried.
TEST_F(DsDeviceTest, TheFrontRunsOnDirectSound) {
    m_standIn = std::make_unique<CDSoundStandIn>(DSoundStandInConfigFixture());
    SndSetDeviceOption(SND_DEVICE_DSOUND);
    TestLogLines log;
    SndInitialize(1);
    ASSERT_TRUE(SndIsOn());
    EXPECT_EQ(SndGetDevice(), m_device);
    m_standIn->ClearCalls();
    SndVector position = {100, 0, 0}, forward = {0, 1, 0};
    SndSetListener(&position, &forward);
    SndUpdate();
    EXPECT_EQ(m_standIn->CallCount("listener.CommitDeferredSettings"), 1u);
    EXPECT_EQ(m_standIn->Listener()->position[0], 100.0f);
    // Two exceptions in the listener's commit lose the device, and the update turns sound off.
    m_standIn->Fail("CommitDeferredSettings", 2, DS_OK, true);
    for (int i = 0; i < 2; ++i) {
        position.x += 500;
        SndSetListener(&position, &forward);
        SndSetListenerDirty();
        SndUpdate();
    }
    EXPECT_FALSE(SndIsOn());
    std::vector<std::string> errors = log.ReadErrors();
    EXPECT_EQ(errors.back(), "A serious sound error occurred, turning off sound.");
    EXPECT_TRUE(m_standIn->LiveObjects().empty());
    SndSetDeviceOption(SND_DEVICE_AUTO);
}

}  // namespace
