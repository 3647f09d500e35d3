// The outside sound kit's device on the recording kit stand-in: start-up, sounds and their
// mode words, channels, the lock around them, the decode thread's streams and the front.
#include "Engine/Sound/SndFModDevice.h"

#include "Engine/Sound/SndMain.h"
#include "Platform/SoundKit/StandIn/SoundKitStandIn.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSndStream.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <math.h>
#include <memory>
#include <thread>

namespace {

constexpr WaveFormat STEREO = {WAVE_FORMAT_PCM, 2, 44100, 176400, 4, 16, 0};
constexpr uint32_t VAR_FAST_BUFFERS = 0x636FFF0F;
constexpr uint32_t VAR_WINMM = 0x30311CD0;
constexpr uint32_t VAR_ASIO = 0x30027BEA;

class SndFModDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        SndSetWindow(&m_window);
        SndSetChannelsPref(2);
        m_device->SetMaxEaxLevel(5);
        m_device->SetForceStereo(false);
        for (uint32_t key : {VAR_FAST_BUFFERS, VAR_WINMM, VAR_ASIO})
            SndSetGlobalVar(key, 0);
    }
    void TearDown() override {
        m_device->Shutdown();
        m_kit.reset();
        SndSetWindow(nullptr);
        for (uint32_t key : {VAR_FAST_BUFFERS, VAR_WINMM, VAR_ASIO})
            SndSetGlobalVar(key, 0);
    }
    bool Start(SoundKitStandInConfig config = SoundKitStandInConfigFixture()) {
        m_device->Shutdown();
        m_kit.reset();
        m_kit = std::make_unique<CSoundKitStandIn>(std::move(config));
        return m_device->Initialize();
    }
    SoundKitStandInSound* LastSound() { return m_kit->Sounds().back(); }
    SoundKitStandInChannel* LastChannel() { return m_kit->Channels().back(); }

    int m_window = 0;
    CSoundDevice* m_device = SndGetFmodDevice();
    std::unique_ptr<CSoundKitStandIn> m_kit;
};

TEST_F(SndFModDeviceTest, StartUpFailuresAreLoggedAndAnswerFalse) {
    struct Case {
        const char* name;
        bool window, library;
        const char* fail;
        bool noDrivers;
    };
    const Case cases[] = {
        {"no window", false, true, nullptr, false},      {"no library", true, false, nullptr, false},
        {"no system", true, true, "SoundKitSystemCreate", false}, {"setting refused", true, true, "SetSoftwareChannels", false},
        {"no driver 0", true, true, nullptr, true},       {"init refused", true, true, "Init", false},
        {"no channel counts", true, true, "GetHardwareChannels", false},
    };
    for (const Case& c : cases) {
        SndSetWindow(c.window ? &m_window : nullptr);
        SoundKitStandInConfig config = SoundKitStandInConfigFixture();
        config.hasLibrary = c.library;
        if (c.noDrivers)
            config.drivers.clear();
        m_device->Shutdown();
        m_kit.reset();
        m_kit = std::make_unique<CSoundKitStandIn>(config);
        if (c.fail)
            m_kit->Fail(c.fail, 1, KIT_ERR_FAILED);
        TestLogLines log;
        EXPECT_FALSE(m_device->Initialize()) << c.name;
        EXPECT_EQ(log.Read(), std::vector<std::string>{"2:Unable to initialize FMod."}) << c.name;
    }
    // Nothing registered at all, as in the program.
    m_device->Shutdown();
    m_kit.reset();
    SndSetWindow(&m_window);
    EXPECT_FALSE(m_device->Initialize());
}

