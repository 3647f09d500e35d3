#include "Engine/Map/Terrain/TerrainChunkModel.h"

#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/Terrain/Terrain.h"

namespace {

constexpr uint32_t FENCE_GREEN = 0x6000FF00;
constexpr uint32_t FENCE_BLUE = 0x600F0FFF;
constexpr uint32_t FENCE_MATERIAL_FLAGS = 0xC0;
constexpr float FENCE_HALF_WIDTH = 12;
constexpr float FENCE_DROP = 50;

void Release(HandleRec*& handle) {
    HandleCloseOptional(handle);
    handle = nullptr;
}

// Moves the pending handle into the installed slot.
void Promote(TerrainChunk* chunk, unsigned installed, unsigned pending) {
    Release(chunk->graphics[installed]);
    chunk->graphics[installed] = chunk->graphics[pending];
    chunk->graphics[pending] = nullptr;
}

struct Fence {
    bool row;             // along a sample row (else a column)
    uint32_t line;        // the row's y or the column's x, in samples
    uint32_t start;       // first sample along the line
    uint32_t color;
};

HGrGeoset FenceGeoset(Terrain* terrain, const Fence& fence) {
    float vertices[CHUNK_FENCE_VERTICES][3];
    uint16_t indices[CHUNK_FENCE_INDICES];
    auto at = [&](uint32_t along, float out[3]) {
        uint32_t sx = fence.row ? along : fence.line, sy = fence.row ? fence.line : along;
        out[0] = terrain->bounds.x0 + TERRAIN_XY_DIST * (float)sx;
        out[1] = terrain->bounds.y1 - TERRAIN_XY_DIST * (float)sy;
        out[2] = SampleGridAt(terrain->mapMgr.heights, sx, sy);
    };
    static const uint16_t STEP_INDICES[12] = {4, 2, 1, 4, 5, 2, 4, 3, 5, 4, 0, 3};
    for (unsigned step = 0; step < CHUNK_FENCE_STEPS; ++step) {
        float p0[3], p1[3];
        at(fence.start + step, p0);
        at(fence.start + step + 1, p1);
        float (*v)[3] = vertices + 6 * step;
        unsigned across = fence.row ? 1 : 0;
        const float* ends[4] = {p0, p0, p1, p1};
        const float sides[4] = {FENCE_HALF_WIDTH, -FENCE_HALF_WIDTH, -FENCE_HALF_WIDTH, FENCE_HALF_WIDTH};
        for (unsigned k = 0; k < 4; ++k) {
            v[k][0] = ends[k][0], v[k][1] = ends[k][1], v[k][2] = ends[k][2] - FENCE_DROP;
            v[k][across] += sides[k];
        }
        for (unsigned k = 0; k < 3; ++k)
            v[4][k] = p0[k], v[5][k] = p1[k];
        for (unsigned k = 0; k < 12; ++k)
            indices[12 * step + k] = (uint16_t)(6 * step + STEP_INDICES[k]);
    }
    return GrGeosetCreate(CHUNK_FENCE_VERTICES, GR_FVF_POSITION, vertices, CHUNK_FENCE_INDICES, indices, 0);
}

HGrMaterial FenceMaterial(uint32_t color) {
    HGrTexture texture = GrBuildColorTexture(color);
    const uint32_t op = GR_TEXOP_BLEND, layerFlags = 0;
    HGrMaterial material = GrMaterialCreate(1, &texture, &op, &layerFlags, nullptr, nullptr, FENCE_MATERIAL_FLAGS, 0);
    HandleClose(texture);
    return material;
}

HGrModel BuildDebugModel(TerrainChunk* chunk, Terrain* terrain) {
    uint32_t x = chunk->coord[0], y = chunk->coord[1];
    uint32_t cdx = terrain->chunkDims[0], cdy = terrain->chunkDims[1];
    uint32_t sx = x * TERRAIN_CHUNK_SIZE, sy = y * TERRAIN_CHUNK_SIZE, half = TERRAIN_CHUNK_SIZE / 2;
    Fence fences[4];
    unsigned count = 0;
    fences[count++] = {true, sy, sx, FENCE_GREEN};
    fences[count++] = {false, sx, sy, FENCE_GREEN};
    // The line one and a half chunks inside the map's edges.
    if ((y == 1 || y + 2 == cdy) && x > 0 && x + 1 < cdx)
        fences[count++] = {true, sy + half, sx, FENCE_BLUE};
    if ((x == 1 || x + 2 == cdx) && y > 0 && y + 1 < cdy)
        fences[count++] = {false, sx + half, sy, FENCE_BLUE};
    HGrGeoset geosets[4];
    HGrMaterial materials[4];
    for (unsigned i = 0; i < count; ++i) {
        geosets[i] = FenceGeoset(terrain, fences[i]);
        materials[i] = FenceMaterial(fences[i].color);
    }
    HGrModel model = GrModelCreate(count, geosets, materials, nullptr, nullptr);
    for (unsigned i = 0; i < count; ++i) {
        HandleClose(geosets[i]);
        HandleClose(materials[i]);
    }
    if (model) {
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrModelSetTransform(model, 0);
    }
    return model;
}

}  // namespace

