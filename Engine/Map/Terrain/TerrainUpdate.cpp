#include "Engine/Map/Terrain/TerrainUpdate.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainChunkBox.h"
#include "Engine/Map/Terrain/TerrainChunkGeometry.h"
#include "Engine/Map/Terrain/TerrainChunkModel.h"
#include "Engine/Map/Terrain/TerrainLight.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Terrain/TerrainTexTask.h"

#include <math.h>

using ITerrain::BuildTask;
using ITerrain::ChunkTask;
using ITerrain::DecimateTask;
using ITerrain::TextureTask;

namespace {

constexpr float CELL_WORLD = TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE / 2;  // 1536
constexpr float CHUNK_WORLD = TERRAIN_XY_DIST * TERRAIN_CHUNK_SIZE;
constexpr float JUMP_SQUARED = CELL_WORLD * CELL_WORLD;
constexpr uint32_t URGENCY_IDLE = 3, URGENCY_NEAR = 10, URGENCY_JUMP = 5000;
constexpr uint32_t LEVEL_BUDGETS[MAP_TERRAIN_BUDGETS] = {3000, 5000, 5000000};
constexpr int64_t RELEASE_DECIMATE_ALLOWANCE = 5000000;
constexpr int32_t NO_CELL = (int32_t)0x80000000;
constexpr uint32_t NO_KEY = 0xFFFFFFFF;
constexpr uint32_t QUEUED_FLAGS = CHUNK_FLAG_BUILD_QUEUED | CHUNK_FLAG_PREDECIMATE_QUEUED | CHUNK_FLAG_TEXTURE_QUEUED;
constexpr unsigned VIS_LEVEL = 4;
constexpr int32_t VIS_EYE = 12;

constexpr uint32_t COST_BUILD_HIGH = 1000, COST_BUILD = 120;
constexpr uint32_t COST_GEOSET_NEW_HIGH = 1000, COST_GEOSET_NEW = 970, COST_GEOSET_HIGH = 130, COST_GEOSET = 100;
constexpr uint32_t COST_PREDECIMATE = 45, COST_LIGHT = 1000, COST_FIXUP = 5;

enum StepResult { STEP_DONE, STEP_OUT_OF_ALLOWANCE, STEP_NO_TASK };

int64_t s_lastAllowance;

int32_t FloorDiv(float offset, float unit) {
    float q = floorf(offset / unit);
    // Far off the terrain (or not a number) is one cell no window reaches.
    if (!(q > -1e9f && q < 1e9f))
        return NO_CELL;
    return (int32_t)q;
}

TerrainChunk* Lookup(Terrain* terrain, uint32_t x, uint32_t y) {
    const uint32_t coord[2] = {x, y};
    return ChunkLookup(&terrain->chunkMgr, coord);
}

bool InRect(const uint32_t r[4], uint32_t x, uint32_t y) {
    return x >= r[0] && x < r[2] && y >= r[1] && y < r[3];
}

void MarkForInstall(TerrainUpdateState* update, TerrainChunk* chunk) {
    if (!ChunkIsBuilt(chunk) || chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL))
        return;
    chunk->flags |= CHUNK_FLAG_AWAITING_INSTALL;
    update->installList.Add({chunk->coord[0], chunk->coord[1]});
}

void MarkForModeling(TerrainUpdateState* update, TerrainChunk* chunk) {
    if (chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING))
        return;
    chunk->flags |= CHUNK_FLAG_AWAITING_MODELING;
    update->modelingList.Add({chunk->coord[0], chunk->coord[1]});
}

void QueueChunkBuild(Terrain* terrain, TerrainChunk* chunk, uint32_t x, uint32_t y, uint32_t key) {
    chunk->flags |= QUEUED_FLAGS;
    TaskAdd(&terrain->taskMgr, TASK_BUILD, key, x, y);
    TaskAdd(&terrain->taskMgr, TASK_PREDECIMATE, key, x, y);
    TaskAdd(&terrain->taskMgr, TASK_TEXTURE, key, x, y);
}

// Opposite sides: west 0 / east 1, north 2 / south 3.
const int32_t SIDE_DX[DIRECTIONS] = {-1, 1, 0, 0};
const int32_t SIDE_DY[DIRECTIONS] = {0, 0, -1, 1};

TerrainChunk* BuiltAt(Terrain* terrain, const TerrainChunk* chunk, unsigned side) {
    int64_t nx = (int64_t)chunk->coord[0] + SIDE_DX[side], ny = (int64_t)chunk->coord[1] + SIDE_DY[side];
    if (nx < 0 || ny < 0 || nx >= terrain->chunkDims[0] || ny >= terrain->chunkDims[1])
        return nullptr;
    TerrainChunk* n = Lookup(terrain, (uint32_t)nx, (uint32_t)ny);
    return n && ChunkIsBuilt(n) ? n : nullptr;
}

