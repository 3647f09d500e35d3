// MP3 data from outside, opened and decoded frame by frame.
// Input: a byte of options (bit 0: an "AMP" prefix built from the next 8 bytes goes in
// front), two bytes of destination size (little-endian, 1 to 4,608 after a modulo), then
// the data. Calls alternate between that destination size and a whole frame's.

#include "Engine/Sound/Mp3/Mp3.h"
#include "Engine/Sound/SndFormat.h"
#include "fuzz/FuzzSoundBytes.h"

#include <stdint.h>
#include <string.h>

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static bool started = Mp3Startup() == 1;
    static Mp3Stream mp;  // reopened for every input, as a looping sound reopens its stream
    (void)started;
    if (size < 3)
        return 0;
    uint8_t options = data[0];
    uint32_t dstSize = (uint32_t)(data[1] | data[2] << 8) % MP3_PCM_BYTES + 1;
    data += 3;
    size -= 3;
    std::vector<uint8_t> bytes = FuzzSoundBytes(options, data, size);
    // Exactly as long as the data, so any read past it is caught.
    std::vector<uint8_t> source(bytes);
    WaveFormat format;
    if (!Mp3Open(&mp, source.empty() ? nullptr : source.data(), (uint32_t)source.size(), &format))
        return 0;
    if (format.channels != 1 && format.channels != 2)
        __builtin_trap();
    for (int call = 0; call < 4096; ++call) {
        uint32_t offered = (call & 1) ? MP3_PCM_BYTES : dstSize;
        std::vector<uint8_t> dst(offered);
        uint8_t* ptr = dst.data();
        uint32_t left = offered;
        int result = Mp3Decode(&mp, &ptr, &left);
        if (result == 0)
            break;
        if (result != 1 && result != -2)
            __builtin_trap();
        if (ptr != dst.data() + (offered - left))
            __builtin_trap();
    }
    return 0;
}
