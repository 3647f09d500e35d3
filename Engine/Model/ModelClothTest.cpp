#include "Engine/Model/ModelCloth.h"

#include "Engine/Model/ModelFile.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string.h>

#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

// One expanded record read back section by section.
struct Cloth {
    ModelFileClothHead h = {};
    std::vector<uint32_t> groupSizes, bones, groupNumbers;
    std::vector<float> positions;  // 3 per vertex
    std::vector<uint16_t> indices, reduced;
    std::vector<float> softLocks;
    std::vector<std::pair<uint16_t, uint16_t>> pairs[2];
    std::vector<float> lengths[2];
    std::vector<float> weights;
    std::vector<uint16_t> triples;
};

template <class T>
std::vector<T> Take(const std::string& s, size_t* at, size_t count) {
    std::vector<T> v(count);
    if (count)
        memcpy((void*)v.data(), s.data() + *at, sizeof(T) * count);  // T may be a pair of words
    *at += sizeof(T) * count;
    return v;
}

// The cloth records of a geometry of those packed records; ok receives the result.
std::vector<Cloth> Expand(const std::vector<TestPackedCloth>& packed, int* ok = nullptr) {
    TestPackedGeometry g;
    g.cloths = packed;
    int result = 0;
    auto chunks = TestModelExpand({{3000, g.Chunk()}}, &result);
    if (ok)
        *ok = result;
    std::vector<Cloth> out;
    if (!result)
        return out;
    const std::string& s = chunks[4000];
    size_t at = sizeof(ModelFileGeometryHeader);
    uint32_t head[2];
    memcpy(head, s.data() + at, 8);
    at += 8;
    size_t start = at;
    for (uint32_t i = 0; i < head[1]; ++i) {
        Cloth c;
        memcpy(&c.h, s.data() + at, sizeof(c.h));
        at += sizeof(c.h);
        uint32_t stride = 12 + 8 * c.h.uvSetCount;
        uint32_t g = c.h.clothFlags & MODEL_CLOTH_FLAG_ALL_GROUPED ? c.h.vertexCount : c.h.lockCount;
        c.groupSizes = Take<uint32_t>(s, &at, c.h.groupCount);
        c.bones = Take<uint32_t>(s, &at, c.h.transCount);
        c.groupNumbers = Take<uint32_t>(s, &at, g);
        for (uint32_t v = 0; v < c.h.vertexCount; ++v) {
            auto p = Take<float>(s, &at, 3);
            c.positions.insert(c.positions.end(), p.begin(), p.end());
            at += stride - 12;
        }
        c.indices = Take<uint16_t>(s, &at, c.h.indexCount);
        at += 36 * c.h.colliderCount;
        c.softLocks = Take<float>(s, &at, c.h.softLockCount);
        uint32_t counts[2] = {c.h.constraintCount, c.h.reducedConstraintCount};
        for (int l = 0; l < 2; ++l) {
            c.pairs[l] = Take<std::pair<uint16_t, uint16_t>>(s, &at, counts[l]);
            c.lengths[l] = Take<float>(s, &at, counts[l]);
        }
        c.reduced = Take<uint16_t>(s, &at, c.h.reducedIndexCount);
        uint32_t transition =
            c.h.clothFlags & MODEL_CLOTH_FLAG_SINGLE_LEVEL ? 0 : c.h.vertexCount - c.h.reducedVertexCount;
        c.weights = Take<float>(s, &at, 3 * transition);
        c.triples = Take<uint16_t>(s, &at, 3 * transition);
        out.push_back(c);
    }
    EXPECT_EQ(at, s.size());
    EXPECT_EQ(head[0], at - start);
    return out;
}

// A square of two triangles: 0 (0, 0), 1 (1, 0), 2 (1, 1), 3 (0, 1).
TestPackedCloth Square(uint16_t lockCount, uint8_t flags) {
    TestPackedCloth c;
    c.positions = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    c.indices = {0, 1, 2, 0, 2, 3};
    c.lockCount = lockCount;
    c.clothFlags = flags;
    c.groupNumbers.assign(flags & MODEL_CLOTH_FLAG_ALL_GROUPED ? 4 : lockCount, 0);
    return c;
}

