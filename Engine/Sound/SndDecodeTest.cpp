// The decode thread's tasks on the recording device and the mute device, the mute device's
// clock, and the level filter.
#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndDecode.h"
#include "Engine/Sound/SndDevice.h"
#include "Engine/Sound/SndFilter.h"
#include "Engine/Sound/SndMain.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSndDevice.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <thread>

namespace {

std::string ReadTestFile(const char* name) {
    std::string bytes = TestReadFile(std::string(MG_MP3_TEST_DATA) + "/" + name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes;
}

std::vector<uint8_t> DecodeAll(const std::string& data, WaveFormat* format) {
    return TestSndDecodeAll(data.data(), data.size(), format);
}

std::string AmpHeader(int32_t start, int32_t end) {
    std::string h = "AMP";
    for (int32_t v : {start, end})
        for (int i = 0; i < 4; ++i)
            h.push_back((char)((uint32_t)v >> (8 * i)));
    return h;
}

class SndDecodeTest : public ::testing::Test {
protected:
    SndDecodeTest() {
        ISndSetDevice(&m_device);
        ISndThreadStartManual();
    }
    ~SndDecodeTest() override {
        ExeTimeTestSetMs(ExeTimeGetMs());  // a held clock runs again for the next test
        SndThreadShutdown();
        ISndSetDevice(nullptr);
    }
    // Pumps until the task's result is there.
    int Collect(HDecodeTask* task, SndSound** sound, uint32_t* bytes, WaveFormat* format) {
        for (int i = 0; i < 100000; ++i) {
            if (int ready = SndDecodeGetResult(task, sound, bytes, format))
                return ready;
            ISndThreadPump();
        }
        return 0;
    }
    void Reap() {
        m_clock += SND_REAP_INTERVAL_MS;
        ExeTimeTestSetMs(m_clock);
        SndThreadReap();
    }
    TestSndDevice m_device;
    uint32_t m_clock = ExeTimeGetMs();
};

TEST_F(SndDecodeTest, WholeDecodesAreTheDecodersPcmTrimmedBySampleFrames) {
    for (const char* name : {"tone44m.mp3", "tone48j.mp3"}) {
        std::string mp3 = ReadTestFile(name);
        WaveFormat format;
        std::vector<uint8_t> pcm = DecodeAll(mp3, &format);
        ASSERT_GT(pcm.size(), 20000u);
        uint32_t frames = (uint32_t)pcm.size() / format.blockAlign;
        struct Case {
            int32_t start, end;
            uint32_t dropStart, dropEnd;  // expected sample frames dropped
            bool header;
        };
        const Case cases[] = {
            {0, 0, 0, 0, false}, {0, 0, 0, 0, true},   {101, 57, 101, 57, true}, {1, 0, 1, 0, true},
            {-7, 3, 0, 3, true}, {-1, -1, 0, 0, true}, {(int32_t)frames, 0, frames, 0, true},
        };
        for (const Case& c : cases) {
            std::string data = (c.header ? AmpHeader(c.start, c.end) : std::string()) + mp3;
            HDecodeTask task = SndDecodeCreate(nullptr, data.data(), (uint32_t)data.size(), 0, nullptr);
            SndSound* sound = nullptr;
            uint32_t bytes = 0;
            WaveFormat got = {};
            ASSERT_EQ(Collect(&task, &sound, &bytes, &got), 1) << name;
            EXPECT_EQ(task, nullptr);
            size_t keep = (frames - c.dropStart - c.dropEnd) * format.blockAlign;
            if (c.dropStart + c.dropEnd >= frames) {
                // Trims past the data: no sound.
                EXPECT_EQ(sound, nullptr) << name << " " << c.start;
                continue;
            }
            ASSERT_NE(sound, nullptr) << name << " " << c.start;
            EXPECT_EQ(memcmp(&got, &format, sizeof(format)), 0);
            TestSndSound* s = TestSndDevice::Of(sound);
            ASSERT_EQ(s->data.size(), keep) << name << " " << c.start << " " << c.end;
            EXPECT_EQ(bytes, keep);
            EXPECT_TRUE(std::equal(s->data.begin(), s->data.end(), pcm.begin() + c.dropStart * format.blockAlign))
                << name << " " << c.start << " " << c.end;
            m_device.ReleaseSound(sound);
        }
    }
    // The task is deleted by the next reap, dropping its own reference.
    Reap();
    EXPECT_EQ(ISndThreadFinished(), 0u);
    for (TestSndSound* s : m_device.Sounds())
        EXPECT_EQ(s->refCount, 0);
    EXPECT_EQ(SndDecodeGetActiveCount(), 0u);
}

// Trimmed looping sounds are decoded whole whatever their size.
TEST_F(SndDecodeTest, ALargeTrimmedLoopingFileDecodesWhole) {
    std::string one = ReadTestFile("tone48j.mp3");
    std::string mp3;
    while (mp3.size() <= SND_DECODE_WHOLE_MAX_BYTES)
        mp3 += one;
    WaveFormat format;
    std::vector<uint8_t> pcm = DecodeAll(mp3, &format);
    std::string data = AmpHeader(1152, 576) + mp3;
    ASSERT_EQ(SndDecodeWantsStream(data.data(), (uint32_t)data.size(), SND_FLAG_LOOPING), 0);
    HDecodeTask task = SndDecodeCreate(nullptr, data.data(), (uint32_t)data.size(), SND_FLAG_LOOPING, nullptr);
    SndSound* sound = nullptr;
    uint32_t bytes = 0;
    ASSERT_EQ(Collect(&task, &sound, &bytes, &format), 1);
    ASSERT_NE(sound, nullptr);
    std::vector<uint8_t> want(pcm.begin() + 1152 * 4, pcm.end() - 576 * 4);
    EXPECT_EQ(TestSndDevice::Of(sound)->data, want);
    m_device.ReleaseSound(sound);
}

TEST_F(SndDecodeTest, DataThatHoldsNoFrameFinishesWithoutASound) {
    std::string junk(5000, '\x5A');
    HDecodeTask task = SndDecodeCreate(nullptr, junk.data(), (uint32_t)junk.size(), 0, nullptr);
    SndSound* sound = nullptr;
    uint32_t bytes = 7;
    WaveFormat format;
    EXPECT_EQ(Collect(&task, &sound, &bytes, &format), 1);
    EXPECT_EQ(sound, nullptr);
    EXPECT_EQ(bytes, 0u);
    EXPECT_TRUE(m_device.Sounds().empty());
}

TEST(SndDecodeWantsStreamTest, LargeFilesStreamButTrimmedLoopingOnes) {
    struct Case {
        uint32_t bytes;
        std::string head;
        uint32_t flags;
        int stream;
    };
    const Case cases[] = {
        {262144, "", 0, 0},
        {262145, "", 0, 1},
        {262145, AmpHeader(0, 0), SND_FLAG_LOOPING, 1},
        {262145, AmpHeader(5, 0), SND_FLAG_LOOPING, 0},
        {262145, AmpHeader(0, 5), SND_FLAG_LOOP_SCRIPT, 0},
        {262145, AmpHeader(5, 0), 0, 1},
        {262144, AmpHeader(5, 0), 0, 0},
    };
    for (const Case& c : cases) {
        std::string data = c.head + std::string(c.bytes - c.head.size(), '\0');
        EXPECT_EQ(SndDecodeWantsStream(data.data(), c.bytes, c.flags), c.stream) << c.bytes << " " << c.flags;
    }
}

// A stream's ring: 152 frames, prefilled, then refilled in whole frames behind the guard.
class SndStreamTest : public SndDecodeTest {
protected:
    void Open(const char* name, uint32_t flags) {
        m_mp3 = ReadTestFile(name);
        m_pcm = DecodeAll(m_mp3, &m_format);
        m_task = SndDecodeCreate(nullptr, m_mp3.data(), (uint32_t)m_mp3.size(), flags | SND_FLAG_STREAMING, nullptr);
        uint32_t bytes = 0;
        WaveFormat format;
        ASSERT_EQ(Collect(&m_task, &m_sound, &bytes, &format), 1);
        ASSERT_NE(m_sound, nullptr);
        ASSERT_NE(m_task, nullptr);  // a running stream keeps its handle
        m_chunk = (uint32_t)Mp3FrameBytes(m_format.samplesPerSec, m_format.channels, 2);
        EXPECT_EQ(bytes, SND_STREAM_RING_FRAMES * m_chunk);
        m_ring = TestSndDevice::Of(m_sound);
        EXPECT_EQ(m_ring->data.size(), bytes);
        EXPECT_TRUE(m_ring->flags & SND_FLAG_STREAMING);
    }
    void TearDown() override {
        if (m_sound)
            m_device.ReleaseSound(m_sound);
        HandleCloseOptional(m_task);
    }
    // The stream's PCM from position on, bytes long: the decoder's output, repeated when
    // looping, else followed by silence.
    std::vector<uint8_t> Expected(uint64_t position, uint32_t bytes, bool loops) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < bytes; ++i) {
            uint64_t at = position + i;
            out.push_back(loops ? m_pcm[at % m_pcm.size()] : at < m_pcm.size() ? m_pcm[at] : 0);
        }
        return out;
    }
    std::vector<uint8_t> Ring(uint32_t offset, uint32_t bytes) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < bytes; ++i)
            out.push_back(m_ring->data[(offset + i) % m_ring->data.size()]);
        return out;
    }
    std::string m_mp3;
    std::vector<uint8_t> m_pcm;
    WaveFormat m_format;
    HDecodeTask m_task = nullptr;
    SndSound* m_sound = nullptr;
    TestSndSound* m_ring = nullptr;
    uint32_t m_chunk = 0;
};