void LinkNeighbours(Terrain* terrain, TerrainChunk* chunk) {
    for (unsigned side = 0; side < DIRECTIONS; ++side) {
        TerrainChunk* n = BuiltAt(terrain, chunk, side);
        chunk->neighbours[side] = n;
        if (!n)
            continue;
        unsigned back = side ^ 1;
        n->neighbours[back] = chunk;
        if (chunk->edges[side].count)
            n->edgeFlags |= (uint8_t)(1u << back);
        if (n->edges[back].count)
            chunk->edgeFlags |= (uint8_t)(1u << side);
    }
}

void SetCornersFromGrid(Terrain* terrain, TerrainChunk* chunk) {
    uint32_t sx = chunk->coord[0] * TERRAIN_CHUNK_SIZE, sy = chunk->coord[1] * TERRAIN_CHUNK_SIZE;
    uint32_t n = TERRAIN_CHUNK_SIZE;
    SampleGrid<float>& h = terrain->mapMgr.heights;
    const float corners[4] = {SampleGridAt(h, sx, sy), SampleGridAt(h, sx + n, sy), SampleGridAt(h, sx, sy + n),
                              SampleGridAt(h, sx + n, sy + n)};
    ChunkSetCorners(chunk, corners);
}

HandleRec* HighDetailGeoset(TerrainUpdateState* update) {
    ASSERT_MSG(update->highDetailVertices, "vertex");
    auto* indices = (uint16_t*)MEM_ALLOC(sizeof(uint16_t) * CHUNK_MAX_INDICES, 0);
    for (uint16_t q = 0; q < CHUNK_HIGH_VERTICES / 4; ++q) {
        uint16_t v = (uint16_t)(4 * q);
        const uint16_t quad[6] = {v, (uint16_t)(v + 1), (uint16_t)(v + 2), (uint16_t)(v + 2), (uint16_t)(v + 1),
                                  (uint16_t)(v + 3)};
        for (unsigned k = 0; k < 6; ++k)
            indices[6 * q + k] = quad[k];
    }
    HandleRec* geoset = GrGeosetCreate(CHUNK_HIGH_VERTICES, CHUNK_HIGH_FVF, update->highDetailVertices,
                                       CHUNK_MAX_INDICES, indices, GR_GEOSET_ADOPT_INDICES | GR_GEOSET_ADOPT_VERTICES);
    update->highDetailVertices = nullptr;
    return geoset;
}

StepResult BuildStep(TerrainUpdateState* update, Terrain* terrain, int64_t* allowance) {
    auto* task = (BuildTask*)TaskHead(&terrain->taskMgr, TASK_BUILD);
    ASSERT_MSG(task, "task");
    TerrainChunk* chunk = Lookup(terrain, task->x, task->y);
    ASSERT_MSG(chunk, "chunk");
    bool high = chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL);
    switch (task->phase) {
    case 0: {
        int64_t cost = high ? COST_BUILD_HIGH : COST_BUILD;
        if (*allowance < cost)
            return STEP_OUT_OF_ALLOWANCE;
        *allowance -= cost;
        if (!ChunkIsBuilt(chunk)) {
            ChunkSetCoord(chunk, task->x, task->y, terrain->bounds.x0, terrain->bounds.y1);
            LinkNeighbours(terrain, chunk);
            SetCornersFromGrid(terrain, chunk);
            ChunkMeasureDistance(chunk, terrain, update->camera);
            chunk->flags |= CHUNK_FLAG_BUILT;
        }
        if (chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL))
            ChunkBuildHighVertices(update, terrain, chunk->coord);
        else
            ChunkBuildLowVertices(update, terrain, chunk->coord);
        chunk->flags = (chunk->flags & ~CHUNK_FLAG_BUILD_QUEUED) | CHUNK_FLAG_AWAITING_GEOMETRY;
        task->phase = 1;
        return STEP_DONE;
    }
    case 1: {
        bool fresh = chunk->FlagTest(CHUNK_FLAG_NEW_GEOMETRY);
        int64_t cost = fresh ? (high ? COST_GEOSET_NEW_HIGH : COST_GEOSET_NEW) : (high ? COST_GEOSET_HIGH : COST_GEOSET);
        if (*allowance < cost)
            return STEP_OUT_OF_ALLOWANCE;
        *allowance -= cost;
        ASSERT_MSG(ChunkIsBuilt(chunk), "ChunkIsBuilt(chunk)");
        if (fresh) {
            ChunkBuildErrors(update, terrain, chunk->coord);
            ChunkBuildPeaks(update, terrain, chunk->coord);
            chunk->flags &= ~CHUNK_FLAG_NEW_GEOMETRY;
        }
        HandleRec* geoset;
        if (high) {
            geoset = HighDetailGeoset(update);
        } else {
            // The build's phase 0 may have run for another chunk since: make this one's again.
            ChunkBuildLowVertices(update, terrain, chunk->coord);
            geoset = GrGeosetCreate(LOD_VERTEX_COUNT, CHUNK_LOW_FVF, update->scratchVertices, 0, nullptr, 0);
        }
        ChunkSetPendingGeoset(chunk, geoset);
        HandleCloseOptional(geoset);
        chunk->flags = (chunk->flags & ~CHUNK_FLAG_AWAITING_GEOMETRY) | CHUNK_FLAG_GEOMETRY_BUILT;
        MarkForInstall(update, chunk);
        TaskFinishHead(&terrain->taskMgr, TASK_BUILD);
        return STEP_DONE;
    }
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'task->phase'");
        return STEP_NO_TASK;
    }
}

