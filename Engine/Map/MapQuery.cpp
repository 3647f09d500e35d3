#include "Engine/Map/MapQuery.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Sight/Sight.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <float.h>
#include <math.h>

constexpr float INTERSECT_DISTANCE = 25000;
constexpr unsigned PATH_DISTANCE_POINTS = 20;
constexpr float PATH_SEARCH_SLACK = 500;

static MapObject* Current() {
    MapObject* map = MapGetCurrent();
    ASSERT_MSG(map, "map");
    return map;
}

// The path maps' answers. They hold no walkable planes until a path chunk loads them, so no
// plane belongs to a prop, no position is valid and no walk or search finds a point.
static unsigned PathWalk(const MapObject*, const PathPosition&, const Vec2&, float, unsigned, unsigned,
                         PathPosition*) {
    return 0;
}
static unsigned PathFind(const MapObject*, const PathPosition&, const PathPosition&, float, unsigned,
                         PathPosition*) {
    return 0;
}
static bool PathValid(const MapObject*, const PathPosition&) {
    return false;
}

bool MapQueryAltitude(const PathPosition& position, float radius, float* altitude, Vec3* normal) {
    ASSERT(altitude);
    MapObject* map = Current();
    // The outside path library's mesh would answer first; its wrapper never loads one here.

    float x = position.position.x, y = position.position.y;
    const MapParams& r = map->params;
    if (x < r.left || y < r.top || x > r.right || y > r.bottom) {
        LogWrite(LOG_TYPE_ERROR, "MapQueryAltitude() invalid params point=(%f,%f,%u) mapRect=(%f,%f,%f,%f)", x, y,
                 position.plane, r.left, r.top, r.right, r.bottom);
        float dx = fminf(r.right - r.left, 1), dy = fminf(r.bottom - r.top, 1);
        x = fminf(fmaxf(x, r.left + dx), r.right - dx);
        y = fminf(fmaxf(y, r.top + dy), r.bottom - dy);
    }
    float ground;
    bool found = TerrainQueryAltitude(map->terrain, Circle{x, y, radius}, &ground, normal);
    if (!found)
        ground = 0;
    if (!position.plane) {
        *altitude = ground;
        return found;
    }
    if (normal)
        *normal = {0, 0, -1};
    // The surface of the plane's prop; the path maps name no prop for it, so there is none.
    *altitude = 0;
    return false;
}

float MapGetAltitude(const PathPosition& position, float radius) {
    float altitude = 0;
    return MapQueryAltitude(position, radius, &altitude, nullptr) ? altitude : 0;
}

float MapQueryTerrainAltitude(const Vec2& point, float radius) {
    MapObject* map = Current();
    float altitude = 0;
    bool found = TerrainQueryAltitude(map->terrain, Circle{point.x, point.y, radius}, &altitude, nullptr);
    ASSERT_MSG(found, "found");
    return altitude;
}

void MapQueryGroundNormal(const PathPosition& position, float radius, Vec3* normal) {
    ASSERT(normal);
    MapObject* map = Current();
    if (position.plane) {
        *normal = {0, 0, -1};
        return;
    }
    *normal = TerrainQueryNormal(map->terrain, Circle{position.position.x, position.position.y, radius});
}

bool MapQueryIntersect(const Vec3& start, const Vec3& direction, Vec3* hit, uint32_t* plane) {
    ASSERT(hit && plane);
    MapObject* map = Current();
    float distance = INTERSECT_DISTANCE;
    bool any = false;
    // The props would shorten the distance first (they hold no models to hit until their
    // chunk loads); the terrain then wins only when nearer.
    if (TerrainQueryIntersect(map->terrain, start, direction, &distance)) {
        *plane = 0;
        any = true;
    }
    if (!any) {
        *hit = {0, 0, 0};
        *plane = 0;
        return false;
    }
    *hit = {start.x + direction.x * distance, start.y + direction.y * distance, start.z + direction.z * distance};
    return true;
}

bool MapPickProp(const Vec3&, const Vec3&, float* distance, unsigned* propIndex) {
    ASSERT(distance && propIndex);
    Current();
    *propIndex = 0;
    return false;
}