// The primary driver's four capability values pick the card that names the device; its
// capability bits give the EAX level, limited to the maximum.
TEST_F(SndFModDeviceTest, TheDriverIsMatchedByCapabilitiesAndEaxBits) {
    struct Case {
        const char* name;
        std::vector<SoundKitStandInDriver> drivers;
        unsigned maxEax;
        const char* device;
        unsigned eax;
    };
    const SoundKitStandInDriver primary = {"Primary Sound Driver", KIT_CAPS_REVERB_EAX3, 100, 200000, 2};
    auto card = [&](const char* name, uint32_t caps) {
        return SoundKitStandInDriver{name, caps, 100, 200000, 2};
    };
    const Case cases[] = {
        {"eax 3", {primary, card("A", 0x200)}, 5, "A", 3},
        {"first match wins", {primary, card("A", 0x100), card("B", 0x200)}, 5, "B", 3},
        {"eax 4 limited", {{"Primary Sound Driver", 0x600, 100, 200000, 2}, card("C", 0x600)}, 2, "C", 2},
        {"eax 4", {{"Primary Sound Driver", 0x500, 100, 200000, 2}, card("C", 0x500)}, 5, "C", 4},
        {"eax 2", {{"Primary Sound Driver", 0x100, 100, 200000, 2}, card("D", 0x100)}, 5, "D", 2},
        {"none", {{"Primary Sound Driver", 0x2, 100, 200000, 2}, card("E", 0x2)}, 5, "E", 0},
        {"rates differ", {primary, {"F", 0x200, 100, 96000, 2}}, 5, "Unknown Device", 0},
        {"speakers differ", {primary, {"G", 0x200, 100, 200000, 5}}, 5, "Unknown Device", 0},
        {"primary last", {card("H", 0x200), primary}, 5, "H", 3},
        {"no primary", {card("I", 0x200), card("J", 0x200)}, 5, "Unknown Device", 0},
    };
    for (const Case& c : cases) {
        m_device->SetMaxEaxLevel(c.maxEax);
        SoundKitStandInConfig config = SoundKitStandInConfigFixture();
        config.drivers = c.drivers;
        ASSERT_TRUE(Start(config)) << c.name;
        EXPECT_STREQ(m_device->GetDeviceName(), c.device) << c.name;
        EXPECT_EQ(m_device->GetEaxLevel(), c.eax) << c.name;
        EXPECT_STREQ(m_device->GetVendorName(), "Unknown Vendor");
        EXPECT_EQ(m_device->GetChannels2d(), 32u);
        EXPECT_EQ(m_device->GetChannels3d(), 64u);
        EXPECT_EQ(m_kit->System()->initChannels, 128);
        EXPECT_EQ(m_kit->System()->initFlags, 0u);
        EXPECT_EQ(m_kit->System()->softwareChannels, 128);
    }
}

TEST_F(SndFModDeviceTest, SpeakerModesAndForcedStereo) {
    struct Case {
        int32_t driverMode;
        unsigned mode;
    };
    const Case cases[] = {{KIT_SPEAKERMODE_SURROUND, 2}, {KIT_SPEAKERMODE_5POINT1, 3}, {KIT_SPEAKERMODE_7POINT1, 4},
                          {KIT_SPEAKERMODE_STEREO, 0},   {KIT_SPEAKERMODE_QUAD, 0},    {KIT_SPEAKERMODE_MONO, 0}};
    for (bool force : {false, true})
        for (const Case& c : cases) {
            m_device->SetForceStereo(force);
            SoundKitStandInConfig config = SoundKitStandInConfigFixture();
            config.drivers[0].speakerMode = c.driverMode;
            ASSERT_TRUE(Start(config));
            // A 5.1 driver forced to stereo still reports 5.1.
            EXPECT_EQ(m_device->GetSpeakerMode(), c.mode) << c.driverMode << " " << force;
            EXPECT_EQ(m_kit->System()->speakerMode, force ? KIT_SPEAKERMODE_STEREO : c.driverMode);
        }
}

