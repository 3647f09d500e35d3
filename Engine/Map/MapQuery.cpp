#include "Engine/Map/MapQuery.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/PathEngine/PathEngine.h"
#include "Engine/Map/Props/Props.h"
#include "Engine/Map/Sight/Sight.h"
#include "Engine/Map/Terrain/Terrain.h"
#include "Engine/Model/ModelQuery.h"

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

// Ground types of prop surfaces, from their model's geometry flags.
constexpr uint32_t GEOMETRY_FLAG_GROUND_A = 0x100, GEOMETRY_FLAG_GROUND_B = 0x10, GEOMETRY_FLAG_GROUND_C = 0x80;
constexpr int MAP_GROUND_PROP_A = 28, MAP_GROUND_PROP_B = 40, MAP_GROUND_PROP_C = 12;

// The path maps' answers. A map whose path component did not come about answers as one
// without planes: no walk or search finds a point and no position is valid.
static unsigned PathWalk(MapObject* map, const PathPosition& start, const Vec2& direction, float length,
                         unsigned mode, unsigned maxCount, PathPosition* pathArray) {
    unsigned count = 0;
    if (map->path)
        PathQueryDirection(map->path, start, direction, length, mode, maxCount, &count, pathArray);
    return count;
}
static unsigned PathFind(MapObject* map, const PathPosition& start, const PathPosition& goal, float limit,
                         unsigned maxCount, PathPosition* pathArray) {
    unsigned count = 0;
    if (map->path)
        PathSearch(map->path, start, goal, limit, maxCount, &count, pathArray);
    return count;
}
static bool PathValid(MapObject* map, const PathPosition& position) {
    return map->path && PathCheckPosition(map->path, position);
}

bool IMapGetPlaneProp(const MapObject* map, uint32_t plane, unsigned* propIndex, unsigned* layer) {
    if (!plane || !map->path || !map->props)
        return false;
    int32_t index = -1, propLayer = -1;
    PathGetProp(map->path, plane, &index, &propLayer);
    if (index < 0 || propLayer < 0)
        return false;
    if ((unsigned)index >= PropsGetCount(map->props)) {
        LogWrite(LOG_TYPE_ERROR, "Map: path plane %u names prop %d of %u", plane, index, PropsGetCount(map->props));
        return false;
    }
    *propIndex = (unsigned)index;
    *layer = (unsigned)propLayer;
    return true;
}

bool MapQueryAltitude(const PathPosition& position, float radius, float* altitude, Vec3* normal) {
    ASSERT(altitude);
    MapObject* map = Current();
    if (PeIsLoaded(map->pathEngine)) {
        if (normal)
            *normal = {0, 0, -1};
        if (PeQueryAltitude(map->pathEngine, position.position, altitude))
            return true;
        *altitude = 0;
        return false;
    }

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
    unsigned propIndex, layer;
    float surface;
    if (!IMapGetPlaneProp(map, position.plane, &propIndex, &layer) ||
        !PropsQueryAltitude(map->props, propIndex, layer, Vec3{x, y, ground}, radius, &surface)) {
        *altitude = 0;
        return false;
    }
    // Up is -z: the higher of the two.
    *altitude = fminf(ground, surface);
    return true;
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
    // The props shorten the distance first; the terrain then wins only when nearer.
    unsigned propIndex, layer;
    if (map->props && PropsIntersect(map->props, start, direction, &distance, &propIndex, &layer)) {
        *plane = map->path && layer ? PathGetPropPlane(map->path, (int32_t)propIndex, (int32_t)layer - 1) : 0;
        any = true;
    }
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

bool MapPickProp(const Vec3& start, const Vec3& direction, float* distance, unsigned* propIndex) {
    ASSERT(distance && propIndex);
    MapObject* map = Current();
    *propIndex = 0;
    if (!map->props)
        return false;
    bool any = false;
    // The bounds first, then the drawn models, which shorten the distance: the last prop hit
    // nearer than all before it wins.
    for (unsigned i = 0, count = PropsGetCount(map->props); i < count; ++i) {
        float t = *distance;
        if (PropsIntersectProp(map->props, i, start, direction, &t) &&
            PropsIntersectPropModels(map->props, i, start, direction, distance)) {
            *propIndex = i;
            any = true;
        }
    }
    return any;
}

int MapQueryGroundType(const PathPosition& position) {
    MapObject* map = Current();
    if (position.plane) {
        unsigned propIndex, layer;
        if (!IMapGetPlaneProp(map, position.plane, &propIndex, &layer))
            return MAP_GROUND_NONE;
        HModel model = PropsGetModel(map->props, propIndex);
        if (!model)
            return MAP_GROUND_NONE;
        const uint32_t flags = ModelGetGeometryFlags(model);
        HandleClose(model);
        if (flags & GEOMETRY_FLAG_GROUND_A)
            return MAP_GROUND_PROP_A;
        if (flags & GEOMETRY_FLAG_GROUND_B)
            return MAP_GROUND_PROP_B;
        if (flags & GEOMETRY_FLAG_GROUND_C)
            return MAP_GROUND_PROP_C;
        return MAP_GROUND_NONE;
    }
    TerrainCoord coord;
    if (!TerrainGetCoord(map->terrain, position.position.x, position.position.y, &coord))
        return MAP_GROUND_NONE;
    int type = TerrainGetTileType(map->terrain, coord.x, coord.y) & (int)MAP_GROUND_TILE_MASK;
    return type ? type : MAP_GROUND_DEFAULT;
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
    if (PeIsLoaded(map->pathEngine)) {
        PeQueryDirection(map->pathEngine, start.position, movement, mode == PATH_DIR_STRAIGHT, maxCount, pathCount,
                         pathArray);
        ASSERT_MSG(*pathCount <= maxCount, "*pathCount <= maxCount");
        return;
    }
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
    if (PeIsLoaded(map->pathEngine)) {
        PeSearchPath(map->pathEngine, start.position, goal.position, false, maxDistance, maxCount, pathCount,
                     pathArray);
        ASSERT_MSG(*pathCount <= maxCount, "*pathCount <= maxCount");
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
    MapObject* map = Current();
    return map->path && PathLocate(map->path, position);
}

const char16_t* MapGetPropName(unsigned propIndex) {
    MapObject* map = Current();
    return map->props ? PropsGetName(map->props, propIndex) : nullptr;
}

void MapEnablePropPath(uint32_t propKey, uint32_t layer, bool enable) {
    MapObject* map = Current();
    if (!map->props || !map->path)
        return;
    const int propIndex = PropsLookupKey(map->props, propKey);
    if (propIndex < 0)
        return;
    const uint32_t plane = PathGetPropPlane(map->path, propIndex, (int32_t)layer);
    if (!plane)
        return;
    if (enable)
        PathEnablePlane(map->path, plane);
    else
        PathDisablePlane(map->path, plane);
}

float MapQueryObstacle(const PathPosition& position, const Vec2& movement, float radius, const RectF& searchRect,
                       Vec2* obstacleCenter, float* obstacleRadius) {
    ASSERT_MSG(obstacleCenter, "obstacleCenter");
    ASSERT_MSG(obstacleRadius, "obstacleRadius");
    MapObject* map = Current();
    if (!map->path) {
        *obstacleCenter = {HUGE_VALF, HUGE_VALF};
        *obstacleRadius = 0;
        return HUGE_VALF;
    }
    return PathQueryObstacle(map->path, position, movement, radius, searchRect, obstacleCenter, obstacleRadius);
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
