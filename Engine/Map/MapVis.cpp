#include "Engine/Map/MapVis.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrCull.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/MapVisData.h"

#include <float.h>
#include <math.h>
#include <string.h>

constexpr float CELL_SIZE = 96;
constexpr float BLOCK_SIZE = 192;
constexpr int MAP_CHUNK_SIZE = 32;  // cells
constexpr int WINDOW_CELLS = 800;
constexpr int CAMERA_CHUNK_X = 12;
constexpr int CAMERA_CHUNK_Y = 12;
constexpr int BLOCKS_PER_CHUNK_X = 16;
constexpr int BLOCKS_PER_CHUNK_Y = 16;
constexpr int CHUNK_BLOCKS = 16;
constexpr int CACHE_SIDE = 26;
constexpr float DEFAULT_RAISE = 240;
// A ray passing over unseen ground this near the eye casts its twin as well.
constexpr unsigned NEAR_STEPS = 10;
// Blocks off the map.
constexpr float OFF_MAP = -FLT_MAX;

struct CacheEntry {
    MapVisHeight heights[CHUNK_BLOCKS * CHUNK_BLOCKS];
    float minTop;
    uint32_t valid;
    int32_t cx, cy;
};

struct CellRect {
    int x0, y0, x1, y1;
};

// Level offsets into one block of words per type.
static constexpr unsigned LevelWords(unsigned level) {
    return ((MAP_CX >> level) + 31) / 32;
}
static constexpr unsigned LevelSize(unsigned level) {
    return LevelWords(level) * (MAP_CY >> level);
}
static constexpr unsigned LEVEL_TOTAL = LevelSize(0) + LevelSize(1) + LevelSize(2) + LevelSize(3) + LevelSize(4);
static_assert(LevelWords(0) == MAP_CX_DWORDS, "row words");

static uint32_t s_levels[MAP_VIS_TYPES][LEVEL_TOTAL];
static MapVisBitRow s_sweep[MAP_VIS_TYPES][MAP_CY];
static MapVisHeightRow s_heights[MAP_CY];
static CacheEntry s_cache[CACHE_SIDE][CACHE_SIDE];
static GrCullRowSpan s_spans[MAP_CY];
static CellRect s_intersection;
static int s_originX = INT32_MIN, s_originY = INT32_MIN;
static int s_blockX = -1, s_blockY = -1;
static float s_sweepEye = INFINITY;
static float s_highest = INFINITY;
static float s_raise = DEFAULT_RAISE;
static float s_waterZ = NAN;
static uint32_t s_useVisData = 1;
static float s_windowLeft, s_windowTop;

// Entry j: bit k set when bit 2k or 2k + 1 of j is; halves a run of 16 bits.
struct PairTable {
    uint16_t value[65536];
    PairTable() {
        for (unsigned j = 0; j < 65536; ++j) {
            uint16_t v = 0;
            for (unsigned k = 0; k < 8; ++k)
                if (j & (3u << (2 * k)))
                    v |= (uint16_t)(1u << k);
            value[j] = v;
        }
    }
};
static const PairTable s_pairs;

static uint32_t* Level(unsigned visType, unsigned level) {
    unsigned offset = 0;
    for (unsigned l = 0; l < level; ++l)
        offset += LevelSize(l);
    return s_levels[visType] + offset;
}

unsigned MapVisGetLevelWords(unsigned level) {
    return LevelWords(level);
}

const uint32_t* MapVisGetLevel(unsigned visType, unsigned level, const uint32_t** end) {
    ASSERT(visType < MAP_VIS_TYPES && level < MAP_VIS_MIP_LEVELS);
    const uint32_t* first = Level(visType, level);
    if (end)
        *end = first + LevelSize(level);
    return first;
}

static void InvalidateHeights() {
    for (int y = 0; y < CACHE_SIDE; ++y)
        for (int x = 0; x < CACHE_SIDE; ++x)
            s_cache[y][x].valid = 0;
    s_sweepEye = INFINITY;
    s_highest = INFINITY;
    s_raise = DEFAULT_RAISE;
}

void MapVisReset() {
    InvalidateHeights();
}

void MapVisSetRaise(float height) {
    s_raise = height;
}

void MapVisToggleVisData() {
    s_useVisData ^= 1;
    InvalidateHeights();
}

void MapVisSetAllVisible() {
    memset(s_levels, 0xFF, sizeof(s_levels));
}

