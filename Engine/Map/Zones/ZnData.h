#pragma once
// Pieces of the zones chunk that the conversion and the loader read alike.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Services/MsChunk.h"
#include "Engine/Map/Zones/ZnDef.h"

#include <vector>

struct ZoneDefEntry {
    uint32_t id;
    uint32_t modelCount;
    std::vector<ZoneLayerData> layers;
    std::vector<float> probabilities;
    std::vector<uint32_t> modelFlags;
};

// Bytes of a definition entry's arrays: 25 per layer and 8 per model.
inline uint64_t ZoneDefArrayBytes(uint32_t layerCount, uint32_t modelCount) {
    return 25ull * layerCount + 8ull * modelCount;
}

// id, N, M and the arrays, as the Bloated stage stores them.
bool ZoneDefEntryRead(MsReader* in, ZoneDefEntry* entry);
// V vertices; false, with nothing allocated, when they do not fit.
bool ZoneVerticesRead(MsReader* in, uint32_t vertexCount, std::vector<Vec2>* vertices);