// A sheet of w × h vertices hanging from its top row, which is locked and numbered first;
// the rest row by row.
TestPackedCloth Sheet(uint16_t w, uint16_t h) {
    TestPackedCloth c;
    for (uint16_t y = 0; y < h; ++y)
        for (uint16_t x = 0; x < w; ++x)
            c.positions.insert(c.positions.end(), {(float)x, 0, (float)y});
    for (uint16_t y = 0; y + 1 < h; ++y)
        for (uint16_t x = 0; x + 1 < w; ++x) {
            uint16_t a = y * w + x, b = a + 1, d = a + w, e = d + 1;
            c.indices.insert(c.indices.end(), {a, b, e, a, e, d});
        }
    c.lockCount = w;
    c.groupNumbers.assign(w, 0);
    return c;
}

using Pairs = std::vector<std::pair<uint16_t, uint16_t>>;

TEST(ModelCloth, AnAllLockedClothIsSingleLevelWithoutConstraints) {
    auto e = Expand({Square(4, 0)});
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(+e[0].h.clothFlags, MODEL_CLOTH_FLAG_SINGLE_LEVEL);
    EXPECT_EQ(+e[0].h.constraintCount, 0);
    EXPECT_EQ(+e[0].h.reducedVertexCount, 0);
    EXPECT_EQ(+e[0].h.reducedIndexCount, 0u);
    EXPECT_EQ(+e[0].h.lockCount, 4u);
    EXPECT_EQ(e[0].indices, (std::vector<uint16_t>{0, 1, 2, 0, 2, 3}));
    EXPECT_EQ(e[0].positions, Square(4, 0).positions);
    EXPECT_TRUE(e[0].weights.empty());
}

// Without bending the constraints are the edges with a free end, in order of first
// appearance; with it the two triangles add one joining their far corners, once.
TEST(ModelCloth, ConstraintsAreTheFreeEdgesAndOneBendAcrossTheSharedEdge) {
    const float r2 = sqrtf(2.0f);
    const struct {
        uint8_t bend;
        Pairs pairs;
        std::vector<float> lengths;
    } cases[] = {
        {0, {{1, 2}, {0, 2}, {2, 3}, {0, 3}}, {1, r2, 1, 1}},
        {1, {{1, 2}, {0, 2}, {1, 3}, {2, 3}, {0, 3}}, {1, r2, r2, 1, 1}},
    };
    for (const auto& c : cases) {
        TestPackedCloth packed = Square(2, MODEL_CLOTH_FLAG_SINGLE_LEVEL);
        packed.bendConstraints = c.bend;
        auto e = Expand({packed});
        ASSERT_EQ(e.size(), 1u);
        // Flag 0x02: the order stays although vertices are free.
        EXPECT_EQ(e[0].positions, packed.positions);
        EXPECT_EQ(e[0].pairs[0], c.pairs) << (int)c.bend;
        EXPECT_EQ(e[0].lengths[0], c.lengths) << (int)c.bend;
        EXPECT_EQ(+e[0].h.reducedIndexCount, 0u);
        EXPECT_TRUE(e[0].pairs[1].empty());
    }
}

TEST(ModelCloth, SoftLocksGiveOneWeightPerFreeVertex) {
    const struct {
        std::vector<std::pair<uint16_t, uint8_t>> records;
        std::vector<float> weights;
    } cases[] = {
        {{}, {}},
        {{{2, 255}, {3, 0}}, {1.0f, 0.0f}},
        {{{3, 10}}, {0.0f, (float)(10 / 255.0)}},
        {{{3, 10}, {3, 255}}, {0.0f, 1.0f}},
    };
    for (const auto& c : cases) {
        TestPackedCloth packed = Square(2, MODEL_CLOTH_FLAG_SINGLE_LEVEL);
        packed.softLocks = c.records;
        auto e = Expand({packed});
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(+e[0].h.softLockCount, c.weights.size());
        EXPECT_EQ(e[0].softLocks, c.weights);
    }
}

