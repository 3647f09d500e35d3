// Shipped terrain chunks converted to their loaded form, and that form imported: any bytes
// convert and import or fail, never more.
//
// Input: the Stripped chunk. The map rectangle is made to fit the header's dims, so the
// conversion goes past its rectangle check.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    float width = 3072, height = 3072;
    if (size >= 13) {
        width = 3072.0f * (data[12] + 1);
        height = 3072.0f * (data[11] + 1);
    }
    TerrainRect rect = {0, 0, width, height};
    MsProgress progress(nullptr, nullptr);
    TArray<uint8_t> out;
    if (!TerrainBloat(rect, (uint32_t)size, data, &progress, &out))
        return 0;
    MsProgress loading(nullptr, nullptr);
    if (Terrain* terrain = TerrainCreate(rect, 0, out.Count(), out.Ptr(), u"", &loading))
        TerrainDestroy(terrain);
    return 0;
}
