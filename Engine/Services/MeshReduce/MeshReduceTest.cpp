#include "Engine/Services/MeshReduce/MeshReduce.h"

#include "Engine/Gr/GrFvf.h"
#include "Engine/Services/MeshReduce/MeshReduceReference.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <random>
#include <set>
#include <vector>

namespace {

constexpr uint32_t FVF_UV = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
constexpr float TOLERANCE = 0.1f;
constexpr float WEIGHT = 100;

struct V {
    float x, y, z, u, v;
};

struct Mesh {
    std::vector<V> vertices;
    std::vector<uint16_t> indices;
    std::vector<uint8_t> side;  // of each vertex, where the mesh has two

    unsigned Triangles() const { return (unsigned)indices.size() / 3; }
    void Add(unsigned a, unsigned b, unsigned c) { indices.insert(indices.end(), {(uint16_t)a, (uint16_t)b, (uint16_t)c}); }
};

// An n x n quad grid over [0, size]², heights from a smooth bump, texture = position / size.
Mesh Grid(unsigned n, float size, float bump) {
    Mesh mesh;
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n; ++i) {
            float x = size * i / n, y = size * j / n;
            float z = bump * std::sin(x * 0.7f) * std::cos(y * 0.5f);
            mesh.vertices.push_back({x, y, z, x / size, y / size});
        }
    for (unsigned j = 0; j < n; ++j)
        for (unsigned i = 0; i < n; ++i) {
            unsigned a = j * (n + 1) + i;
            mesh.Add(a, a + 1, a + n + 2);
            mesh.Add(a, a + n + 2, a + n + 1);
        }
    return mesh;
}

// A closed sphere: a subdivided icosahedron.
Mesh Sphere(unsigned levels, float radius) {
    const float t = (1 + std::sqrt(5.0f)) / 2;
    std::vector<std::array<float, 3>> p = {{-1, t, 0}, {1, t, 0}, {-1, -t, 0}, {1, -t, 0}, {0, -1, t}, {0, 1, t},
                                           {0, -1, -t}, {0, 1, -t}, {t, 0, -1}, {t, 0, 1}, {-t, 0, -1}, {-t, 0, 1}};
    std::vector<std::array<unsigned, 3>> f = {{0, 11, 5}, {0, 5, 1}, {0, 1, 7}, {0, 7, 10}, {0, 10, 11},
                                              {1, 5, 9}, {5, 11, 4}, {11, 10, 2}, {10, 7, 6}, {7, 1, 8},
                                              {3, 9, 4}, {3, 4, 2}, {3, 2, 6}, {3, 6, 8}, {3, 8, 9},
                                              {4, 9, 5}, {2, 4, 11}, {6, 2, 10}, {8, 6, 7}, {9, 8, 1}};
    for (unsigned level = 0; level < levels; ++level) {
        std::map<std::pair<unsigned, unsigned>, unsigned> mid;
        auto middle = [&](unsigned a, unsigned b) {
            auto key = std::minmax(a, b);
            auto found = mid.find(key);
            if (found != mid.end())
                return found->second;
            p.push_back({(p[a][0] + p[b][0]) / 2, (p[a][1] + p[b][1]) / 2, (p[a][2] + p[b][2]) / 2});
            return mid[key] = (unsigned)p.size() - 1;
        };
        std::vector<std::array<unsigned, 3>> next;
        for (auto& tri : f) {
            unsigned ab = middle(tri[0], tri[1]), bc = middle(tri[1], tri[2]), ca = middle(tri[2], tri[0]);
            next.push_back({tri[0], ab, ca});
            next.push_back({tri[1], bc, ab});
            next.push_back({tri[2], ca, bc});
            next.push_back({ab, bc, ca});
        }
        f = next;
    }
    Mesh mesh;
    for (auto& q : p) {
        float l = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2]);
        mesh.vertices.push_back({q[0] / l * radius, q[1] / l * radius, q[2] / l * radius, 0, 0});
    }
    for (auto& tri : f)
        mesh.Add(tri[0], tri[1], tri[2]);
    return mesh;
}

