// The explored-map band decoder on untrusted payloads of any dimensions the limits allow.
// Input: [u8 width / 32][u16 height][payload].

#include "Client/Char/Cli/CharCliMap.h"

#include <stddef.h>
#include <stdint.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 3)
        return 0;
    const uint32_t width = 32 * (data[0] % (CHAR_MAP_DIM_MAX / 32 + 1));
    const uint32_t height = (data[1] | (uint32_t)data[2] << 8) % (CHAR_MAP_DIM_MAX + 1);
    data += 3;
    size -= 3;
    if (size > CHAR_MAP_INIT_BYTES_MAX)
        return 0;
    // Exactly the words the map needs, so any write past them is caught.
    std::vector<uint32_t> words((size_t)width * height / 32);
    CharCliMapDecode(data, size, width, height, words.data());
    return 0;
}