StepResult PredecimateStep(TerrainUpdateState* update, Terrain* terrain, int64_t* allowance) {
    auto* task = (ChunkTask*)TaskHead(&terrain->taskMgr, TASK_PREDECIMATE);
    ASSERT_MSG(task, "task");
    if (*allowance <= COST_PREDECIMATE - 1)
        return STEP_OUT_OF_ALLOWANCE;
    *allowance -= COST_PREDECIMATE;
    TerrainChunk* chunk = Lookup(terrain, task->x, task->y);
    if (chunk && ChunkIsBuilt(chunk)) {
        chunk->flags &= ~CHUNK_FLAG_PREDECIMATE_QUEUED;
        ChunkPredecimate(chunk, update->camera, &update->decimationList);
    }
    TaskFinishHead(&terrain->taskMgr, TASK_PREDECIMATE);
    return STEP_DONE;
}

int64_t LeafCost(const TerrainChunk* chunk) {
    int64_t leaves = chunk->boxA.chain.count;
    int64_t cost = (leaves * 1433 + 204800) / 1024;
    return cost < 1000 ? cost : 1000;
}

StepResult DecimateStep(TerrainUpdateState* update, Terrain* terrain, int64_t* allowance) {
    auto* task = (DecimateTask*)TaskHead(&terrain->taskMgr, TASK_DECIMATE);
    ASSERT_MSG(task, "task");
    switch (task->phase) {
    case 0:
        // The list grows while it is walked: triangulating a chunk can queue its neighbours.
        while (update->decimationPos < update->decimationList.Count()) {
            TrnChunkCoord c = update->decimationList[update->decimationPos];
            TerrainChunk* chunk = Lookup(terrain, c.x, c.y);
            if (chunk && ChunkIsBuilt(chunk) && chunk->FlagTest(CHUNK_FLAG_AWAITING_TRIANGULATION)) {
                int64_t cost = LeafCost(chunk);
                if (*allowance < cost)
                    return STEP_OUT_OF_ALLOWANCE;
                *allowance -= cost;
                ChunkTriangulate(chunk, terrain->chunkDims, &update->decimationList, &update->fixupList);
                ChunkRequestResend(chunk, &update->fixupList);
                MarkForModeling(update, chunk);
                MarkForInstall(update, chunk);
            }
            ++update->decimationPos;
        }
        task->phase = update->fixupList.Count() ? 1 : 2;
        return STEP_DONE;
    case 1:
        while (update->fixupPos < update->fixupList.Count()) {
            if (*allowance < COST_FIXUP)
                return STEP_OUT_OF_ALLOWANCE;
            *allowance -= COST_FIXUP;
            TrnFixup f = update->fixupList[update->fixupPos++];
            TerrainChunk* sender = Lookup(terrain, f.x, f.y);
            TerrainChunk* receiver = sender && ChunkIsBuilt(sender) ? BuiltAt(terrain, sender, f.direction) : nullptr;
            if (!receiver) {
                // The neighbour left: nothing is owed to it any more.
                if (sender)
                    sender->m_splitsToBeSent &= (uint8_t)~(1u << f.direction);
                continue;
            }
            ChunkReceiveSplits(sender, terrain->chunkDims, receiver, f.direction, &update->fixupList);
            MarkForModeling(update, receiver);
            MarkForInstall(update, receiver);
        }
        task->phase = 2;
        return STEP_DONE;
    case 2:
        while (update->modelingPos < update->modelingList.Count()) {
            TrnChunkCoord c = update->modelingList[update->modelingPos];
            TerrainChunk* chunk = Lookup(terrain, c.x, c.y);
            if (chunk && ChunkIsBuilt(chunk) && chunk->FlagTest(CHUNK_FLAG_AWAITING_MODELING)) {
                int64_t leaves = chunk->boxA.chain.count;
                int64_t cost = leaves + 100 < 1000 ? leaves + 100 : 1000;
                if (*allowance < cost)
                    return STEP_OUT_OF_ALLOWANCE;
                *allowance -= cost;
                // A list made for this install point and not installed yet is made again.
                MemFree(chunk->pendingIndices);
                chunk->pendingIndices = nullptr;
                ChunkBuildIndexList(chunk);
            }
            ++update->modelingPos;
        }
        update->decimationList.Trim(0);
        update->fixupList.Trim(0);
        update->modelingList.Trim(0);
        update->decimationPos = update->fixupPos = update->modelingPos = 0;
        TaskFinishHead(&terrain->taskMgr, TASK_DECIMATE);
        return STEP_DONE;
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'phase'");
        return STEP_NO_TASK;
    }
}

