// The sound front end to end on OpenAL Soft's loopback device: a default start takes OpenAL,
// and what is played through the front is what the loopback renders.
#include "Engine/Sound/OpenAL/OpenALApi.h"
#include "Engine/Sound/OpenAL/OpenALDevice.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/OsSysInfo.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Sound/SndCache.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndMusic.h"
#include "Engine/Sound/SndSound.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestOpenAL.h"
#include "Tests/Support/TestSndDevice.h"
#include "Tests/Support/TestSupport.h"

#include <filesystem>

#include <fstream>
#include <math.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Fixture(const char* name) {
    return std::string(MG_MP3_TEST_DATA) + "/" + name;
}

std::u16string Wide(const std::string& path) {
    char16_t wide[1024];
    StrUtf8ToUtf16(wide, 1024, path.c_str());
    return wide;
}

std::vector<float> Render(unsigned frames) {
    std::vector<float> out(frames * 2);
    TestOpenALRender(out.data(), frames);
    return out;
}

// Energy of one channel of stereo frames.
double Energy(const std::vector<float>& out, unsigned channel) {
    double sum = 0;
    for (size_t i = channel; i < out.size(); i += 2)
        sum += (double)out[i] * out[i];
    return sum;
}

class SndOpenALTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { TestOpenALUseLoopback(MG_OPENAL_TEST_CONF); }
    void SetUp() override {
        m_clock = ExeTimeGetMs() + 1000;  // the clock only moves on, for every test after this one
        ExeTimeTestSetMs(m_clock);
        // The game-logic side runs in a context of its own, with its random generator.
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
    }
    void TearDown() override {
        for (HSound h : m_handles)
            HandleClose(h);
        SndResetState();
        SndSetDeviceOption(SND_DEVICE_AUTO);
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
    }
    // A default start, with the decode thread then run by the test.
    void Start() {
        SndSetDeviceOption(SND_DEVICE_AUTO);
        SndInitialize(0);
        ASSERT_TRUE(SndIsOn());
        SndThreadShutdown();
        ISndThreadStartManual();
    }
    void Step(uint32_t ms) {
        m_clock += ms;
        ExeTimeTestSetMs(m_clock);
        SndVector position = *SndGetListenerPosition(), forward = *SndGetListenerForward();
        SndSetListener(&position, &forward);
        SndUpdate();
    }
    static CSoundImp* Imp(HSound h) {
        return static_cast<CSoundHandle*>(HandleGetObject(h, HandleKey("asnd")))->m_sound;
    }
    void WaitVoice(HSound h) {
        // Files are read on the IO threads: this waits for the read, not for a time.
        for (int i = 0; i < 10000000 && Imp(h) && !Imp(h)->GetBuffer(); ++i) {
            ISndThreadPump();
            Step(1);
            std::this_thread::yield();
        }
        ASSERT_TRUE(Imp(h) && Imp(h)->GetBuffer());
    }
    HSound Keep(HSound h) { return m_handles.emplace_back(h); }

    uint32_t m_clock = 0;
    std::vector<HSound> m_handles;
    PropContext* m_prop = nullptr;
};

TEST_F(SndOpenALTest, ADefaultStartTakesOpenALAndWritesTheDeviceLine) {
    Start();
    EXPECT_EQ(SndGetDevice(), SndGetOpenALDevice());
    OsSystemInfo info;
    OsGetSystemInfoNoClock(&info);
    std::string name(info.soundDevice, strnlen(info.soundDevice, sizeof(info.soundDevice)));
    EXPECT_FALSE(name.empty());
    EXPECT_EQ(name, std::string(SndGetDevice()->GetDeviceName()).substr(0, name.size()));
}

