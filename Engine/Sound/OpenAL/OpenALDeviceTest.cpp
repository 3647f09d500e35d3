// The OpenAL device on OpenAL Soft, rendered through a loopback device of a fixed format and
// compared with what the PCM predicts.
#include "Engine/Sound/OpenAL/OpenALApi.h"
#include "Engine/Sound/OpenAL/OpenALDevice.h"

#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndMain.h"
#include "Engine/Sound/SndReverb.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestOpenAL.h"
#include "Tests/Support/TestSndDevice.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <stdlib.h>
#include <string.h>

namespace {

constexpr int RATE = TEST_OPENAL_RATE;

std::vector<float> Render(unsigned frames) {
    std::vector<float> out(frames * 2);
    TestOpenALRender(out.data(), frames);
    return out;
}

struct EaxCall {
    Guid set;
    ALuint property, source;
    std::vector<uint8_t> record;
};
std::vector<EaxCall> s_eaxCalls;
decltype(&alGetProcAddress) s_realGetProcAddress;

ALenum RecordEax(const Guid* set, ALuint property, ALuint source, ALvoid* value, ALuint size) {
    const uint8_t* bytes = static_cast<const uint8_t*>(value);
    s_eaxCalls.push_back({*set, property, source, std::vector<uint8_t>(bytes, bytes + size)});
    return AL_NO_ERROR;
}

void* AL_APIENTRY GetProcWithEax(const ALchar* name) {
    if (!strcmp(name, "EAXSetDirect"))
        return reinterpret_cast<void*>(&RecordEax);
    return s_realGetProcAddress(name);
}

class OpenALDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        TestOpenALUseLoopback(MG_OPENAL_TEST_CONF);
    }
    void SetUp() override {
        m_device = SndGetOpenALDevice();
        ASSERT_TRUE(m_device->Initialize());
        ISndSetDevice(m_device);
    }
    void TearDown() override {
        for (SndSound* s : m_sounds)
            m_device->ReleaseSound(s);
        SndThreadShutdown();
        m_device->Shutdown();
        ISndSetDevice(nullptr);
    }
    SndSound* Static(const std::vector<int16_t>& pcm) {
        WaveFormat format = {WAVE_FORMAT_PCM, 1, RATE, RATE * 2, 2, 16, 0};
        SndSound* s = m_device->CreateSound(0, &format, (uint32_t)(pcm.size() * 2), pcm.data());
        m_sounds.push_back(s);
        return s;
    }
    void Play(SndSound* s, uint32_t flags, float pan = 0.0f, float ratio = 1.0f, int32_t attenuation = 0) {
        SoundParams params = {};
        params.flags = flags;
        params.pan = pan;
        params.frequencyRatio = ratio;
        params.attenuation = attenuation;
        WaveFormat format = {};
        m_device->PlaySound(&params, &format, s);
    }
    // A mono tone twenty fixtures long, as MP3 data and as the decoder's PCM.
    static void LongTone(std::string* mp3, std::vector<int16_t>* pcm) {
        std::string one = TestReadFile(std::string(MG_MP3_TEST_DATA) + "/tone44m.mp3");
        for (int i = 0; i < 20; ++i)
            *mp3 += one;
        WaveFormat f;
        std::vector<uint8_t> decoded = TestSndDecodeAll(mp3->data(), mp3->size(), &f);
        ASSERT_EQ(f.channels, 1);
        pcm->resize(decoded.size() / 2);
        memcpy(pcm->data(), decoded.data(), pcm->size() * 2);
    }
    // The MP3 data's stream task run on the manual decode thread until its sound is made,
    // then the sound played.
    void PlayStream(const std::string& mp3, HDecodeTask* task, SndSound** sound, uint32_t* bytes) {
        *task = SndDecodeCreate(nullptr, mp3.data(), (uint32_t)mp3.size(), SND_FLAG_STREAMING, nullptr);
        WaveFormat format;
        while (!SndDecodeGetResult(task, sound, bytes, &format))
            ISndThreadPump();
        ASSERT_NE(*sound, nullptr);
        m_sounds.push_back(*sound);
        Play(*sound, SND_FLAG_STREAMING | SND_FLAG_PAN);
    }
    // A fresh context: the output's filters start from rest.
    void Fresh() {
        m_device->Shutdown();
        ASSERT_TRUE(m_device->Initialize());
    }
    // The calibration: pcm played through plain AL calls, relative to the listener at (0, 0, 1).
    std::vector<float> RenderRaw(const std::vector<int16_t>& pcm, unsigned frames, float pitch = 1.0f) {
        Fresh();
        OpenALApi* al = OpenALGetApi();
        ALuint buffer = 0, source = 0;
        al->alGenBuffers(1, &buffer);
        al->alBufferData(buffer, AL_FORMAT_MONO16, pcm.data(), (ALsizei)(pcm.size() * 2), RATE);
        al->alGenSources(1, &source);
        al->alSourcei(source, AL_BUFFER, (ALint)buffer);
        al->alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
        al->alSource3f(source, AL_POSITION, 0.0f, 0.0f, 1.0f);
        al->alSourcef(source, AL_PITCH, pitch);
        al->alSourcePlay(source);
        std::vector<float> out = Render(frames);
        al->alDeleteSources(1, &source);
        al->alDeleteBuffers(1, &buffer);
        Fresh();
        return out;
    }
    std::vector<float> RenderSound(const std::vector<int16_t>& pcm, unsigned frames, uint32_t flags, float pan,
                                   float ratio, int32_t attenuation) {
        Fresh();
        SndSound* s = Static(pcm);
        Play(s, flags, pan, ratio, attenuation);
        std::vector<float> out = Render(frames);
        m_device->ReleaseSound(s);
        m_sounds.pop_back();
        return out;
    }
    CSoundDevice* m_device = nullptr;
    std::vector<SndSound*> m_sounds;
};

