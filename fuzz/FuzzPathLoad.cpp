// Bloated path chunks: any bytes load or fail with a log line, and what loads answers
// location, route, direction, obstacle and tile-map queries without a stop.
//
// Input: the Bloated chunk of the path component.

#include "Engine/Map/Path/Path.h"
#include "Engine/Map/Path/PathDebug.h"

#include <stddef.h>
#include <stdint.h>

namespace {

const uint32_t GUID[4] = {1, 2, 3, 4};
const RectF MAP_RECT = {-3072, -3072, 3072, 3072};
constexpr unsigned ROUTE_MAX = 32;
constexpr unsigned PROBES = 24;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 0xFFFFFFFF)
        return 0;
    PathState* path = PathCreateFromData(GUID, (uint32_t)size, size ? data : nullptr, nullptr);
    if (!path)
        return 0;
    PathSetMapRect(path, MAP_RECT);
    // Points from the data itself: every plane's trapezoid corners and centres.
    PathPosition points[PROBES];
    unsigned count = 0;
    const TArray<PathMap>& maps = path->staticData->map;
    for (uint32_t plane = 0; plane < maps.Count() && count < PROBES; ++plane)
        for (uint32_t i = 0; i < maps[plane].trapezoidCount && count < PROBES; ++i) {
            const PathTrapezoid& t = maps[plane].trapezoids[i];
            float x = (t.xTopLeft + t.xTopRight + t.xBottomLeft + t.xBottomRight) / 4;
            float y = (t.yTop + t.yBottom) / 2;
            points[count++] = {{x, y}, plane, nullptr};
            if (count < PROBES)
                points[count++] = {{t.xTopLeft - 20, t.yTop + 20}, plane, nullptr};
        }
    for (unsigned i = count; i < PROBES; ++i)
        points[i] = {{(float)i * 37 - 400, (float)i * 23 - 300}, i % 3, nullptr};
    PathPosition route[ROUTE_MAX];
    unsigned routeCount;
    for (unsigned i = 0; i < PROBES; ++i) {
        PathPosition located = points[i];
        PathLocate(path, &located);
        PathCheckPosition(path, points[i]);
        const PathPosition& goal = points[(i * 7 + 3) % PROBES];
        PathSearch(path, points[i], goal, i % 4 ? 1e5f : 0, i % 5 ? ROUTE_MAX : 1, &routeCount, route);
        const Vec2 directions[] = {{1, 0}, {0.6f, -0.8f}, {-0.28f, 0.96f}};
        PathQueryDirection(path, points[i], directions[i % 3], 700, i % 2, ROUTE_MAX, &routeCount, route);
        Vec2 centre;
        float radius;
        PathQueryObstacle(path, points[i], {300, -200}, 20, MAP_RECT, &centre, &radius);
        int32_t propIndex, propLayer;
        if (points[i].plane < maps.Count())
            PathGetProp(path, points[i].plane, &propIndex, &propLayer);
    }
    if (maps.Count() > 1) {
        PathDisablePlane(path, 1);
        PathSearch(path, points[0], points[PROBES - 1], 1e5f, ROUTE_MAX, &routeCount, route);
    }
    uint32_t dims[2];
    TArray<uint8_t> tiles;
    PathGetTileMap(path, dims, &tiles);
    TArray<Vec2> outline;
    PathDebugOutline(path, &outline);
    PathDestroy(path);
    return 0;
}