TEST_F(SndStreamTest, RefillsComeInWholeFramesBehindTheGuard) {
    Open("tone44m.mp3", SND_FLAG_LOOPING);
    uint32_t ringBytes = (uint32_t)m_ring->data.size();
    EXPECT_EQ(Ring(0, ringBytes), Expected(0, ringBytes, true));
    ASSERT_EQ(m_ring->locks.size(), 1u);
    struct Step {
        uint32_t cursor;
        uint32_t offset, bytes;  // the lock it makes; bytes 0: none
    };
    uint32_t c = m_chunk;
    const Step steps[] = {
        {c + 32, 0, 0},               // one frame free, but the guard takes part of it
        {c + 33, 0, c},               // one whole frame behind the guard
        {5 * c + 40, c, 4 * c},       // four frames more
        {5 * c + 40, 0, 0},           // the cursor has not moved
        {2 * c, 5 * c, 148 * c},      // wrapped past the end: two spans
    };
    uint64_t streamPos = ringBytes;  // stream bytes written so far
    for (const Step& step : steps) {
        m_ring->cursor = step.cursor;
        size_t locks = m_ring->locks.size();
        ISndThreadPump();
        if (!step.bytes) {
            EXPECT_EQ(m_ring->locks.size(), locks) << step.cursor;
            continue;
        }
        ASSERT_EQ(m_ring->locks.size(), locks + 1) << step.cursor;
        EXPECT_EQ(m_ring->locks.back().offset, step.offset);
        EXPECT_EQ(m_ring->locks.back().bytes, step.bytes);
        EXPECT_EQ(m_ring->locks.back().written, step.bytes);
        // Looping goes on without a gap across the data's end.
        EXPECT_EQ(Ring(step.offset, step.bytes), Expected(streamPos, step.bytes, true)) << step.cursor;
        streamPos += step.bytes;
    }
    EXPECT_FALSE(m_ring->endLoop);
    // A failed play position is tried again on the next pass.
    m_ring->positionFails = true;
    m_ring->cursor = 100 * c;
    size_t locks = m_ring->locks.size();
    ISndThreadPump();
    EXPECT_EQ(m_ring->locks.size(), locks);
    EXPECT_EQ(ISndThreadQueued(), 1u);
}

