#pragma once
// A chunk's level of detail. The predecimate task chooses a quadtree of boxes from the camera
// distance and the boxes' errors; the decimate task triangulates every leaf box with a bintree
// refined only along its outline where the other side is finer, hands the refinements that
// cross a chunk edge to the neighbour through per-side split lists, and turns the result into
// a 16-bit index list over the chunk's vertex order. Box A is the working map, box B the
// previous one; the current map is the one the queries follow.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"

#include <stdint.h>

struct Terrain;
struct TerrainChunk;

constexpr uint32_t EDGE_LEFT = 0x11, EDGE_RIGHT = 0x12, EDGE_TOP = 0x24, EDGE_BOTTOM = 0x28;
constexpr uint32_t EDGE_VERTICAL = 0x10, EDGE_HORIZONTAL = 0x20;
constexpr unsigned DIRECTIONS = 4;  // west, east, north, south; the opposite of d is d ^ 1
constexpr unsigned CHUNK_MAX_INDICES = 6144;  // 2048 triangles: every cell as two
constexpr float LOD_NEAR_OFFSET_LOW = 1535.69287109375f;   // texture quality 0 and 1
constexpr float LOD_NEAR_OFFSET_HIGH = 3071.69287109375f;  // texture quality 2 and up

struct TrnChunkCoord {
    uint32_t x, y;
};
// A delivery of chunk (x, y)'s split list for its neighbour in direction.
struct TrnFixup {
    uint32_t x, y, direction;
};

// Sets the LOD distance of every terrain (at least 0.1); with a terrain, its visible chunks
// are evaluated again at the next update.
void TerrainSetLodDistance(Terrain* terrain, float distance);
float TerrainLodScale();
// (d + 1e-13 d^4) * LOD distance / 5000 for the distance d from camera to point.
float LodMetric(const float point[3], const float camera[3]);

// Chooses the working map's boxes; true when they differ from the previous map's. *mask: the
// chunk sides (bits 1 west, 2 east, 4 north, 8 south) whose refinement changed.
bool ChunkSelectBoxes(TerrainChunk* chunk, const float camera[3], uint32_t* mask);
void ChunkPredecimate(TerrainChunk* chunk, const float camera[3], TArray<TrnChunkCoord>* decimationList);
void ChunkTriangulate(TerrainChunk* chunk, const uint32_t chunkDims[2], TArray<TrnChunkCoord>* decimationList,
                      TArray<TrnFixup>* fixupList);
// After a triangulation: the neighbours that had sent this chunk splits send them again.
void ChunkRequestResend(TerrainChunk* chunk, TArray<TrnFixup>* fixupList);
void ChunkReceiveSplits(TerrainChunk* sender, const uint32_t chunkDims[2], TerrainChunk* receiver,
                        uint32_t direction, TArray<TrnFixup>* fixupList);
void ChunkBuildIndexList(TerrainChunk* chunk);
// 0 nothing, 1 rebuild geometry, boxes and texture, 2 texture only.
uint32_t ChunkMeasureDistance(TerrainChunk* chunk, Terrain* terrain, const float camera[3]);
// At terrain destruction: the static list slots' nodes back to the pool, the pool freed when
// no record uses it, the request list freed.
void TerrainLodReleaseScratch();

// The bintree of one leaf box in a map's triangle map.
bool TriExists(const uint8_t* triMap, unsigned box, unsigned node);
bool TriIsSplit(const uint8_t* triMap, unsigned box, unsigned node);
// Visits the triangles of a leaf box as grid vertex ids (A, B, C), node 0's tree first.
template <class F>
void LodBoxTriangles(const uint8_t* triMap, unsigned box, F&& visit);
void LodNodeIds(unsigned box, unsigned node, uint16_t ids[3]);

template <class F>
void LodBoxTriangles(const uint8_t* triMap, unsigned box, F&& visit) {
    const LodTables& t = LodTablesGet();
    uint32_t s = t.boxSize[box];
    unsigned lastLevel = 2 * (31 - __builtin_clz(s));
    unsigned stack[2 * 11 + 2];
    unsigned depth = 0;
    stack[depth++] = 1;
    stack[depth++] = 0;
    while (depth) {
        unsigned n = stack[--depth];
        if (!TriExists(triMap, box, n))
            continue;
        if (LodNodeLevel(n) < lastLevel && TriIsSplit(triMap, box, n)) {
            stack[depth++] = 2 * n + 3;
            stack[depth++] = 2 * n + 2;
            continue;
        }
        uint16_t ids[3];
        LodNodeIds(box, n, ids);
        visit(ids);
    }
}
