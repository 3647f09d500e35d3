// Shore chunks: any bytes load or fail, and every chain of a loaded shore builds its strip in
// the chunk of its first point without reading or writing outside its buffers.
//
// Input: a byte giving how many names (0 to 3) the Dependencies list holds, then the chunk.

#include "Engine/Map/Shore/Shore.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (!size || size > 0xFFFFFFFF)
        return 0;
    static const char16_t NAMES[] = u"a.tga\0b.dds\0c.tga\0";
    char16_t list[sizeof(NAMES) / sizeof(NAMES[0]) + 1];
    unsigned count = data[0] & 3, at = 0;
    for (unsigned n = 0; n < count; ++at)
        if (!(list[at] = NAMES[at]))
            ++n;
    list[at] = 0;
    const TerrainRect rect = {-6144, -6144, 6144, 6144};
    Shore* shore = ShrLoad(rect, (uint32_t)(size - 1), data + 1, list);
    if (!shore)
        return 0;
    TArray<ShrVertex> vertices;
    TArray<uint16_t> indices;
    for (unsigned i = 0; i < shore->chains.Count(); ++i) {
        const ShrChain& chain = *shore->chains[i];
        if (chain.GetPointCount() < 2 || !(chain.opacity >= 0 && chain.opacity <= 1))
            abort();
        float x0 = floorf(chain.points[0].x / 3072) * 3072, y0 = floorf(chain.points[0].y / 3072) * 3072;
        ShrBuildStrip(chain, 128, 128, TerrainRect{x0, y0, x0 + 3072, y0 + 3072}, &vertices, &indices);
        for (unsigned k = 0; k < indices.Count(); ++k)
            if (indices[k] >= vertices.Count())
                abort();
    }
    ShrDestroy(shore);
    return 0;
}
