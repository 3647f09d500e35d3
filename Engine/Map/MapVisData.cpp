#include "Engine/Map/MapVisData.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/Services/MsChunk.h"

#include <math.h>

constexpr unsigned HEADER_BYTES = 16;
constexpr unsigned CHUNK_HEADER_BYTES = 8;
// Far more chunks a side than any terrain has; keeps the counts whole numbers.
constexpr double MAX_SIDE_CHUNKS = 65536;

// Walks the codes of the chunk at offset, lowering cells when given. False when the codes
// leave the bytes or do not end exactly on the last cell.
static bool WalkCodes(const uint8_t* bytes, uint32_t count, uint32_t offset, float* cells) {
    if (offset > count || count - offset < CHUNK_HEADER_BYTES)
        return false;
    const uint8_t* p = bytes + offset + CHUNK_HEADER_BYTES;
    const uint8_t* end = bytes + count;
    float base = MsGetF32(bytes + offset), scale = MsGetF32(bytes + offset + 4);
    int previous = -1;
    unsigned i = 0;
    while (i < MAP_VIS_CELLS) {
        if (p == end)
            return false;
        uint8_t c = *p++;
        float v = c * scale + base;
        if (cells && c && v < cells[2 * i])
            cells[2 * i] = v;
        ++i;
        if (c != previous) {
            previous = c;
            continue;
        }
        if (p == end)
            return false;
        unsigned n = *p++;
        if (n > MAP_VIS_CELLS - i)
            return false;
        for (unsigned k = 0; cells && c && k < n; ++k)
            if (v < cells[2 * (i + k)])
                cells[2 * (i + k)] = v;
        i += n;
        previous = -1;
    }
    return true;
}

static MapVisData* Refuse(const char* why) {
    LogWrite(LOG_TYPE_ERROR, "Map visibility heights: %s; the map has none", why);
    return nullptr;
}

MapVisData* MapVisDataLoad(const MapParams* params, uint32_t bytes, const void* data) {
    const uint8_t* p = (const uint8_t*)data;
    if (!p || bytes < HEADER_BYTES || MsGetU32(p) != MAP_VIS_DATA_SIGNATURE || MsGetU32(p + 4))
        return Refuse("no heights chunk");
    uint32_t count = MsGetU32(p + 12);
    if (count > bytes - HEADER_BYTES)
        return Refuse("the heights run past the chunk");
    double columns = ceil(((double)params->right - params->left) / MAP_CHUNK_DIMS);
    double rows = ceil(((double)params->bottom - params->top) / MAP_CHUNK_DIMS);
    if (!(columns >= 0 && rows >= 0 && columns <= MAX_SIDE_CHUNKS && rows <= MAX_SIDE_CHUNKS) ||
        columns * rows * 4 > count)
        return Refuse("the offset table runs past the heights");
    const uint8_t* heights = p + HEADER_BYTES;
    uint32_t chunks = (uint32_t)(columns * rows);
    for (uint32_t i = 0; i < chunks; ++i) {
        uint32_t offset = MsGetU32(heights + 4 * i);
        if (offset != MAP_VIS_NO_DATA && !WalkCodes(heights, count, offset, nullptr))
            return Refuse("a chunk's codes leave the heights or miss the 256th cell");
    }
    MapVisData* vis = new MapVisData;
    vis->columns = (uint32_t)columns;
    vis->rows = (uint32_t)rows;
    vis->raise = MsGetF32(p + 8);
    vis->bytes.Add(heights, count);
    return vis;
}

void MapVisDataDestroy(MapVisData* heights) {
    delete heights;
}

void MapVisDataGetHeights(const MapVisData* heights, uint32_t x, uint32_t y, float* cells) {
    ASSERT(heights && cells);
    if (x >= heights->columns || y >= heights->rows)
        return;
    uint32_t offset = MsGetU32(heights->bytes.Ptr() + 4 * (y * heights->columns + x));
    if (offset != MAP_VIS_NO_DATA)
        WalkCodes(heights->bytes.Ptr(), heights->bytes.Count(), offset, cells);
}

float MapVisDataGetRaise(const MapVisData* heights) {
    return heights ? heights->raise : MAP_VIS_DEFAULT_RAISE;
}