MeshReduceAdjacency Adjacency(const Mesh& mesh, int* result = nullptr, float tolerance = TOLERANCE) {
    MeshReduceAdjacency adjacency;
    int r = MeshReduceBuildAdjacency(sizeof(V), (unsigned)mesh.vertices.size(), mesh.vertices.data(),
                                     (unsigned)mesh.indices.size(), mesh.indices.data(), tolerance, &adjacency);
    if (result)
        *result = r;
    return adjacency;
}

std::vector<uint16_t> ToCount(const Mesh& mesh, unsigned target, const std::vector<uint16_t>& locked = {},
                              uint32_t fvf = FVF_UV) {
    MeshReduceAdjacency adjacency = Adjacency(mesh);
    TArray<uint16_t> out;
    // Without texture coordinates a vertex is its position alone.
    std::vector<float> positions;
    for (const V& v : mesh.vertices)
        positions.insert(positions.end(), {v.x, v.y, v.z});
    const void* vertices = fvf == GR_FVF_POSITION ? (const void*)positions.data() : mesh.vertices.data();
    EXPECT_TRUE(MeshReduceToCount(fvf, (unsigned)mesh.vertices.size(), vertices,
                                  (unsigned)mesh.indices.size(), mesh.indices.data(), (unsigned)locked.size(),
                                  locked.data(), adjacency, target, WEIGHT, WEIGHT, &out));
    return std::vector<uint16_t>(out.Ptr(), out.Ptr() + out.Count());
}

std::vector<uint16_t> ToError(const Mesh& mesh, float maxError, float borderWeight = WEIGHT,
                              float tolerance = TOLERANCE) {
    MeshReduceAdjacency adjacency = Adjacency(mesh, nullptr, tolerance);
    TArray<uint16_t> out;
    EXPECT_TRUE(MeshReduceToError(FVF_UV, (unsigned)mesh.vertices.size(), mesh.vertices.data(),
                                  (unsigned)mesh.indices.size(), mesh.indices.data(), 0, nullptr, adjacency, maxError,
                                  borderWeight, WEIGHT, &out));
    return std::vector<uint16_t>(out.Ptr(), out.Ptr() + out.Count());
}