TEST_F(SndStreamTest, ANonLoopingStreamEndsInSilenceAtTheRingsEnd) {
    Open("tone44m.mp3", 0);
    uint32_t ringBytes = (uint32_t)m_ring->data.size();
    ASSERT_LT(m_pcm.size(), ringBytes);
    EXPECT_EQ(Ring(0, ringBytes), Expected(0, ringBytes, false));
    // The cursor passes the start: silence is written behind it, up to the ring's end.
    m_ring->cursor = ringBytes - 10 * m_chunk;
    ISndThreadPump();
    EXPECT_FALSE(m_ring->endLoop);
    EXPECT_EQ(Ring(0, ringBytes - 11 * m_chunk), std::vector<uint8_t>(ringBytes - 11 * m_chunk, 0));
    m_ring->cursor = 5 * m_chunk;
    ISndThreadPump();
    EXPECT_TRUE(m_ring->endLoop);
    EXPECT_EQ(ISndThreadQueued(), 0u);
    EXPECT_EQ(ISndThreadFinished(), 1u);
    // Finished with its handle open: kept until the owner lets go.
    Reap();
    EXPECT_EQ(ISndThreadFinished(), 1u);
    HandleClose(m_task);
    m_task = nullptr;
    Reap();
    EXPECT_EQ(ISndThreadFinished(), 0u);
}

