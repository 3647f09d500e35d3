#pragma once
// The ground under a ground overlay: the terrain's cells that a square or a quadrilateral
// covers, as a geoset of positions, two triangles per cell, at the height samples. A checksum
// of the covered vertices and their heights lets a caller keep its geoset while the same
// ground lies under it.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

struct HandleRec;

// Vertex format of the overlay geoset: positions alone.
constexpr uint32_t TERRAIN_OVERLAY_FVF = 1;
// The geoset's 16-bit indices reach this many vertices.
constexpr uint32_t TERRAIN_OVERLAY_MAX_VERTICES = 0x10000;

// The ground under the square of half side radius about (x, y). *geoset (a handle the caller
// owns, or null) and *checksum are replaced when the ground differs (*changed set); without
// ground under the square the geoset becomes null.
void TerrainQueryGeometryRect(Terrain* terrain, float x, float y, float radius, HandleRec** geoset,
                              uint32_t* checksum, bool* changed);
// The same under the quadrilateral of the four corners.
void TerrainQueryGeometryOverlay(Terrain* terrain, const Vec2 corners[4], HandleRec** geoset, uint32_t* checksum,
                                 bool* changed);
