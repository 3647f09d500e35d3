#include "Engine/Map/Terrain/TerrainQuery.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Map/Terrain/TerrainLod.h"
#include "Engine/Map/Terrain/TerrainLodTables.h"
#include "Engine/Map/Terrain/TerrainOverlay.h"
#include "Engine/Map/Terrain/TerrainTexTask.h"
#include "Engine/Map/Terrain/TerrainUpdate.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestTerrainLod.h"

#include <gtest/gtest.h>
#include <math.h>

#include <random>
#include <string.h>
#include <vector>

namespace {

struct Tri {
    Vec3 v[3];
};

// Every cell's two triangles, cut along the north-east to south-west diagonal.
std::vector<Tri> GridTriangles(Terrain* t) {
    std::vector<Tri> out;
    for (uint32_t y = 0; y < t->dims[1]; ++y)
        for (uint32_t x = 0; x < t->dims[0]; ++x) {
            auto at = [&](uint32_t vx, uint32_t vy) {
                return Vec3{t->bounds.x0 + 96.0f * vx, t->bounds.y1 - 96.0f * vy, TerrainGetHeight(t, vx, vy)};
            };
            out.push_back({{at(x, y), at(x + 1, y), at(x, y + 1)}});
            out.push_back({{at(x + 1, y), at(x + 1, y + 1), at(x, y + 1)}});
        }
    return out;
}

// The triangles each chunk's current box map draws.
std::vector<Tri> DrawnTriangles(Terrain* t) {
    const LodTables& tables = LodTablesGet();
    std::vector<Tri> out;
    for (uint32_t cy = 0; cy < t->chunkDims[1]; ++cy)
        for (uint32_t cx = 0; cx < t->chunkDims[0]; ++cx) {
            const uint32_t coord[2] = {cx, cy};
            TerrainChunk* chunk = ChunkLookup(&t->chunkMgr, coord);
            if (!chunk)
                continue;
            TrnChunkBox* map = chunk->currentBox;
            TrnChain* chain = &map->chain;
            ChainBegin(chain);
            auto add = [&](unsigned box) {
                LodBoxTriangles(map->triMap, box, [&](const uint16_t ids[3]) {
                    Tri tri;
                    for (unsigned k = 0; k < 3; ++k) {
                        LodPoint p = tables.vertexPos[ids[k]];
                        uint32_t vx = cx * 32 + (uint32_t)p.x, vy = cy * 32 + (uint32_t)p.y;
                        tri.v[k] = {t->bounds.x0 + 96.0f * vx, t->bounds.y1 - 96.0f * vy, TerrainGetHeight(t, vx, vy)};
                    }
                    out.push_back(tri);
                });
            };
            if (!BoxIsSplit(*map, 0))
                add(0);
            else
                for (unsigned i = 0; i < chain->count; ++i)
                    add(ChainNext(chain));
        }
    return out;
}

double DistanceToSegment(double px, double py, const Vec3& a, const Vec3& b) {
    double dx = b.x - a.x, dy = b.y - a.y, l = dx * dx + dy * dy;
    double s = l > 0 ? ((px - a.x) * dx + (py - a.y) * dy) / l : 0;
    s = s < 0 ? 0 : s > 1 ? 1 : s;
    double ex = a.x + s * dx - px, ey = a.y + s * dy - py;
    return sqrt(ex * ex + ey * ey);
}

bool Contains(const Tri& t, double px, double py) {
    for (unsigned i = 0; i < 3; ++i) {
        const Vec3& a = t.v[i];
        const Vec3& b = t.v[(i + 1) % 3];
        if ((b.x - a.x) * (py - a.y) - (b.y - a.y) * (px - a.x) > 1e-9)
            return false;
    }
    return true;
}

double PlaneZ(const Tri& t, double px, double py) {
    double ux = t.v[1].x - t.v[0].x, uy = t.v[1].y - t.v[0].y, uz = t.v[1].z - t.v[0].z;
    double wx = t.v[2].x - t.v[0].x, wy = t.v[2].y - t.v[0].y, wz = t.v[2].z - t.v[0].z;
    double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
    return t.v[0].z - (nx * (px - t.v[0].x) + ny * (py - t.v[0].y)) / nz;
}

// The highest ground of the triangles touching the disc, with the triangles' own rule that a
// vertex counts only through an edge lying inside the disc: edge crossings, edges inside and
// the rim inside the triangle, the rim sampled densely. normal: the mean face normal.
bool Reference(const std::vector<Tri>& tris, double cx, double cy, double r, double* low, Vec3* normal) {
    *low = INFINITY;
    double sx = 0, sy = 0, sz = 0;
    bool hit = false;
    for (const Tri& t : tris) {
        bool inside = Contains(t, cx, cy);
        double d = inside ? 0 : INFINITY;
        for (unsigned i = 0; i < 3; ++i)
            d = fmin(d, DistanceToSegment(cx, cy, t.v[i], t.v[(i + 1) % 3]));
        if (d > r)
            continue;
        hit = true;
        for (unsigned i = 0; i < 3; ++i) {
            const Vec3& a = t.v[i];
            const Vec3& b = t.v[(i + 1) % 3];
            double ax = a.x - cx, ay = a.y - cy, bx = b.x - cx, by = b.y - cy;
            if (ax * ax + ay * ay < r * r && bx * bx + by * by < r * r) {
                *low = fmin(*low, fmin(a.z, b.z));
                continue;
            }
            double dx = bx - ax, dy = by - ay, qa = dx * dx + dy * dy, qb = 2 * (ax * dx + ay * dy);
            double qc = ax * ax + ay * ay - r * r, disc = qb * qb - 4 * qa * qc;
            if (disc < 0)
                continue;
            for (double sgn : {-1.0, 1.0}) {
                double s = (-qb + sgn * sqrt(disc)) / (2 * qa);
                if (s >= 0 && s <= 1)
                    *low = fmin(*low, a.z + s * (b.z - a.z));
            }
        }
        for (unsigned k = 0; k < 4096; ++k) {
            double ang = 2 * M_PI * k / 4096, px = cx + r * cos(ang), py = cy + r * sin(ang);
            if (Contains(t, px, py))
                *low = fmin(*low, PlaneZ(t, px, py));
        }
        // (C - B) x (A - B), normalised.
        double ux = t.v[2].x - t.v[1].x, uy = t.v[2].y - t.v[1].y, uz = t.v[2].z - t.v[1].z;
        double wx = t.v[0].x - t.v[1].x, wy = t.v[0].y - t.v[1].y, wz = t.v[0].z - t.v[1].z;
        double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx, l = sqrt(nx * nx + ny * ny + nz * nz);
        sx += nx / l, sy += ny / l, sz += nz / l;
    }
    double l = sqrt(sx * sx + sy * sy + sz * sz);
    *normal = hit ? Vec3{(float)(sx / l), (float)(sy / l), (float)(sz / l)} : Vec3{0, 0, 0};
    return hit;
}

class TerrainQueries : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        TestGrDeviceFixture::SetUp();
        t = TestTerrainShaped(TEST_SHAPE_NOISE, 2, 2, 7);
    }
    void TearDown() override {
        TerrainDestroy(t);
        TestGrDeviceFixture::TearDown();
    }
    // Builds the records of the whole terrain and runs its tasks out.
    void BuildAll(float sx = 10, float sy = 10) {
        const float eye[3] = {t->bounds.x0 + 96 * sx, t->bounds.y1 - 96 * sy, -2000}, vector[3] = {0, 0, 1};
        TerrainUpdate(t, eye, vector, true);
        for (unsigned i = 0; i < 1000 && t->taskMgr.taskCount; ++i)
            TerrainFlush(&t->update, t);
        TerrainStepLoop(&t->update, t, 0);
    }
    Terrain* t = nullptr;
};