void* CountOnThread(void* param) {
    auto* seen = static_cast<std::vector<std::thread::id>*>(param);
    seen->push_back(std::this_thread::get_id());
    return param;
}

TEST_F(SndStreamTest, DoneCallbacksRunWhenTheReaperDeletesTheTask) {
    Open("tone44m.mp3", SND_FLAG_LOOPING);
    std::vector<std::thread::id> seen;
    EXPECT_EQ(SndDecodeSetDoneCallback(m_task, CountOnThread, &seen), &seen);
    // The stream stops at its next step and waits for the reaper.
    ISndThreadPump();
    EXPECT_EQ(ISndThreadQueued(), 0u);
    EXPECT_TRUE(seen.empty());
    Reap();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], std::this_thread::get_id());
    // The task is gone: a new callback runs at once, and collecting closes the handle.
    EXPECT_EQ(SndDecodeSetDoneCallback(m_task, CountOnThread, &seen), &seen);
    EXPECT_EQ(seen.size(), 2u);
    SndSound* sound = nullptr;
    uint32_t bytes = 0;
    WaveFormat format;
    EXPECT_EQ(SndDecodeGetResult(&m_task, &sound, &bytes, &format), 1);
    EXPECT_EQ(m_task, nullptr);
    EXPECT_EQ(sound, nullptr);
}

TEST_F(SndDecodeTest, ShutdownDropsQueuedTasksWithoutTheirCallbacks) {
    std::string mp3 = ReadTestFile("tone44m.mp3");
    std::vector<std::thread::id> seen;
    HDecodeTask whole = SndDecodeCreate(nullptr, mp3.data(), (uint32_t)mp3.size(), 0, nullptr);
    HDecodeTask stream = SndDecodeCreate(nullptr, mp3.data(), (uint32_t)mp3.size(), SND_FLAG_STREAMING, nullptr);
    SndDecodeSetDoneCallback(whole, CountOnThread, &seen);
    SndDecodeSetDoneCallback(stream, CountOnThread, &seen);
    EXPECT_EQ(ISndThreadQueued(), 2u);
    SndThreadShutdown();
    EXPECT_EQ(ISndThreadQueued(), 0u);
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(SndDecodeGetActiveCount(), 0u);
    HandleClose(whole);
    HandleClose(stream);
}

TEST_F(SndDecodeTest, FadesRunToSilenceAndLetTheSoundGo) {
    WaveFormat format = {WAVE_FORMAT_PCM, 1, 8000, 16000, 2, 16, 0};
    uint8_t pcm[64] = {};
    SndSound* sound = m_device.CreateSound(0, &format, sizeof(pcm), pcm);
    // Held, not set: a running clock moves the fade's reading between the steps on a loaded machine.
    ExeTimeTestHoldMs(m_clock);
    SndDecodeFadeOut(sound, 1000, -100);
    m_device.ReleaseSound(sound);
    TestSndSound* s = TestSndDevice::Of(sound);
    EXPECT_EQ(s->refCount, 1);
    for (uint32_t at : {0u, 500u, 750u, 1000u, 1500u}) {
        ExeTimeTestHoldMs(m_clock + at);
        EXPECT_EQ(ISndThreadPump(), at < 1000 ? 50u : IO_INFINITE) << at;
    }
    std::vector<int32_t> want = {-100, SndVolumeToDb(0.5f) - 100, SndVolumeToDb(0.25f) - 100, -10100};
    EXPECT_EQ(s->volumes, want);
    m_clock += 1500;
    Reap();
    EXPECT_EQ(s->refCount, 0);
    // A fade of no length is silent at once.
    sound = m_device.CreateSound(0, &format, sizeof(pcm), pcm);
    SndDecodeFadeOut(sound, 0, 0);
    ISndThreadPump();
    EXPECT_EQ(TestSndDevice::Of(sound)->volumes, std::vector<int32_t>{-10000});
    m_device.ReleaseSound(sound);
}