struct P {
    double x, y, z;
};
P Pos(const V& v) {
    return {v.x, v.y, v.z};
}
P operator-(const P& a, const P& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
P operator+(const P& a, const P& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
P operator*(const P& a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double DotP(const P& a, const P& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Distance from p to triangle abc (closest point by region).
double PointTriangle(const P& p, const P& a, const P& b, const P& c) {
    P ab = b - a, ac = c - a, ap = p - a;
    double d1 = DotP(ab, ap), d2 = DotP(ac, ap);
    P closest;
    if (d1 <= 0 && d2 <= 0) {
        closest = a;
    } else {
        P bp = p - b;
        double d3 = DotP(ab, bp), d4 = DotP(ac, bp);
        P cp = p - c;
        double d5 = DotP(ab, cp), d6 = DotP(ac, cp);
        double vc = d1 * d4 - d3 * d2, vb = d5 * d2 - d1 * d6, va = d3 * d6 - d5 * d4;
        if (d3 >= 0 && d4 <= d3)
            closest = b;
        else if (vc <= 0 && d1 >= 0 && d3 <= 0)
            closest = a + ab * (d1 / (d1 - d3));
        else if (d6 >= 0 && d5 <= d6)
            closest = c;
        else if (vb <= 0 && d2 >= 0 && d6 <= 0)
            closest = a + ac * (d2 / (d2 - d6));
        else if (va <= 0 && (d4 - d3) >= 0 && (d5 - d6) >= 0)
            closest = b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
        else {
            double denom = 1 / (va + vb + vc);
            closest = a + ab * (vb * denom) + ac * (vc * denom);
        }
    }
    P d = p - closest;
    return std::sqrt(DotP(d, d));
}

// The largest distance from an input vertex to the reduced surface: the reduced vertices are
// input vertices, so this is the one-sided distance that can grow.
double SurfaceError(const Mesh& mesh, const std::vector<uint16_t>& reduced) {
    double worst = 0;
    for (const V& v : mesh.vertices) {
        double best = 1e30;
        for (size_t i = 0; i < reduced.size(); i += 3)
            best = std::min(best, PointTriangle(Pos(v), Pos(mesh.vertices[reduced[i]]),
                                                Pos(mesh.vertices[reduced[i + 1]]), Pos(mesh.vertices[reduced[i + 2]])));
        worst = std::max(worst, best);
    }
    return worst;
}

// Every output triangle names three different vertices of the mesh.
void ExpectWellFormed(const Mesh& mesh, const std::vector<uint16_t>& out) {
    ASSERT_EQ(out.size() % 3, 0u);
    for (size_t i = 0; i < out.size(); i += 3) {
        for (unsigned k = 0; k < 3; ++k)
            ASSERT_LT(out[i + k], mesh.vertices.size());
        EXPECT_TRUE(out[i] != out[i + 1] && out[i + 1] != out[i + 2] && out[i + 2] != out[i]) << i;
    }
}

// A watertight surface uses every directed edge as often as its reverse (collapses may pinch
// it, so an edge can be shared by four triangles).
bool Watertight(const std::vector<uint16_t>& out) {
    std::map<std::pair<unsigned, unsigned>, int> directed;
    for (size_t i = 0; i < out.size(); i += 3)
        for (unsigned k = 0; k < 3; ++k)
            ++directed[{out[i + k], out[i + (k + 1) % 3]}];
    for (auto& [edge, count] : directed) {
        auto reverse = directed.find({edge.second, edge.first});
        if (reverse == directed.end() || reverse->second != count)
            return false;
    }
    return true;
}

TEST(MeshReduceAdjacencyTest, WeldsWithinTheToleranceOnly) {
    struct Case {
        const char* name;
        V second;
        bool welded;
    };
    const Case cases[] = {
        {"0.05 apart", {0.95f, 2, 2.95f, 0, 0}, true},
        {"0.2 apart", {0.8f, 2, 2.95f, 0, 0}, false},
        // The first vertex's coordinate sum is just below a key boundary, the second's just
        // above: the entry's key is one below the second vertex's.
        {"one key below", {1, 2, 3.02f, 0, 0}, true},
    };
    for (const Case& c : cases) {
        Mesh mesh;
        mesh.vertices = {{1, 2, 2.95f, 0, 0}, c.second, {5, 5, 5, 0, 0}, {6, 5, 5, 0, 0}};
        mesh.Add(0, 2, 3);
        mesh.Add(1, 3, 2);
        MeshReduceAdjacency adjacency = Adjacency(mesh);
        std::vector<uint16_t> groups(adjacency.groups.Ptr(), adjacency.groups.Ptr() + adjacency.groups.Count());
        std::vector<uint16_t> expected;
        if (c.welded)
            expected = {2, 1, 0};
        EXPECT_EQ(groups, expected) << c.name;
    }
}

TEST(MeshReduceAdjacencyTest, NeighboursByIndexAndByPosition) {
    // Two quads side by side; the right one has its own copies of the shared edge's vertices
    // (a texture seam), so only welded positions join them.
    Mesh mesh;
    mesh.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {1, 1, 0, 0, 0}, {0, 1, 0, 0, 0},
                     {1, 0, 0, 0, 0}, {2, 0, 0, 0, 0}, {2, 1, 0, 0, 0}, {1, 1, 0, 0, 0}};
    mesh.Add(0, 1, 2);
    mesh.Add(0, 2, 3);
    mesh.Add(4, 5, 6);
    mesh.Add(4, 6, 7);
    int result = -2;
    MeshReduceAdjacency adjacency = Adjacency(mesh, &result);
    EXPECT_EQ(result, 0);
    std::vector<int32_t> byIndex(adjacency.indexAdjacency.Ptr(), adjacency.indexAdjacency.Term());
    std::vector<int32_t> byPosition(adjacency.positionAdjacency.Ptr(), adjacency.positionAdjacency.Term());
    EXPECT_EQ(byIndex, (std::vector<int32_t>{-1, -1, 1, 0, -1, -1, -1, -1, 3, 2, -1, -1}));
    EXPECT_EQ(byPosition, (std::vector<int32_t>{-1, 3, 1, 0, -1, -1, -1, -1, 3, 2, -1, 0}));
    std::vector<uint16_t> groups(adjacency.groups.Ptr(), adjacency.groups.Term());
    EXPECT_EQ(groups, (std::vector<uint16_t>{2, 4, 1, 2, 7, 2}));
}

TEST(MeshReduceAdjacencyTest, ADirectedEdgeInTwoTrianglesIsReported) {
    Mesh mesh;
    mesh.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}};
    mesh.Add(0, 1, 2);
    mesh.Add(0, 1, 3);
    int result = -2;
    Adjacency(mesh, &result);
    EXPECT_EQ(result, 1);
}

TEST(MeshReduceAdjacencyTest, AnIndexBeyondTheVerticesFailsTheMesh) {
    Mesh mesh = Grid(2, 2, 0);
    mesh.indices[4] = (uint16_t)mesh.vertices.size();
    TestLogLines log;
    int result = 0;
    MeshReduceAdjacency adjacency = Adjacency(mesh, &result);
    EXPECT_EQ(result, MESH_REDUCE_BAD_MESH);
    EXPECT_EQ(adjacency.indexAdjacency.Count(), 0u);
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("beyond the 9 vertices"), std::string::npos) << errors[0];

    // The reducers refuse it too and leave the output alone: the caller keeps its mesh.
    Mesh good = Grid(2, 2, 0);
    MeshReduceAdjacency goodAdjacency = Adjacency(good);
    TArray<uint16_t> out;
    out.Add(7);
    EXPECT_FALSE(MeshReduceToCount(FVF_UV, (unsigned)mesh.vertices.size(), mesh.vertices.data(),
                                   (unsigned)mesh.indices.size(), mesh.indices.data(), 0, nullptr, goodAdjacency, 2,
                                   WEIGHT, WEIGHT, &out));
    EXPECT_FALSE(MeshReduceToError(FVF_UV, (unsigned)mesh.vertices.size(), mesh.vertices.data(),
                                   (unsigned)mesh.indices.size(), mesh.indices.data(), 0, nullptr, goodAdjacency, 1,
                                   WEIGHT, WEIGHT, &out));
    uint16_t lockedBeyond = 9;
    EXPECT_FALSE(MeshReduceToCount(FVF_UV, (unsigned)good.vertices.size(), good.vertices.data(),
                                   (unsigned)good.indices.size(), good.indices.data(), 1, &lockedBeyond,
                                   goodAdjacency, 2, WEIGHT, WEIGHT, &out));
    EXPECT_EQ(out.Count(), 1u);
    EXPECT_EQ(log.ReadErrors().size(), 3u);
}