// A two-level sheet: the locked row first, then the reduced level's vertices, the dropped
// ones last; each dropped vertex bound to a reduced triangle; flag 0x40's group numbers and
// the soft locks follow the vertices.
TEST(ModelCloth, TheReducedLevelComesFirstAndTheDroppedVerticesAreBound) {
    TestPackedCloth packed = Sheet(5, 5);
    packed.clothFlags = MODEL_CLOTH_FLAG_ALL_GROUPED;
    packed.groupSizes = {1, 1, 1};
    packed.bones = {4, 5, 6};
    packed.groupNumbers.clear();
    for (uint16_t v = 0; v < 25; ++v)
        packed.groupNumbers.push_back(v % 3);
    packed.softLocks = {{24, 255}, {12, 51}};
    auto e = Expand({packed});
    ASSERT_EQ(e.size(), 1u);
    const Cloth& c = e[0];
    ASSERT_FALSE(c.h.clothFlags & MODEL_CLOTH_FLAG_SINGLE_LEVEL);
    EXPECT_GT(+c.h.reducedIndexCount, 0u);
    EXPECT_LT(+c.h.reducedIndexCount, packed.indices.size());
    EXPECT_LT(+c.h.reducedVertexCount, 25);
    // Each new vertex is an old one; its group number and soft lock came along.
    std::map<std::vector<float>, uint16_t> old;
    for (uint16_t v = 0; v < 25; ++v)
        old[{packed.positions.begin() + 3 * v, packed.positions.begin() + 3 * v + 3}] = v;
    std::set<uint16_t> seen;
    for (uint16_t v = 0; v < 25; ++v) {
        uint16_t was = old.at({c.positions.begin() + 3 * v, c.positions.begin() + 3 * v + 3});
        seen.insert(was);
        if (v < 5) {
            EXPECT_EQ(was, v);
        }
        EXPECT_EQ(c.groupNumbers[v], was % 3u) << v;
        float soft = was == 24 ? 1.0f : was == 12 ? (float)(51 / 255.0) : 0.0f;
        if (v >= 5) {
            EXPECT_EQ(c.softLocks[v - 5], soft) << v;
        }
    }
    EXPECT_EQ(seen.size(), 25u);
    // The reduced list uses exactly the vertices below reducedVertexCount.
    std::set<uint16_t> reduced(c.reduced.begin(), c.reduced.end());
    EXPECT_EQ(*reduced.rbegin() + 1u, +c.h.reducedVertexCount);
    EXPECT_EQ(reduced.size(), +c.h.reducedVertexCount);
    uint32_t dropped = 25 - c.h.reducedVertexCount;
    ASSERT_EQ(c.weights.size(), 3 * dropped);
    for (uint32_t i = 0; i < dropped; ++i) {
        EXPECT_NEAR(c.weights[3 * i] + c.weights[3 * i + 1] + c.weights[3 * i + 2], 1.0f, 1e-4f);
        bool triangle = false;
        for (size_t t = 0; t < c.reduced.size(); t += 3)
            triangle |= std::equal(c.reduced.begin() + t, c.reduced.begin() + t + 3, c.triples.begin() + 3 * i);
        EXPECT_TRUE(triangle) << i;
    }
    for (const auto& level : c.pairs)
        for (const auto& p : level) {
            EXPECT_LT(p.first, p.second);
            EXPECT_GE(p.second, 5);  // never two locked ends
        }
    // The same input, the same bytes.
    TestPackedGeometry g;
    g.cloths = {packed};
    int ok = 0;
    EXPECT_EQ(TestModelExpand({{3000, g.Chunk()}}, &ok), TestModelExpand({{3000, g.Chunk()}}, &ok));
}

// A part of the reduced level that no locked vertex holds rejects the level with the first
// such edge; the vertex order of the two levels stays.
TEST(ModelCloth, AReducedLevelWithAFreePartIsRejected) {
    TestPackedCloth packed = Sheet(4, 4);
    TestPackedCloth island = Sheet(4, 4);
    uint16_t base = (uint16_t)(packed.positions.size() / 3);
    for (size_t i = 0; i < island.positions.size(); i += 3)
        packed.positions.insert(packed.positions.end(), {island.positions[i] + 10, 0, island.positions[i + 2]});
    for (uint16_t i : island.indices)
        packed.indices.push_back(base + i);
    TestLogLines log;
    auto e = Expand({packed});
    ASSERT_EQ(e.size(), 1u);
    const Cloth& c = e[0];
    EXPECT_TRUE(+c.h.clothFlags & MODEL_CLOTH_FLAG_SINGLE_LEVEL);
    EXPECT_EQ(+c.h.reducedIndexCount, 0u);
    EXPECT_EQ(+c.h.reducedVertexCount, 0);
    EXPECT_TRUE(c.weights.empty());
    EXPECT_TRUE(c.pairs[1].empty());
    auto errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    unsigned a = 0, b = 0;
    ASSERT_EQ(sscanf(errors[0].c_str(), "Cloth edge (%u, %u) is not connected to a locked vertex.", &a, &b), 2)
        << errors[0];
    EXPECT_GE(c.positions[3 * a], 10.0f);  // on the island
    EXPECT_GE(c.positions[3 * b], 10.0f);
    EXPECT_NE(c.positions, packed.positions);  // renumbered all the same
}

