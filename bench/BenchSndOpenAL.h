#pragma once
// The OpenAL device on OpenAL Soft's loopback device with the sound tests' configuration,
// current and with the decode thread run by the caller: started once for every sound
// benchmark. Null when there is no loopback device.

class CSoundDevice;

CSoundDevice* BenchSndOpenAL();

#include "Tests/Support/TestOpenAL.h"

#include <stdint.h>
#include <string>
#include <vector>

// A scene's 60 Hz frames around a moving listener: each moves and turns the listener, runs
// the sound update (timed, its heap allocations counted) and renders the frame through the
// loopback device (timed).
struct BenchSndFrame {
    static constexpr unsigned SAMPLES = TEST_OPENAL_RATE / 60;
    uint32_t clock = 0;
    float angle = 0;
    std::vector<float> out = std::vector<float>(SAMPLES * 2);
    double updateSeconds = 0;
    double renderSeconds = 0;
    uint64_t allocs = 0;
};
void BenchSndRunFrame(BenchSndFrame* frame);

// A profile file (UTF-16 with its mark) of text in the temporary folder, as the sound
// module's readers take it: its path. The caller removes it.
std::u16string BenchSndWriteProfile(const char* name, const char* text);
void BenchSndRemoveFile(const std::u16string& path);
