// CmpCompress then CmpDecompress gives the data back, in both modes.
// Input: [u16 old-copy bytes][old copy][data]; the old copy is used when its size allows.

#include "Base/Compress/CmpApi.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2)
        return 0;
    size_t oldBytes = data[0] | (size_t)data[1] << 8;
    data += 2;
    size -= 2;
    if (oldBytes > size)
        oldBytes = size;
    const uint8_t* old = oldBytes ? data : nullptr;
    const uint8_t* source = data + oldBytes;
    size_t sourceBytes = size - oldBytes;

    std::vector<uint8_t> block(sourceBytes);
    size_t blockBytes = 0;
    CmpCompress(block.data(), &blockBytes, source, sourceBytes, old, oldBytes, 0);
    if (blockBytes > sourceBytes || (blockBytes != sourceBytes && blockBytes % 4))
        abort();
    std::vector<uint8_t> output(sourceBytes);
    if (!CmpDecompress(output.data(), sourceBytes, block.data(), blockBytes, old, oldBytes) ||
        (sourceBytes && memcmp(output.data(), source, sourceBytes)))
        abort();
    return 0;
}
