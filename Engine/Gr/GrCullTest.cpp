#include "Engine/Gr/GrCull.h"

#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr int ROWS = 400;

struct P2 {
    double x, y;
};

double Cross(const P2& o, const P2& a, const P2& b) {
    return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Counter-clockwise hull of the frustum's points seen from above.
std::vector<P2> Outline(const Vec3* points) {
    std::vector<P2> p;
    for (unsigned i = 0; i < GR_FRUSTUM_POINTS; ++i)
        p.push_back({points[i].x, points[i].y});
    std::sort(p.begin(), p.end(), [](const P2& a, const P2& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    std::vector<P2> hull(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    for (size_t i = p.size() - 1, t = k + 1; i-- > 0;) {
        while (k >= t && Cross(hull[k - 2], hull[k - 1], p[i]) <= 0)
            --k;
        hull[k++] = p[i];
    }
    hull.resize(k - 1);
    return hull;
}

// Whether the cell grown by margin on every side (shrunk when negative) overlaps the outline:
// separating axes of a box and a convex polygon.
bool CellMeets(const std::vector<P2>& hull, double x0, double y0, double x1, double y1, double margin) {
    double hx0 = 1e30, hx1 = -1e30, hy0 = 1e30, hy1 = -1e30;
    for (const P2& p : hull) {
        hx0 = std::min(hx0, p.x);
        hx1 = std::max(hx1, p.x);
        hy0 = std::min(hy0, p.y);
        hy1 = std::max(hy1, p.y);
    }
    if (hx1 < x0 - margin || hx0 > x1 + margin || hy1 < y0 - margin || hy0 > y1 + margin)
        return false;
    for (size_t i = 0; i < hull.size(); ++i) {
        const P2& a = hull[i];
        const P2& b = hull[(i + 1) % hull.size()];
        double nx = b.y - a.y, ny = a.x - b.x;  // outward for a counter-clockwise hull
        double length = std::sqrt(nx * nx + ny * ny);
        if (length == 0)
            continue;
        nx /= length;
        ny /= length;
        double edge = nx * a.x + ny * a.y;
        double cellMin = std::min(nx * x0, nx * x1) + std::min(ny * y0, ny * y1);
        if (cellMin - margin * (std::fabs(nx) + std::fabs(ny)) > edge)
            return false;
    }
    return true;
}

struct Pose {
    const char* name;
    Vec3 eye, target, up;
    float fov, farDistance, aspect;
    Vec2 step;
};

const Pose s_poses[] = {
    {"straight down", {100, 200, 300}, {100, 200, 0}, {0, 1, 0}, 1.0f, 600, 1.5f, {4, 4}},
    {"straight down, turned", {-50, 30, 250}, {-50, 30, 0}, {1, 1, 0}, 1.2f, 500, 1.33f, {4, 4}},
    {"along plus x", {0, 0, 10}, {100, 0, 10}, {0, 0, 1}, 1.0f, 800, 1.6f, {4, 4}},
    {"along plus y", {20, -40, 5}, {20, 100, 5}, {0, 0, 1}, 0.9f, 800, 1.78f, {4, 4}},
    {"along minus x", {300, 10, 20}, {0, 10, 20}, {0, 0, 1}, 1.1f, 700, 1.33f, {4, 4}},
    {"along minus y", {0, 500, 2}, {0, 0, 2}, {0, 0, 1}, 1.0f, 900, 1.5f, {4, 4}},
    {"diagonal, level", {0, 0, 10}, {100, 100, 10}, {0, 0, 1}, 1.0f, 600, 1.5f, {4, 4}},
    {"pitched down", {10, 20, 80}, {200, 150, 0}, {0, 0, 1}, 1.0f, 900, 1.5f, {4, 4}},
    {"steep", {0, 0, 400}, {30, -20, 0}, {0, 0, 1}, 0.8f, 700, 1.33f, {4, 4}},
    {"looking up", {0, 0, 5}, {-100, 40, 60}, {0, 0, 1}, 1.0f, 700, 1.5f, {4, 4}},
    {"rolled", {-200, -100, 60}, {0, 0, 0}, {0.3f, -0.2f, 1}, 1.1f, 500, 1.5f, {4, 4}},
    {"wide cells", {1000, -3000, 150}, {1300, -2700, 0}, {0, 0, 1}, 1.2f, 1000, 1.78f, {16, 8}},
    // Nearly vertical side or far planes: their normals' z and the far corners' offsets from one
    // another come from rounding alone.
    {"level, pitched a hair up", {0, 0, 10}, {100, 37, 10.0001f}, {0, 0, 1}, 1.0f, 600, 1.5f, {4, 4}},
    {"level, pitched a hair down", {0, 0, 10}, {-100, 63, 9.9999f}, {0, 0, 1}, 1.0f, 600, 1.5f, {4, 4}},
    {"level, turned a hair", {0, 0, 10}, {100, 0.0001f, 10}, {0, 0, 1}, 1.0f, 600, 1.5f, {4, 4}},
    {"down, a hair off", {0, 0, 300}, {0.001f, 0.0005f, 0}, {0, 1, 0}, 1.0f, 500, 1.5f, {4, 4}},
    {"narrow cells", {5, 5, 40}, {-30, 60, 0}, {0, 0, 1}, 1.0f, 120, 1.33f, {1, 0.75f}},
};

class GrCullPoseTest : public TestGrDeviceFixture, public ::testing::WithParamInterface<Pose> {};

// Every cell the outline overlaps is in its row's span, and every cell of a span comes
// within the tolerance of the outline.
TEST_P(GrCullPoseTest, AgreesWithTheCellsTheOutlineMeets) {
    const Pose& pose = GetParam();
    GrTransformPerspective(GR_TRANSFORM_PROJECTION, pose.fov, pose.farDistance, pose.aspect, GR_PERSPECTIVE_VERTICAL);
    Vec3 up = pose.up;
    float upLength = std::sqrt(up.x * up.x + up.y * up.y + up.z * up.z);
    GrTransformLookAt(GR_TRANSFORM_VIEW, pose.eye, pose.target, {up.x / upLength, up.y / upLength, up.z / upLength});
    const Plane* planes;
    const Vec3* points;
    IGrFrustumGetShape(IGrTransformGetFrustum(), &planes, &points);
    std::vector<P2> hull = Outline(points);

    GrCullBounds box;
    GrCullFrustumGrid(pose.step, {0, 0}, nullptr, &box);
    ASSERT_LT(box.maxRow - box.minRow, ROWS - 40);
    GrCullRange range = {box.minRow - 20, box.minRow - 20 + ROWS};
    std::vector<GrCullRowSpan> spans(ROWS, GrCullRowSpan{-7, -7});
    GrCullBounds bounds;
    GrCullFrustumGrid(pose.step, range, spans.data(), &bounds);
    EXPECT_EQ(bounds.minColumn, box.minColumn);
    EXPECT_EQ(bounds.maxRow, box.maxRow);

    unsigned touched = 0;
    for (int row = range.min; row < range.max; ++row) {
        const GrCullRowSpan& span = spans[row - range.min];
        double y0 = row * (double)pose.step.y, y1 = y0 + pose.step.y;
        if (row < box.minRow || row >= box.maxRow) {
            EXPECT_EQ(span.first, 0) << row;
            EXPECT_EQ(span.end, 0) << row;
        }
        for (int column = box.minColumn - 2; column < box.maxColumn + 2; ++column) {
            double x0 = column * (double)pose.step.x, x1 = x0 + pose.step.x;
            bool inSpan = column >= span.first && column < span.end;
            if (CellMeets(hull, x0, y0, x1, y1, -0.01)) {
                ++touched;
                EXPECT_TRUE(inSpan) << "row " << row << " column " << column << " missed";
            }
            if (inSpan) {
                EXPECT_TRUE(CellMeets(hull, x0, y0, x1, y1, GR_CULL_TOLERANCE + 0.01))
                    << "row " << row << " column " << column << " kept outside the outline";
            }
        }
    }
    EXPECT_GT(touched, 100u);
}

INSTANTIATE_TEST_SUITE_P(Poses, GrCullPoseTest, ::testing::ValuesIn(s_poses),
                         [](const ::testing::TestParamInfo<Pose>& info) {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 if (isalnum((unsigned char)*c))
                                     name += *c;
                             return name;
                         });

// A frustum built from exact corners, planes in the order and sense the transform module uses
// (seen from the eye, the first far corner is the left-bottom one, the corners turning left-handed).
struct ExactFrustum {
    Vec3 points[GR_FRUSTUM_POINTS];
    Plane planes[GR_FRUSTUM_PLANES];

    explicit ExactFrustum(std::initializer_list<Vec3> corners) {
        std::copy(corners.begin(), corners.end(), points);
        static const unsigned planeCorners[GR_FRUSTUM_PLANES][3] = {
            {1, 4, 0}, {2, 1, 0}, {3, 2, 0}, {4, 3, 0}, {1, 2, 3}};
        for (unsigned i = 0; i < GR_FRUSTUM_PLANES; ++i)
            GrPlaneFromPoints(&planes[i], points[planeCorners[i][0]], points[planeCorners[i][1]],
                              points[planeCorners[i][2]]);
    }
};

// Straight down over an axis-aligned far rectangle: the far edges along x give lines with
// a = 0, which bound the rows by y.
TEST(GrCullTest, StraightDownKeepsTheFarEdgesAndLinesAlongXBoundByY) {
    ExactFrustum f({{0, 0, 100}, {40, -20, 0}, {-40, -20, 0}, {-40, 20, 0}, {40, 20, 0}});
    GrCullLine lines[GR_CULL_MAX_LINE_COUNT];
    ASSERT_EQ(IGrCullOutlineLines(f.planes, f.points, lines), 4u);
    unsigned alongX = 0;
    for (unsigned i = 0; i < 4; ++i)
        alongX += lines[i].a == 0;
    EXPECT_EQ(alongX, 2u);

    GrCullRowSpan spans[20];
    GrCullBounds bounds;
    IGrCullGrid(f.planes, f.points, {10, 10}, {-5, 15}, spans, &bounds);
    EXPECT_EQ(bounds.minColumn, -4);
    EXPECT_EQ(bounds.minRow, -2);
    EXPECT_EQ(bounds.maxColumn, 4);
    EXPECT_EQ(bounds.maxRow, 2);
    for (int row = -5; row < 15; ++row) {
        const GrCullRowSpan& span = spans[row + 5];
        bool inBox = row >= -2 && row < 2;
        EXPECT_EQ(span.first, inBox ? -4 : 0) << row;
        EXPECT_EQ(span.end, inBox ? 4 : 0) << row;
    }
}

// Looking level along +x, the side and far planes are vertical: each side's two edges from the
// eye project onto one line, and the far plane's upper and lower edges onto another; each line
// is kept once.
TEST(GrCullTest, EdgesOnOneLineGiveOneLine) {
    ExactFrustum f({{0, 0, 0}, {100, -50, -40}, {100, 50, -40}, {100, 50, 40}, {100, -50, 40}});
    GrCullLine lines[GR_CULL_MAX_LINE_COUNT];
    ASSERT_EQ(IGrCullOutlineLines(f.planes, f.points, lines), 3u);
    EXPECT_EQ(lines[2].b, 0);
    EXPECT_NEAR(lines[2].a, 1, 1e-6f);
    EXPECT_NEAR(lines[2].c, -100, 1e-4f);
    for (unsigned i = 0; i < 3; ++i)
        for (const Vec3& p : f.points)
            EXPECT_LE(lines[i].a * p.x + lines[i].b * p.y + lines[i].c, 1e-3f);

    GrCullRowSpan spans[12];
    IGrCullGrid(f.planes, f.points, {10, 10}, {-6, 6}, spans, nullptr);
    // Row 4 (y 40 to 50) starts where the upper line x = 2y crosses y = 40.
    EXPECT_EQ(spans[10].first, 8);
    EXPECT_EQ(spans[10].end, 10);
    EXPECT_EQ(spans[6].first, 0);
    EXPECT_EQ(spans[6].end, 10);
}

// Looking level, the far corners above one another land a rounding error apart: the edge
// between them gives a line of any direction, which must not cut the outline.
TEST(GrCullTest, EdgesThatProjectToAPointGiveNoLine) {
    const Vec2 offsets[] = {{0.0007f, -0.0007f}, {-0.0007f, 0.0007f}, {0.0007f, 0.0007f}, {-0.0007f, -0.0007f},
                            {0.001f, 0}, {0, 0.001f}};
    for (const Vec2& d : offsets) {
        for (int corner = 0; corner < 4; ++corner) {
            Vec3 far[4] = {{100, 50, -40}, {100, -50, -40}, {100, -50, 40}, {100, 50, 40}};
            far[corner].x += d.x;
            far[corner].y += d.y;
            ExactFrustum f({{0, 0, 0}, far[0], far[1], far[2], far[3]});
            GrCullLine lines[GR_CULL_MAX_LINE_COUNT];
            unsigned count = IGrCullOutlineLines(f.planes, f.points, lines);
            for (unsigned i = 0; i < count; ++i)
                for (const Vec3& p : f.points)
                    EXPECT_LE(lines[i].a * p.x + lines[i].b * p.y + lines[i].c, GR_CULL_TOLERANCE)
                        << "corner " << corner << " moved by " << d.x << ", " << d.y;
        }
    }
}

TEST(GrCullTest, ANullRowArrayWithAnEmptyRangeOnlyFillsTheBounds) {
    ExactFrustum f({{5, 5, 50}, {25, -25, 0}, {-15, -25, 0}, {-15, 35, 0}, {25, 35, 0}});
    GrCullBounds bounds = {};
    IGrCullGrid(f.planes, f.points, {10, 20}, {3, 3}, nullptr, &bounds);
    EXPECT_EQ(bounds.minColumn, -2);
    EXPECT_EQ(bounds.minRow, -2);
    EXPECT_EQ(bounds.maxColumn, 3);
    EXPECT_EQ(bounds.maxRow, 2);
}

TEST(GrCullTest, MisuseStops) {
    ExactFrustum f({{0, 0, 100}, {40, -20, 0}, {-40, -20, 0}, {-40, 20, 0}, {40, 20, 0}});
    GrCullRowSpan spans[4];
    GrCullBounds bounds;
    EXPECT_ASSERT(IGrCullGrid(f.planes, f.points, {0, 1}, {0, 4}, spans, &bounds), "gridStep.x > 0");
    EXPECT_ASSERT(IGrCullGrid(f.planes, f.points, {1, -1}, {0, 4}, spans, &bounds), "gridStep.y > 0");
    EXPECT_ASSERT(IGrCullGrid(f.planes, f.points, {1, 1}, {0, 4}, nullptr, &bounds),
                  "horzLineData || (horzLineRange.min == horzLineRange.max)");
    EXPECT_ASSERT(IGrCullGrid(f.planes, f.points, {1, 1}, {0, 0}, nullptr, nullptr), "horzLineData || overallBounds");
}

}  // namespace