TEST_F(TerrainQueries, AltitudeAndNormalAgreeWithEveryTriangleInTheDisc) {
    std::vector<Tri> tris = GridTriangles(t);
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-300, 6144 + 300), rad(0, 400);
    unsigned hits = 0;
    for (unsigned i = 0; i < 150; ++i) {
        Circle c = {t->bounds.x0 + pos(rng), t->bounds.y0 + pos(rng), i % 5 ? rad(rng) : 0};
        float altitude;
        Vec3 normal;
        bool hit = TerrainQueryAltitude(t, c, &altitude, &normal);
        double low;
        Vec3 want;
        bool wantHit = Reference(tris, c.x, c.y, fmax(c.radius, 1.0), &low, &want);
        ASSERT_EQ(hit, wantHit) << c.x << "," << c.y << " r " << c.radius;
        if (!hit) {
            EXPECT_EQ(altitude, 0);
            EXPECT_EQ(normal.z, 0);
            continue;
        }
        ++hits;
        EXPECT_NEAR(altitude, low, 0.02 + 1e-4 * fabs(low)) << c.x << "," << c.y << " r " << c.radius;
        EXPECT_NEAR(normal.x, want.x, 6e-3);
        EXPECT_NEAR(normal.y, want.y, 6e-3);
        EXPECT_NEAR(normal.z, want.z, 6e-3);
        // The altitude alone walks the same triangles.
        float alone;
        EXPECT_EQ(TerrainQueryAltitude(t, c, &alone, nullptr), hit);
        EXPECT_EQ(alone, altitude);
    }
    EXPECT_GT(hits, 100u);
}