TEST_F(SndFModDeviceTest, MixerBuffersAndOutputTypes) {
    struct Case {
        uint32_t caps;
        int pref;
        uint32_t var;  // one of the three variables set, 0 for none
        int32_t buffers;
        int32_t output;
    };
    const Case cases[] = {
        {KIT_CAPS_HARDWARE_EMULATED, 0, VAR_FAST_BUFFERS, 10, 0},
        {0, 0, VAR_FAST_BUFFERS, 4, 0},
        {0, 0, 0, 8, 0},
        {0, 1, 0, 8, 0},
        {0, 2, 0, 6, 0},
        {0, 3, 0, 4, 0},
        {0, 4, 0, 4, 0},
        {0, 1, VAR_WINMM, 10, KIT_OUTPUTTYPE_WINMM},
        {0, 1, VAR_ASIO, 8, KIT_OUTPUTTYPE_ASIO},
    };
    for (const Case& c : cases) {
        std::string label = std::to_string(&c - cases);
        SndSetChannelsPref(c.pref);
        for (uint32_t key : {VAR_FAST_BUFFERS, VAR_WINMM, VAR_ASIO})
            SndSetGlobalVar(key, key == c.var);
        SoundKitStandInConfig config = SoundKitStandInConfigFixture();
        config.drivers[0].caps = c.caps;
        ASSERT_TRUE(Start(config)) << label;
        EXPECT_EQ(m_kit->System()->dspLength, 1024u) << label;
        EXPECT_EQ(m_kit->System()->dspCount, c.buffers) << label;
        EXPECT_EQ(m_kit->System()->output, c.output) << label;
    }
    // Both output variables: the first wins.
    SndSetGlobalVar(VAR_WINMM, 1);
    SndSetGlobalVar(VAR_ASIO, 1);
    ASSERT_TRUE(Start());
    EXPECT_EQ(m_kit->CallTexts("SetOutput"), std::vector<std::string>{"system.SetOutput(7)"});
}

TEST_F(SndFModDeviceTest, SoundsAreMadeWithTheirModeWordsAndRecord) {
    ASSERT_TRUE(Start());
    struct Case {
        uint32_t flags;
        uint32_t mode;
    };
    const Case cases[] = {
        {0, 0x1849},
        {SND_FLAG_LOOPING, 0x184A},
        {SND_FLAG_LOOP_SCRIPT, 0x184A},
        {SND_FLAG_STREAMING, 0x184A},
        {SND_FLAG_3D, 0x81851},
        {SND_FLAG_3D | SND_FLAG_LOOPING, 0x81852},
        {SND_FLAG_PAN | SND_FLAG_FREQUENCY, 0x1849},
    };
    std::vector<uint8_t> data(1000);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 3);
    for (const Case& c : cases) {
        SndSound* sound = m_device->CreateSound(c.flags, &STEREO, 1000, data.data());
        ASSERT_NE(sound, nullptr);
        SoundKitStandInSound* s = LastSound();
        EXPECT_EQ(s->mode, c.mode) << c.flags;
        EXPECT_EQ(s->info.size, sizeof(KitCreateSoundInfo));
        EXPECT_EQ(s->info.length, 1000u);
        EXPECT_EQ(s->info.channels, 2);
        EXPECT_EQ(s->info.defaultFrequency, 44100);
        EXPECT_EQ(s->info.format, KIT_SOUND_FORMAT_PCM16);
        EXPECT_EQ(s->data, data);
        m_device->ReleaseSound(sound);
        EXPECT_TRUE(s->released);
    }
    m_kit->Fail("CreateSound", 1, KIT_ERR_FAILED);
    EXPECT_EQ(m_device->CreateSound(0, &STEREO, 1000, data.data()), nullptr);
}