// The 16 x 16 blocks of map chunk (cx, cy) from its 33 x 33 corner heights.
static void FillEntry(CacheEntry* entry, int cx, int cy, const MapVisData* visData) {
    static float samples[MAP_CHUNK_SIZE + 1][MAP_CHUNK_SIZE + 1];
    MapTerrainIter iter;
    MapTerrainIterInit(&iter, cx * MAP_CHUNK_SIZE, cy * MAP_CHUNK_SIZE, cx * MAP_CHUNK_SIZE + MAP_CHUNK_SIZE,
                       cy * MAP_CHUNK_SIZE + MAP_CHUNK_SIZE);
    float h;
    for (int r = 0; r <= MAP_CHUNK_SIZE; ++r)
        for (int k = 0; k <= MAP_CHUNK_SIZE; ++k)
            samples[r][k] = MapTerrainIterNext(&iter, &h) && h < 0 ? h : 0;
    float minTop = INFINITY;
    for (int r = 0; r < CHUNK_BLOCKS; ++r)
        for (int k = 0; k < CHUNK_BLOCKS; ++k) {
            float lo = INFINITY, hi = -INFINITY;
            for (int dr = 0; dr < 3; ++dr)
                for (int dk = 0; dk < 3; ++dk) {
                    float s = samples[2 * r + dr][2 * k + dk];
                    lo = s < lo ? s : lo;
                    hi = s > hi ? s : hi;
                }
            MapVisHeight& b = entry->heights[r * CHUNK_BLOCKS + k];
            b.top = lo - s_raise;
            b.bottom = hi;
            minTop = b.top < minTop ? b.top : minTop;
        }
    entry->minTop = minTop;
    // The visibility heights lower the tops; the chunk's smallest top stays the terrain's.
    if (visData && s_useVisData)
        MapVisDataGetHeights(visData, (uint32_t)cx, (uint32_t)cy, &entry->heights[0].top);
    entry->valid = 1;
    entry->cx = cx;
    entry->cy = cy;
}

static void BuildHeights() {
    const MapObject* map = MapGetCurrent();
    const MapVisData* visData = map ? map->visData : nullptr;
    const CellRect& in = s_intersection;
    ASSERT(!(s_intersection.x0 % MAP_CHUNK_SIZE));
    ASSERT(!(s_intersection.y0 % MAP_CHUNK_SIZE));
    ASSERT(!(s_intersection.x1 % MAP_CHUNK_SIZE));
    ASSERT(!(s_intersection.y1 % MAP_CHUNK_SIZE));
    float highest = INFINITY;
    for (int cy = in.y0 / MAP_CHUNK_SIZE; cy < in.y1 / MAP_CHUNK_SIZE; ++cy)
        for (int cx = in.x0 / MAP_CHUNK_SIZE; cx < in.x1 / MAP_CHUNK_SIZE; ++cx) {
            CacheEntry* entry = &s_cache[cy % CACHE_SIDE][cx % CACHE_SIDE];
            if (!entry->valid || entry->cx != cx || entry->cy != cy)
                FillEntry(entry, cx, cy, visData);
            int col = (cx * MAP_CHUNK_SIZE - s_originX) / 2, row = (cy * MAP_CHUNK_SIZE - s_originY) / 2;
            for (int r = 0; r < CHUNK_BLOCKS; ++r)
                memcpy(&s_heights[row + r][col], &entry->heights[r * CHUNK_BLOCKS], sizeof(MapVisHeight) * CHUNK_BLOCKS);
            highest = entry->minTop < highest ? entry->minTop : highest;
        }
    s_highest = highest;
    int bx0 = (in.x0 - s_originX) / 2, by0 = (in.y0 - s_originY) / 2;
    int bx1 = (in.x1 - s_originX) / 2, by1 = (in.y1 - s_originY) / 2;
    for (int y = 0; y < MAP_CY; ++y)
        for (int x = 0; x < MAP_CX; ++x) {
            bool ring = !x || !y || x == MAP_CX - 1 || y == MAP_CY - 1;
            if (ring)
                s_heights[y][x] = {-INFINITY, -INFINITY};
            else if (x < bx0 || x >= bx1 || y < by0 || y >= by1)
                s_heights[y][x] = {OFF_MAP, OFF_MAP};
        }
}

namespace {

struct Ray {
    const MapVisHeightRow* heights;
    MapVisBitRow* seen;
    MapVisBitRow* waterGrid;
    float eye, stop, waterZ;
    float v, slope;
    unsigned steps;
    unsigned firstUnseen;
    bool water;

    static int Clamp(int c) { return (unsigned)c >= (unsigned)MAP_CX ? MAP_CX - 1 : c; }
    static void Mark(MapVisBitRow* grid, int x, int y) { grid[y][x >> 5] |= 1u << (x & 31); }

    // True when the ray ends at this block.
    bool Test(int x, int y) {
        x = Clamp(x);
        y = Clamp(y);
        const MapVisHeight& b = heights[y][x];
        if (!(v > b.top)) {
            if (steps < firstUnseen)
                firstUnseen = steps;
            return false;
        }
        bool end = false;
        if (v > b.bottom) {
            // Below the block's lowest point: lift the ray to it.
            v = b.bottom;
            if (stop >= v) {
                if (v == OFF_MAP && slope > 0)
                    Mark(waterGrid, x, y);
                end = true;
            } else {
                ASSERT(steps);
                slope = (v - eye) / (float)steps;
            }
        }
        Mark(seen, x, y);
        if (v >= waterZ)
            water = true;
        if (water)
            Mark(waterGrid, x, y);
        return end;
    }

