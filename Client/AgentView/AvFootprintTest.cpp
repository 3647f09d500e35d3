// Footprints over the default map's terrain, in both modes: the spacing of prints, the cuts
// along the terrain's triangles (every piece on one triangle, one unit above it), the grounds
// and planes that take none, the cells' chunks with their ring and the chunk drawn longest
// ago dropped, the models collected around the eye, and the player's trail grid.

#include "Client/AgentView/AvFootprint.h"

#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/AgentView/AvTestWorld.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Terrain/Terrain.h"

#include <gtest/gtest.h>

#include <math.h>
#include <vector>

namespace {

class AvFootprintTest : public AvTestWorld, public ::testing::WithParamInterface<bool> {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        m_map = MapGetCurrent();
        ASSERT_TRUE(m_map && m_map->terrain);
        // A ground that falls 2 units a vertex eastward and 1 southward, so that every
        // terrain triangle has its own plane.
        Terrain* t = m_map->terrain;
        for (uint32_t y = 0; y <= t->dims[1]; ++y)
            for (uint32_t x = 0; x <= t->dims[0]; ++x)
                SampleGridAt(t->mapMgr.heights, x, y) = -100.0f + 2.0f * (float)x + (float)y;
        Restart(GetParam());
    }
    // The module again, in the detailed mode or the plain one.
    void Restart(bool detailed) {
        AvFootprintShutdown();
        if (GrDeviceGetMode(m_device) == GR_MODES)
            GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        GrDeviceSetModeMetric(m_device, GrDeviceGetMode(m_device), GR_METRIC_CAPS, detailed ? 0x2008000 : 0);
        AvFootprintInit();
        ASSERT_EQ(IAvFootprintIsDetailed(), detailed);
    }
    static PathPosition At(float x, float y, uint32_t plane = 0) { return PathPosition{{x, y}, plane, nullptr}; }
    static void Add(float x, float y, Vec2 direction = {0, 1}, float size = 1, uint32_t kind = 0,
                    uint32_t plane = 0) {
        AvFootprintAdd(At(x, y, plane), Vec3{x, y, 0}, direction, size, kind);
    }
    static AvFootprintChunkInfo Chunk(float x, float y) {
        AvFootprintChunkInfo info = {};
        EXPECT_TRUE(IAvFootprintGetChunk((int32_t)floorf(x / FOOTPRINT_CELL), (int32_t)floorf(y / FOOTPRINT_CELL),
                                         &info));
        return info;
    }
    static bool HasChunk(float x, float y) {
        AvFootprintChunkInfo info;
        return IAvFootprintGetChunk((int32_t)floorf(x / FOOTPRINT_CELL), (int32_t)floorf(y / FOOTPRINT_CELL), &info);
    }
    // The positions and texture coordinates of the chunk's vertices, whichever the mode.
    struct Vertex {
        Vec3 p;
        float u, v;
    };
    static std::vector<Vertex> Vertices(const AvFootprintChunkInfo& info) {
        CIGrDynaset* set = static_cast<CIGrDynaset*>(HandleGetObject(info.dynaset, GR_DYNASET_ACCESS_KEY));
        std::vector<Vertex> out;
        for (uint32_t i = 0; i < set->m_vertexCount; ++i) {
            const uint8_t* at = set->m_vertices.Ptr() + (size_t)i * set->m_vertexSize;
            if (set->m_vertexFvf == FOOTPRINT_FVF_DETAILED) {
                const AvFootprintDetailedVertex* v = (const AvFootprintDetailedVertex*)at;
                out.push_back({v->position, v->u, v->v});
            } else {
                const AvFootprintPlainVertex* v = (const AvFootprintPlainVertex*)at;
                out.push_back({v->position, v->u, v->v});
            }
        }
        return out;
    }
    static std::vector<uint16_t> Indices(const AvFootprintChunkInfo& info) {
        CIGrDynaset* set = static_cast<CIGrDynaset*>(HandleGetObject(info.dynaset, GR_DYNASET_ACCESS_KEY));
        return std::vector<uint16_t>(set->m_index.Ptr(), set->m_index.Ptr() + set->m_index.Count());
    }
    // The slope's height at (x, y): the terrain's vertices lie on one plane, so its triangles
    // and any point on them share it.
    float Ground(float x, float y) const {
        PathPosition p = At(x, y);
        return MapGetAltitude(p, 0);
    }
    MapObject* m_map = nullptr;
};

