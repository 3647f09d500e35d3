#pragma once
// OpenAL Soft as the sound tests and benchmarks render through it: no output driver, the
// committed configuration (set before the library loads), and the OpenAL device opened on a
// loopback device of a fixed format, rendered on demand.

constexpr int TEST_OPENAL_RATE = 44100;

// Before the library's first load: ALSOFT_DRIVERS, ALSOFT_CONF and the device's open hook.
void TestOpenALUseLoopback(const char* configuration);
// Stereo float frames from the loopback device the OpenAL device opened last.
void TestOpenALRender(float* out, unsigned frames);