std::vector<int16_t> Tone(unsigned frames, double period) {
    std::vector<int16_t> pcm(frames);
    for (unsigned i = 0; i < frames; ++i)
        pcm[i] = (int16_t)lround(12000.0 * sin(2.0 * M_PI * i / period) + 3000.0 * sin(2.0 * M_PI * i / 7.3));
    return pcm;
}

void ExpectScaled(const std::vector<float>& got, const std::vector<float>& want, float scale, size_t count,
                  const char* what) {
    unsigned bad = 0;
    for (size_t i = 0; i < count; ++i) {
        if (fabsf(got[i] - want[i] * scale) > 1e-4f && bad++ < 3)
            ADD_FAILURE() << what << " value " << i << ": " << got[i] << " want " << want[i] * scale;
    }
    EXPECT_EQ(bad, 0u) << what;
}

// Sign changes of the left channel.
unsigned Crossings(const std::vector<float>& out, unsigned frames) {
    unsigned n = 0;
    for (unsigned i = 1; i < frames; ++i)
        n += (out[2 * i] >= 0) != (out[2 * i - 2] >= 0);
    return n;
}

double Energy(const std::vector<float>& out, unsigned channel) {
    double e = 0;
    for (size_t i = channel; i < out.size(); i += 2)
        e += (double)out[i] * out[i];
    return e;
}

