#include "Engine/Services/SegmentTrace.h"

#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <math.h>
#include <random>
#include <utility>
#include <vector>

namespace {

// 8 × 4 cells of 100 units; row 0 is y 300 to 400.
constexpr RectF WORLD = {0, 0, 800, 400};
constexpr unsigned NX = 8, NY = 4;

using Cells = std::vector<std::pair<int, int>>;

SegmentTrace MakeTrace() {
    SegmentTrace trace;
    SegmentTraceInit(&trace, WORLD, NX, NY);
    return trace;
}

Cells Collect(SegmentTrace* trace, bool begun) {
    Cells cells;
    if (!begun)
        return cells;
    do {
        cells.push_back({trace->m_column, trace->m_row});
        RectF r = SegmentTraceGetCellRect(trace);
        EXPECT_FLOAT_EQ(r.x0, trace->m_column * 100.0f);
        EXPECT_FLOAT_EQ(r.y1, 400 - trace->m_row * 100.0f);
        EXPECT_FLOAT_EQ(r.x1 - r.x0, 100);
        EXPECT_FLOAT_EQ(r.y1 - r.y0, 100);
    } while (SegmentTraceStep(trace) && cells.size() < 100);
    return cells;
}

Cells TraceTo(Vec2 start, Vec2 target) {
    SegmentTrace trace = MakeTrace();
    bool begun = SegmentTraceBeginTo(&trace, start, target);
    return Collect(&trace, begun);
}

Cells TraceRay(Vec2 start, Vec2 direction, RectF clip) {
    SegmentTrace trace = MakeTrace();
    bool begun = SegmentTraceBegin(&trace, start, direction, clip);
    return Collect(&trace, begun);
}

// The cells the segment crosses, worked out in double precision from where it meets the
// grid lines: between two successive crossings the segment stays in one cell.
Cells CrossedCells(Vec2 a, Vec2 b) {
    double ax = a.x, ay = a.y, dx = (double)b.x - a.x, dy = (double)b.y - a.y;
    std::vector<double> ts = {0, 1};
    for (int k = 0; k <= (int)NX; ++k) {
        if (dx != 0)
            ts.push_back((k * 100.0 - ax) / dx);
    }
    for (int k = 0; k <= (int)NY; ++k) {
        if (dy != 0)
            ts.push_back((k * 100.0 - ay) / dy);
    }
    std::sort(ts.begin(), ts.end());
    Cells cells;
    for (size_t i = 0; i + 1 < ts.size(); ++i) {
        double t0 = std::max(ts[i], 0.0), t1 = std::min(ts[i + 1], 1.0);
        if (t1 <= t0)
            continue;
        double x = ax + dx * (t0 + t1) / 2, y = ay + dy * (t0 + t1) / 2;
        if (x < 0 || x >= 800 || y < 0 || y >= 400)
            continue;
        std::pair<int, int> cell = {(int)(x / 100), (int)((400 - y) / 100)};
        if (cells.empty() || cells.back() != cell)
            cells.push_back(cell);
    }
    return cells;
}

}  // namespace