TEST(SndDecodeThreadTest, TheThreadDecodesWhatIsPostedAndStopsOnShutdown) {
    TestSndDevice device;
    ISndSetDevice(&device);
    SndThreadInitialize();
    std::string mp3 = ReadTestFile("tone44m.mp3");
    WaveFormat format;
    std::vector<uint8_t> pcm = DecodeAll(mp3, &format);
    HDecodeTask task = SndDecodeCreate(nullptr, mp3.data(), (uint32_t)mp3.size(), 0, nullptr);
    device.WaitForSounds(1);
    SndSound* sound = nullptr;
    uint32_t bytes = 0;
    while (!SndDecodeGetResult(&task, &sound, &bytes, &format))
        std::this_thread::yield();
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(TestSndDevice::Of(sound)->data, pcm);
    device.ReleaseSound(sound);
    SndThreadShutdown();
    ISndSetDevice(nullptr);
}

TEST_F(SndDecodeTest, TasksRunOnTheMuteDevice) {
    ISndSetDevice(SndGetMuteDevice());
    ASSERT_TRUE(SndGetMuteDevice()->Initialize());
    std::string mp3 = ReadTestFile("tone44m.mp3");
    for (uint32_t flags : {0u, (uint32_t)SND_FLAG_STREAMING}) {
        HDecodeTask task = SndDecodeCreate(nullptr, mp3.data(), (uint32_t)mp3.size(), flags, nullptr);
        SndSound* sound = nullptr;
        uint32_t bytes = 0;
        WaveFormat format;
        ASSERT_EQ(Collect(&task, &sound, &bytes, &format), 1);
        ASSERT_NE(sound, nullptr);
        EXPECT_GT(bytes, 0u);
        SoundParams params = {};
        SndGetMuteDevice()->PlaySound(&params, &format, sound);
        EXPECT_TRUE(SndGetMuteDevice()->IsPlaying(sound));
        SndGetMuteDevice()->ReleaseSound(sound);
        HandleCloseOptional(task);
    }
    SndThreadShutdown();
    SndGetMuteDevice()->Shutdown();
}

TEST(SndUpdateTest, ALostDeviceTurnsSoundOff) {
    TestSndDevice device;
    ISndSetDevice(&device);
    TestLogLines log;
    SndUpdate();
    EXPECT_EQ(SndGetDevice(), &device);
    device.lost = true;
    SndUpdate();
    EXPECT_TRUE(SndIsNullDevice());
    std::vector<std::string> lines = log.ReadErrors();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "A serious sound error occurred, turning off sound.");
}

// The mute device moves a sound by elapsed ms x bytes per second / 1000, keeping what is left
// of a byte: 1,000 bytes at 100 bytes per second.
TEST(SndMuteDeviceTest, SoundsMoveWithTheSoundClock) {
    CSoundDevice* mute = SndGetMuteDevice();
    ASSERT_TRUE(mute->Initialize());
    ISndSetDevice(mute);
    WaveFormat format = {WAVE_FORMAT_PCM, 1, 50, 100, 2, 16, 0};
    SndSound* looping = mute->CreateSound(SND_FLAG_LOOPING, &format, 1000, nullptr);
    SndSound* once = mute->CreateSound(0, &format, 1000, nullptr);
    // The test moves the sounds itself: the first update takes a listener move an earlier
    // test left (which would move them once more) and whatever time passed since that test's
    // last update, and the sounds start after it.
    uint32_t clock = ExeTimeGetMs();
    ExeTimeTestHoldMs(clock);
    SndSetListenerDirty();
    SndUpdate();
    SoundParams params = {};
    mute->PlaySound(&params, &format, looping);
    mute->PlaySound(&params, &format, once);
    SndVector v = {0, 0, 0};
    uint32_t position = 0;
    for (int i = 1; i <= 1334; ++i) {
        clock += 15;
        ExeTimeTestHoldMs(clock);
        SndUpdate();
        mute->SetListener(&v, &v);
        if (i == 666) {
            // 9,990 ms: 999 bytes.
            EXPECT_TRUE(mute->IsPlaying(once));
            mute->GetPlayPosition(once, &position);
            EXPECT_EQ(position, 999u);
        }
        if (i == 667) {
            EXPECT_FALSE(mute->IsPlaying(once));
        }
        if (i == 1000) {
            // 15 s: 1,500 bytes, so the looping sound is at 500.
            EXPECT_TRUE(mute->GetPlayPosition(looping, &position));
            EXPECT_EQ(position, 500u);
        }
    }
    // Past 20 s the sound that does not loop has stopped at its last byte.
    EXPECT_FALSE(mute->IsPlaying(once));
    mute->GetPlayPosition(once, &position);
    EXPECT_EQ(position, 999u);
    EXPECT_TRUE(mute->IsPlaying(looping));
    // EndLoop lets the looping one stop at its end.
    mute->EndLoop(looping);
    for (int i = 0; i < 1000 && mute->IsPlaying(looping); ++i) {
        clock += 15;
        ExeTimeTestHoldMs(clock);
        SndUpdate();
        mute->SetListener(&v, &v);
    }
    EXPECT_FALSE(mute->IsPlaying(looping));
    // Locks hand out the scratch buffer, grown to the request + 4096 when too small.
    void* span = nullptr;
    uint32_t bytes = 0;
    EXPECT_TRUE(mute->LockSound(once, 0, 5000000, &span, &bytes, nullptr, nullptr));
    EXPECT_EQ(bytes, 5000000u);
    EXPECT_EQ(SndMuteGetScratchBytes(), 5004096u);
    EXPECT_ASSERT(mute->LockSound(once, 0, 16, &span, &bytes, nullptr, nullptr), "!s_bufferLocked");
    mute->UnlockSound(once, span, bytes, nullptr, 0, bytes);
    EXPECT_ASSERT(mute->UnlockSound(once, span, bytes, nullptr, 0, bytes), "s_bufferLocked");
    mute->ReleaseSound(looping);
    mute->ReleaseSound(once);
    mute->Shutdown();
    ISndSetDevice(nullptr);
    ExeTimeTestSetMs(ExeTimeGetMs());  // the clock runs again for the next test
}

