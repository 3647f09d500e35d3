// CmpDecompress on untrusted blocks of both modes.
// Input: [u16 output bytes][u16 old-copy bytes][old copy][block].

#include "Base/Compress/CmpApi.h"
#include "Base/Rtl/Mem.h"

#include <stddef.h>
#include <stdint.h>

// Output sizes above this fail as out of the caller's range.
constexpr size_t FUZZ_OUTPUT_CAP = 60000;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4)
        return 0;
    size_t outputBytes = data[0] | (size_t)data[1] << 8;
    size_t oldBytes = data[2] | (size_t)data[3] << 8;
    data += 4;
    size -= 4;
    if (oldBytes > size)
        oldBytes = size;
    const uint8_t* old = oldBytes ? data : nullptr;
    void* output = nullptr;
    if (CmpDecompressAlloc(&output, outputBytes, FUZZ_OUTPUT_CAP, data + oldBytes, size - oldBytes, old, oldBytes))
        MemFree(output);
    return 0;
}