int MapQueryGroundType(const PathPosition& position) {
    MapObject* map = Current();
    if (position.plane) {
        // The plane's prop model's geometry flags tell the type; the path maps name no prop
        // for the plane, so it is none.
        return MAP_GROUND_NONE;
    }
    TerrainCoord coord;
    if (!TerrainGetCoord(map->terrain, position.position.x, position.position.y, &coord))
        return MAP_GROUND_NONE;
    int type = TerrainGetTileType(map->terrain, coord.x, coord.y) & (int)MAP_GROUND_TILE_MASK;
    return type ? type : MAP_GROUND_DEFAULT;
}

bool MapQueryLineOfSight(const Vec3* from, const Vec3* to, uint32_t flags, float* distance, float width) {
    ASSERT(from && to && distance);
    if (from->x == to->x && from->y == to->y && from->z == to->z)
        return false;
    if (MapLineOfSightFn standIn = IMapGetStandIn())
        return standIn(from, to, flags, distance, width);
    MapObject* map = Current();
    bool blocked = StQueryLine(map->sight, *from, *to, flags, distance, width);
    if (flags & MAP_SIGHT_TERRAIN) {
        float t;
        if (TerrainIntersectSegment(map->terrain, *from, *to, &t) && (!blocked || t < *distance)) {
            *distance = t;
            return true;
        }
    }
    return blocked;
}

// a comes first when its plane, then its y, then its x is the greater.
static bool ComesFirst(const PathPosition& a, const PathPosition& b) {
    if (a.plane != b.plane)
        return a.plane > b.plane;
    if (a.position.y != b.position.y)
        return a.position.y > b.position.y;
    return a.position.x > b.position.x;
}

static float Distance2D(const Vec2& a, const Vec2& b) {
    float dx = b.x - a.x, dy = b.y - a.y;
    return sqrtf(dx * dx + dy * dy);
}

float MapQueryPathDistance(const PathPosition& a, const PathPosition& b, float maxDistance, bool straight) {
    MapObject* map = Current();
    const PathPosition& first = ComesFirst(a, b) ? a : b;
    const PathPosition& second = ComesFirst(a, b) ? b : a;
    float dx = second.position.x - first.position.x, dy = second.position.y - first.position.y;
    float d2 = dx * dx + dy * dy;
    float length;
    if ((first.plane == second.plane && d2 <= 1) || straight) {
        length = sqrtf(d2);
    } else {
        PathPosition points[PATH_DISTANCE_POINTS];
        unsigned count =
            PathFind(map, first, second, maxDistance + PATH_SEARCH_SLACK, PATH_DISTANCE_POINTS, points);
        if (count) {
            length = Distance2D(first.position, points[0].position);
            for (unsigned i = 1; i < count; ++i)
                length += Distance2D(points[i - 1].position, points[i].position);
            length += Distance2D(points[count - 1].position, second.position);
        } else {
            length = maxDistance + 1;
        }
    }
    return fminf(length, maxDistance + 1);
}

void MapQueryMove(const PathPosition& start, const Vec2& movement, unsigned mode, unsigned maxCount,
                  unsigned* pathCount, PathPosition* pathArray) {
    ASSERT_MSG(maxCount, "maxCount");
    ASSERT_MSG(pathCount, "pathCount");
    ASSERT_MSG(pathArray, "pathArray");
    MapObject* map = Current();
    float length = sqrtf(movement.x * movement.x + movement.y * movement.y);
    if (length == 0) {
        pathArray[0] = start;
        *pathCount = 1;
        return;
    }
    Vec2 direction = {movement.x / length, movement.y / length};
    *pathCount = PathWalk(map, start, direction, length + 0.5f, mode, maxCount, pathArray);
    ASSERT_MSG(*pathCount <= maxCount, "*pathCount <= maxCount");
}