StepResult LightStep(TerrainUpdateState*, Terrain* terrain, int64_t* allowance) {
    auto* task = (ChunkTask*)TaskHead(&terrain->taskMgr, TASK_LIGHT);
    ASSERT_MSG(task, "task");
    if (*allowance <= COST_LIGHT - 1)
        return STEP_OUT_OF_ALLOWANCE;
    *allowance -= COST_LIGHT;
    TerrainChunk* chunk = Lookup(terrain, task->x, task->y);
    if (chunk && ChunkIsBuilt(chunk)) {
        chunk->flags = (chunk->flags & ~CHUNK_FLAG_LIGHT_QUEUED) | CHUNK_FLAG_LIGHTING;
        uint32_t x0 = task->x * TERRAIN_CHUNK_SIZE, y0 = task->y * TERRAIN_CHUNK_SIZE;
        TerrainIntensityUpdateRect(&terrain->texMgr, terrain,
                                   TerrainVertexRect{x0, y0, x0 + TERRAIN_CHUNK_SIZE + 1, y0 + TERRAIN_CHUNK_SIZE + 1});
        chunk->flags &= ~CHUNK_FLAG_LIGHTING;
    }
    TaskFinishHead(&terrain->taskMgr, TASK_LIGHT);
    return STEP_DONE;
}

StepResult TextureStep(TerrainUpdateState* update, Terrain* terrain, int64_t* allowance) {
    auto* task = (TextureTask*)TaskHead(&terrain->taskMgr, TASK_TEXTURE);
    ASSERT_MSG(task, "task");
    TerrainChunk* chunk = Lookup(terrain, task->x, task->y);
    if (task->phase == 0) {
        if (chunk && ChunkIsBuilt(chunk))
            TerrainTexPrepareChunk(terrain, chunk, task);
        else
            TaskFinishHead(&terrain->taskMgr, TASK_TEXTURE);
        return STEP_DONE;
    }
    ASSERT_MSG(chunk, "chunk");
    bool out;
    switch (task->phase) {
    case 1:
        out = TerrainTexShadowPass(terrain, chunk, task, allowance);
        break;
    case 2:
        out = TerrainTexLightPass(terrain, chunk, task, allowance);
        break;
    case 3:
        out = TerrainTexLowBlendPass(terrain, chunk, task, allowance);
        break;
    case 4:
        out = TerrainTexHighBlendPass(terrain, chunk, task, allowance);
        break;
    case 5: {
        bool done = false;
        out = TerrainTexFinishPass(terrain, chunk, task, allowance, &done);
        if (done) {
            MarkForInstall(update, chunk);
            chunk->flags &= ~CHUNK_FLAG_TEXTURING;
            TaskFinishHead(&terrain->taskMgr, TASK_TEXTURE);
        }
        break;
    }
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'task->phase'");
        return STEP_NO_TASK;
    }
    return out ? STEP_OUT_OF_ALLOWANCE : STEP_DONE;
}

StepResult RunStep(TerrainUpdateState* update, Terrain* terrain, int64_t* allowance) {
    switch (terrain->taskMgr.m_activeTask) {
    case TASK_NONE:
        return STEP_NO_TASK;
    case TASK_BUILD:
        return BuildStep(update, terrain, allowance);
    case TASK_PREDECIMATE:
        return PredecimateStep(update, terrain, allowance);
    case TASK_DECIMATE:
        return DecimateStep(update, terrain, allowance);
    case TASK_LIGHT:
        return LightStep(update, terrain, allowance);
    case TASK_TEXTURE:
        return TextureStep(update, terrain, allowance);
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'taskType'");
        return STEP_NO_TASK;
    }
}

void Install(TerrainUpdateState* update, Terrain* terrain) {
    for (unsigned i = 0; i < update->installList.Count(); ++i) {
        TerrainChunk* chunk = Lookup(terrain, update->installList[i].x, update->installList[i].y);
        ASSERT_MSG(chunk && ChunkIsBuilt(chunk) && chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL),
                   "ChunkIsBuilt(chunk) && chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL)");
        ChunkInstall(chunk, terrain);
    }
    update->installList.Trim(0);
}

void Reevaluate(TerrainUpdateState* update, Terrain* terrain) {
    update->flags &= ~UPDATE_FLAG_REEVALUATE;
    bool any = false;
    const uint32_t* r = update->activeRect;
    for (uint32_t y = r[1]; y < r[3]; ++y)
        for (uint32_t x = r[0]; x < r[2]; ++x) {
            TerrainChunk* chunk = Lookup(terrain, x, y);
            if (!chunk || !ChunkIsBuilt(chunk))
                continue;
            any = true;
            uint32_t ask = ChunkMeasureDistance(chunk, terrain, update->camera);
            if (ask == 1 && !chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED)) {
                QueueChunkBuild(terrain, chunk, x, y, update->generation);
            } else if (ask == 2 && !chunk->FlagTest(CHUNK_FLAG_TEXTURE_QUEUED)) {
                chunk->flags |= CHUNK_FLAG_TEXTURE_QUEUED;
                TaskAdd(&terrain->taskMgr, TASK_TEXTURE, update->generation, x, y);
            }
            if (!chunk->FlagTest(CHUNK_FLAG_PREDECIMATE_QUEUED)) {
                chunk->flags |= CHUNK_FLAG_PREDECIMATE_QUEUED;
                TaskAdd(&terrain->taskMgr, TASK_PREDECIMATE, update->generation, x, y);
            }
        }
    if (any)
        TaskAddDecimate(&terrain->taskMgr, TASK_DECIMATE, update->generation);
}

