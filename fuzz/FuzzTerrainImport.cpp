// Loaded-form terrain chunks imported into a terrain: any bytes give a terrain or null with
// a logged failure, never more.
//
// Input: one byte of map flags, then the Bloated chunk.

#include "Engine/Map/Services/MsProgress.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stddef.h>
#include <stdint.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 0xFFFFFFFF)
        return 0;
    MsProgress progress(nullptr, nullptr);
    TerrainRect rect = {0, 0, 6144, 6144};
    // Flag 0x08 makes the first name the normal map.
    const char16_t names[] = u"Normal.dds\0Grass.tex\0";
    if (Terrain* terrain = TerrainCreate(rect, data[0], (uint32_t)(size - 1), data + 1, names, &progress)) {
        uint8_t mask[9248];
        TerrainDecodeChunkShadow(&terrain->mapMgr, 0, 0, mask);
        TerrainDestroy(terrain);
    }
    return 0;
}