void MapFindPath(const PathPosition& start, const PathPosition& goal, float maxDistance, unsigned maxCount,
                 unsigned* pathCount, PathPosition* pathArray) {
    ASSERT_MSG(maxCount, "maxCount");
    ASSERT_MSG(pathCount, "pathCount");
    ASSERT_MSG(pathArray, "pathArray");
    MapObject* map = Current();
    float dx = goal.position.x - start.position.x, dy = goal.position.y - start.position.y;
    if (dx * dx + dy * dy <= FLT_EPSILON) {
        pathArray[0] = goal;
        *pathCount = 1;
        return;
    }
    float length = sqrtf(dx * dx + dy * dy);
    unsigned count =
        PathWalk(map, start, Vec2{dx / length, dy / length}, length + 0.5f, 1, maxCount, pathArray);
    if (count) {
        PathPosition& last = pathArray[count - 1];
        if (Distance2D(start.position, last.position) >= length && last.plane == goal.plane &&
            PathValid(map, goal)) {
            last = goal;
            // A walk that reached the goal early repeats it: it ends on a single goal point.
            while (count >= 2 && pathArray[count - 2].position.x == goal.position.x &&
                   pathArray[count - 2].position.y == goal.position.y) {
                pathArray[count - 2].plane = goal.plane;  // its cached trapezoid stays
                --count;
            }
            *pathCount = count;
            return;
        }
    }
    *pathCount = PathFind(map, start, goal, maxDistance, maxCount, pathArray);
    ASSERT_MSG(*pathCount <= maxCount, "*pathCount <= maxCount");
}

bool MapQueryTerrainIntersect(const Vec3& start, const Vec3& direction, float* distance) {
    return TerrainQueryIntersect(Current()->terrain, start, direction, distance);
}

bool MapQueryTerrainLine(const Vec2& from, const Vec2& to, TArray<Vec3>* points) {
    return TerrainQueryLine(Current()->terrain, from, to, points);
}

const uint8_t* MapGetTileTypes(unsigned* count) {
    return TerrainGetTileTypes(Current()->terrain, count);
}

const int32_t* MapGetTileTypeTable(unsigned* count) {
    return TerrainGetTileTypeCount(Current()->terrain, count);
}

bool MapPathCheckPosition(const PathPosition& position) {
    return PathValid(Current(), position);
}

bool MapPathLocate(PathPosition* position) {
    ASSERT(position);
    return PathValid(Current(), *position);
}

void MapSetSightState(uint32_t key, uint32_t state) {
    StSetState(Current()->sight, key, state);
}

void MapGetElementSize(unsigned element, Vec2* size) {
    TerrainGetElementSize(size, element);
}

void MapGetTerrainVertexBounds(TerrainVertexRect* rect) {
    TerrainGetVertexBounds(rect, Current()->terrain);
}

bool MapGetVertexRect(const TerrainRect& worldRect, uint32_t alignment, TerrainVertexRect* vertexRect) {
    return TerrainGetVertexRect(Current()->terrain, worldRect, alignment, vertexRect);
}

void MapTerrainTileIterInit(TerrainTileIter* iter, const TerrainVertexRect& rect) {
    TerrainTileIterInit(iter, Current()->terrain, rect);
}

void MapGetRect(float rect[4]) {
    const MapObject* map = Current();
    rect[0] = map->params.left;
    rect[1] = map->params.top;
    rect[2] = map->params.right;
    rect[3] = map->params.bottom;
}
void MapTerrainIterInit(MapTerrainIter* iter, uint32_t x0, uint32_t y0, uint32_t x1, uint32_t y1) {
    const MapObject* map = MapGetCurrent();
    ASSERT_MSG(map && map->terrain, "map");
    Terrain* terrain = map->terrain;
    iter->x0 = x0;
    iter->x1 = x1;
    iter->y1 = y1;
    iter->x = x0;
    iter->y = y0;
    iter->lastX = x1 < terrain->dims[0] ? x1 : terrain->dims[0];
    iter->lastY = y1 < terrain->dims[1] ? y1 : terrain->dims[1];
    iter->innerValid = x0 <= iter->lastX && y0 <= iter->lastY;
    if (iter->innerValid)
        TerrainIterInit(&iter->inner, terrain, {x0, y0, iter->lastX + 1, iter->lastY + 1});
}

bool MapTerrainIterNext(MapTerrainIter* iter, float* height) {
    if (iter->y > iter->y1)
        return false;
    // The inner walk covers the on-terrain part in the same row order, so it advances only
    // on the vertices it holds.
    if (iter->innerValid && iter->x <= iter->lastX && iter->y <= iter->lastY) {
        *height = *iter->inner.iter.cur;
        TerrainIterNext(&iter->inner);
    } else {
        *height = 0;
    }
    if (++iter->x > iter->x1) {
        iter->x = iter->x0;
        ++iter->y;
    }
    return true;
}