TEST(SegmentTrace, SegmentsVisitTheCellsTheyCross) {
    struct Case {
        Vec2 start, target;
        Cells cells;
    };
    const Case cases[] = {
        {{50, 350}, {350, 350}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
        {{350, 350}, {50, 350}, {{3, 0}, {2, 0}, {1, 0}, {0, 0}}},
        {{150, 390}, {150, 10}, {{1, 0}, {1, 1}, {1, 2}, {1, 3}}},
        {{120, 110}, {180, 190}, {{1, 2}}},
        {{120, 110}, {120, 110}, {{1, 2}}},  // no length: the start cell only
        // Through the corners at (100, 100) and (200, 200): the row changes first.
        {{50, 50}, {250, 250}, {{0, 3}, {0, 2}, {1, 2}, {1, 1}, {2, 1}}},
        // From outside, pointing in: the trace starts at the entry cell.
        {{-50, 150}, {250, 150}, {{0, 2}, {1, 2}, {2, 2}}},
        {{450, 900}, {450, 250}, {{4, 0}, {4, 1}}},
        // Pointing away, passing by, or stopping short: no cell.
        {{-50, 150}, {-200, 150}, {}},
        {{-50, 450}, {900, 450}, {}},
        {{-500, 150}, {-100, 150}, {}},
        {{-50, 150}, {-50, 150}, {}},
        // Out through the far side: the cells up to the edge.
        {{650, 50}, {1200, 50}, {{6, 3}, {7, 3}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TraceTo(c.start, c.target), c.cells)
            << c.start.x << ", " << c.start.y << " -> " << c.target.x << ", " << c.target.y;
    }
}

TEST(SegmentTrace, RandomSegmentsMatchTheirGridCrossings) {
    std::mt19937 random(4242);
    std::uniform_real_distribution<float> xs(-200, 1000), ys(-200, 600);
    int entered = 0;
    for (int i = 0; i < 3000; ++i) {
        Vec2 a = {xs(random), ys(random)}, b = {xs(random), ys(random)};
        Cells expected = CrossedCells(a, b);
        entered += !expected.empty();
        ASSERT_EQ(TraceTo(a, b), expected) << a.x << ", " << a.y << " -> " << b.x << ", " << b.y;
    }
    EXPECT_GT(entered, 1000);
}

TEST(SegmentTrace, LengthAndPositionFollowTheSteps) {
    SegmentTrace trace = MakeTrace();
    ASSERT_TRUE(SegmentTraceBeginTo(&trace, {-30, 50}, {330, 50}));
    EXPECT_FLOAT_EQ(trace.m_pos.x, 0);
    EXPECT_FLOAT_EQ(trace.m_remaining, 330);
    ASSERT_TRUE(SegmentTraceStep(&trace));
    EXPECT_FLOAT_EQ(trace.m_pos.x, 100);
    EXPECT_FLOAT_EQ(trace.m_remaining, 230);
    ASSERT_TRUE(SegmentTraceStep(&trace));
    ASSERT_TRUE(SegmentTraceStep(&trace));
    EXPECT_EQ(trace.m_column, 3);
    EXPECT_FLOAT_EQ(trace.m_remaining, 30);
    EXPECT_FALSE(SegmentTraceStep(&trace));
}

TEST(SegmentTrace, RaysStayInTheirClipCells) {
    const RectF everywhere = {-1e6f, -1e6f, 1e6f, 1e6f};
    const RectF middle = {200, 100, 500, 300};  // columns 2 to 4, rows 1 and 2
    struct Case {
        Vec2 start, direction;
        RectF clip;
        Cells cells;
    };
    const Case cases[] = {
        {{250, 250}, {1, 0}, middle, {{2, 1}, {3, 1}, {4, 1}}},
        {{250, 250}, {0, -3}, middle, {{2, 1}, {2, 2}}},
        {{50, 250}, {1, 0}, middle, {}},  // starts outside the clip cells
        {{-100, 250}, {1, 0}, everywhere, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {5, 1}, {6, 1}, {7, 1}}},
        // The direction need not be a unit vector; (1, 1) meets the corners exactly.
        {{50, 50}, {1, 1}, everywhere, {{0, 3}, {0, 2}, {1, 2}, {1, 1}, {2, 1}, {2, 0}, {3, 0}}},
        {{50, 50}, {0, 0}, everywhere, {{0, 3}}},
        {{-50, 50}, {0, 0}, everywhere, {}},
        {{250, 250}, {1, 0}, {900, 0, 1000, 400}, {}},  // a clip beside the world holds no cell
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TraceRay(c.start, c.direction, c.clip), c.cells)
            << c.start.x << ", " << c.start.y << " along " << c.direction.x << ", " << c.direction.y;
    }
}