// The decoded PCM, scaled by the sound's gain: a least-squares fit per channel.
TEST_F(SndOpenALTest, APlayedFileRendersItsPcmAtItsGain) {
    std::ifstream in(Fixture("tone44m.mp3"), std::ios::binary);
    std::string mp3((std::istreambuf_iterator<char>(in)), {});
    WaveFormat format;
    std::vector<uint8_t> bytes = TestSndDecodeAll(mp3.data(), mp3.size(), &format);
    ASSERT_EQ(format.samplesPerSec, (uint32_t)TEST_OPENAL_RATE);
    const int16_t* pcm = reinterpret_cast<const int16_t*>(bytes.data());
    unsigned frames = 8000;
    ASSERT_GE(bytes.size() / 2, frames);
    Start();
    // The calibration: the same PCM from a plain AL source beside the listener.
    OpenALApi* al = OpenALGetApi();
    ALuint buffer = 0, source = 0;
    al->alGenBuffers(1, &buffer);
    al->alBufferData(buffer, AL_FORMAT_MONO16, pcm, (ALsizei)(frames * 2), TEST_OPENAL_RATE);
    al->alGenSources(1, &source);
    al->alSourcei(source, AL_BUFFER, (ALint)buffer);
    al->alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    al->alSourcePlay(source);
    std::vector<float> raw = Render(frames);
    al->alDeleteSources(1, &source);
    al->alDeleteBuffers(1, &buffer);
    auto fit = [&](const std::vector<float>& out, unsigned channel, double* residual) {
        double cross = 0, self = 0;
        for (unsigned i = 0; i < frames; ++i) {
            double p = pcm[i] / 32768.0;
            cross += out[2 * i + channel] * p;
            self += p * p;
        }
        double k = cross / self;
        *residual = 0;
        for (unsigned i = 0; i < frames; ++i) {
            double e = out[2 * i + channel] - k * pcm[i] / 32768.0;
            *residual += e * e;
        }
        *residual /= k * k * self;
        return k;
    };
    double rawResidual = 0;
    double centre = fit(raw, 0, &rawResidual);
    ASSERT_GT(centre, 0.1);
    std::u16string file = Wide(Fixture("tone44m.mp3"));
    for (float volume : {1.0f, 0.5f}) {
        HSound h = Keep(SndPlay(file.c_str(), 0));
        SndSetVolume(h, volume);
        WaitVoice(h);
        std::vector<float> out = Render(frames);
        for (unsigned channel = 0; channel < 2; ++channel) {
            double residual = 0;
            double k = fit(out, channel, &residual);
            EXPECT_LT(residual, 0.01) << volume << " " << channel;
            EXPECT_NEAR(k / (volume * centre), 1.0, 0.02) << volume << " " << channel;
        }
        SndStop(h, 0);
    }
}

TEST_F(SndOpenALTest, ALoopingSoundEastIsOnTheRightUntilTheListenerFacesIt) {
    Start();
    std::u16string file = Wide(Fixture("tone44m.mp3"));
    SndVector east = {300, 0, 0};
    HSound h = Keep(SndPlay3d(file.c_str(), SND_FLAG_LOOPING, &east, 0));
    WaitVoice(h);
    std::vector<float> facingNorth = Render(8820);
    EXPECT_GT(Energy(facingNorth, 1), 4 * Energy(facingNorth, 0));
    SndVector origin = {0, 0, 0}, facingEast = {1, 0, 0};
    SndSetListener(&origin, &facingEast);
    Step(500);
    Render(4410);  // the output's smoothing settles
    std::vector<float> facing = Render(8820);
    double left = Energy(facing, 0), right = Energy(facing, 1);
    EXPECT_GT(left + right, 0.0);
    EXPECT_LT(fabs(left - right), 0.05 * (left + right));

    // Stopping everything fades it out over the time given.
    SndStopAll(500);
    EXPECT_FALSE(SndIsPlaying(h));
    double full = Energy(Render(4410), 0);
    ISndThreadPump();
    m_clock += 250;
    ExeTimeTestSetMs(m_clock);
    ISndThreadPump();
    Render(2205);
    double half = Energy(Render(4410), 0);
    EXPECT_LT(half, 0.5 * full);
    EXPECT_GT(half, 0.05 * full);
    m_clock += 250;
    ExeTimeTestSetMs(m_clock);
    ISndThreadPump();
    Render(2205);
    EXPECT_LT(Energy(Render(4410), 0), 1e-6 * full);
}