void ChunkInstall(TerrainChunk* chunk, Terrain* terrain) {
    HandleRec** g = chunk->graphics;
    bool modelHigh = chunk->FlagTest(CHUNK_FLAG_INSTALLED_HIGH_DETAIL);
    bool geosetHigh = chunk->FlagTest(CHUNK_FLAG_PENDING_GEOSET_HIGH_DETAIL);
    bool materialHigh = chunk->FlagTest(CHUNK_FLAG_PENDING_MATERIAL_HIGH_DETAIL);
    bool newModel = false;
    if (g[CHUNK_GEOSET_PENDING]) {
        Release(g[CHUNK_DEBUG_MODEL]);
        if (g[CHUNK_MODEL] && modelHigh == geosetHigh) {
            Promote(chunk, CHUNK_GEOSET, CHUNK_GEOSET_PENDING);
            GrModelSetGeometry(g[CHUNK_MODEL], 0, g[CHUNK_GEOSET]);
        } else {
            newModel = true;
        }
    }
    if (g[CHUNK_MATERIAL_PENDING]) {
        if (g[CHUNK_MODEL] && modelHigh == materialHigh) {
            Promote(chunk, CHUNK_MATERIAL, CHUNK_MATERIAL_PENDING);
            GrModelSetMaterial(g[CHUNK_MODEL], 0, g[CHUNK_MATERIAL]);
        } else {
            newModel = true;
        }
    }
    if (newModel && g[CHUNK_GEOSET_PENDING] && g[CHUNK_MATERIAL_PENDING] && geosetHigh == materialHigh) {
        Release(g[CHUNK_MODEL]);
        Promote(chunk, CHUNK_GEOSET, CHUNK_GEOSET_PENDING);
        Promote(chunk, CHUNK_MATERIAL, CHUNK_MATERIAL_PENDING);
        g[CHUNK_MODEL] = GrModelCreate(1, &g[CHUNK_GEOSET], &g[CHUNK_MATERIAL], nullptr, nullptr);
        if (g[CHUNK_MODEL]) {
            GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
            GrModelSetTransform(g[CHUNK_MODEL], 0);
            GrModelSetCategory(g[CHUNK_MODEL], CHUNK_MODEL_CATEGORY);
        }
        modelHigh = geosetHigh;
        chunk->flags = (chunk->flags & ~CHUNK_FLAG_INSTALLED_HIGH_DETAIL) |
                       (modelHigh ? CHUNK_FLAG_INSTALLED_HIGH_DETAIL : 0);
    }
    if (chunk->pendingIndexCount || chunk->pendingIndices) {
        bool high = chunk->FlagTest(CHUNK_FLAG_HIGH_DETAIL) || modelHigh;
        if (!high && chunk->pendingIndices && g[CHUNK_GEOSET])
            GrGeosetReplaceIndices(g[CHUNK_GEOSET], chunk->pendingIndices, chunk->pendingIndexCount, 0,
                                   chunk->pendingUsedVertices);
        chunk->triangleCount = chunk->pendingIndexCount / 3;
        MemFree(chunk->pendingIndices);
        chunk->pendingIndices = nullptr;
        chunk->pendingIndexCount = chunk->pendingUsedVertices = 0;
    }
    chunk->flags &= ~(CHUNK_FLAG_NEAR_PENDING | CHUNK_FLAG_AWAITING_INSTALL);
    if (g[CHUNK_MODEL] && terrain->texMgr.m_displayMode == 1) {
        // The chunk's share of one texture spanning the map.
        float cdx = (float)terrain->chunkDims[0], cdy = (float)terrain->chunkDims[1];
        float x = (float)chunk->coord[0], y = (float)chunk->coord[1];
        GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
        GrTransformTranslate(GR_TRANSFORM_TEXTURE, {x / cdx - 1 / (64 * cdx), y / cdy - 1 / (64 * cdy), 0});
        GrTransformScale(GR_TRANSFORM_TEXTURE, {1 / cdx, 1 / cdy, 0});
        GrModelSetTextureTransform(g[CHUNK_MODEL], 0);
    }
}

void ChunkUpdateDebugModel(TerrainChunk* chunk, Terrain* terrain) {
    HandleRec*& model = chunk->graphics[CHUNK_DEBUG_MODEL];
    if (!terrain->debugDisplay) {
        Release(model);
        return;
    }
    if (!model)
        model = BuildDebugModel(chunk, terrain);
}