void Activate(TerrainUpdateState* update, Terrain* terrain, const uint32_t r[4], uint32_t options) {
    uint32_t add = QUEUED_FLAGS | (options & TERRAIN_REFRESH_LIGHT ? CHUNK_FLAG_LIGHT_QUEUED : 0) |
                   (options & TERRAIN_REFRESH_GEOMETRY ? CHUNK_FLAG_NEW_GEOMETRY : 0);
    bool any = false;
    ChunkRectIter iter;
    for (ChunkRectIterInit(&iter, &terrain->chunkMgr, r[0], r[1], r[2], r[3]); !ChunkRectIterDone(iter);
         ChunkRectIterNext(&iter)) {
        TerrainChunk* chunk = ChunkGetOrCreate(&iter);
        if (chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED))
            continue;
        chunk->flags |= add;
        QueueChunkBuild(terrain, chunk, iter.x, iter.y, update->generation);
        if (options & TERRAIN_REFRESH_LIGHT)
            TaskAdd(&terrain->taskMgr, TASK_LIGHT, update->generation, iter.x, iter.y);
        any = true;
    }
    if (any)
        TaskAddDecimate(&terrain->taskMgr, TASK_DECIMATE, update->generation);
}

// Runs the decimate task in progress to its end, so that no list names a released chunk.
void FinishDecimate(TerrainUpdateState* update, Terrain* terrain) {
    if (terrain->taskMgr.m_activeTask != TASK_DECIMATE || !TaskHead(&terrain->taskMgr, TASK_DECIMATE))
        return;
    int64_t allowance = RELEASE_DECIMATE_ALLOWANCE;
    TerrainTask* task = TaskHead(&terrain->taskMgr, TASK_DECIMATE);
    while (TaskHead(&terrain->taskMgr, TASK_DECIMATE) == task && allowance > 0)
        if (DecimateStep(update, terrain, &allowance) != STEP_DONE)
            break;
}

void ReleaseRect(TerrainUpdateState* update, Terrain* terrain, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    if (x0 >= x1 || y0 >= y1)
        return;
    FinishDecimate(update, terrain);
    const uint32_t r[4] = {x0, y0, x1, y1};
    if (update->scratchChunk[0] >= 0 && InRect(r, (uint32_t)update->scratchChunk[0], (uint32_t)update->scratchChunk[1]))
        update->scratchChunk[0] = -1;
    TaskMgr* tasks = &terrain->taskMgr;
    ChunkRectIter iter;
    for (ChunkRectIterInit(&iter, &terrain->chunkMgr, x0, y0, x1, y1); !ChunkRectIterDone(iter);
         ChunkRectIterNext(&iter)) {
        const uint32_t coord[2] = {iter.x, iter.y};
        TerrainChunk* chunk = ChunkLookup(&terrain->chunkMgr, coord);
        if (!chunk)
            continue;
        if (chunk->FlagTest(CHUNK_FLAG_AWAITING_GEOMETRY)) {
            // Its build stands at the head between its phases.
            TaskFinishHead(tasks, TASK_BUILD);
            chunk->flags &= ~CHUNK_FLAG_AWAITING_GEOMETRY;
            // The high-detail vertices made for it are dropped with it.
            MemFree(update->highDetailVertices);
            update->highDetailVertices = nullptr;
        } else if (chunk->FlagTest(CHUNK_FLAG_TEXTURING)) {
            TerrainTexAbortChunk(terrain, chunk);
            TaskFinishHead(tasks, TASK_TEXTURE);
            chunk->flags &= ~CHUNK_FLAG_TEXTURING;
        }
        const uint32_t queued[4][2] = {{CHUNK_FLAG_BUILD_QUEUED, TASK_BUILD},
                                       {CHUNK_FLAG_PREDECIMATE_QUEUED, TASK_PREDECIMATE},
                                       {CHUNK_FLAG_LIGHT_QUEUED, TASK_LIGHT},
                                       {CHUNK_FLAG_TEXTURE_QUEUED, TASK_TEXTURE}};
        for (const auto& q : queued)
            if (chunk->FlagTest(q[0])) {
                TaskRemoveForChunk(tasks, q[1], iter.x, iter.y);
                chunk->flags &= ~q[0];
            }
        // Light tasks queued by a rebuild set no flag.
        TaskRemoveForChunk(tasks, TASK_LIGHT, iter.x, iter.y);
        if (chunk->FlagTest(CHUNK_FLAG_AWAITING_INSTALL)) {
            TArray<TrnChunkCoord>& list = update->installList;
            unsigned i = 0;
            while (i < list.Count() && !(list[i].x == iter.x && list[i].y == iter.y))
                ++i;
            ASSERT_MSG(i < list.Count(), "ptr != term");
            list.DeleteUnordered(i);
        }
        for (unsigned side = 0; side < DIRECTIONS; ++side) {
            TerrainChunk* n = BuiltAt(terrain, chunk, side);
            if (!n)
                continue;
            n->neighbours[side ^ 1] = nullptr;
            n->edgeFlags &= (uint8_t)~(1u << (side ^ 1));
        }
        MemFree(chunk->pendingIndices);
        chunk->pendingIndices = nullptr;
        chunk->pendingIndexCount = chunk->pendingUsedVertices = 0;
        ChunkRelease(&iter);
    }
    // The decimate task's own lists may still name released chunks only past their ends.
}