TEST_F(TerrainQueries, AltitudeCases) {
    // Flat ground around sample (10, 10), a peak of -500 on it.
    for (uint32_t y = 5; y <= 15; ++y)
        for (uint32_t x = 5; x <= 15; ++x)
            SampleGridAt(t->mapMgr.heights, x, y) = -100;
    SampleGridAt(t->mapMgr.heights, 10, 10) = -500;
    const float x0 = t->bounds.x0, y1 = t->bounds.y1;
    struct Case {
        const char* what;
        Circle c;
        bool hit;
        float altitude;
        Vec3 normal;
    };
    const float flatDiag = -500 + 400 * 20 / (96 * sqrtf(2));
    const Case cases[] = {
        // The peak inside the disc, its edges all leaving it: the crossings of its diagonals.
        {"peak", {x0 + 960, y1 - 960, 20}, true, flatDiag, {0, 0, 0}},
        {"flat", {x0 + 96 * 6.5f, y1 - 96 * 13.5f, 30}, true, -100, {0, 0, -1}},
        {"radius 0 is 1", {x0 + 96 * 6.5f, y1 - 96 * 13.5f, 0}, true, -100, {0, 0, -1}},
        {"west of the terrain", {x0 - 10, y1 - 500, 5}, false, 0, {0, 0, 0}},
        {"north of the terrain", {x0 + 500, y1 + 1.5f, 1}, false, 0, {0, 0, 0}},
        {"not a number", {NAN, y1 - 500, 5}, false, 0, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        float altitude = 7;
        Vec3 normal = {9, 9, 9};
        EXPECT_EQ(TerrainQueryAltitude(t, c.c, &altitude, &normal), c.hit) << c.what;
        EXPECT_NEAR(altitude, c.altitude, 0.05) << c.what;
        if (c.normal.z != 0 || !c.hit) {
            EXPECT_NEAR(normal.x, c.normal.x, 1e-3) << c.what;
            EXPECT_NEAR(normal.z, c.normal.z, 3e-3) << c.what;
        }
    }
    // Radius 0 on a slope is the highest point within one unit.
    Circle onSlope = {x0 + 96 * 9.5f, y1 - 96 * 9.5f, 0}, one = onSlope;
    one.radius = 1;
    float a0, a1;
    ASSERT_TRUE(TerrainQueryAltitude(t, onSlope, &a0, nullptr));
    ASSERT_TRUE(TerrainQueryAltitude(t, one, &a1, nullptr));
    EXPECT_EQ(a0, a1);
    EXPECT_DEATH(TerrainQueryAltitude(t, Circle{0, 0, -1}, &a0, nullptr), "circle.radius >= 0");
}

TEST_F(TerrainQueries, TheFloorBoundsAnswersFromBelow) {
    t->flags |= TERRAIN_FLAG_FLOOR;
    for (uint32_t y = 0; y <= 20; ++y)
        for (uint32_t x = 0; x <= 20; ++x)
            SampleGridAt(t->mapMgr.heights, x, y) = 50;
    float altitude = 7;
    Vec3 normal;
    ASSERT_TRUE(TerrainQueryAltitude(t, Circle{t->bounds.x0 + 960, t->bounds.y1 - 960, 50}, &altitude, &normal));
    EXPECT_EQ(altitude, 0);
    EXPECT_EQ(normal.z, -1);
    // Off the terrain the floor is not there either.
    EXPECT_FALSE(TerrainQueryAltitude(t, Circle{t->bounds.x0 - 500, t->bounds.y1 - 960, 50}, &altitude, &normal));
    BuildAll();
    ASSERT_TRUE(TerrainQueryDrawnAltitude(t, Circle{t->bounds.x0 + 960, t->bounds.y1 - 960, 50}, &altitude));
    EXPECT_EQ(altitude, 0);
}

TEST_F(TerrainQueries, DrawnAltitudeFollowsTheDrawnTriangles) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<float> pos(0, 6144), rad(0, 60);
    // Without records the drawn ground is the full-resolution one.
    for (unsigned i = 0; i < 40; ++i) {
        Circle c = {t->bounds.x0 + pos(rng), t->bounds.y0 + pos(rng), rad(rng) * 3};
        float drawn, full;
        ASSERT_EQ(TerrainQueryDrawnAltitude(t, c, &drawn), TerrainQueryAltitude(t, c, &full, nullptr));
        EXPECT_EQ(drawn, full);
    }
    BuildAll(63.5f, 63.5f);
    std::vector<Tri> tris = DrawnTriangles(t);
    ASSERT_LT(tris.size(), 4u * 2048);  // the far chunks are coarser than the grid
    for (unsigned i = 0; i < 80; ++i) {
        // Radii below half a cell: no box lies wholly inside, so every answer is a triangle's.
        Circle c = {t->bounds.x0 + pos(rng), t->bounds.y0 + pos(rng), rad(rng)};
        float drawn;
        ASSERT_TRUE(TerrainQueryDrawnAltitude(t, c, &drawn));
        double low;
        Vec3 unused;
        ASSERT_TRUE(Reference(tris, c.x, c.y, fmax(c.radius, 1.0), &low, &unused));
        EXPECT_NEAR(drawn, low, 0.02 + 1e-4 * fabs(low)) << c.x << "," << c.y << " r " << c.radius;
    }
    // A wide disc takes whole boxes at their peaks: never lower ground than the triangles give.
    Circle wide = {t->bounds.x0 + 3000, t->bounds.y1 - 3100, 700};
    float drawn;
    double low;
    Vec3 unused;
    ASSERT_TRUE(TerrainQueryDrawnAltitude(t, wide, &drawn));
    ASSERT_TRUE(Reference(tris, wide.x, wide.y, wide.radius, &low, &unused));
    EXPECT_LE(drawn, low + 0.02);
    float full;
    ASSERT_TRUE(TerrainQueryAltitude(t, wide, &full, nullptr));
    EXPECT_GE(drawn, full - 0.02);
}

