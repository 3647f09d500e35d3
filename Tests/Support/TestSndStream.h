#pragma once
// A looping MP3 stream run by the decode thread's tasks on the current device (the manual
// pump, no thread), and the check that its refills follow a play cursor the test moves: for
// the devices' tests over their platform stand-ins.

#include "Engine/Sound/SndDecode.h"

#include <functional>
#include <string>
#include <vector>

struct TestSndStream {
    std::vector<uint8_t> pcm;  // the decoder's output for the file
    WaveFormat format = {};
    HDecodeTask task = nullptr;
    SndSound* sound = nullptr;  // the device's ring buffer, one reference
    uint32_t ringBytes = 0;
    uint32_t chunk = 0;  // one frame of PCM
};

// Starts the manual pump and pumps until the stream's buffer is made and prefilled; mp3 must
// outlive the stream. False when no buffer came.
bool TestSndOpenStream(const std::string& mp3, TestSndStream* stream);
// Releases the buffer and the task and stops the pump.
void TestSndCloseStream(TestSndStream* stream);

// The buffer must hold the stream's first ring of PCM; then for each cursor, after
// setCursor (cursor) and one pump, one more lock (locks counts them) must have written the
// PCM that follows, from the last refill's end to the last whole frame behind the guard.
// ring () answers the buffer's bytes.
void TestSndCheckRefills(const TestSndStream& stream, const std::vector<uint32_t>& cursors,
                         const std::function<void(uint32_t)>& setCursor, const std::function<const uint8_t*()>& ring,
                         const std::function<unsigned()>& locks);