TEST_F(OpenALDeviceTest, StaticSoundsFollowTheCalibrationWithGainPanAndRatio) {
    std::vector<int16_t> pcm = Tone(8000, 100.0);
    const unsigned frames = 5000;
    std::vector<float> calibration = RenderRaw(pcm, frames);
    EXPECT_GT(Energy(calibration, 0), 1.0);
    ExpectScaled(RenderSound(pcm, frames, SND_FLAG_PAN, 0, 1, 0), calibration, 1.0f, 2 * frames, "static");
    ExpectScaled(RenderSound(pcm, frames, SND_FLAG_PAN, 0, 1, -602), calibration, SndDbToVolume(-602), 2 * frames, "-602");
    EXPECT_NEAR(SndDbToVolume(-602), 0.5f, 1e-4f);
    // A pan of 0 is the calibration's place, straight behind; -1 and 1 mirror each other.
    // Pan 0 is the centre; -1 and 1 mirror each other, each louder on its own side.
    std::vector<float> centre = RenderSound(pcm, frames, SND_FLAG_PAN, 0.0f, 1, 0);
    std::vector<float> leftPan = RenderSound(pcm, frames, SND_FLAG_PAN, -1.0f, 1, 0);
    std::vector<float> rightPan = RenderSound(pcm, frames, SND_FLAG_PAN, 1.0f, 1, 0);
    for (unsigned i = 0; i < frames; ++i) {
        ASSERT_NEAR(centre[2 * i], centre[2 * i + 1], 1e-5f) << i;
        ASSERT_NEAR(leftPan[2 * i], rightPan[2 * i + 1], 1e-5f) << i;
        ASSERT_NEAR(leftPan[2 * i + 1], rightPan[2 * i], 1e-5f) << i;
    }
    EXPECT_GT(Energy(leftPan, 0), 1.5 * Energy(leftPan, 1));
    // Ratio 2 halves the period.
    std::vector<int16_t> slow(20000);
    for (size_t i = 0; i < slow.size(); ++i)
        slow[i] = (int16_t)lround(10000.0 * sin(2.0 * M_PI * (double)i / 400.0));
    unsigned once = Crossings(RenderSound(slow, 8000, SND_FLAG_PAN, 0, 1, 0), 8000);
    std::vector<float> fast = RenderSound(slow, 8000, SND_FLAG_PAN | SND_FLAG_FREQUENCY, 0, 2.0f, 0);
    unsigned twice = Crossings(fast, 8000);
    EXPECT_NEAR(once, 40u, 1);
    EXPECT_NEAR(twice, 80u, 1);
    ExpectScaled(fast, RenderRaw(slow, 8000, 2.0f), 1.0f, 2 * 8000, "ratio 2");
}

TEST_F(OpenALDeviceTest, SoundsStopAtTheirEndAndEndLoopEndsALoop) {
    std::vector<int16_t> pcm = Tone(8000, 100.0);
    SndSound* once = Static(pcm);
    Play(once, 0);
    Render(8100);
    EXPECT_FALSE(m_device->IsPlaying(once));
    SndSound* loop = Static(pcm);
    Play(loop, SND_FLAG_LOOPING);
    Render(20000);
    EXPECT_TRUE(m_device->IsPlaying(loop));
    m_device->EndLoop(loop);
    Render(8100);
    EXPECT_FALSE(m_device->IsPlaying(loop));
}

// A stream through the decode thread's task, refilled between renders: the render is the
// decoder's PCM without gaps or repeats, then silence to the ring's end, then it stops.
TEST_F(OpenALDeviceTest, AStreamPlaysItsDataWithoutGapsAndItsTailAfterTheEnd) {
    std::string mp3;
    std::vector<int16_t> pcm;
    ASSERT_NO_FATAL_FAILURE(LongTone(&mp3, &pcm));
    uint32_t ringFrames = SND_STREAM_RING_FRAMES * 1152;
    ASSERT_GT(pcm.size(), ringFrames + 20000u);
    size_t end = (pcm.size() + ringFrames - 1) / ringFrames * ringFrames;  // the ring's end after the data
    std::vector<float> calibration = RenderRaw(pcm, (unsigned)end);

    ISndThreadStartManual();
    HDecodeTask task = nullptr;
    SndSound* sound = nullptr;
    uint32_t bytes = 0;
    ASSERT_NO_FATAL_FAILURE(PlayStream(mp3, &task, &sound, &bytes));
    std::vector<float> all;
    size_t total = pcm.size() + (ringFrames - pcm.size() % ringFrames) + 4410;
    while (all.size() / 2 < total) {
        std::vector<float> out = Render(4410);
        all.insert(all.end(), out.begin(), out.end());
        ISndThreadPump();
    }
    ExpectScaled(all, calibration, 1.0f, 2 * end, "stream");
    for (size_t i = 2 * end; i < all.size(); ++i)
        ASSERT_EQ(all[i], 0.0f) << i;
    EXPECT_FALSE(m_device->IsPlaying(sound));
    HandleCloseOptional(task);
}