// The terrain triangle a point lies in: its cell and whether it is above the cell's diagonal.
struct Triangle {
    int32_t i, j;
    bool upper;
    bool operator==(const Triangle&) const = default;
};
Triangle TriangleOf(float x, float y) {
    int32_t i = (int32_t)floorf(x / FOOTPRINT_TERRAIN_CELL), j = (int32_t)floorf(y / FOOTPRINT_TERRAIN_CELL);
    float lx = x - (float)i * FOOTPRINT_TERRAIN_CELL, ly = y - (float)j * FOOTPRINT_TERRAIN_CELL;
    return {i, j, ly > lx};
}
// A vertex may lie on the triangle's edges.
bool InTriangle(const Vec3& p, const Triangle& t) {
    constexpr float E = 1e-2f;
    float lx = p.x - (float)t.i * FOOTPRINT_TERRAIN_CELL, ly = p.y - (float)t.j * FOOTPRINT_TERRAIN_CELL;
    if (lx < -E || ly < -E || lx > FOOTPRINT_TERRAIN_CELL + E || ly > FOOTPRINT_TERRAIN_CELL + E)
        return false;
    return t.upper ? ly >= lx - E : ly <= lx + E;
}

TEST_P(AvFootprintTest, APrintNearTheLastOfAnyAgentIsRefused) {
    Add(100, 100);
    Add(102, 100);  // 2 units on: refused
    EXPECT_EQ(Chunk(100, 100).footprints, 1u);
    Add(100, 103.5f);  // 3.5 units from the last placed
    EXPECT_EQ(Chunk(100, 100).footprints, 2u);
    // A print refused for its plane is not the last; one refused for its ground is.
    Add(1000, 1000, {0, 1}, 1, 0, 1);  // on a bridge
    Add(1001, 1000);
    EXPECT_EQ(Chunk(100, 100).footprints, 3u);
    Terrain* t = m_map->terrain;
    int32_t saved = t->mapMgr.tileGroundTypes[0];
    t->mapMgr.tileGroundTypes[0] = 40;
    Add(1500, 1000);
    t->mapMgr.tileGroundTypes[0] = saved;
    Add(1501, 1000);
    EXPECT_EQ(Chunk(100, 100).footprints, 3u);
}