void MoveWindow(TerrainUpdateState* update, Terrain* terrain) {
    uint32_t radius = update->viewChunks * TerrainGetDetailLevel();
    int64_t r = radius < TERRAIN_MAX_WINDOW_RADIUS ? radius : TERRAIN_MAX_WINDOW_RADIUS;
    auto clamp = [](int64_t v, uint32_t limit) { return (uint32_t)(v < 0 ? 0 : v > limit ? limit : v); };
    int64_t cx = update->cameraChunk[0], cy = update->cameraChunk[1];
    uint32_t w[4] = {clamp(cx - r, terrain->chunkDims[0]), clamp(cy - r, terrain->chunkDims[1]),
                     clamp(cx + r + 1, terrain->chunkDims[0]), clamp(cy + r + 1, terrain->chunkDims[1])};
    if (w[0] >= w[2] || w[1] >= w[3])
        w[0] = w[1] = w[2] = w[3] = 0;
    uint32_t* a = update->activeRect;
    if (w[0] == a[0] && w[1] == a[1] && w[2] == a[2] && w[3] == a[3])
        return;
    // The old window outside the new one, as up to four bands.
    if (a[0] < a[2] && a[1] < a[3]) {
        bool meet = w[0] < w[2] && w[0] < a[2] && a[0] < w[2] && w[1] < a[3] && a[1] < w[3];
        if (!meet) {
            ReleaseRect(update, terrain, a[0], a[1], a[2], a[3]);
        } else {
            uint32_t iy0 = a[1] > w[1] ? a[1] : w[1], iy1 = a[3] < w[3] ? a[3] : w[3];
            ReleaseRect(update, terrain, a[0], a[1], a[2], iy0);
            ReleaseRect(update, terrain, a[0], iy1, a[2], a[3]);
            ReleaseRect(update, terrain, a[0], iy0, a[0] > w[0] ? a[0] : w[0], iy1);
            ReleaseRect(update, terrain, a[2] < w[2] ? a[2] : w[2], iy0, a[2], iy1);
        }
    }
    // Then the new window outside the old one, row by row.
    if (w[0] < w[2]) {
        bool any = false;
        for (uint32_t y = w[1]; y < w[3]; ++y)
            for (uint32_t x = w[0]; x < w[2]; ++x) {
                if (InRect(a, x, y))
                    continue;
                ChunkRectIter iter;
                ChunkRectIterInit(&iter, &terrain->chunkMgr, x, y, x + 1, y + 1);
                TerrainChunk* chunk = ChunkGetOrCreate(&iter);
                if (chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED))
                    continue;
                QueueChunkBuild(terrain, chunk, x, y, update->generation);
                any = true;
            }
        if (any)
            TaskAddDecimate(&terrain->taskMgr, TASK_DECIMATE, update->generation);
    }
    for (unsigned i = 0; i < 4; ++i)
        a[i] = w[i];
}

void CheckClient(Terrain* terrain) {
    ASSERT_MSG(terrain, "terrainPtr");
    ASSERT_MSG(terrain->type == TERRAIN_TYPE_CLIENT, "terrainPtr->type == TERRAIN_TYPE_CLIENT");
}

}  // namespace

void TerrainUpdateInit(TerrainUpdateState* update) {
    update->lastKey = 0;
    for (uint32_t& v : update->activeRect)
        v = 0;
    update->generation = 0;
    update->urgency = URGENCY_IDLE;
    update->levelBudget = URGENCY_IDLE;
    update->scratchChunk[0] = update->scratchChunk[1] = -1;
    update->camera[0] = -50000;
    update->camera[1] = 50000;
    update->camera[2] = 0;
    update->cameraVector[0] = update->cameraVector[1] = update->cameraVector[2] = 0;
    update->cameraChunk[0] = update->cameraChunk[1] = NO_CELL;
    update->cameraCell[0] = update->cameraCell[1] = NO_CELL;
    update->flags = 0;
    update->modelingPos = update->fixupPos = update->decimationPos = 0;
    update->scratchVertices = nullptr;
    update->highDetailVertices = nullptr;
    update->viewChunks = 8;
    update->viewDistance = 25000;
}

void TerrainSetViewRadius(TerrainUpdateState* update, float viewDistance) {
    update->viewDistance = viewDistance;
    float chunks = roundf(viewDistance / CHUNK_WORLD);
    // A distance off every window still gets the largest one.
    update->viewChunks = !(chunks >= 3) ? 3 : chunks > 4096 ? 4096 : (uint32_t)chunks;
}