// The level filter, fed blocks of 44 values (44,100 samples per second).
TEST(SndFilterTest, LevelsFollowThePeaksWithinTheirRateLimits) {
    WaveFormat format = {WAVE_FORMAT_PCM, 1, 44100, 88200, 2, 16, 0};
    SndFilter* filter = SndFilterCreate(0);
    filter->SetFormat(&format, 1000);
    std::vector<int16_t> loud(44 * 40, 32767);
    std::vector<int16_t> quiet(44 * 3000, 0);
    // Full scale: each block's rise grows by at most 0.00009.
    filter->Process(loud.data(), (uint32_t)(loud.size() * 2));
    SndFilterChainSetSteps(filter, 0);
    float level = filter->GetLevel();
    // 39 finished blocks: rates 0.00009, 0.00018, ... summed.
    float want = 0.00009f * 39 * 40 / 2;
    EXPECT_NEAR(level, want, 1e-4f);
    std::vector<int16_t> longLoud(44 * 5000, -32768);
    filter->Process(longLoud.data(), (uint32_t)(longLoud.size() * 2));
    EXPECT_FLOAT_EQ(filter->GetLevel(), SND_FILTER_LEVEL_MAX);
    // Silence brings it down to 0 and keeps it there.
    filter->Process(quiet.data(), (uint32_t)(quiet.size() * 2));
    filter->Process(quiet.data(), (uint32_t)(quiet.size() * 2));
    EXPECT_EQ(filter->GetLevel(), 0.0f);
    SndFilterChainRelease(filter);

    // Reading by steps: one entry per block, from entry 200 on.
    filter = SndFilterCreate(0);
    filter->SetFormat(&format, 1000);
    filter->Process(quiet.data(), (uint32_t)(44 * 200 * 2));
    filter->Process(loud.data(), (uint32_t)(44 * 30 * 2));
    SndFilterChainSetSteps(filter, 3);
    float first = filter->GetLevel();
    float second = filter->GetLevel();
    EXPECT_GT(first, 0.0f);
    EXPECT_GT(second, first);  // three entries on, still rising
    SndFilterChainSetSteps(filter, 100);
    filter->GetLevel();
    EXPECT_EQ(filter->GetLevel(), 0.0f);  // caught up with the writer
    filter->Reset();
    SndFilterChainSetSteps(filter, 1);
    EXPECT_EQ(filter->GetLevel(), first);
    SndFilterChainRelease(filter);

    // A ring smaller than the read start, and none at all, are safe.
    for (uint32_t ring : {0u, 7u}) {
        filter = SndFilterCreate(0);
        filter->SetFormat(&format, ring);
        filter->Process(loud.data(), (uint32_t)(loud.size() * 2));
        SndFilterChainSetSteps(filter, 5);
        float l = filter->GetLevel();
        EXPECT_GE(l, 0.0f);
        EXPECT_LE(l, SND_FILTER_LEVEL_MAX);
        SndFilterChainRelease(filter);
    }
}

}  // namespace