TEST_F(TerrainQueries, NormalsOfCellsAndOfWideCircles) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> pos(0, 6144), rad(96, 500);
    const TerrainRect& b = t->bounds;
    auto h = [&](uint32_t x, uint32_t y) { return TerrainGetHeight(t, x, y); };
    for (unsigned i = 0; i < 60; ++i) {
        Circle c = {b.x0 + pos(rng), b.y0 + pos(rng), rad(rng)};
        // The mean of the vertex normals inside, weighted 1 - d^2 / r^2, the outer ring left out.
        double sx = 0, sy = 0, sz = 0;
        bool any = false;
        // The east and south ends stop a vertex earlier, as the range is cut.
        for (uint32_t y = 1; y + 1 < t->dims[1]; ++y)
            for (uint32_t x = 1; x + 1 < t->dims[0]; ++x) {
                double dx = b.x0 + 96.0 * x - c.x, dy = b.y1 - 96.0 * y - c.y;
                double w = 1 - (dx * dx + dy * dy) / ((double)c.radius * c.radius);
                if (w < 0)
                    continue;
                any = true;
                double nx = h(x + 1, y) - h(x - 1, y), ny = h(x, y - 1) - h(x, y + 1), nz = -192;
                double l = sqrt(nx * nx + ny * ny + nz * nz);
                sx += w * nx / l, sy += w * ny / l, sz += w * nz / l;
            }
        Vec3 n = TerrainQueryNormal(t, c);
        if (!any)
            continue;
        double l = sqrt(sx * sx + sy * sy + sz * sz);
        EXPECT_NEAR(n.x, sx / l, 6e-3);
        EXPECT_NEAR(n.y, sy / l, 6e-3);
        EXPECT_NEAR(n.z, sz / l, 6e-3);
    }
    // Below 96 the cell triangle under the point: (NW, NE, SW) when fx + fy <= 96.
    uint32_t cx = 20, cy = 30;
    float nw = h(cx, cy), ne = h(cx + 1, cy), sw = h(cx, cy + 1), se = h(cx + 1, cy + 1);
    struct CellCase {
        float fx, fy;
        Vec3 raw;
    } cells[] = {{10, 20, {96 * (ne - nw), 96 * (nw - sw), -9216}}, {80, 70, {96 * (se - sw), 96 * (ne - se), -9216}}};
    for (const CellCase& cc : cells) {
        Vec3 n = TerrainQueryNormal(t, Circle{b.x0 + 96 * cx + cc.fx, b.y1 - 96 * cy - cc.fy, 50});
        double l = sqrt(cc.raw.x * cc.raw.x + cc.raw.y * cc.raw.y + cc.raw.z * cc.raw.z);
        EXPECT_NEAR(n.x, cc.raw.x / l, 5e-3);
        EXPECT_NEAR(n.y, cc.raw.y / l, 5e-3);
        EXPECT_NEAR(n.z, cc.raw.z / l, 5e-3);
    }
}

