#include "Engine/Gr/GrFvf.h"
#include "Engine/Model/ModelFile.h"
#include "Engine/Model/ModelFvf.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One expanded geoset read back: its head, lists, vertices and the tail.
struct Expanded {
    ModelFileGeoset head = {};
    std::vector<uint16_t> lists[3];
    std::string vertices;
    uint32_t vertexSize = 0, grFvf = 0;
    std::vector<uint32_t> groupBones, boneIndices;
    std::string seams;

    template <class T>
    T At(uint32_t vertex, uint32_t element, uint32_t index = 0) const {
        T value;
        memcpy(&value, vertices.data() + vertex * vertexSize + GrFvfGetElementOffset(grFvf, element) + sizeof(T) * index,
               sizeof(T));
        return value;
    }
};

std::vector<Expanded> ExpandGeosets(const TestPackedGeometry& g, int* ok = nullptr) {
    int result = 0;
    auto chunks = TestModelExpand({{3000, g.Chunk()}}, &result);
    if (ok)
        *ok = result;
    std::vector<Expanded> out;
    if (!result)
        return out;
    const std::string& chunk = chunks[4000];
    ModelFileGeometryHeader h;
    memcpy(&h, chunk.data(), sizeof(h));
    size_t at = sizeof(h);
    auto take = [&](size_t bytes) {
        std::string part = chunk.substr(at, bytes);
        at += bytes;
        return part;
    };
    for (uint32_t i = 0; i < h.geosetCount; ++i) {
        Expanded e;
        memcpy(&e.head, take(sizeof(e.head)).data(), sizeof(e.head));
        uint32_t counts[3] = {e.head.indexCount, e.head.lod1IndexCount, e.head.lod2IndexCount};
        for (int l = 0; l < 3; ++l)
            if (!l || counts[l] != counts[l - 1]) {
                e.lists[l].resize(counts[l]);
                memcpy(e.lists[l].data(), take(2 * counts[l]).data(), 2 * counts[l]);
            }
        e.grFvf = ModelFvfToGrFvf(e.head.vertexFormat);
        e.vertexSize = GrFvfGetVertexSize(e.grFvf);
        e.vertices = take((size_t)e.vertexSize * e.head.vertexCount);
        e.groupBones.resize(e.head.groupCount);
        memcpy(e.groupBones.data(), take(4 * e.head.groupCount).data(), 4 * e.head.groupCount);
        e.boneIndices.resize(e.head.boneIndexCount);
        memcpy(e.boneIndices.data(), take(4 * e.head.boneIndexCount).data(), 4 * e.head.boneIndexCount);
        e.seams = take(12 * e.head.seamCount);
        out.push_back(e);
    }
    EXPECT_EQ(at, chunk.size());
    return out;
}

// The decoding of a packed direction in double precision.
void Reference(uint16_t a, uint16_t b, double out[3]) {
    out[0] = a * (2.0 / 65535.0) - 1.0;
    out[1] = (b & 0x7FFF) * (2.0 / 32767.0) - 1.0;
    out[2] = sqrt(1.0 - fmin(1.0, out[0] * out[0] + out[1] * out[1]));
    if (b & 0x8000)
        out[2] = -out[2];
}

TEST(MdlBloatGeoset, DirectionsDecodeAsTheDoublePrecisionReference) {
    const std::pair<uint16_t, uint16_t> words[] = {
        {0, 16383}, {65535, 16383}, {32767, 0}, {32767, 32767}, {32768, 16384 | 0x8000},
        {50000, 9000}, {12345, 30000 | 0x8000}, {40000, 20000},
    };
    TestPackedGeoset s;
    s.geosetFlags = 0x08 | 0x10;
    s.positions.assign(3 * 8, 0.5f);
    s.indices = {0, 1, 2, 3, 4, 5};
    s.groupVertexCounts = {8};
    for (size_t i = 0; i < 8; ++i) {
        s.normals.push_back(words[i]);
        s.tangents.push_back(words[(i + 3) % 8]);
        s.bitangents.push_back(words[(i + 5) % 8]);
    }
    TestPackedGeometry g;
    g.geosets = {s};
    auto e = ExpandGeosets(g);
    ASSERT_EQ(e.size(), 1u);
    EXPECT_EQ(e[0].head.vertexFormat,
              (uint32_t)(MODEL_FVF_POSITION | MODEL_FVF_NORMAL | MODEL_FVF_TANGENT | MODEL_FVF_BITANGENT));
    const uint32_t elements[] = {GR_FVF_NORMAL, GR_FVF_TANGENT, GR_FVF_BITANGENT};
    const size_t shift[] = {0, 3, 5};
    for (uint32_t v = 0; v < 8; ++v)
        for (int k = 0; k < 3; ++k) {
            double want[3];
            Reference(words[(v + shift[k]) % 8].first, words[(v + shift[k]) % 8].second, want);
            for (uint32_t c = 0; c < 3; ++c)
                EXPECT_NEAR(e[0].At<float>(v, elements[k], c), want[c], 1e-5) << v << " " << k << " " << c;
        }
    EXPECT_EQ(e[0].At<float>(2, GR_FVF_POSITION, 1), 0.5f);
}