// A stream whose refills stop (a stalled decode thread) runs dry and falls silent; the next
// refill restarts it where the data left off, neither repeating nor skipping.
TEST_F(OpenALDeviceTest, AStreamThatRanDryRestartsAtTheNextRefill) {
    std::string mp3;
    std::vector<int16_t> pcm;
    ASSERT_NO_FATAL_FAILURE(LongTone(&mp3, &pcm));
    size_t ringFrames = SND_STREAM_RING_FRAMES * 1152;

    ISndThreadStartManual();
    HDecodeTask task = nullptr;
    SndSound* sound = nullptr;
    uint32_t bytes = 0;
    ASSERT_NO_FATAL_FAILURE(PlayStream(mp3, &task, &sound, &bytes));
    // The whole ring plays out with nothing refilled, then a second of silence.
    std::vector<float> dry = Render((unsigned)ringFrames + RATE);
    EXPECT_FALSE(m_device->IsPlaying(sound));
    for (size_t i = 2 * (ringFrames + 4096); i < dry.size(); ++i)
        ASSERT_EQ(dry[i], 0.0f) << i;
    uint32_t position = 0;
    ASSERT_TRUE(m_device->GetPlayPosition(sound, &position));
    EXPECT_EQ(position, bytes - 1);  // all of the ring is free
    ISndThreadPump();
    EXPECT_TRUE(m_device->IsPlaying(sound));
    std::vector<float> resumed = Render(20000);
    std::vector<int16_t> rest(pcm.begin() + (long)ringFrames, pcm.end());
    std::vector<float> calibration = RenderRaw(rest, 20000);
    ExpectScaled(resumed, calibration, 1.0f, 2 * 20000, "resumed");
    HandleCloseOptional(task);
}

TEST_F(OpenALDeviceTest, AnAlErrorIsLoggedAndLosesTheDevice) {
    WaveFormat format = {WAVE_FORMAT_PCM, 1, RATE, RATE * 2, 2, 16, 0};
    SndSound* s = m_device->CreateSound(SND_FLAG_STREAMING, &format, 4000, nullptr);
    m_sounds.push_back(s);
    void* span = nullptr;
    uint32_t got = 0;
    ASSERT_TRUE(m_device->LockSound(s, 0, 3, &span, &got, nullptr, nullptr));
    TestLogLines log;
    // Three bytes are no whole 16-bit sample: the library refuses them.
    m_device->UnlockSound(s, span, got, nullptr, 0, 3);
    EXPECT_TRUE(m_device->IsLost());
    std::vector<std::string> lines = log.ReadErrors();
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0], "OpenAL: error 0xa003 in alBufferData");
    m_device->ClearLost();
    EXPECT_FALSE(m_device->IsLost());
}

TEST_F(OpenALDeviceTest, OpenALSoftHasNoEaxSoEffectsStayUnbound) {
    EXPECT_EQ(m_device->GetEaxLevel(), 0u);
    ReverbPreset preset = SND_REVERB_DEFAULT;
    m_device->SetReverb(&preset);  // nothing to send it to
    m_device->Shutdown();
    TestLogLines log;
    ASSERT_TRUE(m_device->Initialize());
    std::vector<std::string> lines = log.ReadErrors();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "OpenAL: failed to bind EFX function EAXSetDirect");
    EXPECT_EQ(lines[1], "OpenAL: EFX not supported on this device");
}