void TerrainUpdateDestroy(TerrainUpdateState* update) {
    MemFree(update->scratchVertices);
    MemFree(update->highDetailVertices);
    update->scratchVertices = nullptr;
    update->highDetailVertices = nullptr;
    update->scratchChunk[0] = update->scratchChunk[1] = -1;
    update->installList.Clear();
    update->modelingList.Clear();
    update->fixupList.Clear();
    update->decimationList.Clear();
}

void TerrainStepLoop(TerrainUpdateState* update, Terrain* terrain, uint32_t budget) {
    s_lastAllowance = 0;
    if (update->flags & UPDATE_FLAG_HOLD)
        return;
    TaskMgr* tasks = &terrain->taskMgr;
    if (!tasks->taskCount && (update->flags & UPDATE_FLAG_REEVALUATE)) {
        Reevaluate(update, terrain);
        if (!tasks->taskCount)
            return;
    }
    uint32_t value = budget;
    if (!value)
        value = update->levelBudget > update->urgency ? update->levelBudget : update->urgency;
    int64_t allowance = (int64_t)TERRAIN_WORK_UNITS * value;
    if (update->urgency == URGENCY_JUMP)
        update->urgency = URGENCY_IDLE;
    else if (update->urgency > URGENCY_IDLE)
        --update->urgency;
    s_lastAllowance = allowance;
    if (allowance <= 0)
        return;
    for (;;) {
        uint32_t key = TaskCurrentKey(tasks);
        if (key != update->lastKey) {
            Install(update, terrain);
            update->lastKey = key;
            if (update->flags & UPDATE_FLAG_REEVALUATE)
                Reevaluate(update, terrain);
        }
        StepResult result = RunStep(update, terrain, &allowance);
        if (result == STEP_NO_TASK)
            return;
        if (!tasks->taskCount) {
            update->generation = 0;
            update->lastKey = NO_KEY;
        }
        if (allowance < 1 || result == STEP_OUT_OF_ALLOWANCE)
            return;
    }
}

int64_t TerrainLastAllowance() {
    return s_lastAllowance;
}

void TerrainUpdate(Terrain* terrain, const float camera[3], const float cameraVector[3], bool runTasks) {
    CheckClient(terrain);
    TerrainUpdateState* update = &terrain->update;
    float bx = terrain->bounds.x0, by = terrain->bounds.y1;
    int32_t hx = FloorDiv(camera[0] - bx, CELL_WORLD), hy = FloorDiv(by - camera[1], CELL_WORLD);
    update->flags &= ~UPDATE_FLAG_NEAR_PENDING;
    if (hx >= 0 && hy >= 0 && hx != NO_CELL && hy != NO_CELL) {
        static const int8_t OFFSETS[4][4][2] = {{{-1, -1}, {0, -1}, {-1, 0}, {0, 0}},
                                               {{0, -1}, {1, -1}, {1, 0}, {0, 0}},
                                               {{-1, 0}, {-1, 1}, {0, 1}, {0, 0}},
                                               {{1, 0}, {0, 1}, {1, 1}, {0, 0}}};
        int32_t cx = hx / 2, cy = hy / 2;
        unsigned q = (unsigned)(hx % 2 + 2 * (hy % 2));
        for (const auto& o : OFFSETS[q]) {
            int64_t x = (int64_t)cx + o[0], y = (int64_t)cy + o[1];
            if (x < 0 || y < 0 || x >= terrain->chunkDims[0] || y >= terrain->chunkDims[1])
                continue;
            TerrainChunk* chunk = Lookup(terrain, (uint32_t)x, (uint32_t)y);
            if (chunk && chunk->FlagTest(CHUNK_FLAG_NEAR_PENDING)) {
                update->flags |= UPDATE_FLAG_NEAR_PENDING;
                break;
            }
        }
    }
    float dx = camera[0] - update->camera[0], dy = camera[1] - update->camera[1];
    uint32_t previous = update->urgency;
    update->urgency = dx * dx + dy * dy > JUMP_SQUARED              ? URGENCY_JUMP
                      : (update->flags & UPDATE_FLAG_NEAR_PENDING) ? URGENCY_NEAR
                                                                   : URGENCY_IDLE;
    if (update->flags & UPDATE_FLAG_CARRY_URGENCY) {
        update->flags &= ~UPDATE_FLAG_CARRY_URGENCY;
        if (previous > update->urgency)
            update->urgency = previous;
    }
    if (!runTasks)
        update->flags |= UPDATE_FLAG_CARRY_URGENCY;
    if (hx != update->cameraCell[0] || hy != update->cameraCell[1]) {
        ++update->generation;
        update->cameraCell[0] = hx;
        update->cameraCell[1] = hy;
        int32_t chx = FloorDiv(camera[0] - bx, CHUNK_WORLD), chy = FloorDiv(by - camera[1], CHUNK_WORLD);
        if (chx != update->cameraChunk[0] || chy != update->cameraChunk[1]) {
            update->cameraChunk[0] = chx;
            update->cameraChunk[1] = chy;
            MoveWindow(update, terrain);
        }
        update->flags |= UPDATE_FLAG_REEVALUATE;
    }
    for (unsigned i = 0; i < 3; ++i) {
        update->camera[i] = camera[i];
        update->cameraVector[i] = cameraVector ? cameraVector[i] : 0;
    }
    if (runTasks)
        TerrainStepLoop(update, terrain, 0);
}

