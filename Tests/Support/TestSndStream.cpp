#include "Tests/Support/TestSndStream.h"

#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndMain.h"
#include "Tests/Support/TestSndDevice.h"

#include <gtest/gtest.h>

bool TestSndOpenStream(const std::string& mp3, TestSndStream* s) {
    s->pcm = TestSndDecodeAll(mp3.data(), mp3.size(), &s->format);
    s->chunk = (uint32_t)Mp3FrameBytes(s->format.samplesPerSec, s->format.channels, 2);
    ISndThreadStartManual();
    s->task = SndDecodeCreate(nullptr, mp3.data(), (uint32_t)mp3.size(), SND_FLAG_STREAMING | SND_FLAG_LOOPING, nullptr);
    WaveFormat format;
    for (int i = 0; i < 100000 && !SndDecodeGetResult(&s->task, &s->sound, &s->ringBytes, &format); ++i)
        ISndThreadPump();
    return s->sound && s->ringBytes == SND_STREAM_RING_FRAMES * s->chunk;
}

void TestSndCloseStream(TestSndStream* s) {
    if (s->sound)
        SndGetDevice()->ReleaseSound(s->sound);
    s->sound = nullptr;
    HandleCloseOptional(s->task);
    s->task = nullptr;
    SndThreadShutdown();
}

void TestSndCheckRefills(const TestSndStream& s, const std::vector<uint32_t>& cursors,
                         const std::function<void(uint32_t)>& setCursor, const std::function<const uint8_t*()>& ring,
                         const std::function<unsigned()>& locks) {
    auto expected = [&](uint64_t at, uint32_t n) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(s.pcm[(at + i) % s.pcm.size()]);
        return out;
    };
    auto inRing = [&](uint32_t offset, uint32_t n) {
        std::vector<uint8_t> out;
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(ring()[(offset + i) % s.ringBytes]);
        return out;
    };
    EXPECT_EQ(inRing(0, s.ringBytes), expected(0, s.ringBytes));
    uint64_t written = s.ringBytes;
    uint32_t filled = 0;  // where the next refill starts
    for (uint32_t cursor : cursors) {
        unsigned before = locks();
        setCursor(cursor);
        ISndThreadPump();
        EXPECT_EQ(locks(), before + 1) << cursor;
        uint32_t upTo = (cursor - SND_STREAM_GUARD_BYTES) / s.chunk * s.chunk;
        uint32_t n = (upTo + s.ringBytes - filled) % s.ringBytes;
        EXPECT_EQ(inRing(filled, n), expected(written, n)) << cursor;
        written += n;
        filled = upTo;
    }
}