// U and V runs advance on their own across the sets, runs of length 0 are passed over, and
// past the last run the integer part is 0.
TEST(MdlBloatGeoset, TextureRunsAndFractionsGiveTheCoordinates) {
    TestPackedGeoset s;
    s.uvSetCount = 2;
    s.uRuns = {{2, 1}, {0, 9}, {3, -3}};  // 5 of 6 coordinates
    s.vRuns = {{1, 5}, {5, 0}};
    s.fractions = {{0, 65535}, {32768, 1}, {65535, 0}, {1, 2}, {40000, 50000}, {7, 65000}};
    TestPackedGeometry g;
    g.geosets = {s};
    auto e = ExpandGeosets(g);
    ASSERT_EQ(e.size(), 1u);
    const int uInt[] = {1, 1, -3, -3, -3, 0}, vInt[] = {5, 0, 0, 0, 0, 0};
    const double k3 = 65537.0 / 4294967296.0;
    for (uint32_t i = 0; i < 6; ++i) {
        uint32_t set = i / 3, vertex = i % 3;
        float u = e[0].At<float>(vertex, GR_FVF_TEXCOORD0 << set, 0), v = e[0].At<float>(vertex, GR_FVF_TEXCOORD0 << set, 1);
        EXPECT_EQ(u, (float)(uInt[i] + s.fractions[i].first * k3)) << i;
        EXPECT_EQ(v, (float)(vInt[i] + s.fractions[i].second * k3)) << i;
    }
}