// Without data the sound is made from the zero block, which holds 1,411,200 bytes.
TEST_F(SndFModDeviceTest, TheZeroSourceHoldsEightSecondsOfStereo) {
    ASSERT_TRUE(Start());
    SndSound* sound = m_device->CreateSound(SND_FLAG_STREAMING, &STEREO, SND_FMOD_ZERO_BYTES, nullptr);
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(LastSound()->data, std::vector<uint8_t>(SND_FMOD_ZERO_BYTES, 0));
    m_device->ReleaseSound(sound);
    EXPECT_ASSERT(m_device->CreateSound(0, &STEREO, SND_FMOD_ZERO_BYTES + 1, nullptr), "arrsize(buffer) >= bytes");
}

TEST_F(SndFModDeviceTest, PlaySetsTheChannelUpPausedThenStartsIt) {
    ASSERT_TRUE(Start());
    m_device->SetListenerParams(1.5f, 0.3f, 40.0f, 480.0f);
    EXPECT_EQ(m_kit->CallTexts("Set3DSettings").back(), "system.Set3DSettings(1, 0.02, 1.5)");
    struct Case {
        uint32_t flags;
        std::vector<std::string> calls;  // the channel's, after PlaySound
    };
    const Case cases[] = {
        {0, {"SetVolume(0.1)", "SetPaused(0)"}},
        {SND_FLAG_LOOPING | SND_FLAG_PAN, {"SetVolume(0.1)", "SetLoopCount(-1)", "SetPan(-0.5)", "SetPaused(0)"}},
        {SND_FLAG_LOOP_SCRIPT, {"SetVolume(0.1)", "SetPaused(0)"}},
        {SND_FLAG_STREAMING | SND_FLAG_FREQUENCY, {"SetVolume(0.1)", "SetLoopCount(-1)", "SetFrequency(66150)", "SetPaused(0)"}},
        {SND_FLAG_3D,
         {"SetVolume(0.1)", "Set3DMinMaxDistance(144, 19200)", "Set3DAttributes((1, 2, 3), (0, 0, 0))", "SetPaused(0)"}},
        {SND_FLAG_3D | SND_FLAG_DISTANCE,
         {"SetVolume(0.1)", "Set3DMinMaxDistance(30, 4000)", "Set3DAttributes((1, 2, 3), (0, 0, 0))", "SetPaused(0)"}},
    };
    for (const Case& c : cases) {
        SndSound* sound = m_device->CreateSound(c.flags, &STEREO, 4096, nullptr);
        SoundParams params = {};
        params.flags = c.flags;
        params.attenuation = -2000;
        params.pan = -0.5f;
        params.frequencyRatio = 1.5f;
        params.distance = 100;
        params.position = {1, 2, 3};
        m_kit->ClearCalls();
        EXPECT_EQ(m_device->PlaySound(&params, &STEREO, sound), 0);
        std::vector<SoundKitStandInCall> calls = m_kit->Calls();
        ASSERT_FALSE(calls.empty());
        EXPECT_EQ(calls[0].Text().substr(0, 25), "system.PlaySound(-1, soun");
        EXPECT_NE(calls[0].args.find(", 1 -> "), std::string::npos);  // paused
        std::vector<std::string> channel;
        for (size_t i = 1; i < calls.size(); ++i)
            channel.push_back(calls[i].method + "(" + calls[i].args + ")");
        EXPECT_EQ(channel, c.calls) << c.flags;
        EXPECT_TRUE(m_device->IsPlaying(sound));
        LastChannel()->cursor = 1234;
        uint32_t position = 0;
        EXPECT_TRUE(m_device->GetPlayPosition(sound, &position));
        EXPECT_EQ(position, 1234u);
        m_device->EndLoop(sound);
        EXPECT_EQ(LastChannel()->loopCount, 0);
        LastChannel()->playing = false;
        EXPECT_FALSE(m_device->IsPlaying(sound));
        m_device->ReleaseSound(sound);
    }
}

