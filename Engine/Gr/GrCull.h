#pragma once
// Line-grid culling: which cells of a regular grid on the ground plane (x, y) the current view
// frustum can touch. The frustum's outline seen from above becomes at most five 2-D lines, and
// every grid row gets the span of cell columns inside them. The world map's visibility pass
// asks for 400 rows at a time.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

constexpr unsigned GR_CULL_MAX_LINE_COUNT = 5;
// Rows may come out this much (world units) out of order before that is a fault.
constexpr float GR_CULL_TOLERANCE = 0.1f;

// A row's cell columns [first, end); {0, 0} is an empty row.
struct GrCullRowSpan {
    int32_t first;
    int32_t end;
};

// Half-open row range [min, max).
struct GrCullRange {
    int32_t min;
    int32_t max;
};

struct GrCullBounds {
    int32_t minColumn;
    int32_t minRow;
    int32_t maxColumn;
    int32_t maxRow;
};

// a·x + b·y + c <= 0 inside: the normal (a, b), of unit length, points out of the outline as
// the frustum's plane normals do.
struct GrCullLine {
    float a, b, c;
};

// Fills horzLineData[r - range.min] for every row r of the range, from the current frustum.
// horzLineData may be null only for an empty range, and then overallBounds must be given;
// overallBounds (optional) gets the frustum box in cells.
void GrCullFrustumGrid(const Vec2& gridStep, const GrCullRange& horzLineRange, GrCullRowSpan* horzLineData,
                       GrCullBounds* overallBounds);

// The same over a frustum's five planes (four sides, far) and five points (eye, far corners).
void IGrCullGrid(const Plane* planes, const Vec3* points, const Vec2& gridStep, const GrCullRange& horzLineRange,
                 GrCullRowSpan* horzLineData, GrCullBounds* overallBounds);
// The outline lines of a frustum; returns their count.
unsigned IGrCullOutlineLines(const Plane* planes, const Vec3* points, GrCullLine* lines);