    // From vertex (a, b) toward (a1, b1); the first step passing over unseen ground.
    unsigned March(int a, int b, int a1, int b1) {
        int sx = (a1 > a) - (a1 < a), sy = (b1 > b) - (b1 < b);
        int dx = a1 > a ? a1 - a : a - a1, dy = b1 > b ? b1 - b : b - b1;
        bool xMajor = dx >= dy;
        int m = xMajor ? 0 : 1;
        int stepX, stepY, sideX, sideY;
        if (sx > 0 && sy >= 0) {
            stepX = -(1 - m), stepY = -m, sideX = -1, sideY = 0;
        } else if (sy > 0 && sx <= 0) {
            stepX = -m, stepY = -m, sideX = -1, sideY = -1;
        } else if (sx < 0 && sy <= 0) {
            stepX = -m, stepY = -(1 - m), sideX = 0, sideY = -1;
        } else {
            stepX = -(1 - m), stepY = -(1 - m), sideX = 0, sideY = 0;
        }
        int major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
        v = eye;
        slope = INFINITY;
        steps = 0;
        firstUnseen = UINT32_MAX;
        water = false;
        int error = 0;
        int x = a, y = b;
        auto moveMajor = [&] { xMajor ? x += sx : y += sy; };
        auto moveMinor = [&] { xMajor ? y += sy : x += sx; };
        moveMajor();
        for (;;) {
            v += slope;
            if (stop >= v)
                break;
            ++steps;
            if (Test(x + stepX, y + stepY))
                break;
            error += minor;
            if (error >= major) {
                error -= major;
                moveMinor();
                if (Test(x + sideX, y + sideY))
                    break;
            }
            moveMajor();
        }
        return firstUnseen;
    }
};

}  // namespace

void MapVisSweep(const MapVisHeightRow* heights, int bx, int by, float eye, float highest, float waterZ,
                 MapVisBitRow* seen, MapVisBitRow* water) {
    memset(seen, 0, sizeof(MapVisBitRow) * MAP_CY);
    memset(water, 0, sizeof(MapVisBitRow) * MAP_CY);
    Ray ray = {heights, seen, water, eye, eye < highest - 1 ? eye : highest - 1, waterZ, 0, 0, 0, 0, false};
    bool near = false;
    auto visit = [&](int j, int i) {
        int f1 = bx < j || (j == bx && i < by);
        int f2 = i < by || (i == by && j < bx);
        unsigned first = ray.March(bx + 1 - f2, by + 1 - f1, j + f2, i + f1);
        if (first < NEAR_STEPS || near)
            ray.March(bx + f2, by + f1, j - f2 + 1, i - f1 + 1);
        near = first < NEAR_STEPS;
    };
    // The border clockwise, from the right edge at the eye's row.
    for (int i = by; i < MAP_CY; ++i)
        visit(MAP_CX - 1, i);
    for (int j = MAP_CX - 2; j >= 0; --j)
        visit(j, MAP_CY - 1);
    for (int i = MAP_CY - 2; i >= 0; --i)
        visit(0, i);
    for (int j = 1; j < MAP_CX; ++j)
        visit(j, 0);
    for (int i = 1; i < by; ++i)
        visit(MAP_CX - 1, i);
}

void MapVisReduce(const uint32_t* source, unsigned sourceWords, unsigned sourceRows, uint32_t* dest) {
    unsigned destWords = (sourceWords + 1) / 2;
    for (unsigned y = 0; y < sourceRows / 2; ++y) {
        const uint32_t* a = source + 2 * y * sourceWords;
        const uint32_t* b = a + sourceWords;
        uint16_t* out = (uint16_t*)(dest + y * destWords);
        for (unsigned w = 0; w < sourceWords; ++w) {
            uint32_t both = a[w] | b[w];
            out[w] = (uint16_t)(s_pairs.value[both >> 16] << 8 | s_pairs.value[both & 0xFFFF]);
        }
        if (sourceWords & 1)
            out[sourceWords] = 0;
    }
}