TEST_F(SndFModDeviceTest, VolumesAreTheAttenuationsGainLimited) {
    ASSERT_TRUE(Start());
    SndSound* sound = m_device->CreateSound(0, &STEREO, 4096, nullptr);
    SoundParams params = {};
    m_device->PlaySound(&params, &STEREO, sound);
    struct Case {
        int32_t attenuation;
        float volume;
    };
    const Case cases[] = {{0, 1.0f}, {500, 1.0f}, {-2000, 0.1f}, {-602, 0.5f}, {-10000, 1e-5f}, {-20000, 1e-5f}};
    for (const Case& c : cases) {
        m_device->SetVolume(sound, c.attenuation);
        EXPECT_NEAR(LastChannel()->volume, c.volume, c.volume * 0.001f) << c.attenuation;
    }
    m_device->ReleaseSound(sound);
}

// The mend: a sound whose play failed has no channel, and asking whether it plays answers
// false instead of stopping the program.
TEST_F(SndFModDeviceTest, ASoundWhosePlayFailedIsNotPlaying) {
    ASSERT_TRUE(Start());
    SndSound* sound = m_device->CreateSound(0, &STEREO, 4096, nullptr);
    SoundParams params = {};
    m_kit->Fail("PlaySound", 1, KIT_ERR_NO_CHANNELS);
    EXPECT_EQ(m_device->PlaySound(&params, &STEREO, sound), KIT_ERR_NO_CHANNELS);
    EXPECT_FALSE(m_device->IsPlaying(sound));
    uint32_t position = 7;
    EXPECT_FALSE(m_device->GetPlayPosition(sound, &position));
    m_kit->ClearCalls();
    m_device->SetVolume(sound, -100);
    m_device->SetPan(sound, 0.5f);
    m_device->EndLoop(sound);
    EXPECT_TRUE(m_kit->Calls().empty());
    m_device->ReleaseSound(sound);
    EXPECT_ASSERT(m_device->AddRefSound(nullptr), "fmodsound");
    EXPECT_ASSERT(m_device->IsPlaying(nullptr), "fmodsound");
}

TEST_F(SndFModDeviceTest, DuplicatesShareTheKitSoundUntilTheLastGoes) {
    ASSERT_TRUE(Start());
    SndSound* sound = m_device->CreateSound(0, &STEREO, 4096, nullptr);
    SndSound* duplicate = m_device->DuplicateSound(sound);
    ASSERT_NE(duplicate, sound);
    EXPECT_EQ(m_kit->Sounds().size(), 1u);
    SoundParams params = {};
    m_device->PlaySound(&params, &STEREO, duplicate);
    m_device->PlaySound(&params, &STEREO, sound);
    EXPECT_EQ(m_kit->Channels().size(), 2u);
    EXPECT_EQ(m_device->AddRefSound(sound), sound);
    m_device->ReleaseSound(sound);
    EXPECT_TRUE(m_kit->Channels()[1]->playing);  // a reference is left
    m_device->ReleaseSound(sound);
    EXPECT_FALSE(m_kit->Channels()[1]->playing);  // freed: its channel stopped
    EXPECT_FALSE(LastSound()->released);          // the duplicate holds it
    m_device->ReleaseSound(duplicate);
    EXPECT_FALSE(m_kit->Channels()[0]->playing);
    EXPECT_TRUE(LastSound()->released);
    EXPECT_EQ(m_kit->CallCount("sound1.Release"), 1u);
}