// Music streams from its file through the decode thread; a stop fades it over its time.
TEST_F(SndOpenALTest, MusicIsHeardAndFadesOverItsTime) {
    // A long tone: the fixture's frames many times over.
    std::string tone = TestReadFile(Fixture("tone44m.mp3"));
    std::filesystem::path folder = TestMakeTempFolder("SndOpenALTestMusic");
    std::string all;
    for (int i = 0; i < 40; ++i)
        all += tone;
    TestWriteFile(folder / "music.mp3", all);
    Start();
    SoundParams params = {};
    params.flags = SND_FLAG_MUSIC_NO_PLUGIN;
    HMusic music = SndMusicPlay(Wide((folder / "music.mp3").string()).c_str(), &params);
    // The loudest 10 ms of a span, the stream's refills keeping up between them: the copies
    // of the fixture meet in a little silence, and the clock stands while the span renders.
    auto level = [&](unsigned frames) {
        double loudest = 0;
        for (unsigned done = 0; done < frames; done += 441) {
            ISndThreadPump();
            loudest = fmax(loudest, sqrt(Energy(Render(441), 0) / 441));
        }
        return loudest;
    };
    // Files are read on the IO threads: this waits for the read, not for a time.
    for (int i = 0; i < 10000000 && level(64) == 0.0; ++i) {
        ISndThreadPump();
        Step(1);
        std::this_thread::yield();
    }
    ISndThreadPump();
    double full = level(4410);
    ASSERT_GT(full, 0.01);
    EXPECT_TRUE(SndMusicIsPlaying(music));
    SndMusicStopFade(1000);
    m_clock += 500;
    ExeTimeTestSetMs(m_clock);
    ISndThreadPump();
    Render(441);  // the output's smoothing settles
    EXPECT_NEAR(level(4410) / full, 0.5, 0.02);
    m_clock += 500;
    ExeTimeTestSetMs(m_clock);
    ISndThreadPump();
    Render(441);
    EXPECT_LT(level(4410), 1e-3 * full);
    for (int i = 0; i < 10000000 && SndMusicCount(); ++i) {
        ISndThreadPump();
        Step(10);
        std::this_thread::yield();
    }
    EXPECT_FALSE(SndMusicIsPlaying(music));
    HandleClose(music);
    std::filesystem::remove_all(folder);
}

TEST_F(SndOpenALTest, NoSoundMakesNothing) {
    SndSetDeviceOption(SND_DEVICE_NONE);
    TestLogLines log;
    SndInitialize(0);
    EXPECT_TRUE(SndIsNullDevice());
    HSound h = Keep(SndPlay(Wide(Fixture("tone44m.mp3")).c_str(), 0));
    EXPECT_FALSE(SndIsPlaying(h));
    EXPECT_EQ(SndCacheGetEntryCount(), 0u);
    EXPECT_TRUE(log.Read().empty());
}

TEST_F(SndOpenALTest, ALostDeviceTurnsSoundOffWithItsLine) {
    Start();
    CSoundDevice* device = SndGetDevice();
    WaveFormat format = {WAVE_FORMAT_PCM, 1, TEST_OPENAL_RATE, TEST_OPENAL_RATE * 2, 2, 16, 0};
    SndSound* s = device->CreateSound(SND_FLAG_STREAMING, &format, 4000, nullptr);
    void* span = nullptr;
    uint32_t got = 0;
    ASSERT_TRUE(device->LockSound(s, 0, 3, &span, &got, nullptr, nullptr));
    // Three bytes are no whole sample: the library refuses them and the device is lost.
    device->UnlockSound(s, span, got, nullptr, 0, 3);
    device->ReleaseSound(s);
    TestLogLines log;
    Step(1);
    EXPECT_TRUE(SndIsNullDevice());
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "A serious sound error occurred, turning off sound.");
}

}  // namespace