TEST_F(TerrainQueries, NormalsAtAndOffTheEdges) {
    TerrainRect rect = {0, 0, 3072, 3072};
    Terrain* flat = TerrainCreateEmpty(rect, 0);
    struct Case {
        const char* what;
        Circle c;
        Vec3 want;
    } cases[] = {
        {"flat", {1000, 1000, 10}, {0, 0, -1}},
        {"wide, flat", {1000, 1000, 300}, {0, 0, -1}},
        // Radius 96 at the corner: the outer ring is left out, vertex (1, 1) is 96 sqrt 2 away.
        {"corner ring only", {0, 3072, 96}, {0, 0, -1}},
        {"off the terrain, a cell", {-500, 5000, 10}, {0, 0, -1}},
        {"off the terrain, wide", {-5000, 1000, 400}, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        Vec3 n = TerrainQueryNormal(flat, c.c);
        EXPECT_NEAR(n.x, c.want.x, 1e-3) << c.what;
        EXPECT_NEAR(n.y, c.want.y, 1e-3) << c.what;
        EXPECT_NEAR(n.z, c.want.z, 3e-3) << c.what;
    }
    // A slope falling east: a point off the west edge takes the edge cell's slope.
    for (uint32_t y = 0; y <= 32; ++y)
        for (uint32_t x = 0; x <= 32; ++x)
            SampleGridAt(flat->mapMgr.heights, x, y) = 2.0f * (float)x;
    Vec3 inside = TerrainQueryNormal(flat, Circle{10, 1000, 0}), off = TerrainQueryNormal(flat, Circle{-800, 1000, 0});
    EXPECT_GT(inside.x, 0.01f);
    EXPECT_EQ(off.x, inside.x);
    EXPECT_EQ(off.z, inside.z);
    // Radius 96 at the corner: no vertex inside the ring left, the corner cell answers.
    Vec3 ring = TerrainQueryNormal(flat, Circle{0, 3072, 96}), cell = TerrainQueryCellNormal(flat, 0, 3072);
    EXPECT_EQ(ring.x, cell.x);
    EXPECT_GT(ring.x, 0.01f);
    TerrainDestroy(flat);
}

TEST_F(TerrainQueries, CoordinatesAndVertexRectangles) {
    const TerrainRect& b = t->bounds;  // 64 x 64 samples from (0, 0)
    struct CoordCase {
        float dx, dy;  // east of x0, south of y1
        bool inside;
        uint32_t x, y;
    } coords[] = {
        {-48, 0, true, 0, 0},     {-48.5f, 0, false, 0, 0}, {100, 47, true, 1, 0},  {100, 49, true, 1, 1},
        {6144 + 47, 10, true, 64, 0}, {6144 + 48, 10, false, 0, 0}, {10, -49, false, 0, 0},
    };
    for (const CoordCase& c : coords) {
        TerrainCoord coord = {99, 99};
        EXPECT_EQ(TerrainGetCoord(t, b.x0 + c.dx, b.y1 - c.dy, &coord), c.inside) << c.dx << "," << c.dy;
        if (c.inside) {
            EXPECT_EQ(coord.x, c.x) << c.dx << "," << c.dy;
            EXPECT_EQ(coord.y, c.y) << c.dx << "," << c.dy;
        } else {
            EXPECT_EQ(coord.x, 99u);
        }
    }
    struct RectCase {
        TerrainRect world;
        uint32_t alignment;
        bool any;
        TerrainVertexRect want;
    } rects[] = {
        // Width 0 still covers the vertex nearest its snapped centre.
        {{1000, 2000, 1000, 2000}, 1, true, {10, 43, 11, 44}},
        // Centre (1100, 2150) snaps to (1056, 2112): x 956 to 1156, y 1962 to 2262.
        {{1000, 2000, 1200, 2300}, 1, true, {10, 40, 13, 45}},
        // Aligned to 32 and reaching the east edge: x1 stops at dims.
        {{6000, 100, 6144, 200}, 32, true, {32, 32, 64, 64}},
        {{-500, -500, -400, -400}, 1, false, {0, 0, 0, 0}},
    };
    for (const RectCase& r : rects) {
        TerrainVertexRect got;
        TerrainCoord centre, counts;
        EXPECT_EQ(TerrainGetVertexRect(t, r.world, r.alignment, &got, &centre, &counts), r.any);
        if (!r.any)
            continue;
        EXPECT_EQ(got.x0, r.want.x0);
        EXPECT_EQ(got.y0, r.want.y0);
        EXPECT_EQ(got.x1, r.want.x1);
        EXPECT_EQ(got.y1, r.want.y1);
    }
    TerrainVertexRect got;
    TerrainCoord centre, counts;
    ASSERT_TRUE(TerrainGetVertexRect(t, TerrainRect{1000, 2000, 1200, 2300}, 1, &got, &centre, &counts));
    EXPECT_EQ(centre.x, 11u);  // 1100 snaps to 1056
    EXPECT_EQ(counts.x, 3u);
    Vec2 size;
    TerrainGetElementSize(&size, MAP_ELEMENT_SAMPLE);
    EXPECT_EQ(size.x, 96);
}

TEST_F(TerrainQueries, FullLightReadsTheMipOfTheTextureLevel) {
    BuildAll();
    const uint32_t coord[2] = {1, 0};
    TerrainChunk* chunk = ChunkLookup(&t->chunkMgr, coord);
    ASSERT_TRUE(chunk);
    const float px = t->bounds.x0 + 3072 + 500, py = t->bounds.y1 - 700;
    EXPECT_FALSE(TerrainQueryFullLight(t, px, py));  // no light map yet
    const unsigned want[4] = {2, 1, 0, 0};
    for (int level = 0; level < 4; ++level) {
        // Only the mip the level reads is at full light.
        // One DXT5 block a level: both alpha ends the same, every index 0.
        void** bits = GrImageCreate(GR_FORMAT_DXT5, Coord2u{4, 4}, 3, nullptr);
        for (unsigned m = 0; m < 3; ++m) {
            uint8_t* block = (uint8_t*)bits[m];
            memset(block, 0, 16);
            block[0] = block[1] = m == want[level] ? 0xFF : 0x80;
        }
        HandleRec* texture = GrTextureCreate(bits, GR_FORMAT_DXT5, Coord2u{4, 4}, 3, 0);
        GrImageFree(bits);
        ChunkSetLightTexture(chunk, texture);
        HandleClose(texture);
        chunk->activeTextureLevel = level;
        EXPECT_TRUE(TerrainQueryFullLight(t, px, py)) << level;
    }
    EXPECT_FALSE(TerrainQueryFullLight(t, t->bounds.x1, py));  // the east edge is outside
    // The textured chunk's light map comes back as a new reference with its level.
    int32_t level = 9;
    const uint32_t first[2] = {0, 0};
    HandleRec* light = TerrainGetLightTexture(t, 0, 0, &level);
    ASSERT_TRUE(light);
    EXPECT_EQ(level, ChunkLookup(&t->chunkMgr, first)->activeTextureLevel);
    HandleClose(light);
}

TEST_F(TerrainQueries, OverlayCases) {
    HandleRec* geoset = nullptr;
    uint32_t signature = 0;
    bool changed = false;
    const Circle c = {t->bounds.x0 + 3000, t->bounds.y1 - 3000, 150};
    // Outside the active window (there is none yet) and radius 0: nothing.
    TerrainQueryGeometryCircle(t, c, &geoset, &signature, &changed);
    EXPECT_FALSE(geoset);
    EXPECT_TRUE(changed);
    // A window without records lays the cells out.
    for (unsigned i = 0; i < 2; ++i)
        t->update.activeRect[i] = 0, t->update.activeRect[2 + i] = 2;
    TerrainQueryGeometryCircle(t, Circle{c.x, c.y, 0}, &geoset, &signature, &changed);
    EXPECT_FALSE(geoset);
    TerrainQueryGeometryCircle(t, c, &geoset, &signature, &changed);
    ASSERT_TRUE(geoset);
    EXPECT_TRUE(changed);
    unsigned cells = IGrGeosetGetVertexCount(static_cast<CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY)));
    EXPECT_EQ(cells % 6, 0u);
    HandleRec* kept = geoset;
    TerrainQueryGeometryCircle(t, c, &geoset, &signature, &changed);
    EXPECT_FALSE(changed);
    EXPECT_EQ(geoset, kept);
    // Records appear: the drawn triangles, coarser far from the camera, replace the cells.
    for (uint32_t& v : t->update.activeRect)
        v = 0;
    BuildAll(60, 60);
    TerrainQueryGeometryCircle(t, c, &geoset, &signature, &changed);
    EXPECT_TRUE(changed);
    ASSERT_TRUE(geoset);
    EXPECT_LT(IGrGeosetGetVertexCount(static_cast<CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY))), cells);
    // A clockwise square around the same point collects ground too.
    const Vec2 square[4] = {{c.x - 100, c.y - 100}, {c.x - 100, c.y + 100}, {c.x + 100, c.y + 100}, {c.x + 100, c.y - 100}};
    TerrainQueryGeometryOverlay(t, square, &geoset, &signature, &changed);
    EXPECT_TRUE(changed);
    EXPECT_TRUE(geoset);
    HandleCloseOptional(geoset);
}

