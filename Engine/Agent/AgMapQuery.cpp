#include "Engine/Agent/AgMapQuery.h"

#include "Base/Rtl/Math.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Path/PathObstacle.h"

#include <math.h>

float AgentPathDistance(const PathPosition& a, const PathPosition& b, float limit) {
    if (MapGetCurrent())
        return MapQueryPathDistance(a, b, limit, false);
    float d = sqrtf(MathDistanceSq2(a.position, b.position));
    return fminf(d, limit + 1);
}

unsigned AgentFindPath(const PathPosition& a, const PathPosition& b, float limit, unsigned maxCount,
                       PathPosition* points) {
    if (MapGetCurrent()) {
        unsigned count = 0;
        MapFindPath(a, b, limit, maxCount, &count, points);
        return count;
    }
    if (sqrtf(MathDistanceSq2(a.position, b.position)) > limit)
        return 0;
    points[0] = b;
    return 1;
}

unsigned AgentQueryMove(const PathPosition& p, const Vec2& d, unsigned maxCount, PathPosition* points) {
    if (MapGetCurrent()) {
        unsigned count = 0;
        MapQueryMove(p, d, 1, maxCount, &count, points);
        return count;
    }
    points[0] = {{p.position.x + d.x, p.position.y + d.y}, p.plane, nullptr};
    return 1;
}

bool AgentCheckPosition(const PathPosition& p) {
    MapObject* map = MapGetCurrent();
    return !map || (map->path && PathCheckPosition(map->path, p));
}

float AgentQueryObstacle(const PathPosition& p, const Vec2& velocity, float radius, const AgentCellRect& rect,
                         Vec2* centre, float* obstacleRadius) {
    *centre = {HUGE_VALF, HUGE_VALF};
    *obstacleRadius = 0;
    MapObject* map = MapGetCurrent();
    if (!map || !map->path || (!velocity.x && !velocity.y))
        return HUGE_VALF;
    RectF search = {rect.x0 * CELL_SIZE, rect.y0 * CELL_SIZE, rect.x1 * CELL_SIZE, rect.y1 * CELL_SIZE};
    // The velocity is the displacement of one second, so the fraction is the time in seconds.
    return PathQueryObstacle(map->path, p, velocity, radius, search, centre, obstacleRadius);
}