TEST(MeshReduceAdjacencyTest, MisuseStops) {
    Mesh mesh = Grid(1, 1, 0);
    MeshReduceAdjacency adjacency;
    EXPECT_ASSERT(MeshReduceBuildAdjacency(8, 4, mesh.vertices.data(), 6, mesh.indices.data(), 0.1f, &adjacency),
                  "vertexSize >= sizeof(Vec3)");
    EXPECT_ASSERT(MeshReduceBuildAdjacency(20, 4, mesh.vertices.data(), 5, mesh.indices.data(), 0.1f, &adjacency),
                  "indexCount % 3 == 0");
    EXPECT_ASSERT(MeshReduceBuildAdjacency(20, 4, mesh.vertices.data(), 6, mesh.indices.data(), 0.1f, nullptr),
                  "result");
}

// Border planes weighted by area keep even a flat square's collapses from being free.
TEST(MeshReduceTest, BorderPlanesPriceEveryCollapseOfAFlatSquare) {
    Mesh square;
    square.vertices = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 1, 0, 1, 1}, {0, 1, 0, 0, 1}};
    square.Add(0, 1, 2);
    square.Add(0, 2, 3);
    struct Case {
        float borderWeight;
        size_t indices;
    };
    // Without them the flat square's collapses are free, down to nothing.
    for (const Case& c : {Case{WEIGHT, 6}, Case{0, 0}}) {
        Mesh flat = square;
        for (V& v : flat.vertices)
            v.u = v.v = 0;  // no texture term either
        EXPECT_EQ(ToError(flat, 1e-6f, c.borderWeight).size(), c.indices) << c.borderWeight;
    }
}

TEST(MeshReduceTest, NoErrorAllowedKeepsTheInput) {
    Mesh mesh = Grid(8, 8, 1);
    EXPECT_EQ(ToError(mesh, 0), mesh.indices);
}