TEST_F(OpenALDeviceTest, WithEaxSetDirectReverbAndOcclusionAreSent) {
    m_device->Shutdown();
    OpenALApi* api = OpenALGetApi();
    s_realGetProcAddress = api->alGetProcAddress;
    api->alGetProcAddress = GetProcWithEax;
    ASSERT_TRUE(m_device->Initialize());
    api->alGetProcAddress = s_realGetProcAddress;
    EXPECT_EQ(m_device->GetEaxLevel(), 5u);
    s_eaxCalls.clear();
    ReverbPreset preset = SND_REVERB_DEFAULT;
    preset.reverb = 5000;       // clamped to 2000
    preset.decayLfRatio = 2.0f;  // limited to 1.9
    m_device->SetReverb(&preset);
    ASSERT_EQ(s_eaxCalls.size(), 1u);
    EXPECT_EQ(memcmp(&s_eaxCalls[0].set, &OPENAL_EAX_FX_SLOT0, sizeof(Guid)), 0);
    EXPECT_EQ(s_eaxCalls[0].property, 1u);
    EXPECT_EQ(s_eaxCalls[0].source, 0u);
    ASSERT_EQ(s_eaxCalls[0].record.size(), OPENAL_EAX_REVERB_BYTES);
    auto word = [&](unsigned call, unsigned i) {
        int32_t v;
        memcpy(&v, s_eaxCalls[call].record.data() + 4 * i, 4);
        return v;
    };
    auto real = [&](unsigned call, unsigned i) {
        float v;
        memcpy(&v, s_eaxCalls[call].record.data() + 4 * i, 4);
        return v;
    };
    EXPECT_EQ(word(0, 0), 0);
    EXPECT_FLOAT_EQ(real(0, 1), 7.5f);
    EXPECT_EQ(word(0, 3), SND_REVERB_DEFAULT.roomEffect);
    EXPECT_FLOAT_EQ(real(0, 8), 1.9f);
    EXPECT_EQ(word(0, 14), 2000);
    EXPECT_FLOAT_EQ(real(0, 24), 5000.0f);
    EXPECT_EQ(word(0, 27), 0x20);
    // A 3-D sound's occlusion goes to its source; a 2-D one is left alone.
    SndSound* flat = Static(std::vector<int16_t>(1000, 0));
    SndSound* placed = Static(std::vector<int16_t>(1000, 0));
    Play(flat, 0);
    Play(placed, SND_FLAG_3D);
    SoundEffectParams effect;
    SndDefaultEffectParams(&effect);
    effect.occlusion = -3000;
    m_device->SetSound3dParams(flat, &effect);
    m_device->SetSound3dParams(placed, &effect);
    ASSERT_EQ(s_eaxCalls.size(), 2u);
    EXPECT_EQ(memcmp(&s_eaxCalls[1].set, &OPENAL_EAX_SOURCE, sizeof(Guid)), 0);
    EXPECT_NE(s_eaxCalls[1].source, 0u);
    ASSERT_EQ(s_eaxCalls[1].record.size(), OPENAL_EAX_SOURCE_BYTES);
    EXPECT_EQ(word(1, 6), -3000);
    EXPECT_FLOAT_EQ(real(1, 8), 1.5f);
    EXPECT_EQ(word(1, 17), 7);
}

TEST_F(OpenALDeviceTest, StreamLocksSplitAtTheRingsEnd) {
    WaveFormat format = {WAVE_FORMAT_PCM, 1, RATE, RATE * 2, 2, 16, 0};
    SndSound* s = m_device->CreateSound(SND_FLAG_STREAMING, &format, 4000, nullptr);
    m_sounds.push_back(s);
    void* span1 = nullptr;
    void* span2 = nullptr;
    uint32_t b1 = 0, b2 = 0;
    ASSERT_TRUE(m_device->LockSound(s, 3000, 2000, &span1, &b1, &span2, &b2));
    EXPECT_EQ(b1, 1000u);
    EXPECT_EQ(b2, 1000u);
    EXPECT_NE(span2, nullptr);
    m_device->UnlockSound(s, span1, b1, span2, b2, 0);  // nothing written: nothing queued
    ASSERT_TRUE(m_device->LockSound(s, 3000, 2000, &span1, &b1, &span2, &b2));
    memset(span1, 0, b1);
    memset(span2, 0, b2);
    m_device->UnlockSound(s, span1, b1, span2, b2, 1500);
    EXPECT_EQ(m_device->GetHardwareVoicesUsed(), 1u);
    EXPECT_ASSERT(m_device->DuplicateSound(s), "m_bufferType == BUFFER_TYPE_STATIC");
}

TEST(OpenALApiTest, AMissingLibraryFailsTheInitialization) {
    OpenALSetSoname("libopenal-missing.so.9");
    TestLogLines log;
    EXPECT_FALSE(SndGetOpenALDevice()->Initialize());
    std::vector<std::string> lines = log.ReadErrors();
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[lines.size() - 2], "OpenAL initialization exception caught");
    EXPECT_EQ(lines.back(), "OpenAL: Exception during initialization");
    OpenALSetSoname(nullptr);
}

}  // namespace