TEST_F(TerrainQueries, OverlaysCollectTheDrawnTrianglesTouchingTheDisc) {
    BuildAll(63.5f, 63.5f);
    std::vector<Tri> tris = DrawnTriangles(t);
    std::mt19937 rng(4);
    std::uniform_real_distribution<float> pos(0, 6144), rad(1, 400);
    HandleRec* geoset = nullptr;
    uint32_t signature = 0;
    bool changed;
    for (unsigned i = 0; i < 40; ++i) {
        Circle c = {t->bounds.x0 + pos(rng), t->bounds.y0 + pos(rng), rad(rng)};
        TerrainQueryGeometryCircle(t, c, &geoset, &signature, &changed);
        std::vector<const Tri*> want;
        for (const Tri& tri : tris) {
            double d = Contains(tri, c.x, c.y) ? 0 : INFINITY;
            for (unsigned k = 0; k < 3; ++k)
                d = fmin(d, DistanceToSegment(c.x, c.y, tri.v[k], tri.v[(k + 1) % 3]));
            if (d <= c.radius)
                want.push_back(&tri);
        }
        ASSERT_TRUE(geoset);
        const CIGrGeoset* g = static_cast<CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY));
        ASSERT_EQ(IGrGeosetGetVertexCount(g), 3 * want.size()) << i;
        const Vec3* v = (const Vec3*)g->m_data->m_vertices.Ptr();
        for (unsigned k = 0; k < want.size(); ++k) {
            bool found = false;
            for (const Tri* w : want)
                found |= w->v[0].x == v[3 * k].x && w->v[0].y == v[3 * k].y && w->v[1].x == v[3 * k + 1].x &&
                         w->v[1].y == v[3 * k + 1].y && w->v[2].z == v[3 * k + 2].z;
            EXPECT_TRUE(found) << i << ": triangle " << k;
        }
    }
    HandleCloseOptional(geoset);
}

