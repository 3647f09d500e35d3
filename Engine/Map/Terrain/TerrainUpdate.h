#pragma once
// The terrain's per-frame update: chunk records exist only in an active window of chunks
// around the camera. Chunks entering the window, or whose level of detail or texture must
// change, get tasks keyed by the generation they were queued in; a step loop runs them within
// a work allowance, and the results of one generation are installed into the drawn chunks
// all at once when the scheduler's key changes (an install point), so the screen never shows
// half of a generation.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/TerrainLod.h"

#include <stdint.h>

struct Terrain;
struct TerrainHighVertex;
struct HandleRec;

// The plain chunk vertex: position, normal, one texture coordinate pair.
struct TerrainLowVertex {
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(TerrainLowVertex) == 32);

constexpr uint32_t UPDATE_FLAG_NEAR_PENDING = 0x1;
constexpr uint32_t UPDATE_FLAG_HOLD = 0x2;
constexpr uint32_t UPDATE_FLAG_REEVALUATE = 0x4;
constexpr uint32_t UPDATE_FLAG_CARRY_URGENCY = 0x8;

constexpr unsigned MAP_TERRAIN_BUDGETS = 3;
constexpr uint32_t TERRAIN_FLUSH_BUDGET = 5000;
constexpr uint32_t TERRAIN_WORK_UNITS = 1000;  // allowance units per budget value
constexpr uint32_t TERRAIN_MAX_WINDOW_RADIUS = 12;

// Activation and rebuild options.
constexpr uint32_t TERRAIN_REFRESH_GEOMETRY = 0x1;
constexpr uint32_t TERRAIN_REFRESH_LIGHT = 0x2;

struct TerrainUpdateState {
    uint32_t lastKey;        // scheduler key at the last install point; ~0 once the queues ran empty
    uint32_t activeRect[4];  // chunks x0, y0, x1, y1 (half open) that have records
    uint32_t generation;     // key of newly queued tasks
    uint32_t urgency;        // budget value from camera movement
    uint32_t levelBudget;    // budget value of the budget level
    int32_t scratchChunk[2];  // chunk whose vertices scratchVertices holds, -1 when none
    float camera[3];
    float cameraVector[3];
    int32_t cameraChunk[2];
    int32_t cameraCell[2];  // half-chunk cell
    uint32_t flags;
    uint32_t modelingPos, fixupPos, decimationPos;  // where the decimate phases resume
    TArray<TrnChunkCoord> installList;
    TArray<TrnChunkCoord> modelingList;
    TArray<TrnFixup> fixupList;
    TArray<TrnChunkCoord> decimationList;
    TerrainLowVertex* scratchVertices;      // 1089, by vertex id; made on first use
    TerrainHighVertex* highDetailVertices;  // 4096, until the build task takes them
    uint32_t viewChunks;  // window radius in chunks before the detail level
    float viewDistance;   // world units, from the terrain chunk's header

    TerrainUpdateState() : installList(32), modelingList(32), fixupList(21), decimationList(32) {}
};

void TerrainUpdateInit(TerrainUpdateState* update);
// The active window's radius from the view distance.
void TerrainSetViewRadius(TerrainUpdateState* update, float viewDistance);
void TerrainUpdateDestroy(TerrainUpdateState* update);

// Camera bookkeeping, then with runTasks the step loop at the budget level's allowance.
void TerrainUpdate(Terrain* terrain, const float camera[3], const float cameraVector[3], bool runTasks);
// Appends the models of the built chunks the pass's visibility grid shows.
void TerrainRender(Terrain* terrain, unsigned pass, TArray<HandleRec*>* models);
// enable false holds the step loop (the window still moves and queues).
void TerrainSetHold(Terrain* terrain, bool enable);
void TerrainSetBudget(Terrain* terrain, unsigned level);
// When tasks are queued, one step loop at the flush budget.
void TerrainFlush(TerrainUpdateState* update, Terrain* terrain);
// Runs held work too, until the chunk has its first triangulation.
void TerrainWaitChunk(TerrainUpdateState* update, Terrain* terrain, const uint32_t chunk[2], uint32_t budget);
// New generation; chunks of the rectangle not already queued are built and textured again.
void TerrainRefreshRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t options);
// New generation; the rectangle's built chunks get new light, geometry or texture.
void TerrainRebuildRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t options);
// The step loop with a budget value; 0 takes the level's and the urgency's.
void TerrainStepLoop(TerrainUpdateState* update, Terrain* terrain, uint32_t budget);
// The allowance in units the last step loop started with (0 when it returned early).
int64_t TerrainLastAllowance();