void MapVisUpdate(float x, float y, float z, float waterZ, uint32_t* changed, uint32_t* waterSeen) {
    *changed = 0;
    float rect[4];
    MapGetRect(rect);
    float minX = rect[0], minY = rect[1], maxX = rect[2], maxY = rect[3];
    // Written so that a NaN lands on the edge rather than in an integer conversion.
    x = !(x >= minX) ? minX : x > maxX ? maxX : x;
    y = !(y >= minY) ? minY : y > maxY ? maxY : y;
    int column = (int)floorf((x - minX) / CELL_SIZE), row = (int)floorf((maxY - y) / CELL_SIZE);

    int originX = (column / MAP_CHUNK_SIZE - CAMERA_CHUNK_X) * MAP_CHUNK_SIZE;
    int originY = (row / MAP_CHUNK_SIZE - CAMERA_CHUNK_Y) * MAP_CHUNK_SIZE;
    s_windowLeft = minX + CELL_SIZE * (float)originX;
    s_windowTop = maxY - CELL_SIZE * (float)originY;
    int mapCellsX = (int)lroundf((maxX - minX) / CELL_SIZE), mapCellsY = (int)lroundf((maxY - minY) / CELL_SIZE);
    s_intersection = {originX > 0 ? originX : 0, originY > 0 ? originY : 0,
                      mapCellsX < originX + WINDOW_CELLS ? mapCellsX : originX + WINDOW_CELLS,
                      mapCellsY < originY + WINDOW_CELLS ? mapCellsY : originY + WINDOW_CELLS};
    if (originX != s_originX || originY != s_originY || s_highest == INFINITY) {
        s_originX = originX;
        s_originY = originY;
        *changed = 1;
        BuildHeights();
        s_sweepEye = INFINITY;
    }

    struct {
        int x, y;
    } cameraBlock = {(column - originX) / 2, (row - originY) / 2};
    ASSERT(cameraBlock.x >= CAMERA_CHUNK_X * BLOCKS_PER_CHUNK_X);
    ASSERT(cameraBlock.y >= CAMERA_CHUNK_Y * BLOCKS_PER_CHUNK_Y);
    ASSERT(cameraBlock.x < (CAMERA_CHUNK_X + 1) * BLOCKS_PER_CHUNK_X);
    ASSERT(cameraBlock.y < (CAMERA_CHUNK_Y + 1) * BLOCKS_PER_CHUNK_Y);
    int bx = cameraBlock.x, by = cameraBlock.y;
    if (bx != s_blockX || by != s_blockY || z < s_sweepEye || !(waterZ == s_waterZ)) {
        s_blockX = bx;
        s_blockY = by;
        s_waterZ = waterZ;
        s_sweepEye = z - MAP_VIS_EYE_RISE;
        *changed = 1;
        MapVisSweep(s_heights, bx, by, s_sweepEye, s_highest, waterZ, s_sweep[0], s_sweep[1]);
    }

    // The frustum's cut: grid row i is world block row U - 1 - i.
    int q = (int)lroundf(s_windowLeft / BLOCK_SIZE), u = (int)lroundf(s_windowTop / BLOCK_SIZE);
    GrCullFrustumGrid(Vec2{BLOCK_SIZE, BLOCK_SIZE}, GrCullRange{u - MAP_CY, u}, s_spans, nullptr);
    for (unsigned type = 0; type < MAP_VIS_TYPES; ++type) {
        uint32_t* dest = Level(type, 0);
        for (int i = 0; i < MAP_CY; ++i, dest += MAP_CX_DWORDS) {
            const GrCullRowSpan& span = s_spans[MAP_CY - 1 - i];
            int start = span.first - q > 0 ? span.first - q : 0;
            int end = span.end > q + MAP_CX ? MAP_VIS_HEIGHT_COLS : span.end - q;
            memset(dest, 0, sizeof(MapVisBitRow));
            const uint32_t* src = s_sweep[type][i];
            for (int w = start >> 5; w < MAP_CX_DWORDS && w * 32 < end; ++w) {
                uint32_t mask = ~0u;
                if (start > w * 32)
                    mask &= ~0u << (start - w * 32);
                if (end < w * 32 + 32)
                    mask &= (1u << (end - w * 32)) - 1;
                dest[w] = src[w] & mask;
            }
        }
        for (unsigned level = 1; level < MAP_VIS_MIP_LEVELS; ++level)
            MapVisReduce(Level(type, level - 1), LevelWords(level - 1), MAP_CY >> (level - 1), Level(type, level));
    }
    *waterSeen = 0;
    const uint32_t* end;
    for (const uint32_t* w = MapVisGetLevel(1, MAP_VIS_MIP_LEVELS - 1, &end); w < end; ++w)
        *waterSeen |= *w != 0;
}

const MapVisBitRow* IMapVisGetSweep(unsigned visType) {
    return s_sweep[visType];
}

const MapVisHeightRow* IMapVisGetHeights() {
    return s_heights;
}

void IMapVisGetBlock(int* bx, int* by, int* originX, int* originY) {
    *bx = s_blockX;
    *by = s_blockY;
    *originX = s_originX;
    *originY = s_originY;
}

void MapVisDebugFree() {}

void MapVisDebugDraw() {}
