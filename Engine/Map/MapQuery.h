#pragma once
// The current map's answers about its world: ground altitudes and normals, ray hits, ground
// types, lines of sight (Map.h), path distances and walks, and the forwards to its terrain,
// sight solids and mission record (MapMission.h). Every query needs a current map unless it
// says otherwise; calling one without is a programming error ("map").
//
// Prop surfaces (planes above 0) and path walks go through the props and the path maps, or,
// when the map has its mesh, the outside path library. A prop plane whose prop has no model
// has no surface; a map whose path maps hold no planes finds no walk.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Map/Map.h"
#include "Engine/Map/PathPosition.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Map/Terrain/TerrainQuery.h"
#include "Engine/Services/Rect.h"

#include <stdint.h>

// Ground types.
constexpr int MAP_GROUND_NONE = 0;
constexpr int MAP_GROUND_DEFAULT = 4;
constexpr uint32_t MAP_GROUND_TILE_MASK = 0x3c;
// MapQueryLineOfSight's flag that tests the terrain as well as the sight solids.
constexpr uint32_t MAP_SIGHT_TERRAIN = 0x10;

// A point off the map is logged and moved just inside it. On the ground the terrain answers;
// on a prop plane the higher of the terrain and the prop's surface, with a straight-up
// normal. False, *altitude 0, when nothing answers. normal may be null.
bool MapQueryAltitude(const PathPosition& position, float radius, float* altitude, Vec3* normal);
// MapQueryAltitude's altitude, 0 when not found.
float MapGetAltitude(const PathPosition& position, float radius);
// The terrain only; a point the terrain cannot answer for is a programming error ("found").
float MapQueryTerrainAltitude(const Vec2& point, float radius);
void MapQueryGroundNormal(const PathPosition& position, float radius, Vec3* normal);
// The nearest of the props and the terrain within 25000 units along the ray: *hit the point,
// *plane the path plane hit (0 the ground). False with (0, 0, 0) and plane 0 when nothing.
bool MapQueryIntersect(const Vec3& start, const Vec3& direction, Vec3* hit, uint32_t* plane);
// The prop the ray hits first within *distance (shortened to the hit); *propIndex 0 without.
bool MapPickProp(const Vec3& start, const Vec3& direction, float* distance, unsigned* propIndex);
int MapQueryGroundType(const PathPosition& position);
// The walking distance between two positions, the same either way round, at most
// maxDistance + 1 (also when no walk joins them). Positions on one plane within a unit, or
// straight set, measure straight.
float MapQueryPathDistance(const PathPosition& a, const PathPosition& b, float maxDistance, bool straight);
// The walk from start along the 2-D movement; mode is the path maps' walking mode.
void MapQueryMove(const PathPosition& start, const Vec2& movement, unsigned mode, unsigned maxCount,
                  unsigned* pathCount, PathPosition* pathArray);
// A walk from start to goal, ending on the goal when it is reached.
void MapFindPath(const PathPosition& start, const PathPosition& goal, float maxDistance, unsigned maxCount,
                 unsigned* pathCount, PathPosition* pathArray);

// Inside the map: the prop and its layer (from 0) that the path plane is a surface of; false
// for the ground. The plane and the prop index come from the map's files: a plane the path
// maps do not hold, or a prop the props do not hold, is logged and answered as no prop.
struct MapObject;
bool IMapGetPlaneProp(const MapObject* map, uint32_t plane, unsigned* propIndex, unsigned* layer);

// Forwards.
bool MapQueryTerrainIntersect(const Vec3& start, const Vec3& direction, float* distance);
bool MapQueryTerrainLine(const Vec2& from, const Vec2& to, TArray<Vec3>* points);
const uint8_t* MapGetTileTypes(unsigned* count);
const int32_t* MapGetTileTypeTable(unsigned* count);
bool MapPathCheckPosition(const PathPosition& position);
bool MapPathLocate(PathPosition* position);
// The prop's model file name once it has a model, else null.
const char16_t* MapGetPropName(unsigned propIndex);
// Takes the walkable surface of the keyed prop's layer (from 0) out of path finding, or puts
// it back; nothing for a key no prop has or a layer without a surface.
void MapEnablePropPath(uint32_t propKey, uint32_t layer, bool enable);
// The fraction of movement (a velocity gives seconds) after which a disc of radius moving
// from position first touches an obstacle of the cells its ray crosses within searchRect:
// 0 when it already overlaps one it approaches, +infinity for none.
float MapQueryObstacle(const PathPosition& position, const Vec2& movement, float radius, const RectF& searchRect,
                       Vec2* obstacleCenter, float* obstacleRadius);
void MapSetSightState(uint32_t key, uint32_t state);
// Needs no map: element 0 a terrain chunk, 1 a terrain sample.
void MapGetElementSize(unsigned element, Vec2* size);
void MapGetTerrainVertexBounds(TerrainVertexRect* rect);
bool MapGetVertexRect(const TerrainRect& worldRect, uint32_t alignment, TerrainVertexRect* vertexRect);
void MapTerrainTileIterInit(TerrainTileIter* iter, const TerrainVertexRect& rect);

// left, top, right, bottom of the current map's parameters (minX, minY, maxX, maxY).
void MapGetRect(float rect[4]);

// The height samples of the vertex rectangle [x0, x1] x [y0, y1] (both ends included), row
// after row, through the terrain's own walk; vertices past the terrain's edge read 0.
struct MapTerrainIter {
    TerrainIter inner;
    bool innerValid;
    uint32_t x0, x1, y1;
    uint32_t lastX, lastY;  // the rectangle's part on the terrain, both ends included
    uint32_t x, y;
};
void MapTerrainIterInit(MapTerrainIter* iter, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1);
// False past the last vertex.
bool MapTerrainIterNext(MapTerrainIter* iter, float* height);
