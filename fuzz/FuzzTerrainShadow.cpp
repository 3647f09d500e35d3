// Chunk shadow runs: any bytes decode to a 272 x 272 mask or fail, never write past it; a
// mask that decodes encodes back to runs that decode to it.

#include "Engine/Map/Terrain/TerrainShadow.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    static uint8_t mask[SHADOW_MASK_BYTES + 1], again[SHADOW_MASK_BYTES];
    static uint8_t runs[4 * SHADOW_MASK_BYTES];
    mask[SHADOW_MASK_BYTES] = 0xA5;
    bool ok = ShadowDecode((uint32_t)size, data, mask, SHADOW_MASK_BITS, SHADOW_MASK_STRIDE, SHADOW_MASK_BITS);
    if (mask[SHADOW_MASK_BYTES] != 0xA5)
        abort();
    if (!ok)
        return 0;
    uint32_t written;
    if (!ShadowEncode(mask, SHADOW_MASK_BITS, SHADOW_MASK_STRIDE, SHADOW_MASK_BITS, sizeof(runs), runs, &written))
        abort();
    if (!ShadowDecode(written, runs, again, SHADOW_MASK_BITS, SHADOW_MASK_STRIDE, SHADOW_MASK_BITS) ||
        memcmp(mask, again, SHADOW_MASK_BYTES))
        abort();
    return 0;
}