// The smallest error limit that lets a collapse through: the cheapest collapse's priority.
float CheapestCollapse(const Mesh& mesh) {
    float low = 0, high = 1000;
    for (int i = 0; i < 60; ++i) {
        float middle = (low + high) / 2;
        // A tolerance below the smallest spacing: nothing welds at either scale.
        if (ToError(mesh, middle, WEIGHT, 1e-4f).size() < mesh.indices.size())
            high = middle;
        else
            low = middle;
    }
    return high;
}

// A collapse that fails the fold test is not refused but costs four times as much. Scaled down
// a hundredfold, a mesh's unnormalised normals fall below the test's fixed threshold and every
// collapse fails it, while the costs themselves are distances and shrink a hundredfold.
TEST(MeshReduceTest, AFailedFoldTestCostsFourTimesAsMuch) {
    Mesh large = Grid(6, 6, 1.0f);
    for (V& v : large.vertices)
        v.u = v.v = 0;  // no texture term or texture area
    Mesh small = large;
    for (V& v : small.vertices) {
        v.x *= 0.01f;
        v.y *= 0.01f;
        v.z *= 0.01f;
    }
    float cheapestLarge = CheapestCollapse(large), cheapestSmall = CheapestCollapse(small);
    EXPECT_GT(cheapestLarge, 0);
    EXPECT_NEAR(cheapestSmall * 100 / cheapestLarge, 4, 0.01);
}

// Targets at or above the triangle count collapse nothing; a target one below asks for no
// whole collapse either.
TEST(MeshReduceTest, TargetsThatAskForNothing) {
    Mesh mesh = Grid(6, 6, 1);
    for (unsigned target : {mesh.Triangles() - 1, mesh.Triangles(), mesh.Triangles() + 1, 100000u})
        EXPECT_EQ(ToCount(mesh, target), mesh.indices) << target;
}

struct Shape {
    const char* name;
    Mesh mesh;
    unsigned target;
    uint32_t fvf;
    bool closed;
    double errorBound;
};

// Reduced meshes stay close to their input and come near the triangle count asked for.
TEST(MeshReduceTest, ReducedMeshesStayNearTheirInput) {
    const Shape shapes[] = {
        {"flat grid", Grid(16, 16, 0), 64, FVF_UV, false, 1e-4},
        {"bumpy grid", Grid(24, 24, 1.0f), 576, FVF_UV, false, 0.35},
        {"bumpy grid, positions only", Grid(24, 24, 1.0f), 400, GR_FVF_POSITION, false, 0.35},
        {"sphere", Sphere(3, 10), 640, FVF_UV, true, 0.6},
        {"sphere, positions only", Sphere(3, 10), 200, GR_FVF_POSITION, true, 1.5},
    };
    for (const Shape& shape : shapes) {
        std::vector<uint16_t> out = ToCount(shape.mesh, shape.target, {}, shape.fvf);
        ExpectWellFormed(shape.mesh, out);
        unsigned triangles = (unsigned)out.size() / 3;
        if (shape.closed) {
            // Two triangles per collapse, or four where a collapse pinched the surface.
            EXPECT_LE(triangles, shape.target) << shape.name;
            EXPECT_GE(triangles, shape.target * 0.95) << shape.name;
            EXPECT_TRUE(Watertight(out)) << shape.name;
        } else {
            // Collapses on the border take one triangle.
            EXPECT_LE(triangles, (shape.mesh.Triangles() + shape.target) / 2) << shape.name;
            EXPECT_GE(triangles, shape.target) << shape.name;
        }
        EXPECT_LT(SurfaceError(shape.mesh, out), shape.errorBound) << shape.name;
    }
}

// A larger error limit removes more, and what is left stays within reach of the input.
TEST(MeshReduceTest, ErrorLimitsOrderTheResult) {
    Mesh mesh = Grid(20, 20, 1.0f);
    size_t previous = mesh.indices.size();
    for (float limit : {0.001f, 0.01f, 0.05f, 0.2f}) {
        std::vector<uint16_t> out = ToError(mesh, limit);
        ExpectWellFormed(mesh, out);
        EXPECT_LE(out.size(), previous) << limit;
        previous = out.size();
    }
    EXPECT_LT(previous, mesh.indices.size() / 2);
}