// Prints inside one terrain cell away from its diagonal stay one quad; one the diagonal
// crosses becomes two polygons; larger ones are cut by every grid line and diagonal they
// cross. Every triangle lies in one terrain triangle, one unit above the ground.
TEST_P(AvFootprintTest, PrintsAreCutAlongTheTerrainsTriangles) {
    struct Case {
        const char* what;
        float x, y, size;
        Vec2 direction;
        uint32_t vertices, indices;  // 0: only at least 2 polygons' worth
    } cases[] = {
        {"below the diagonal", 96 * 5 + 70, 96 * 3 + 20, 1, {0, 1}, 4, 6},
        {"above the diagonal", 96 * 5 + 20, 96 * 3 + 76, 1, {0, 1}, 4, 6},
        {"across the diagonal", 96 * 5 + 48, 96 * 3 + 48, 1, {0, 1}, 6, 12},
        {"across the diagonal, turned", 96 * 5 + 48, 96 * 3 + 48, 1, {1, 1}, 0, 0},
        {"across a cell edge", 96 * 5 + 2, 96 * 3 + 70, 1, {1, 0}, 0, 0},
        {"large", 96 * 5 + 10, 96 * 3 + 10, 9, {0.6f, 0.8f}, 0, 0},
        {"large, west of the origin", -96 * 7 - 30, -96 * 2 + 5, 7, {-1, 0.2f}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(GetParam());
        Add(c.x, c.y, c.direction, c.size);
        AvFootprintChunkInfo info = Chunk(c.x, c.y);
        std::vector<Vertex> vertices = Vertices(info);
        std::vector<uint16_t> indices = Indices(info);
        ASSERT_EQ(vertices.size(), info.vertexCount);
        ASSERT_EQ(indices.size(), info.indexCount);
        if (c.vertices) {
            EXPECT_EQ(info.vertexCount, c.vertices);
            EXPECT_EQ(info.indexCount, c.indices);
        } else {
            EXPECT_GT(info.vertexCount, 4u);
            EXPECT_GE(info.indexCount, 12u);
        }
        ASSERT_EQ(indices.size() % 3, 0u);
        float area = 0;
        for (size_t t = 0; t < indices.size(); t += 3) {
            const Vec3 &a = vertices.at(indices[t]).p, &b = vertices.at(indices[t + 1]).p,
                       &d = vertices.at(indices[t + 2]).p;
            Triangle home = TriangleOf((a.x + b.x + d.x) / 3, (a.y + b.y + d.y) / 3);
            for (const Vec3* p : {&a, &b, &d})
                EXPECT_TRUE(InTriangle(*p, home)) << "(" << p->x << ", " << p->y << ") leaves cell " << home.i
                                                  << ", " << home.j;
            area += fabsf((b.x - a.x) * (d.y - a.y) - (d.x - a.x) * (b.y - a.y)) / 2;
        }
        // The pieces cover the quad: 7 by 14 units times the size squared.
        EXPECT_NEAR(area, 98 * c.size * c.size, 0.01f * 98 * c.size * c.size);
        for (const Vertex& v : vertices)
            EXPECT_NEAR(v.p.z, Ground(v.p.x, v.p.y) - 1, 1e-2f);
    }
}

// Texture columns pick the family of feet and the mirrored foot; rows the ground.
TEST_P(AvFootprintTest, KindsPickTheirColumnsAndTheMirroredFootSwapsThem) {
    struct Case {
        uint32_t kind;
        float low, high;  // the u range the left and right corners may take
        bool mirrored;
    } cases[] = {{0, 0.5f, 1, false}, {1, 0.5f, 1, true}, {2, 0, 0.5f, false}, {3, 0, 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        Restart(GetParam());
        Add(96 * 5 + 70, 96 * 3 + 20, {0, 1}, 1, c.kind);  // one quad, facing +y
        std::vector<Vertex> v = Vertices(Chunk(96 * 5 + 70, 96 * 3 + 20));
        ASSERT_EQ(v.size(), 4u);
        // Corners: left front, right front, right back, left back. The left of +y on this
        // ground lies toward +x or -x depending on the normal; the u values tell the foot.
        EXPECT_FLOAT_EQ(v[0].u, v[3].u);
        EXPECT_FLOAT_EQ(v[1].u, v[2].u);
        EXPECT_FLOAT_EQ(fabsf(v[1].u - v[0].u), 0.25f);
        EXPECT_EQ(v[0].u > v[1].u, c.mirrored);
        for (const Vertex& x : v) {
            EXPECT_GE(x.u, c.low);
            EXPECT_LE(x.u, c.high);
        }
        // The default ground type (4): the second row in the plain mode, the first in the
        // detailed one; the front has the smaller v.
        float front = GetParam() ? 0 : 0.5f;
        EXPECT_FLOAT_EQ(v[0].v, front);
        EXPECT_FLOAT_EQ(v[3].v, front + 0.5f);
    }
}

TEST_P(AvFootprintTest, BridgesGroundsWithoutPrintsAndTheMapsEdgeLeaveNothing) {
    Terrain* t = m_map->terrain;
    struct Case {
        const char* what;
        int32_t tileType;
        float x, y;
        uint32_t plane;
        bool left;
    } cases[] = {
        {"default ground", 0, 200, 200, 0, true},
        {"a bridge", 0, 200, 200, 1, false},
        {"ground type 40", 40, 200, 200, 0, false},
        {"ground type 8", 8, 200, 200, 0, false},
        {"ground type 12", 12, 200, 200, 0, false},
        {"ground type 28", 28, 200, 200, 0, false},
        {"ground type 44", 44, 200, 200, 0, true},
        {"at the map's edge", 0, m_map->params.right - 3, 200, 0, false},
        {"just inside it", 0, m_map->params.right - 8, 200, 0, true},
    };
    int32_t saved = t->mapMgr.tileGroundTypes[0];
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Restart(GetParam());
        t->mapMgr.tileGroundTypes[0] = c.tileType;
        Add(c.x, c.y, {0, 1}, 1, 0, c.plane);
        EXPECT_EQ(IAvFootprintGetChunkCount(), c.left ? 1u : 0u);
    }
    t->mapMgr.tileGroundTypes[0] = saved;
    // Nonsense from a caller leaves nothing either.
    Restart(GetParam());
    AvFootprintAdd(At(10, 10), Vec3{NAN, 10, 0}, {0, 1}, 1, 0);
    AvFootprintAdd(At(10, 10), Vec3{10, 10, 0}, {0, 0}, 1, 0);
    AvFootprintAdd(At(20, 10), Vec3{20, 10, 0}, {0, 1}, -1, 0);
    AvFootprintAdd(At(30, 10), Vec3{30, 10, 0}, {0, 1}, 1, 4);
    EXPECT_EQ(IAvFootprintGetChunkCount(), 0u);
}

// The detailed vertices carry the ground's normal and the side and back vectors scaled by the
// ground type's scale, the side turned for the mirrored foot.
TEST_P(AvFootprintTest, DetailedVectorsAreScaledByTheGround) {
    if (!GetParam()) {
        // Plain vertices carry position and texture coordinates only.
        Add(96 * 5 + 70, 96 * 3 + 20);
        CIGrDynaset* set =
            static_cast<CIGrDynaset*>(HandleGetObject(Chunk(96 * 5 + 70, 96 * 3 + 20).dynaset, GR_DYNASET_ACCESS_KEY));
        EXPECT_EQ(set->m_vertexFvf, FOOTPRINT_FVF_PLAIN);
        EXPECT_EQ(set->m_vertexSize, 20u);
        return;
    }
    Terrain* t = m_map->terrain;
    int32_t saved = t->mapMgr.tileGroundTypes[0];
    struct Case {
        int32_t ground;
        uint32_t kind;
        float scale;
        float v;  // the front's v
    } cases[] = {{4, 0, 1, 0}, {24, 1, 0.1f, 0}, {16, 0, 4, 0}, {48, 0, 4, 0.5f}, {60, 0, 1, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ground);
        Restart(true);
        t->mapMgr.tileGroundTypes[0] = c.ground;
        Add(96 * 5 + 70, 96 * 3 + 20, {0, 1}, 2, c.kind);
        AvFootprintChunkInfo info = Chunk(96 * 5 + 70, 96 * 3 + 20);
        CIGrDynaset* set = static_cast<CIGrDynaset*>(HandleGetObject(info.dynaset, GR_DYNASET_ACCESS_KEY));
        ASSERT_EQ(set->m_vertexFvf, FOOTPRINT_FVF_DETAILED);
        const AvFootprintDetailedVertex* v = (const AvFootprintDetailedVertex*)set->m_vertices.Ptr();
        // Back: minus forward (14 units times the size) times the scale; side: 7 units.
        float back = sqrtf(v[0].back.x * v[0].back.x + v[0].back.y * v[0].back.y + v[0].back.z * v[0].back.z);
        float side = sqrtf(v[0].side.x * v[0].side.x + v[0].side.y * v[0].side.y + v[0].side.z * v[0].side.z);
        EXPECT_NEAR(back, 14 * c.scale, 0.02f * 14 * c.scale);
        EXPECT_NEAR(side, 7 * c.scale, 0.02f * 7 * c.scale);
        EXPECT_LT(v[0].back.y, 0) << "the back points behind a print facing +y";
        // The stored side points from the left corner to the right one, turned for the odd kinds.
        Vec3 across = {v[1].position.x - v[0].position.x, v[1].position.y - v[0].position.y, 0};
        float dot = across.x * v[0].side.x + across.y * v[0].side.y;
        EXPECT_EQ(dot > 0, c.kind == 0);
        EXPECT_LT(v[0].normal.z, -0.9f);
        EXPECT_FLOAT_EQ(v[0].v, c.v);
    }
    t->mapMgr.tileGroundTypes[0] = saved;
}

// A chunk of 500 vertices taking a 20-vertex print drops its oldest prints until 20 vertices
// are free and overwrites them from slot 0; the ring stays 500 vertices.
TEST_P(AvFootprintTest, AFullChunkOverwritesItsOldestPrintsFromSlotZero) {
    // The cut depends on where the print lies in its terrain cell: a size that cuts into 20
    // vertices, found in a far cell at the same place within a terrain cell.
    float size = 0;
    uint32_t cutIndices = 0;
    Vec2 direction = {};
    const Vec2 directions[] = {{0.3f, 1}, {1, 0.4f}, {0.7f, -0.7f}, {-0.2f, 1}, {1, 1}, {0.9f, 0.1f}};
    for (const Vec2& d : directions)
        for (float s = 1.0f; s < 20 && !size; s += 0.05f) {
            Restart(GetParam());
            Add(-96 * 10 + 10, -96 * 10 + 10, d, s);
            AvFootprintChunkInfo probe = Chunk(-96 * 10 + 10, -96 * 10 + 10);
            if (probe.vertexCount == 20) {
                size = s;
                direction = d;
                cutIndices = probe.indexCount;
            }
        }
    ASSERT_GT(size, 0) << "no size cuts a print into 20 vertices";
    Restart(GetParam());
    // 125 single quads (4 vertices, 6 indices) fill the cell's set to 500 vertices.
    for (int k = 0; k < 125; ++k)
        Add(96 * 2 + 70 + 96.0f * (float)(k % 25), 96 * 3 + 20 + 96.0f * (float)(k / 25));
    AvFootprintChunkInfo info = Chunk(300, 300);
    ASSERT_EQ(info.vertexCount, 500u);
    ASSERT_EQ(info.footprints, 125u);
    ASSERT_EQ(info.indexCount, 750u);
    EXPECT_EQ(info.ringPosition, 0u);
    std::vector<uint16_t> before = Indices(info);
    std::vector<Vertex> verticesBefore = Vertices(info);

    Add(96 * 20 + 10, 96 * 20 + 10, direction, size);
    info = Chunk(300, 300);
    EXPECT_EQ(info.vertexCount, 500u) << "the ring keeps its size";
    EXPECT_EQ(info.ringPosition, 20u);
    EXPECT_EQ(info.footprints, 121u) << "five quads gave their 20 vertices";
    EXPECT_EQ(info.freed, 0u);
    EXPECT_EQ(info.indexCount, 720u + cutIndices);
    std::vector<uint16_t> after = Indices(info);
    ASSERT_EQ(after.size(), info.indexCount);
    // The survivors' indices moved to the front unchanged; the new ones name slots 0 to 19.
    for (size_t i = 0; i < 720; ++i)
        ASSERT_EQ(after[i], before[i + 30]) << i;
    for (size_t i = 720; i < after.size(); ++i)
        EXPECT_LT(after[i], 20u);
    std::vector<Vertex> verticesAfter = Vertices(info);
    EXPECT_NEAR(verticesAfter[0].p.x, 96 * 20 + 10, 8 * size) << "slot 0 holds the new print";
    EXPECT_FLOAT_EQ(verticesAfter[20].p.x, verticesBefore[20].p.x) << "slot 20 is untouched";

    // One more quad takes the next quad's vertices, 20 to 23.
    Add(96 * 2 + 70, 96 * 9 + 20);
    info = Chunk(300, 300);
    EXPECT_EQ(info.ringPosition, 24u);
    EXPECT_EQ(info.footprints, 121u);
    EXPECT_EQ(info.indexCount, 720u + cutIndices);
    after = Indices(info);
    for (size_t i = after.size() - 6; i < after.size(); ++i) {
        EXPECT_GE(after[i], 20u);
        EXPECT_LT(after[i], 24u);
    }
}

// Every cell with prints has a chunk, at most 256 of them: the 257th drops the chunk drawn
// longest ago. Drawing is collecting the 3 x 3 cells around the eye.
TEST_P(AvFootprintTest, The257thCellDropsTheChunkDrawnLongestAgo) {
    MapParams saved = m_map->params;
    // A map wide enough for 17 x 17 cells.
    m_map->params.left = m_map->params.top = -30000;
    m_map->params.right = m_map->params.bottom = 30000;
    Restart(GetParam());
    auto CellCentre = [](int cx, int cy) { return Vec2{(float)cx * FOOTPRINT_CELL + 1500, (float)cy * FOOTPRINT_CELL + 1500}; };
    for (int n = 0; n < 256; ++n) {
        Vec2 p = CellCentre(n % 16 - 8, n / 16 - 8);
        Add(p.x, p.y);
    }
    ASSERT_EQ(IAvFootprintGetChunkCount(), 256u);
    // The eye over cell (-8, -8), the first made: it and its neighbours (-7, -8), (-8, -7)
    // and (-7, -7) are drawn and go to the end of the list.
    Vec2 eye = CellCentre(-8, -8);
    AvManagerSetCamera({eye.x, eye.y, -500}, {eye.x, eye.y + 10, 0});
    TArray<HGrModel> models;
    AvFootprintCollect(&models);
    EXPECT_EQ(models.Count(), 4u);
    for (unsigned i = 0; i < models.Count(); ++i)
        HandleClose(models[i]);
    AvFootprintChunkInfo head;
    ASSERT_TRUE(IAvFootprintGetChunkAt(0, &head));
    EXPECT_EQ(head.cellX, -6);
    EXPECT_EQ(head.cellY, -8);

    Vec2 p = CellCentre(8, 8);
    Add(p.x, p.y);
    EXPECT_EQ(IAvFootprintGetChunkCount(), 256u);
    EXPECT_FALSE(HasChunk(CellCentre(-6, -8).x, CellCentre(-6, -8).y)) << "drawn longest ago";
    EXPECT_TRUE(HasChunk(CellCentre(-8, -8).x, CellCentre(-8, -8).y)) << "drawn last frame";
    EXPECT_TRUE(HasChunk(p.x, p.y));
    AvFootprintChunkInfo tail;
    ASSERT_TRUE(IAvFootprintGetChunkAt(255, &tail));
    EXPECT_EQ(tail.cellX, 8);
    m_map->params = saved;
}

TEST_P(AvFootprintTest, CollectingGathersOnlyTheCellsAroundTheEye) {
    Add(100, 100);      // cell (0, 0)
    Add(-100, 100);     // cell (-1, 0)
    Add(-3000, -3000);  // cell (-1, -1)
    struct Case {
        Vec2 eye;
        unsigned models;
    } cases[] = {{{10, 10}, 3}, {{2000, 2000}, 3}, {{-2000, 2500}, 3}, {{3500, 3500}, 1}, {{3500, -3500}, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.eye.x);
        AvManagerSetCamera({c.eye.x, c.eye.y, -500}, {c.eye.x, c.eye.y + 10, 0});
        TArray<HGrModel> models;
        AvFootprintCollect(&models);
        EXPECT_EQ(models.Count(), c.models);
        for (unsigned i = 0; i < models.Count(); ++i)
            HandleClose(models[i]);
    }
}

// The trail: a point per cell of 1152 units at most, none within 1152 units of another.
TEST_P(AvFootprintTest, TheTrailMarksPointsAtLeastACellApart) {
    uint32_t columns, rows;
    const uint16_t* grid = AvGetFootprintGrid(&columns, &rows);
    ASSERT_TRUE(grid);
    float w = m_map->params.right - m_map->params.left, h = m_map->params.bottom - m_map->params.top;
    EXPECT_EQ(columns, (uint32_t)floorf(w / 1152) + 1);
    EXPECT_EQ(rows, (uint32_t)floorf(h / 1152) + 1);
    // Standing still marks one point.
    for (int i = 0; i < 10; ++i)
        AvFootprintMarkTrail({-2000, -2000});
    auto Marked = [&]() {
        std::vector<Vec2> points;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t c = 0; c < columns; ++c)
                if (uint16_t word = grid[r * columns + c]) {
                    EXPECT_TRUE(word & 0x8000);
                    points.push_back({m_map->params.left + 1152.0f * (float)c + 1152.0f * (float)(word & 63) / 63,
                                      m_map->params.top + 1152.0f * (float)r + 1152.0f * (float)((word >> 6) & 63) / 63});
                }
        return points;
    };
    std::vector<Vec2> points = Marked();
    ASSERT_EQ(points.size(), 1u);
    EXPECT_NEAR(points[0].x, -2000, 1152.0f / 63);
    EXPECT_NEAR(points[0].y, -2000, 1152.0f / 63);
    // Walking east in a straight line, two steps a unit.
    for (float x = -2000; x < 2800; x += 0.5f)
        AvFootprintMarkTrail({x, -1990});
    points = Marked();
    EXPECT_GE(points.size(), 4u);
    for (size_t a = 0; a < points.size(); ++a)
        for (size_t b = a + 1; b < points.size(); ++b) {
            float dx = points[a].x - points[b].x, dy = points[a].y - points[b].y;
            // The grid keeps points to 1/63 of a cell, rounded down.
            float least = 1152 - 1.5f * 1152 / 63;
            EXPECT_GE(dx * dx + dy * dy, least * least) << a << " " << b;
        }
    // Off the map nothing is marked.
    size_t count = points.size();
    AvFootprintMarkTrail({m_map->params.right + 10, 0});
    AvFootprintMarkTrail({m_map->params.right, 0});
    AvFootprintMarkTrail({NAN, 0});
    EXPECT_EQ(Marked().size(), count);
}