// Group runs in order, clamped to the vertices; a vertex past the runs has group 0, never
// old memory. Bone counts and indices widen; seams stay as they are.
TEST(MdlBloatGeoset, GroupRunsAreClampedAndTheRestIsGroupZero) {
    const struct {
        std::vector<uint16_t> runs;
        uint32_t sectionFlags;
        std::vector<uint32_t> groups;  // per vertex; empty: no group word
    } cases[] = {
        {{1, 5}, 0, {0, 1, 1, 1}},
        {{0, 2}, 0, {1, 1, 0, 0}},
        {{4}, 0, {}},
        {{2}, MODEL_GEOM_SECTION_GROUPED, {0, 0, 0, 0}},
        {{1}, MODEL_GEOM_SECTION_GROUPED, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        TestPackedGeoset s;
        s.positions.assign(12, 1.0f);
        s.indices = {0, 1, 2, 1, 2, 3};
        s.groupVertexCounts = c.runs;
        s.groupBoneCounts.assign(c.runs.size(), 1);
        s.groupBoneCounts[0] = 2;
        s.boneIndices.assign(c.runs.size() + 1, 200);
        s.seams = {{2, 0xAAAA, 0xBBBB}};
        TestPackedGeometry g;
        g.sectionFlags = c.sectionFlags;
        g.geosets = {s};
        auto e = ExpandGeosets(g);
        ASSERT_EQ(e.size(), 1u);
        EXPECT_EQ(!!(e[0].head.vertexFormat & MODEL_FVF_GROUP), !c.groups.empty());
        for (uint32_t v = 0; v < c.groups.size(); ++v)
            EXPECT_EQ(e[0].At<uint32_t>(v, GR_FVF_GROUP), c.groups[v]) << v;
        EXPECT_EQ(e[0].groupBones[0], 2u);
        EXPECT_EQ(e[0].boneIndices, std::vector<uint32_t>(c.runs.size() + 1, 200));
        EXPECT_EQ(e[0].seams, std::string("\x02\0\0\0\xAA\xAA\0\0\xBB\xBB\0\0", 12));
    }
}

TEST(MdlBloatGeoset, TheHeadCarriesMaterialMarkerAndCounts) {
    TestPackedGeoset s;
    s.geosetFlags = 0x20;
    s.materialIndex = 0x12345;
    s.uvSetCount = 1;
    s.fractions.assign(3, {0, 0});
    TestPackedGeoset plain;
    plain.geosetFlags = 0x08;
    plain.materialIndex = 3;
    TestPackedGeometry g;
    g.geosets = {s, plain};
    auto e = ExpandGeosets(g);
    ASSERT_EQ(e.size(), 2u);
    EXPECT_EQ(e[0].head.materialIndex, 0x2345);
    EXPECT_EQ(e[0].head.marker, 1);
    EXPECT_EQ(e[0].head.vertexFormat, (uint32_t)(MODEL_FVF_POSITION | MODEL_FVF_NORMAL | MODEL_FVF_TEXCOORD1));
    EXPECT_EQ(e[1].head.marker, 0);
    EXPECT_EQ(e[1].head.vertexFormat, (uint32_t)(MODEL_FVF_POSITION | MODEL_FVF_NORMAL | MODEL_FVF_TANGENT));
    EXPECT_EQ(e[1].head.indexCount, 3u);
    EXPECT_EQ(e[1].head.lod1IndexCount, 3u);
    EXPECT_EQ(e[1].head.lod2IndexCount, 3u);
    EXPECT_EQ(e[1].head.groupCount, 1u);
}

// A flat grid of n × n vertices, its inner vertices free to collapse.
TestPackedGeoset Grid(uint16_t n) {
    TestPackedGeoset s;
    s.positions.clear();
    s.indices.clear();
    for (uint16_t y = 0; y < n; ++y)
        for (uint16_t x = 0; x < n; ++x)
            s.positions.insert(s.positions.end(), {(float)x, (float)y, 0});
    for (uint16_t y = 0; y + 1 < n; ++y)
        for (uint16_t x = 0; x + 1 < n; ++x) {
            uint16_t a = y * n + x, b = a + 1, c = a + n, d = c + 1;
            s.indices.insert(s.indices.end(), {a, b, d, a, d, c});
        }
    s.groupVertexCounts = {(uint16_t)(n * n)};
    return s;
}

// A reduced list is kept only below 90 % of the full one, each threshold can be switched off
// by its flag, a second list equal in length to the first is not written again, and the seam
// vertices stay.
TEST(MdlBloatGeoset, ReducedListsFollowTheThresholdsFlagsAndTheNinetyPercentRule) {
    const uint16_t n = 6;
    TestPackedGeoset free = Grid(n);
    TestPackedGeoset seamed = free;
    for (uint16_t v = 0; v < n * n; ++v)
        if (v != n + 1)  // one inner vertex may go: two triangles of 50, not enough
            seamed.seams.push_back({v, 0, 0});
    TestPackedGeoset kept = free;
    kept.seams = {{(uint32_t)(2 * n + 2), 0, 0}, {(uint32_t)(3 * n + 3), 0, 0}};
    TestPackedGeoset partTriangle = free;
    partTriangle.indices.push_back(0);
    const uint32_t full = 6 * (n - 1) * (n - 1);
    const struct {
        const TestPackedGeoset* geoset;
        uint32_t flags;
        float lod1, lod2;
        bool first, second;  // reduced below the full list
    } cases[] = {
        {&free, 0, 0, 0, false, false},
        {&free, 0, 0.5f, 0, true, false},
        {&free, 0x02, 0.5f, 0.5f, false, true},
        {&free, 0x04, 0.5f, 0.5f, true, false},
        {&free, 0x06, 0.5f, 0.5f, false, false},
        {&free, 0, 0, 0.5f, false, true},
        {&seamed, 0, 0.5f, 0.5f, false, false},
        {&kept, 0, 0.5f, 0, true, false},
        {&partTriangle, 0, 0.5f, 0.5f, false, false},  // a list of no whole triangles stays whole
    };
    for (const auto& c : cases) {
        TestPackedGeoset s = *c.geoset;
        s.geosetFlags = c.flags;
        TestPackedGeometry g;
        g.lod1Reduction = c.lod1;
        g.lod2Reduction = c.lod2;
        g.geosets = {s};
        auto e = ExpandGeosets(g);
        ASSERT_EQ(e.size(), 1u);
        const ModelFileGeoset& h = e[0].head;
        SCOPED_TRACE(testing::Message() << c.flags << " " << c.lod1 << " " << c.lod2 << " " << s.seams.size());
        EXPECT_EQ(h.indexCount, s.indices.size());
        EXPECT_EQ(h.lod1IndexCount < h.indexCount, c.first);
        EXPECT_EQ(c.first, !e[0].lists[1].empty());
        if (c.first) {
            EXPECT_LT(h.lod1IndexCount, 0.9f * full);
        }
        EXPECT_EQ(h.lod2IndexCount < h.lod1IndexCount, c.second);
        EXPECT_EQ(c.second, !e[0].lists[2].empty());
        if (!c.second) {
            EXPECT_EQ(h.lod2IndexCount, h.lod1IndexCount);
        }
        for (const auto& list : {e[0].lists[1], e[0].lists[2]}) {
            std::set<uint16_t> used(list.begin(), list.end());
            for (const auto& seam : s.seams)
                if (!list.empty()) {
                    EXPECT_TRUE(used.count((uint16_t)seam.vertexIndex)) << seam.vertexIndex;
                }
        }
    }
}

}  // namespace