// The decode thread cannot reach a channel while the game-logic side sets it up.
TEST_F(SndFModDeviceTest, TheChannelIsSetUpInOneLockedSection) {
    ASSERT_TRUE(Start());
    SndSound* sound = m_device->CreateSound(SND_FLAG_3D, &STEREO, 4096, nullptr);
    std::atomic<bool> asked{false}, answered{false};
    std::thread other;
    m_kit->OnCall("Set3DMinMaxDistance", [&] {
        other = std::thread([&] {
            asked = true;
            uint32_t position;
            m_device->GetPlayPosition(sound, &position);
            answered = true;
        });
        while (!asked)
            std::this_thread::yield();
        // However long the set-up takes, the other thread waits for all of it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        EXPECT_FALSE(answered);
    });
    SoundParams params = {};
    params.flags = SND_FLAG_3D;
    m_device->PlaySound(&params, &STEREO, sound);
    other.join();
    EXPECT_TRUE(answered);
    std::vector<std::string> calls = m_kit->CallTexts(nullptr);
    auto at = [&](const std::string& text) { return std::find(calls.begin(), calls.end(), text) - calls.begin(); };
    EXPECT_LT(at("channel1.SetPaused(0)"), at("channel1.GetPosition(2)"));
    m_device->ReleaseSound(sound);
}

TEST_F(SndFModDeviceTest, OneReportSectionPerRun) {
    ISndFmodReportAgain();
    std::string before = TestErrorSections();
    ASSERT_TRUE(Start());
    std::string added = TestErrorSections().substr(before.size());
    EXPECT_EQ(added,
              "*--> DirectSound Device Info <--*\r\n3D channels  = 64\r\n2D channels  = 32\r\n"
              "EAX support  = EAX 3\r\nDevice count = 3\r\n\r\n");
    ASSERT_TRUE(Start());
    EXPECT_EQ(TestErrorSections().size(), before.size() + added.size());
}

TEST_F(SndFModDeviceTest, AStreamRefillsFollowTheChannelsPosition) {
    ASSERT_TRUE(Start());
    ISndSetDevice(m_device);
    std::string mp3 = TestReadFile(std::string(MG_MP3_TEST_DATA) + "/tone44m.mp3");
    TestSndStream stream;
    ASSERT_TRUE(TestSndOpenStream(mp3, &stream));
    SoundKitStandInSound* ring = LastSound();
    EXPECT_EQ(ring->mode, 0x184Au);
    // The stream's owner plays it; its position is the channel's.
    SoundParams params = {};
    params.flags = SND_FLAG_STREAMING;
    ASSERT_EQ(m_device->PlaySound(&params, &stream.format, stream.sound), 0);
    SoundKitStandInChannel* channel = LastChannel();
    uint32_t c = stream.chunk;
    TestSndCheckRefills(
        stream, {2 * c + 40, 100 * c + 40, 5 * c}, [&](uint32_t cursor) { channel->cursor = cursor; },
        [&] { return ring->data.data(); }, [&] { return m_kit->CallCount("Lock"); });
    EXPECT_EQ(m_kit->CallCount("Lock"), m_kit->CallCount("Unlock"));
    TestSndCloseStream(&stream);
    ISndSetDevice(nullptr);
}

// The front takes the kit for its option, and gives it the listener on every update.
TEST_F(SndFModDeviceTest, TheFrontRunsOnTheKit) {
    m_kit = std::make_unique<CSoundKitStandIn>(SoundKitStandInConfigFixture());
    SndSetDeviceOption(SND_DEVICE_FMOD);
    SndInitialize(1);
    ASSERT_TRUE(SndIsOn());
    EXPECT_EQ(SndGetDevice(), m_device);
    EXPECT_EQ(m_kit->CallTexts("Set3DSettings").back(), "system.Set3DSettings(1, 0.02, 1.5)");
    m_kit->ClearCalls();
    for (int i = 0; i < 3; ++i)
        SndUpdate();
    EXPECT_EQ(m_kit->CallCount("Set3DListenerAttributes"), 3u);
    EXPECT_EQ(m_kit->CallCount("system.Update"), 3u);
    EXPECT_EQ(m_kit->CallTexts("Set3DListenerAttributes").back(),
              "system.Set3DListenerAttributes(0, (0, 0, 0), (0, 0, 0), (0, 1, 0), (0, 0, -1))");
    SndResetState();
    EXPECT_TRUE(m_kit->System()->released);
    SndSetDeviceOption(SND_DEVICE_AUTO);
}

}  // namespace