// Thousands of prints of any size, facing and foot over a rough ground, in few cells: every
// chunk keeps its ring within 512 vertices, whole triangles, and indices inside its set.
TEST_P(AvFootprintTest, ManyPrintsKeepEveryChunkWhole) {
    Terrain* t = m_map->terrain;
    uint32_t seed = 12345;
    auto Next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return (float)(seed >> 8) / 16777216.0f;
    };
    for (uint32_t y = 0; y <= t->dims[1]; ++y)
        for (uint32_t x = 0; x <= t->dims[0]; ++x)
            SampleGridAt(t->mapMgr.heights, x, y) = -100.0f - 60.0f * Next();
    for (int n = 0; n < 6000; ++n) {
        float x = -2900 + 5800 * Next(), y = -2900 + 5800 * Next();
        float angle = 6.2831853f * Next();
        float size = n % 50 == 0 ? 5 + 5 * Next() : 0.2f + 2.5f * Next();
        Vec2 direction = {cosf(angle), sinf(angle)};
        if (n % 97 == 0)
            direction = {1e-4f, 0};
        Add(x, y, direction, size, (uint32_t)(Next() * 4) & 3);
    }
    ASSERT_EQ(IAvFootprintGetChunkCount(), 4u);
    for (unsigned c = 0; c < 4; ++c) {
        AvFootprintChunkInfo info;
        ASSERT_TRUE(IAvFootprintGetChunkAt(c, &info));
        SCOPED_TRACE(c);
        EXPECT_LE(info.vertexCount, FOOTPRINT_CHUNK_VERTICES);
        EXPECT_GT(info.vertexCount, 400u) << "the ring filled";
        EXPECT_LT(info.ringPosition, info.vertexCount);
        std::vector<uint16_t> indices = Indices(info);
        ASSERT_EQ(indices.size(), info.indexCount);
        EXPECT_EQ(indices.size() % 3, 0u);
        for (uint16_t i : indices)
            ASSERT_LT(i, info.vertexCount);
        // A triangle's corners come from one print: none lies farther from another than the
        // largest print's diagonal.
        std::vector<Vertex> vertices = Vertices(info);
        unsigned stray = 0;
        for (size_t k = 0; k < indices.size(); k += 3)
            for (int e = 0; e < 3; ++e) {
                const Vec3 &a = vertices[indices[k + e]].p, &b = vertices[indices[k + (e + 1) % 3]].p;
                stray += (a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) > 170.0f * 170.0f;
            }
        EXPECT_EQ(stray, 0u);
        for (const Vertex& v : vertices) {
            EXPECT_TRUE(isfinite(v.p.x) && isfinite(v.p.y) && isfinite(v.p.z));
            EXPECT_GE(v.u, 0);
            EXPECT_LE(v.u, 1);
        }
    }
}

