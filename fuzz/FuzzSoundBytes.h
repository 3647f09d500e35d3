#pragma once
// Sound file bytes from a fuzz input: when the options ask for it, an "AMP" prefix built from
// the input's next 8 bytes goes in front, so that both the plain and the prefixed paths are
// reached from one corpus.

#include <stddef.h>
#include <stdint.h>

#include <vector>

inline std::vector<uint8_t> FuzzSoundBytes(uint8_t options, const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes;
    if ((options & 1) && size >= 8) {
        bytes.insert(bytes.end(), {'A', 'M', 'P'});
        bytes.insert(bytes.end(), data, data + 8);
        data += 8;
        size -= 8;
    }
    bytes.insert(bytes.end(), data, data + size);
    return bytes;
}
