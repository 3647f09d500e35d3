#include "Engine/Services/Polygon.h"

bool PolygonContainsPoint(const Vec2& point, const Vec2* vertices, unsigned count) {
    int winding = 0;
    for (unsigned i = 0; i < count; ++i) {
        const Vec2& a = vertices[i];
        const Vec2& b = vertices[i + 1 < count ? i + 1 : 0];
        float cross = (b.x - a.x) * (point.y - a.y) - (point.x - a.x) * (b.y - a.y);
        // Truncated to an integer the cross product is positive from 1 up and negative from
        // -1 down; comparing keeps large world coordinates from overflowing a conversion.
        if (a.y <= point.y) {
            if (b.y > point.y && cross >= 1)
                ++winding;
        } else if (b.y <= point.y && cross <= -1) {
            --winding;
        }
    }
    return winding != 0;
}

Vec2 PointSetCentroid(const Vec2* points, unsigned count, float* maxRadiusSq) {
    *maxRadiusSq = 0;
    if (!count)
        return {0, 0};
    Vec2 sum = {0, 0};
    for (unsigned i = 0; i < count; ++i) {
        sum.x += points[i].x;
        sum.y += points[i].y;
    }
    Vec2 centre = {sum.x / (float)count, sum.y / (float)count};
    for (unsigned i = 0; i < count; ++i) {
        float dx = points[i].x - centre.x;
        float dy = points[i].y - centre.y;
        float distSq = dx * dx + dy * dy;
        if (distSq > *maxRadiusSq)
            *maxRadiusSq = distSq;
    }
    return centre;
}
