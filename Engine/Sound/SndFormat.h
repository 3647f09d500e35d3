#pragma once
// The PCM format record the sound devices and decoders hand each other, laid out as the
// Windows PCM format record (18 bytes). Sound data is 16-bit PCM.

#include <stdint.h>

enum : uint16_t {
    WAVE_FORMAT_PCM = 1,
};

#pragma pack(push, 1)
struct WaveFormat {
    uint16_t formatTag;
    uint16_t channels;
    uint32_t samplesPerSec;
    uint32_t avgBytesPerSec;
    uint16_t blockAlign;
    uint16_t bitsPerSample;
    uint16_t extraSize;
};
#pragma pack(pop)
static_assert(sizeof(WaveFormat) == 18, "WaveFormat is the 18-byte PCM format record");