// A grid folded along x = 4 (a straight cut) with each half's own copies of the cut's vertices
// and texture coordinates a little apart.
Mesh SeamGrid(unsigned n) {
    Mesh mesh;
    float size = 8;
    auto vertexAt = [&](unsigned i, unsigned j, bool right) {
        float x = size * i / n, y = size * j / n;
        float z = 0.1f * (x - 4) * (x - 4) + 0.05f * std::sin((x - 4) * 2) * std::sin(y);
        float u = x / size * 0.5f + (right ? 0.02f : 0);
        mesh.vertices.push_back({x, y, z, u, y / size});
        mesh.side.push_back(right);
        return (unsigned)mesh.vertices.size() - 1;
    };
    std::vector<unsigned> left((n / 2 + 1) * (n + 1)), right((n / 2 + 1) * (n + 1));
    for (unsigned j = 0; j <= n; ++j)
        for (unsigned i = 0; i <= n / 2; ++i) {
            left[j * (n / 2 + 1) + i] = vertexAt(i, j, false);
            right[j * (n / 2 + 1) + i] = vertexAt(i + n / 2, j, true);
        }
    for (const std::vector<unsigned>* side : {&left, &right})
        for (unsigned j = 0; j < n; ++j)
            for (unsigned i = 0; i < n / 2; ++i) {
                unsigned w = n / 2 + 1;
                unsigned a = (*side)[j * w + i], b = (*side)[j * w + i + 1], c = (*side)[(j + 1) * w + i + 1],
                         d = (*side)[(j + 1) * w + i];
                mesh.Add(a, b, c);
                mesh.Add(a, c, d);
            }
    return mesh;
}

TEST(MeshReduceTest, SeamsCollapseOnBothSidesAndKeepTheirTextures) {
    unsigned n = 16;
    Mesh mesh = SeamGrid(n);
    std::vector<uint16_t> out = ToCount(mesh, mesh.Triangles() / 4);
    ExpectWellFormed(mesh, out);
    auto rightSide = [&](unsigned v) { return mesh.side[v] != 0; };
    std::set<std::pair<float, float>> cutLeft, cutRight;
    for (size_t i = 0; i < out.size(); i += 3) {
        bool right = rightSide(out[i]);
        for (unsigned k = 0; k < 3; ++k) {
            const V& v = mesh.vertices[out[i + k]];
            EXPECT_EQ(rightSide(out[i + k]), right) << "a triangle mixes the two halves' texture";
            if (v.x == 4)
                (right ? cutRight : cutLeft).insert({v.x, v.y});
        }
    }
    // Both sides of the cut keep the same positions: no gap opens.
    EXPECT_EQ(cutLeft, cutRight);
    EXPECT_LT(cutLeft.size(), n + 1u);
}

TEST(MeshReduceTest, LockedVerticesStay) {
    Mesh mesh = Grid(12, 12, 0.5f);
    std::vector<uint16_t> locked;
    for (uint16_t v = 0; v < mesh.vertices.size(); v += 5)
        locked.push_back(v);
    std::vector<uint16_t> out = ToCount(mesh, 40, locked);
    ExpectWellFormed(mesh, out);
    std::set<uint16_t> used(out.begin(), out.end());
    for (uint16_t v : locked)
        EXPECT_TRUE(used.count(v)) << v;
    EXPECT_LT(out.size(), mesh.indices.size() / 2);

    // With every vertex locked the cheapest edge already costs +inf, which ends the reduction.
    std::vector<uint16_t> all;
    for (uint16_t v = 0; v < mesh.vertices.size(); ++v)
        all.push_back(v);
    EXPECT_EQ(ToCount(mesh, 10, all), mesh.indices);
}

// A vertex that shares its position with a locked one is locked with it: the two always
// collapse together.
TEST(MeshReduceTest, ALockedSeamVertexHoldsItsTwin) {
    Mesh mesh = SeamGrid(8);
    std::vector<uint16_t> locked;
    for (uint16_t v = 0; v < mesh.vertices.size(); ++v)
        if (mesh.vertices[v].x == 4 && !mesh.side[v])
            locked.push_back(v);
    std::vector<uint16_t> out = ToCount(mesh, 20, locked);
    std::set<uint16_t> used(out.begin(), out.end());
    for (uint16_t v = 0; v < mesh.vertices.size(); ++v)
        if (mesh.vertices[v].x == 4) {
            EXPECT_TRUE(used.count(v)) << v;
        }
}