// The own character's walk marks the trail; a stranger's does not.
TEST_P(AvFootprintTest, TheOwnWalkMarksTheTrail) {
    IMissionCliSetPlayerId(1);
    CreateAgent(3, -2000, -2000);
    AvCreatePlayerView(3, 0x30000001, 1);
    CreateAgent(4, -800, 2000);
    AvCreatePlayerView(4, 0x30000002, 2);
    CCharView* own = static_cast<CCharView*>(ManagerFindChar(3));
    CCharView* stranger = static_cast<CCharView*>(ManagerFindChar(4));
    ASSERT_TRUE(own && stranger);
    ASSERT_TRUE(own->m_viewFlags & CHAR_VIEW_OWN);
    for (uint32_t agent : {3u, 4u}) {
        float from[2];
        AgentGetCurrentPoint(from, agent);
        PathPosition target = {{from[0] + 2000, from[1]}, 0, nullptr};
        AgentMove(agent, &target, 1, 1, 0);
    }
    for (int i = 0; i < 40; ++i) {
        Step(100);
        own->Update(0.1f);
        stranger->Update(0.1f);
    }
    uint32_t columns, rows;
    const uint16_t* grid = AvGetFootprintGrid(&columns, &rows);
    ASSERT_TRUE(grid);
    unsigned marked = 0, farSide = 0;
    for (uint32_t r = 0; r < rows; ++r)
        for (uint32_t c = 0; c < columns; ++c)
            if (grid[r * columns + c]) {
                ++marked;
                farSide += r > rows / 2;
            }
    EXPECT_GE(marked, 1u);
    EXPECT_EQ(farSide, 0u) << "the stranger's walk marks nothing";
    IMissionCliReset();
}

