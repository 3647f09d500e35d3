#pragma once
// The highest ground (the smallest z: z grows downward) within a disc, and the mean upward
// normal of the triangles the disc touches. The full-resolution answer cuts every cell along
// its north-east to south-west diagonal; the drawn answer follows each chunk's current
// triangulation, so that what is placed with it lies on the ground on screen.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

// Flags of the triangle test.
constexpr unsigned TRI_ALTITUDE = 1;  // lower the running altitude
constexpr unsigned TRI_NORMAL = 2;    // add the face normal to the running sum

struct TerrainChunkRect {
    uint32_t x0, y0, x1, y1;
};

// The vertex and chunk rectangles under the circle's square; false when it misses the
// terrain. The radius must not be 0.
bool TerrainCircleRects(const Terrain* terrain, const Circle& circle, TerrainVertexRect* vertices,
                        TerrainChunkRect* chunks);
// The triangle's vertices relative to the circle centre (z absolute): true when it overlaps
// the disc; lowers *altitude and adds to *normalSum as flags ask.
bool TriangleCircleTest(const Vec3 v[3], float radius, unsigned flags, float* altitude, Vec3* normalSum);
// Unit normal of (C - B) x (A - B): upward for a triangle of the chunk order.
Vec3 TriangleFaceNormal(const Vec3 v[3]);
// v scaled to unit length; the zero vector stays zero.
Vec3 TerrainNormalize(const Vec3& v);
// One chunk's cells inside the vertex rectangle.
bool ChunkQueryGridAltitude(Terrain* terrain, uint32_t cx, uint32_t cy, const TerrainVertexRect& rect,
                            const Circle& circle, unsigned flags, float* altitude, Vec3* normalSum);

// altitude and normal are optional; off the terrain the altitude is 0 and the result false.
// With the terrain's floor flag, ground below z = 0 answers 0 with an upward normal.
bool TerrainQueryAltitude(Terrain* terrain, const Circle& circle, float* altitude, Vec3* normal);
// May run the terrain's tasks (to triangulate a chunk the first time): not from inside them.
bool TerrainQueryDrawnAltitude(Terrain* terrain, const Circle& circle, float* altitude);