// Zero-area triangles leave vertices without texture weight; their costs stay numbers, so
// the reduction still reaches its target.
TEST(MeshReduceTest, ZeroAreaTrianglesKeepCostsFinite) {
    Mesh mesh = Sphere(2, 10);
    for (V& v : mesh.vertices) {
        v.u = std::atan2(v.y, v.x);
        v.v = v.z / 10;
    }
    unsigned base = (unsigned)mesh.vertices.size();
    for (unsigned i = 0; i < 3; ++i)
        mesh.vertices.push_back({20.0f + i, 0, 0, 0.5f, 0.5f});
    mesh.Add(base, base + 1, base + 2);
    unsigned target = 120;
    std::vector<uint16_t> out = ToCount(mesh, target);
    ExpectWellFormed(mesh, out);
    EXPECT_LE(out.size() / 3, target + 2);
    EXPECT_GE(out.size() / 3, target * 0.9);
    // Its edges cost nothing, so it went first.
    for (uint16_t v : out)
        EXPECT_LT(v, base);
}

// Triangles that name a vertex twice draw nothing and are dropped; the rest reduce as usual.
TEST(MeshReduceTest, TrianglesNamingAVertexTwiceAreDropped) {
    Mesh mesh = Grid(4, 4, 0);
    Mesh withDegenerate = mesh;
    withDegenerate.Add(3, 3, 7);
    EXPECT_EQ(ToError(withDegenerate, 0), mesh.indices);
}

// The faster steps against the reduction as first written: the same adjacency and the same
// reduced lists, index for index, on meshes of every kind the callers bring.
std::vector<uint16_t> Copy(const TArray<uint16_t>& a) {
    return std::vector<uint16_t>(a.Ptr(), a.Ptr() + a.Count());
}

template <class T>
std::vector<T> Copy(const TArray<T>& a) {
    return std::vector<T>(a.Ptr(), a.Ptr() + a.Count());
}

void ExpectSameAsReference(const char* name, const Mesh& mesh, float tolerance,
                           const std::vector<uint16_t>& locked) {
    SCOPED_TRACE(name);
    MeshReduceAdjacency ours, reference;
    unsigned vertexCount = (unsigned)mesh.vertices.size(), indexCount = (unsigned)mesh.indices.size();
    int oursResult = MeshReduceBuildAdjacency(sizeof(V), vertexCount, mesh.vertices.data(), indexCount,
                                              mesh.indices.data(), tolerance, &ours);
    int referenceResult = MeshReduceReference::MeshReduceReferenceBuildAdjacency(
        sizeof(V), vertexCount, mesh.vertices.data(), indexCount, mesh.indices.data(), tolerance, &reference);
    ASSERT_EQ(oursResult, referenceResult);
    ASSERT_EQ(Copy(ours.indexAdjacency), Copy(reference.indexAdjacency));
    ASSERT_EQ(Copy(ours.positionAdjacency), Copy(reference.positionAdjacency));
    ASSERT_EQ(Copy(ours.groups), Copy(reference.groups));
    if (oursResult == MESH_REDUCE_BAD_MESH)
        return;
    std::vector<float> positions;
    for (const V& v : mesh.vertices)
        positions.insert(positions.end(), {v.x, v.y, v.z});
    for (uint32_t fvf : {FVF_UV, (uint32_t)GR_FVF_POSITION}) {
        const void* vertices = fvf == GR_FVF_POSITION ? (const void*)positions.data() : mesh.vertices.data();
        for (unsigned target : {mesh.Triangles() - 1, mesh.Triangles() / 2, mesh.Triangles() / 5, 0u}) {
            SCOPED_TRACE(::testing::Message() << "fvf " << fvf << " target " << target);
            TArray<uint16_t> a, b;
            ASSERT_TRUE(MeshReduceToCount(fvf, vertexCount, vertices, indexCount, mesh.indices.data(),
                                          (unsigned)locked.size(), locked.data(), ours, target, WEIGHT, WEIGHT, &a));
            ASSERT_TRUE(MeshReduceReference::MeshReduceReferenceToCount(
                fvf, vertexCount, vertices, indexCount, mesh.indices.data(), (unsigned)locked.size(), locked.data(),
                reference, target, WEIGHT, WEIGHT, &b));
            ASSERT_EQ(Copy(a), Copy(b));
        }
        for (float maxError : {0.0f, 0.01f, 0.2f, INFINITY}) {
            SCOPED_TRACE(::testing::Message() << "fvf " << fvf << " error " << maxError);
            TArray<uint16_t> a, b;
            ASSERT_TRUE(MeshReduceToError(fvf, vertexCount, vertices, indexCount, mesh.indices.data(),
                                          (unsigned)locked.size(), locked.data(), ours, maxError, WEIGHT, 3, &a));
            ASSERT_TRUE(MeshReduceReference::MeshReduceReferenceToError(
                fvf, vertexCount, vertices, indexCount, mesh.indices.data(), (unsigned)locked.size(), locked.data(),
                reference, maxError, WEIGHT, 3, &b));
            ASSERT_EQ(Copy(a), Copy(b));
        }
    }
}