// A character's footstep leaves a print of its family of feet where it stands.
TEST_P(AvFootprintTest, AFootstepLeavesAPrintOfTheFoot) {
    CreateAgent(3, 400, 300);
    AvCreateCharView(3, 0x20000001);
    CCharView* view = static_cast<CCharView*>(ManagerFindChar(3));
    ASSERT_TRUE(view);
    view->Update(0.01f);
    ASSERT_EQ(view->m_groundKey.plane, 0u);
    for (uintptr_t foot : {0u, 1u}) {
        IAvFootprintForgetLast();
        CharAnimSchedule(view, 0, IAgentView::TRIGGER_TYPE_FOOTSTEP, foot, 0);
        AvTriggerTick(0.001f);
    }
    ASSERT_TRUE(HasChunk(view->m_position.x, view->m_position.y));
    AvFootprintChunkInfo info = Chunk(view->m_position.x, view->m_position.y);
    EXPECT_EQ(info.footprints, 2u);
    // Without the second variant the feet are kinds 2 and 3: the left half of the texture.
    for (const Vertex& v : Vertices(info))
        EXPECT_LE(v.u, 0.5f);
}

}  // namespace

INSTANTIATE_TEST_SUITE_P(Modes, AvFootprintTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Detailed" : "Plain");
                         });