void TerrainRender(Terrain* terrain, unsigned pass, TArray<HandleRec*>* models) {
    CheckClient(terrain);
    ASSERT_MSG(models, "models");
    TerrainUpdateState* update = &terrain->update;
    const uint32_t* a = update->activeRect;
    ASSERT_MSG(a[0] <= a[2] && a[1] <= a[3], "MathRectIsValid(rect)");
    unsigned chunks = (a[2] - a[0]) * (a[3] - a[1]);
    if (!chunks)
        return;
    if (models->Capacity() < models->Count() + 2 * chunks)
        models->SetCapacity(models->Count() + 2 * chunks);
    const uint32_t* end;
    const uint32_t* rows = MapVisGetLevel(pass, VIS_LEVEL, &end);
    const unsigned words = MapVisGetLevelWords(VIS_LEVEL);
    const int64_t rowCount = (end - rows) / words;
    for (uint32_t y = a[1]; y < a[3]; ++y) {
        int64_t row = (int64_t)y - update->cameraChunk[1] + VIS_EYE;
        if (row < 0 || row >= rowCount)
            continue;
        for (uint32_t x = a[0]; x < a[2]; ++x) {
            int64_t bit = (int64_t)x - update->cameraChunk[0] + VIS_EYE;
            if (bit < 0 || bit >= 32 * (int64_t)words || !(rows[row * words + bit / 32] >> (bit % 32) & 1))
                continue;
            TerrainChunk* chunk = Lookup(terrain, x, y);
            if (!chunk || !ChunkIsBuilt(chunk))
                continue;
            ChunkUpdateDebugModel(chunk, terrain);
            if (HandleRec* model = chunk->graphics[CHUNK_MODEL])
                models->Add(model);
            if (HandleRec* debug = chunk->graphics[CHUNK_DEBUG_MODEL])
                models->Add(debug);
        }
    }
}

void TerrainSetHold(Terrain* terrain, bool enable) {
    CheckClient(terrain);
    if (enable)
        terrain->update.flags &= ~UPDATE_FLAG_HOLD;
    else
        terrain->update.flags |= UPDATE_FLAG_HOLD;
}

void TerrainSetBudget(Terrain* terrain, unsigned level) {
    CheckClient(terrain);
    ASSERT_MSG(level < MAP_TERRAIN_BUDGETS, "budget < MAP_TERRAIN_BUDGETS");
    terrain->update.levelBudget = LEVEL_BUDGETS[level];
}

void TerrainFlush(TerrainUpdateState* update, Terrain* terrain) {
    if (terrain->taskMgr.taskCount)
        TerrainStepLoop(update, terrain, TERRAIN_FLUSH_BUDGET);
}

void TerrainWaitChunk(TerrainUpdateState* update, Terrain* terrain, const uint32_t coord[2], uint32_t budget) {
    uint32_t saved = update->flags;
    update->flags &= ~UPDATE_FLAG_HOLD;
    if (update->urgency == URGENCY_JUMP) {
        TerrainStepLoop(update, terrain, URGENCY_JUMP);
    } else {
        for (;;) {
            TerrainChunk* chunk = ChunkLookup(&terrain->chunkMgr, coord);
            // A chunk whose tasks have all run (or that left the window) waits no longer.
            if (!chunk || !chunk->FlagTest(CHUNK_FLAG_UNTRIANGULATED) || !terrain->taskMgr.taskCount)
                break;
            TerrainStepLoop(update, terrain, budget);
        }
    }
    update->flags = saved;
}

void TerrainRefreshRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t options) {
    ++update->generation;
    Activate(update, terrain, rect, options);
}

void TerrainRebuildRect(TerrainUpdateState* update, Terrain* terrain, const uint32_t rect[4], uint32_t options) {
    ++update->generation;
    bool anyBuild = false;
    for (uint32_t y = rect[1]; y < rect[3]; ++y)
        for (uint32_t x = rect[0]; x < rect[2]; ++x) {
            TerrainChunk* chunk = Lookup(terrain, x, y);
            if (!chunk || !ChunkIsBuilt(chunk))
                continue;
            if (options & TERRAIN_REFRESH_LIGHT)
                TaskAdd(&terrain->taskMgr, TASK_LIGHT, update->generation, x, y);
            if (!(options & TERRAIN_REFRESH_GEOMETRY))
                continue;
            if (chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) && !chunk->FlagTest(CHUNK_FLAG_BUILD_QUEUED)) {
                QueueChunkBuild(terrain, chunk, x, y, update->generation);
                anyBuild = true;
            } else if (!chunk->FlagTest(CHUNK_FLAG_TEXTURE_QUEUED)) {
                chunk->flags |= CHUNK_FLAG_TEXTURE_QUEUED;
                TaskAdd(&terrain->taskMgr, TASK_TEXTURE, update->generation, x, y);
            }
        }
    if (anyBuild)
        TaskAddDecimate(&terrain->taskMgr, TASK_DECIMATE, update->generation);
}