TEST_F(TerrainQueries, AnOverlayKeepsTheWholeTrianglesBelowTheLimit) {
    TestLogLines log;
    for (unsigned i = 0; i < 2; ++i)
        t->update.activeRect[i] = 0, t->update.activeRect[2 + i] = 2;
    HandleRec* geoset = nullptr;
    uint32_t signature = 0;
    bool changed;
    const Circle wide = {t->bounds.x0 + 3072, t->bounds.y1 - 3072, 3000};
    for (unsigned i = 0; i < 2; ++i) {
        TerrainQueryGeometryCircle(t, Circle{wide.x, wide.y, wide.radius + (float)i}, &geoset, &signature, &changed);
        ASSERT_TRUE(geoset);
        EXPECT_EQ(IGrGeosetGetVertexCount(static_cast<CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY))),
                  16383u);
    }
    EXPECT_EQ(log.ReadErrors().size(), 1u);
    HandleCloseOptional(geoset);
}

// The first hit of the segment over every triangle: planes met going down, inside the triangle.
bool FirstHit(const std::vector<Tri>& tris, const Vec3& a, const Vec3& b, double* best) {
    *best = INFINITY;
    for (const Tri& t : tris) {
        double ux = t.v[2].x - t.v[1].x, uy = t.v[2].y - t.v[1].y, uz = t.v[2].z - t.v[1].z;
        double wx = t.v[0].x - t.v[1].x, wy = t.v[0].y - t.v[1].y, wz = t.v[0].z - t.v[1].z;
        double nx = uy * wz - uz * wy, ny = uz * wx - ux * wz, nz = ux * wy - uy * wx;
        double dx = b.x - a.x, dy = b.y - a.y, dz = b.z - a.z;
        double along = nx * dx + ny * dy + nz * dz;
        if (along >= 0)
            continue;
        double s = (nx * (t.v[1].x - a.x) + ny * (t.v[1].y - a.y) + nz * (t.v[1].z - a.z)) / along;
        if (s <= 0 || s > 1 || !Contains(t, a.x + s * dx, a.y + s * dy))
            continue;
        *best = fmin(*best, s);
    }
    return *best <= 1;
}

TEST_F(TerrainQueries, SegmentsHitTheFirstTriangle) {
    std::vector<Tri> tris = GridTriangles(t);
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> pos(-500, 6644), z(-800, 200);
    unsigned hits = 0, grazing = 0;
    for (unsigned i = 0; i < 200; ++i) {
        Vec3 a = {t->bounds.x0 + pos(rng), t->bounds.y0 + pos(rng), z(rng) - 400};
        Vec3 b = {i % 4 ? t->bounds.x0 + pos(rng) : a.x, i % 4 ? t->bounds.y0 + pos(rng) : a.y, z(rng)};
        double want;
        bool wantHit = FirstHit(tris, a, b, &want);
        float got = -1;
        bool hit = TerrainIntersectSegment(t, a, b, &got);
        // Grazing hits at a triangle's rim may go either way by rounding.
        if (hit != wantHit) {
            ++grazing;
            continue;
        }
        if (hit) {
            ++hits;
            EXPECT_NEAR(got, want, 1e-3) << i;
        }
    }
    EXPECT_GT(hits, 60u);
    EXPECT_LE(grazing, 2u);
}

