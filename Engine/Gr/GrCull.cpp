#include "Engine/Gr/GrCull.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrFrustum.h"

#include <math.h>

namespace {

// {plane a, plane b, end point p, end point q, c1, c2 (other corners of plane a), c3, c4 (of
// plane b)}: planes 0 to 3 are the sides, 4 the far plane; point 0 is the eye.
struct CullEdge {
    uint8_t planeA, planeB, p, q, c1, c2, c3, c4;
};

const CullEdge s_edges[] = {
    {0, 1, 0, 1, 4, 4, 2, 2}, {1, 2, 0, 2, 1, 1, 3, 3}, {2, 3, 0, 3, 2, 2, 4, 4}, {3, 0, 0, 4, 3, 3, 1, 1},
    {0, 4, 1, 4, 0, 0, 3, 2}, {1, 4, 2, 1, 0, 0, 4, 4}, {2, 4, 3, 2, 0, 0, 1, 4}, {3, 4, 4, 3, 0, 0, 2, 1},
};

// Squared distance seen from above.
float DistSqXy(const Vec3& u, const Vec3& v) {
    float dx = u.x - v.x, dy = u.y - v.y;
    return dx * dx + dy * dy;
}

// A vertical plane's edges all project onto one line; the edge whose projection covers the
// plane's other corners stands for it. Measured from above: in 3-D a level camera's far edges
// are always shorter than the far plane's diagonal, and its outline would lose the far line.
bool SpansPlane(const Vec3* points, const CullEdge& edge, unsigned c0, unsigned c1) {
    const Vec3& p = points[edge.p];
    const Vec3& q = points[edge.q];
    // Corners straight above one another are as far as the edge, give or take rounding.
    float length = DistSqXy(p, q) * 1.0001f;
    return DistSqXy(p, points[c0]) <= length && DistSqXy(q, points[c0]) <= length &&
           DistSqXy(p, points[c1]) <= length && DistSqXy(q, points[c1]) <= length;
}

// Cell coordinates of far-away frustums stay within the 32-bit range.
int32_t ToCell(float value) {
    if (!(value > -2.0e9f))
        return value != value ? 0 : INT32_MIN / 2;
    if (value > 2.0e9f)
        return INT32_MAX / 2;
    return (int32_t)value;
}

}  // namespace

unsigned IGrCullOutlineLines(const Plane* planes, const Vec3* points, GrCullLine* lines) {
    unsigned lineCount = 0;
    for (const CullEdge& edge : s_edges) {
        const Vec3& p = points[edge.p];
        const Vec3& q = points[edge.q];
        if (p.x == q.x && p.y == q.y)
            continue;
        const Plane& planeA = planes[edge.planeA];
        const Plane& planeB = planes[edge.planeB];
        // Only edges between an upward and a downward face lie on the outline.
        if ((planeA.c < 0 && planeB.c < 0) || (planeA.c > 0 && planeB.c > 0))
            continue;
        if (planeA.c == 0 && !SpansPlane(points, edge, edge.c1, edge.c2))
            continue;
        if (planeB.c == 0 && !SpansPlane(points, edge, edge.c3, edge.c4))
            continue;

        float dx = q.x - p.x, dy = q.y - p.y;
        float length = sqrtf(dx * dx + dy * dy);
        GrCullLine line = {-dy / length, dx / length, 0};
        line.c = -(line.a * p.x + line.b * p.y);
        if (line.a * (planeA.a + planeB.a) + line.b * (planeA.b + planeB.b) < 0)
            line = {-line.a, -line.b, -line.c};

        // Nearly vertical planes can give an edge a sign or a direction from rounding alone;
        // a line that would cut a frustum point off is not part of the outline.
        bool supporting = true;
        for (unsigned i = 0; i < GR_FRUSTUM_POINTS; ++i)
            if (line.a * points[i].x + line.b * points[i].y + line.c > GR_CULL_TOLERANCE)
                supporting = false;
        if (!supporting)
            continue;

        bool known = false;
        for (unsigned i = 0; i < lineCount; ++i)
            if (lines[i].a == line.a && lines[i].b == line.b && lines[i].c == line.c)
                known = true;
        // A sixth line could only come from rounding; the box and the others still bound the rows.
        if (!known && lineCount < GR_CULL_MAX_LINE_COUNT)
            lines[lineCount++] = line;
    }
    return lineCount;
}

void IGrCullGrid(const Plane* planes, const Vec3* points, const Vec2& gridStep, const GrCullRange& horzLineRange,
                 GrCullRowSpan* horzLineData, GrCullBounds* overallBounds) {
    ASSERT(gridStep.x > 0);
    ASSERT(gridStep.y > 0);
    ASSERT(horzLineData || (horzLineRange.min == horzLineRange.max));
    ASSERT(horzLineData || overallBounds);

    float xmin = points[0].x, xmax = points[0].x, ymin = points[0].y, ymax = points[0].y;
    for (unsigned i = 1; i < GR_FRUSTUM_POINTS; ++i) {
        xmin = fminf(xmin, points[i].x);
        xmax = fmaxf(xmax, points[i].x);
        ymin = fminf(ymin, points[i].y);
        ymax = fmaxf(ymax, points[i].y);
    }
    GrCullBounds box = {ToCell(floorf(xmin / gridStep.x)), ToCell(floorf(ymin / gridStep.y)),
                        ToCell(ceilf(xmax / gridStep.x)), ToCell(ceilf(ymax / gridStep.y))};
    if (overallBounds)
        *overallBounds = box;
    if (horzLineRange.min >= horzLineRange.max)
        return;

    GrCullLine lines[GR_CULL_MAX_LINE_COUNT];
    unsigned lineCount = IGrCullOutlineLines(planes, points, lines);

    for (int32_t row = horzLineRange.min; row < horzLineRange.max; ++row) {
        GrCullRowSpan& span = horzLineData[row - horzLineRange.min];
        span = {0, 0};
        if (row < box.minRow || row >= box.maxRow)
            continue;
        float y0 = (float)row * gridStep.y;
        float y1 = y0 + gridStep.y;
        float x0 = xmin, x1 = xmax;
        bool inside = true;
        for (unsigned i = 0; i < lineCount; ++i) {
            const GrCullLine& line = lines[i];
            float y = line.b > 0 ? y0 : y1;
            if (line.a == 0) {
                // Parallel to the rows: it keeps or drops the whole row.
                if (line.b * y + line.c > GR_CULL_TOLERANCE)
                    inside = false;
                continue;
            }
            float x = (-line.b * y - line.c) / line.a;
            if (line.a < 0)
                x0 = fmaxf(x0, x);
            else
                x1 = fminf(x1, x);
        }
        // Rows of the box always meet the outline; one that misses it by more than rounding
        // (an extreme camera) is left empty rather than stopping the map.
        if (!inside || !(x1 + GR_CULL_TOLERANCE >= x0))
            continue;
        span.first = ToCell(floorf(x0 / gridStep.x));
        span.end = ToCell(ceilf(x1 / gridStep.x));
        if (span.end < span.first)
            span.end = span.first;
    }
}

void GrCullFrustumGrid(const Vec2& gridStep, const GrCullRange& horzLineRange, GrCullRowSpan* horzLineData,
                       GrCullBounds* overallBounds) {
    const Plane* planes;
    const Vec3* points;
    IGrFrustumGetShape(IGrTransformGetFrustum(), &planes, &points);
    IGrCullGrid(planes, points, gridStep, horzLineRange, horzLineData, overallBounds);
}
