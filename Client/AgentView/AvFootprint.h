#pragma once
// Footprints left by walking characters, and the trail of the player's own character for
// the world map. A footprint is a textured quad along the walking direction, cut along the
// terrain's triangles so that each piece lies flat on one of them, one unit above the
// ground. Footprints gather in chunks, one per FOOTPRINT_CELL world cell: one vertex set per
// chunk, used as a ring of at most FOOTPRINT_CHUNK_VERTICES vertices, so a cell's oldest
// footprints are overwritten; at most FOOTPRINT_CHUNKS chunks exist, the one drawn longest
// ago going first. Agent-view thread only.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/PathPosition.h"

#include <stdint.h>

typedef struct HandleRec* HGrModel;
typedef struct HandleRec* HGrDynaset;

constexpr float FOOTPRINT_CELL = 3072;
constexpr uint32_t FOOTPRINT_CHUNK_VERTICES = 512;
constexpr unsigned FOOTPRINT_CHUNKS = 256;
// The terrain's cells, whose diagonals cut footprints.
constexpr float FOOTPRINT_TERRAIN_CELL = 96;
// The player's trail: one point at most per cell of this size, none nearer than it.
constexpr float FOOTPRINT_TRAIL_CELL = 1152;

// Vertex formats of the two modes: position and texture coordinates (plain), and with the
// ground normal and the footprint's side and back vectors (detailed).
constexpr uint32_t FOOTPRINT_FVF_PLAIN = 0x101;
constexpr uint32_t FOOTPRINT_FVF_DETAILED = 0x135;

struct AvFootprintPlainVertex {
    Vec3 position;
    float u, v;
};
struct AvFootprintDetailedVertex {
    Vec3 position;
    Vec3 normal;
    Vec3 side;
    Vec3 back;
    float u, v;
};

// The detailed mode follows the device's capabilities; the trail grid is made for the
// current map.
void AvFootprintInit();
void AvFootprintShutdown();
// One footprint at the foot position, for an agent at the path position facing the 2-D
// direction; size scales the quad. Kinds 0 and 1 are one family of feet, 2 and 3 another;
// the odd kinds are mirrored. Refusals are silent.
void AvFootprintAdd(const PathPosition& position, const Vec3& foot, const Vec2& direction, float size,
                    uint32_t kind);
// Appends the models of the chunks of the 3 x 3 cells around the camera eye.
void AvFootprintCollect(TArray<HGrModel>* models);
// The player's character stands at the point: marks the trail grid where no earlier trail
// point lies within FOOTPRINT_TRAIL_CELL.
void AvFootprintMarkTrail(const Vec2& point);
// The trail grid, row by row: 0 for an unmarked cell, else 0x8000 | sub-row << 6 | sub-column
// in 1/63 steps of the cell. Null without a grid.
const uint16_t* AvGetFootprintGrid(uint32_t* columns, uint32_t* rows);

// For the tests and the benchmark.
struct AvFootprintChunkInfo {
    int32_t cellX, cellY;
    uint32_t vertexCount;   // vertices in the set (the ring's size once it wraps)
    uint32_t indexCount;
    uint32_t ringPosition;  // the next slot the ring overwrites
    uint32_t freed;         // vertices of dropped footprints not yet overwritten
    unsigned footprints;    // footprints the chunk still shows
    float zMin, zMax;
    HGrDynaset dynaset;     // borrowed
    HGrModel model;         // borrowed
};
unsigned IAvFootprintGetChunkCount();
// The chunk of the cell; false when there is none.
bool IAvFootprintGetChunk(int32_t cellX, int32_t cellY, AvFootprintChunkInfo* info);
// The chunk list, drawn longest ago first.
bool IAvFootprintGetChunkAt(unsigned index, AvFootprintChunkInfo* info);
bool IAvFootprintIsDetailed();
// Forgets the last footprint placed, so that the next one is not refused for its nearness.
void IAvFootprintForgetLast();