TEST_F(TerrainQueries, SegmentCases) {
    const TerrainRect& b = t->bounds;
    float ground = TerrainGetHeight(t, 10, 10);
    Vec3 onGround = {b.x0 + 960, b.y1 - 960, ground};
    float tHit = 5;
    // Starting on the ground does not hit there; going on down does not meet it again.
    EXPECT_FALSE(TerrainIntersectSegment(t, onGround, Vec3{onGround.x, onGround.y, ground + 100}, &tHit));
    EXPECT_EQ(tHit, 0);
    // Missing the terrain leaves t alone.
    tHit = 5;
    EXPECT_FALSE(TerrainIntersectSegment(t, Vec3{b.x1 + 10, 0, -100}, Vec3{b.x1 + 20, 0, 100}, &tHit));
    EXPECT_EQ(tHit, 5);
    // The distance is cut to 40000 and the hit measured along the shortened segment.
    Vec3 above = {b.x0 + 960, b.y1 - 960, ground - 30000}, down = {0, 0, 1};
    float distance = 1e9f;
    ASSERT_TRUE(TerrainQueryIntersect(t, above, down, &distance));
    EXPECT_NEAR(distance, 30000, 0.5);
    distance = 1e9f;
    Vec3 tooHigh = {above.x, above.y, ground - 50000};
    EXPECT_FALSE(TerrainQueryIntersect(t, tooHigh, down, &distance));
    EXPECT_EQ(distance, 1e9f);
    // The floor: up through it is no hit, down through it off the ground's reach is.
    t->flags |= TERRAIN_FLAG_FLOOR;
    for (uint32_t y = 0; y <= 64; ++y)
        for (uint32_t x = 0; x <= 64; ++x)
            SampleGridAt(t->mapMgr.heights, x, y) = 500;
    TerrainComputeChunkRanges(t);
    Vec3 high = {b.x0 + 960, b.y1 - 960, -100}, low = {b.x0 + 960, b.y1 - 960, 100};
    EXPECT_FALSE(TerrainIntersectSegment(t, low, high, &tHit));
    ASSERT_TRUE(TerrainIntersectSegment(t, high, low, &tHit));
    EXPECT_NEAR(tHit, 0.5f, 1e-5);
}

TEST_F(TerrainQueries, LinesFollowTheDrawnEdges) {
    const TerrainRect& b = t->bounds;
    TArray<Vec3> points;
    // Off the terrain: the two ends at z 0.
    EXPECT_FALSE(TerrainQueryLine(t, Vec2{b.x1 + 10, 0}, Vec2{b.x1 + 500, 300}, &points));
    ASSERT_EQ(points.Count(), 2u);
    EXPECT_EQ(points[0].z, 0);
    EXPECT_EQ(points[1].x, b.x1 + 500);
    BuildAll(10, 10);
    std::vector<Tri> tris = DrawnTriangles(t);
    std::mt19937 rng(2);
    std::uniform_real_distribution<float> pos(50, 6100);
    for (unsigned i = 0; i < 30; ++i) {
        Vec2 from = {b.x0 + pos(rng), b.y0 + pos(rng)}, to = {b.x0 + pos(rng), b.y0 + pos(rng)};
        ASSERT_TRUE(TerrainQueryLine(t, from, to, &points));
        ASSERT_GE(points.Count(), 2u);
        for (unsigned k = 0; k < points.Count(); ++k) {
            const Vec3& p = points[k];
            if (k + 1 < points.Count()) {
                EXPECT_FALSE(fabsf(p.x - points[k + 1].x) < 0.1f && fabsf(p.y - points[k + 1].y) < 0.1f &&
                             fabsf(p.z - points[k + 1].z) < 0.1f);
            }
            if (k == 0 || k + 1 == points.Count())
                continue;
            // On an edge of a drawn triangle, at the edge's height there.
            bool onEdge = false;
            for (const Tri& tri : tris)
                for (unsigned e = 0; e < 3 && !onEdge; ++e) {
                    const Vec3& a = tri.v[e];
                    const Vec3& c = tri.v[(e + 1) % 3];
                    if (DistanceToSegment(p.x, p.y, a, c) > 0.05)
                        continue;
                    double l = hypot(c.x - a.x, c.y - a.y), s = hypot(p.x - a.x, p.y - a.y) / l;
                    onEdge = fabs(a.z + s * (c.z - a.z) - p.z) < 0.05;
                }
            EXPECT_TRUE(onEdge) << i << ": vertex " << k << " at " << p.x << "," << p.y << "," << p.z;
        }
    }
    // The south row loses its records (as a window leaving it would release them).
    ChunkRectIter iter;
    for (ChunkRectIterInit(&iter, &t->chunkMgr, 0, 1, 2, 2); !ChunkRectIterDone(iter); ChunkRectIterNext(&iter)) {
        const uint32_t coord[2] = {iter.x, iter.y};
        TerrainChunk* c = ChunkLookup(&t->chunkMgr, coord);
        for (TerrainChunk* n : c->neighbours)
            if (n)
                for (TerrainChunk*& back : n->neighbours)
                    back = back == c ? nullptr : back;
        ChunkRelease(&iter);
    }
    ASSERT_TRUE(TerrainQueryLine(t, Vec2{b.x0 + 100, b.y1 - 2000}, Vec2{b.x0 + 100, b.y0 + 100}, &points));
    for (unsigned k = 1; k < points.Count(); ++k)
        EXPECT_GT(points[k].y, b.y1 - 3072 - 1) << k;
}

}  // namespace