TEST(MeshReduceTest, FasterStepsGiveTheFirstResults) {
    std::mt19937 random(159);
    auto jitter = [&](float scale) { return ((float)(random() % 2001) / 1000.0f - 1) * scale; };

    Mesh field = Grid(40, 30, 2);
    for (V& v : field.vertices)
        v.z += jitter(0.3f);
    ExpectSameAsReference("height field", field, TOLERANCE, {});
    std::vector<uint16_t> locked;
    for (int i = 0; i < 60; ++i)
        locked.push_back((uint16_t)(random() % field.vertices.size()));
    ExpectSameAsReference("height field, locked vertices", field, TOLERANCE, locked);
    ExpectSameAsReference("seams", SeamGrid(16), TOLERANCE, {});
    ExpectSameAsReference("closed sphere", Sphere(3, 10), TOLERANCE, {});

    // Every vertex again near its twin, some within the tolerance and some beyond; the copies'
    // triangles are the same, reversed in part.
    Mesh twins = Grid(12, 3, 0.5f);
    unsigned count = (unsigned)twins.vertices.size();
    for (unsigned i = 0; i < count; ++i) {
        V v = twins.vertices[i];
        v.x += jitter(0.09f);
        v.y += jitter(0.09f);
        v.z += jitter(0.09f);
        v.u += 0.5f;
        twins.vertices.push_back(v);
    }
    for (unsigned t = 0, triangles = twins.Triangles(); t < triangles; ++t) {
        const uint16_t* tri = &twins.indices[t * 3];
        unsigned a = tri[0] + count, b = tri[1] + count, c = tri[2] + count;
        if (random() % 3 == 0)
            twins.Add(a, c, b);
        else
            twins.Add(a, b, c);
    }
    ExpectSameAsReference("near twins", twins, TOLERANCE, {});
    ExpectSameAsReference("near twins, wide weld", twins, 0.3f, {});

    // A soup of triangles over few vertices: edges in many triangles, faces named twice,
    // vertices named twice in one triangle.
    Mesh soup;
    for (unsigned i = 0; i < 40; ++i)
        soup.vertices.push_back({jitter(2), jitter(2), jitter(2), jitter(1), jitter(1)});
    for (unsigned t = 0; t < 300; ++t)
        soup.Add(random() % 40, random() % 40, random() % 40);
    ExpectSameAsReference("soup", soup, 0.5f, {});

    // Positions without a cell: not numbers, infinite, far away, and both zeros.
    Mesh odd = Grid(6, 6, 1);
    const float values[] = {NAN, INFINITY, -INFINITY, 3e9f, -3e9f, 1e30f, -0.0f, 0.0f};
    for (unsigned i = 0; i < odd.vertices.size(); i += 3)
        (&odd.vertices[i].x)[random() % 3] = values[random() % 8];
    ExpectSameAsReference("odd positions", odd, TOLERANCE, {});
    ExpectSameAsReference("bad index", [&] {
        Mesh bad = Grid(2, 2, 0);
        bad.Add(0, 1, 99);
        return bad;
    }(), TOLERANCE, {});
}

}  // namespace
