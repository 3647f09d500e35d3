#pragma once
// The map's shores: animated surf along the waterline. The shore chunk holds chains, poly-lines
// each with a wave texture, a height, an opacity and a wave frequency. Around the eye a window
// of 10 x 10 map chunks (3072 units) is kept in a grid of cells; each cell draws a textured
// strip along every piece of a chain inside its chunk, twice (a front and a back model half a
// wave apart), so that waves roll in and draw back. Only the chunks the visibility grid's
// coarsest level sees are drawn.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

struct HandleRec;

constexpr uint32_t SHORE_VERSION = 3;
constexpr uint32_t SHORE_CHAIN_LOOP = 1;
constexpr unsigned SHORE_GRID_DIMS = 11;
constexpr int SHORE_WINDOW_BEFORE = 5;  // the window runs from the eye's chunk - 5 to + 4
constexpr int SHORE_WINDOW_AFTER = 4;
constexpr float SHORE_CHUNK_UNITS = 3072;
constexpr unsigned SHORE_DEFAULT_TEXTURE_SIZE = 128;
constexpr uint32_t SHORE_VERTEX_FORMAT = 265;  // position, colour, one texture set: 24 bytes
constexpr uint32_t SHORE_MATERIAL_FLAGS = 64;
constexpr uint32_t SHORE_SORT_ORDER = 6;
constexpr float SHORE_BACK_OFFSET = -0.65f;  // the back copy's texture shift along the shore
// Material flags: the two-stage material is still to be validated / it is usable.
constexpr uint32_t SHORE_MTL_VALIDATE = 1;
constexpr uint32_t SHORE_MTL_USABLE = 2;

struct ShrChain {
    float frequency;  // waves per second; 0 keeps them still
    float bounds[4];  // min x, min y, max x, max y of the points
    float height;
    uint32_t loop;
    float opacity;  // 0 to 1
    uint32_t textureSize[2];  // 0 until first asked
    TArray<char16_t> m_texture;  // the wave texture's file name with its NUL
    TArray<Vec2> points;         // at least 2

    unsigned GetPointCount() const { return points.Count(); }
};

struct ShrVertex {
    Vec3 position;
    uint32_t color;  // ARGB
    float u, v;
};
static_assert(sizeof(ShrVertex) == 24, "vertex format 265");

// The strips of one chunk: one submodel per chain piece set, the back model a clone.
struct ShrWaveSet {
    unsigned count = 0;
    TArray<float> periods{8};  // seconds per wave, 0 still
    HandleRec* front = nullptr;
    HandleRec* back = nullptr;
};

struct ShrMap {
    Vec3 eye;
    TArray<ShrChain*> gather{64};
    int window[4] = {};       // chunks x0, y0, x1, y1 (ends excluded), rows from min y
    int chunkBounds[2] = {};  // the map's width and height in chunks
    ShrWaveSet* m_grid[SHORE_GRID_DIMS * SHORE_GRID_DIMS] = {};  // null: not built
    unsigned m_gridDims[2] = {SHORE_GRID_DIMS, SHORE_GRID_DIMS};
    int origin[2] = {};  // the chunk at grid position (0, 0)
    double time = 0;
    Vec3 lightDirection = {};
    uint8_t litColor[3] = {0xFF, 0xFF, 0xFF};  // B, G, R
    TerrainRect rect;                          // min x, min y, max x, max y
    uint32_t materialFlags = SHORE_MTL_VALIDATE;
    TArray<HandleRec*> renderList{64};
    // The strip being built, reused from cell to cell.
    TArray<ShrVertex> vertices{256};
    TArray<uint16_t> indices{256};
};

struct Shore {
    TArray<ShrChain*> chains{64};
    ShrMap map;
};

Shore* ShrCreate(const TerrainRect& mapRect);
// The shore of a chunk's data and its dependency list (NUL-separated names ended by an empty
// one, or null); null, logged, when the chunk does not parse.
Shore* ShrLoad(const TerrainRect& mapRect, uint32_t bytes, const void* data, const char16_t* dependencies);
void ShrDestroy(Shore* shore);

// Moves the window when the eye entered another chunk, then animates the waves.
void ShrUpdate(Shore* shore, float elapsed, float waterHeight, const Vec3& eye);
// Colours are words of bytes B, G, R; the map passes its light group's secondary as A.
void ShrSetLight(Shore* shore, const Vec3& sunDirection, uint32_t colorA, float intensityA, uint32_t colorB,
                 float intensityB);
// Appends the seen cells' models; returns how many.
unsigned ShrRender(Shore* shore, TArray<HandleRec*>* models);

// The pieces of the build, for their tests.
// The strip of chain in the cell rectangle (x0, y0, x1, y1) for a wave texture of tw x th
// texels; vertices and indices are replaced.
void ShrBuildStrip(const ShrChain& chain, uint32_t tw, uint32_t th, const TerrainRect& cell,
                   TArray<ShrVertex>* vertices, TArray<uint16_t>* indices);
Vec2 ShrPointNormal(const ShrChain& chain, unsigned index);
// The alpha and the texture shift s of a wave phase t in [0, 1).
void ShrWavePhase(float t, float* alpha, float* s);
// The cell of chunk (x, y), or null (also outside the window).
ShrWaveSet* ShrGetCell(Shore* shore, int x, int y);
