// CmpDecompress on untrusted blocks of both modes, and round trips of CmpCompress.
//
// Input: [u8 control][u16 output bytes][u16 old-copy bytes][old copy][rest].
// Control bit 0 clear: the rest is a block decoded into the output size against the old copy.
// Control bit 0 set: the rest is data, compressed against the old copy and decoded again.

#include "Base/Compress/CmpApi.h"
#include "Base/Rtl/Mem.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

// Output sizes above this fail as out of the caller's range.
constexpr size_t FUZZ_OUTPUT_CAP = 60000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 5)
        return 0;
    unsigned control = data[0];
    size_t outputBytes = data[1] | (size_t)data[2] << 8;
    size_t oldBytes = data[3] | (size_t)data[4] << 8;
    data += 5;
    size -= 5;
    if (oldBytes > size)
        oldBytes = size;
    const uint8_t* old = oldBytes ? data : nullptr;
    const uint8_t* rest = data + oldBytes;
    size_t restBytes = size - oldBytes;

    if (!(control & 1)) {
        void* output = nullptr;
        if (CmpDecompressAlloc(&output, outputBytes, FUZZ_OUTPUT_CAP, rest, restBytes, old, oldBytes))
            MemFree(output);
        return 0;
    }

    // The old copy may be the data's own older version or anything else.
    std::vector<uint8_t> block(restBytes);
    size_t blockBytes = 0;
    CmpCompress(block.data(), &blockBytes, rest, restBytes, old, oldBytes, 0);
    if (blockBytes > restBytes)
        abort();
    std::vector<uint8_t> output(restBytes);
    if (!CmpDecompress(output.data(), restBytes, block.data(), blockBytes, old, oldBytes) ||
        (restBytes && memcmp(output.data(), rest, restBytes)))
        abort();
    return 0;
}