// Nearest triangle by the area weights; the first of two equal ones wins.
TEST(ModelCloth, DroppedVerticesBindToTheNearestTriangle) {
    // Two triangles side by side in z = 0, and points above and beside them.
    const std::vector<float> positions = {
        0, 0, 0, 2, 0, 0, 0, 2, 0,  // triangle 0, 1, 2
        4, 0, 0, 6, 0, 0, 4, 2, 0,  // triangle 3, 4, 5
        0.5f, 0.5f, 1,              // 6: above the first
        4.5f, 1, -2,                // 7: below the second
        3, 0, 0,                    // 8: between them
    };
    std::vector<uint16_t> reduced = {0, 1, 2, 3, 4, 5};
    std::vector<float> weights;
    std::vector<uint16_t> triples;
    ClothBindTransitionVertices((const uint8_t*)positions.data(), 12, 6, 9, reduced, &weights, &triples);
    EXPECT_EQ(triples, (std::vector<uint16_t>{0, 1, 2, 3, 4, 5, 0, 1, 2}));
    ASSERT_EQ(weights.size(), 9u);
    // Point 6: its foot (0.5, 0.5) is 0.5 V0 + 0.25 V1 + 0.25 V2 in the plane; above it the
    // areas grow alike.
    EXPECT_GT(weights[0], weights[1]);
    EXPECT_NEAR(weights[1], weights[2], 1e-6f);
    EXPECT_NEAR(weights[0] + weights[1] + weights[2], 1.0f, 1e-6f);
    // Point 8, outside both: the areas give (1/4, 3/4, 0) of the first triangle, the point
    // (1.5, 0, 0), and (3/4, 1/4, 0) of the second, (4.5, 0, 0); both 1.5 away, so the first.
    EXPECT_EQ(std::vector<float>(weights.begin() + 6, weights.end()), (std::vector<float>{0.25f, 0.75f, 0.0f}));
}

// A record that breaks the packed form fails the geometry chunk.
TEST(ModelCloth, EachBrokenRecordFailsTheGeometry) {
    auto broken = [](auto change) {
        TestPackedCloth c = Sheet(3, 3);
        change(&c);
        return c;
    };
    const struct {
        const char* what;
        TestPackedCloth cloth;
    } cases[] = {
        {"index out of range", broken([](TestPackedCloth* c) { c->indices[4] = 9; })},
        {"a part triangle", broken([](TestPackedCloth* c) { c->indices.pop_back(); })},
        {"more locks than vertices", broken([](TestPackedCloth* c) {
             c->lockCount = 10;
             c->groupNumbers.assign(10, 0);
         })},
        {"a soft lock on a locked vertex", broken([](TestPackedCloth* c) { c->softLocks = {{1, 255}}; })},
        {"a soft lock past the vertices", broken([](TestPackedCloth* c) { c->softLocks = {{9, 255}}; })},
        {"a group number past the groups", broken([](TestPackedCloth* c) { c->groupNumbers[2] = 1; })},
        {"group sizes that miss the bones", broken([](TestPackedCloth* c) { c->bones = {1, 2}; })},
        {"a free vertex in no triangle", broken([](TestPackedCloth* c) { c->positions.insert(c->positions.end(), {9, 9, 9}); })},
        {"two joined vertices at one place", broken([](TestPackedCloth* c) {
             c->positions[3 * 4] = c->positions[3 * 1];
             c->positions[3 * 4 + 2] = c->positions[3 * 1 + 2];
         })},
        {"nine texture sets", broken([](TestPackedCloth* c) { c->uvSetCount = 9; })},
        {"free vertices and no triangles", broken([](TestPackedCloth* c) { c->indices.clear(); })},
    };
    int whole = -1;
    EXPECT_EQ(Expand({Sheet(3, 3)}, &whole).size(), 1u);  // unbroken, it expands
    EXPECT_EQ(whole, 1);
    for (const auto& c : cases) {
        int ok = -1;
        EXPECT_TRUE(Expand({c.cloth}, &ok).empty()) << c.what;
        EXPECT_EQ(ok, 0) << c.what;
    }
    // A section that does not hold its records, or holds more.
    for (int extra : {-1, 1}) {
        TestPackedGeometry g;
        g.cloths = {Sheet(3, 3)};
        std::string chunk = g.Chunk();
        uint32_t bytes;
        memcpy(&bytes, chunk.data() + 48, 4);
        bytes += extra;
        memcpy(&chunk[48], &bytes, 4);
        if (extra > 0)
            chunk += "x";
        int ok = -1;
        TestModelExpand({{3000, chunk}}, &ok);
        EXPECT_EQ(ok, 0) << extra;
    }
}

}  // namespace
