#include "Engine/Map/Path/PathFlood.h"

#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string.h>
#include "Base/Rtl/Random.h"
#include <math.h>
#include <string>
#include <vector>

namespace {

// A height field of nx x ny samples (rows from the north) at origin (0, 96 (ny - 1)); the
// flood grid repeats the last column and row, so flooded ground reaches x = 96 nx.
struct Field {
    uint32_t nx, ny;
    std::vector<float> h;
    Field(uint32_t x, uint32_t y, float height) : nx(x), ny(y), h((size_t)x * y, height) {}
    float& At(uint32_t x, uint32_t y) { return h[(size_t)y * nx + x]; }
};

struct Result {
    bool ok;
    std::vector<PathSegment> segments;
    double minX, maxX, minY, maxY;
};

Result FloodRun(const Field& f, std::vector<Vec2> starts, unsigned terrainClass = 0, std::vector<Vec2> portals = {},
           bool walkableAboveZero = false) {
    PathFloodInput in = {};
    in.terrainClass = terrainClass;
    in.dims[0] = f.nx;
    in.dims[1] = f.ny;
    in.heights = f.h.data();
    in.origin = {0, 96.0f * (float)(f.ny - 1)};
    in.walkableAboveZero = walkableAboveZero;
    in.startCount = (unsigned)starts.size();
    in.startPoints = starts.data();
    in.portalPointCount = (unsigned)portals.size();
    in.portalPoints = portals.data();
    TArray<PathSegment> out;
    Result r;
    r.ok = PathFloodTerrain(in, &out);
    r.minX = r.minY = INFINITY;
    r.maxX = r.maxY = -INFINITY;
    for (unsigned i = 0; i < out.Count(); ++i) {
        const PathSegment& s = out[i];
        r.segments.push_back(s);
        r.minX = fmin(r.minX, fmin(s.x0, s.x1));
        r.maxX = fmax(r.maxX, fmax(s.x0, s.x1));
        r.minY = fmin(r.minY, fmin(s.y0, s.y1));
        r.maxY = fmax(r.maxY, fmax(s.y0, s.y1));
    }
    return r;
}

// Every end point is met by an even number of segment ends: the walls close into loops.
bool Closed(const std::vector<PathSegment>& segs) {
    std::map<std::pair<double, double>, int> ends;
    for (const PathSegment& s : segs) {
        ++ends[{s.x0, s.y0}];
        ++ends[{s.x1, s.y1}];
    }
    for (const auto& e : ends)
        if (e.second % 2)
            return false;
    return true;
}

bool Oriented(const std::vector<PathSegment>& segs) {
    for (const PathSegment& s : segs)
        if (s.dy > 0 || (s.dy == 0 && s.dx >= 0) || s.map != 0 || s.portal != 0xFFFF)
            return false;
    return true;
}

TEST(PathFlood, WallsOfTheFloodedGround) {
    Field flat(12, 10, -100);
    Field high(12, 10, 100);  // every triangle below 40: blocked
    // A 32 degree ramp down the west half (steep for class 0, walkable for class 2), flat east.
    Field ramp(12, 10, -100);
    for (uint32_t y = 0; y < ramp.ny; ++y)
        for (uint32_t x = 0; x < 6; ++x)
            ramp.At(x, y) = -100 - (float)(6 - x) * 96 * tanf(32 * 3.14159265f / 180);
    const Vec2 middle = {500, 500}, west = {150, 500};
    struct Case {
        const char* what;
        const Field* field;
        std::vector<Vec2> starts;
        unsigned terrainClass;
        bool expectWalls;
        double minX, maxX;  // of the walls, when there are some
    };
    const Case cases[] = {
        {"flat ground is walled at the samples' edge and the repeated column", &flat, {middle}, 0, true, 0, 96 * 12},
        {"no start points give no walls", &flat, {}, 0, false, 0, 0},
        {"a start on blocked ground floods its own cell", &high, {middle}, 0, true, 480, 576},
        {"a steep ramp is not entered from flat ground", &ramp, {{900, 500}}, 0, true, 96 * 6, 96 * 12},
        {"a steep start floods the ramp and the flat beyond", &ramp, {west}, 0, true, 0, 96 * 12},
        {"a walkable ramp for the steeper class", &ramp, {{900, 500}}, 2, true, 0, 96 * 12},
    };
    for (const Case& c : cases) {
        Result r = FloodRun(*c.field, c.starts, c.terrainClass);
        ASSERT_TRUE(r.ok) << c.what;
        ASSERT_EQ(!r.segments.empty(), c.expectWalls) << c.what;
        if (!c.expectWalls)
            continue;
        EXPECT_TRUE(Closed(r.segments)) << c.what;
        EXPECT_TRUE(Oriented(r.segments)) << c.what;
        EXPECT_NEAR(r.minX, c.minX, 48) << c.what;
        EXPECT_NEAR(r.maxX, c.maxX, 48) << c.what;
    }
}

TEST(PathFlood, TwoStartsInOneAreaGiveItsBoundaryTwice) {
    Field flat(12, 10, -100);
    Result one = FloodRun(flat, {{500, 500}});
    Result two = FloodRun(flat, {{500, 500}, {300, 300}});
    ASSERT_FALSE(one.segments.empty());
    ASSERT_EQ(two.segments.size(), 2 * one.segments.size());
    std::multiset<std::vector<double>> a, b;
    for (const PathSegment& s : one.segments) {
        a.insert({s.x0, s.y0, s.x1, s.y1});
        a.insert({s.x0, s.y0, s.x1, s.y1});
    }
    for (const PathSegment& s : two.segments)
        b.insert({s.x0, s.y0, s.x1, s.y1});
    EXPECT_EQ(a, b);
}

TEST(PathFlood, ShuffleIsTheSeededGeneratorOverTheWholeCount) {
    // The order of a shuffled run of indices, from the generator's first values by hand:
    // seeded 0 the state starts at 123459876.
    TArray<PathSegment> segs;
    for (int i = 0; i < 5; ++i)
        segs.Add(PathSegmentMake(0, i + 1, 0, 0, 0, 0xFFFF));
    TArray<PathSegment> copy;
    copy.Add(segs.Ptr(), segs.Count());
    PathShuffleSegments(&segs);
    RandomPm pm;
    RandomPmInit(&pm, 0);
    std::vector<int> order = {1, 2, 3, 4, 5};
    for (int i = 4; i >= 0; --i)
        std::swap(order[i], order[RandomPmNext(&pm) % 5]);
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(segs[i].y0, order[i]) << i;
}

TEST(PathFlood, SameInputSameSegments) {
    Field noise(20, 20, -100);
    uint32_t s = 7;
    for (float& h : noise.h) {
        s = s * 1664525u + 1013904223u;
        h = -100 - (float)(s >> 24) * 0.6f;
    }
    Result a = FloodRun(noise, {{900, 900}, {300, 1500}}, 0, {{600, 600}, {700, 700}});
    Result b = FloodRun(noise, {{900, 900}, {300, 1500}}, 0, {{600, 600}, {700, 700}});
    ASSERT_TRUE(a.ok);
    ASSERT_EQ(a.segments.size(), b.segments.size());
    for (size_t i = 0; i < a.segments.size(); ++i)
        EXPECT_EQ(memcmp(&a.segments[i], &b.segments[i], sizeof(double) * 6), 0) << i;
    EXPECT_TRUE(Closed(a.segments));
}

}  // namespace

namespace {

// Holes of blocked ground inside level ground: a blocked triangle (its three corners just
// past 40) and a blocked cell each keep a closed loop of their own; straight runs merge, so
// the plain ground's boundary is four walls.
TEST(PathFlood, HolesKeepTheirLoopsAndStraightRunsMerge) {
    Field plain(12, 10, 39);
    Field triangle(12, 10, 39);
    triangle.At(5, 4) = triangle.At(6, 4) = triangle.At(5, 5) = 41;
    Field cell = triangle;
    cell.At(6, 5) = 41;
    const Vec2 start = {200, 200};
    Result a = FloodRun(plain, {start});
    Result b = FloodRun(triangle, {start});
    Result c = FloodRun(cell, {start});
    ASSERT_TRUE(a.ok && b.ok && c.ok);
    EXPECT_EQ(a.segments.size(), 4u);
    EXPECT_EQ(b.segments.size(), a.segments.size() + 3) << "the triangle's loop";
    EXPECT_GT(c.segments.size(), a.segments.size() + 3) << "the cell's loop";
    EXPECT_TRUE(Closed(b.segments));
    EXPECT_TRUE(Closed(c.segments));
}

}  // namespace
