#pragma once
// The ground under a ground overlay: copies of the terrain's own triangles under a circle or
// a clockwise quadrilateral, so that the overlay lies on the ground the player sees. Chunks
// of the active window give their drawn triangulation, or their full-resolution cells while
// they have no record; other chunks give nothing. Triangles come whole, three unshared
// vertices each, and the geoset is made again only when the vertices' signature changes.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <stdint.h>

struct HandleRec;

// Vertex format of the overlay geoset: positions alone.
constexpr uint32_t TERRAIN_OVERLAY_FVF = 1;
// The 16-bit index list reaches below this many vertices; an overlay keeps the whole
// triangles below it.
constexpr uint32_t TERRAIN_OVERLAY_MAX_VERTICES = 16 * 1024;

// *geoset (a handle the caller owns, or null) and *signature are replaced when the ground
// differs (*changed set); without ground the geoset becomes null. Radius 0 gives nothing. May
// run the terrain's tasks (to triangulate a chunk the first time): not from inside them.
void TerrainQueryGeometryCircle(Terrain* terrain, const Circle& circle, HandleRec** geoset, uint32_t* signature,
                                bool* changed);
void TerrainQueryGeometryOverlay(Terrain* terrain, const Vec2 corners[4], HandleRec** geoset, uint32_t* signature,
                                 bool* changed);
// Frees the vertex list (at terrain destruction).
void TerrainOverlayReleaseScratch();
