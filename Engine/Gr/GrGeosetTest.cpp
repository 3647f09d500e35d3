#include "Engine/Gr/GrGeoset.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrId.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

struct GroupedVertex {
    float x, y, z;
    uint32_t group;
};

constexpr uint32_t GROUPED = GR_FVF_POSITION | GR_FVF_GROUP;

class GrGeosetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
    }
    void TearDown() override {
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    static CIGrGeoset* Object(HGrGeoset handle) {
        return static_cast<CIGrGeoset*>(HandleGetObject(handle, GR_GEOSET_ACCESS_KEY));
    }
    static std::vector<uint32_t> GroupCounts(HGrGeoset handle) {
        const TArray<uint32_t>& counts = Object(handle)->m_data->m_groupVertexCount;
        return std::vector<uint32_t>(counts.Ptr(), counts.Ptr() + counts.Count());
    }
    PropContext* m_context = nullptr;
};

std::vector<GroupedVertex> InGroups(std::vector<uint32_t> groups) {
    std::vector<GroupedVertex> vertices;
    for (uint32_t g : groups)
        vertices.push_back({(float)vertices.size(), 0, 0, g});
    return vertices;
}

TEST_F(GrGeosetTest, GroupVertexCountsComeFromTheVertices) {
    std::vector<GroupedVertex> vertices = InGroups({0, 0, 2});
    uint16_t indices[] = {0, 1, 2};
    HGrGeoset geoset = GrGeosetCreateGrouped(3, GROUPED, vertices.data(), 3, indices, 3, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(geoset);
    EXPECT_EQ(GroupCounts(geoset), (std::vector<uint32_t>{2, 0, 1}));
    EXPECT_EQ(IGrGeosetGetGroupCount(Object(geoset)), 3u);
    EXPECT_EQ(IGrGeosetGetVertexCount(Object(geoset)), 3u);
    EXPECT_EQ(IGrGeosetGetTransformCount(Object(geoset)), 1u);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, GroupCountZeroIsOneGroupOfAllVertices) {
    float vertices[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
    HGrGeoset geoset = GrGeosetCreateGrouped(4, GR_FVF_POSITION, vertices, 0, nullptr, 0, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(geoset);
    EXPECT_EQ(GroupCounts(geoset), (std::vector<uint32_t>{4}));
    const uint32_t *counts, *firsts;
    IGrGeosetGetGroupTransforms(Object(geoset), &counts, &firsts);
    EXPECT_EQ(counts[0], 1u);
    EXPECT_EQ(firsts[0], 0u);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, TransformsOfGroups) {
    std::vector<GroupedVertex> vertices = InGroups({0, 1});
    uint32_t transformCounts[] = {2, 3};
    uint32_t transformIndices[] = {4, 1};
    HGrGeoset geoset =
        GrGeosetCreateGrouped(2, GROUPED, vertices.data(), 0, nullptr, 2, transformCounts, 2, transformIndices, 0);
    ASSERT_TRUE(geoset);
    EXPECT_EQ(IGrGeosetGetTransformCount(Object(geoset)), 5u);
    const uint32_t *counts, *firsts;
    IGrGeosetGetGroupTransforms(Object(geoset), &counts, &firsts);
    EXPECT_EQ(counts[1], 3u);
    EXPECT_EQ(firsts[0], 4u);
    EXPECT_EQ(firsts[1], 1u);
    HandleClose(geoset);
}

// Model files are untrusted: every malformed table is refused with a logged error.
TEST_F(GrGeosetTest, MalformedTablesAreRefused) {
    struct Case {
        const char* name;
        std::vector<uint32_t> groups;
        std::vector<uint16_t> indices;
        uint32_t groupCount;
        std::vector<uint32_t> transformCounts;
        std::vector<uint32_t> transformIndices;
    };
    const Case cases[] = {
        {"group index at the group count", {0, 1, 2}, {0, 1, 2}, 2, {}, {}},
        {"group index far beyond", {0, 0xFFFFFFFF, 0}, {0, 1, 2}, 2, {}, {}},
        {"more than 256 groups", {0, 1, 2}, {0, 1, 2}, 257, {}, {}},
        {"index at the vertex count", {0, 0, 0}, {0, 1, 3}, 1, {}, {}},
        {"index far beyond", {0, 0, 0}, {0, 65535, 1}, 1, {}, {}},
        {"zero transform count", {0, 1, 1}, {0, 1, 2}, 2, {1, 0}, {}},
        {"transform index overflows", {0, 0, 0}, {0, 1, 2}, 1, {}, {0xFFFFFFFF}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<GroupedVertex> vertices = InGroups(c.groups);
        LogQueue* reader = LogQueueCreate(0);
        HGrGeoset geoset = GrGeosetCreateGrouped(
            (uint32_t)vertices.size(), GROUPED, vertices.data(), (uint32_t)c.indices.size(), c.indices.data(),
            c.groupCount, c.transformCounts.empty() ? nullptr : c.transformCounts.data(),
            (uint32_t)c.transformIndices.size(), c.transformIndices.empty() ? nullptr : c.transformIndices.data(), 0);
        EXPECT_FALSE(geoset);
        int severity = -1;
        EXPECT_TRUE(LogQueueRead(reader, &severity));
        EXPECT_EQ(severity, LOG_TYPE_ERROR);
        LogQueueDestroy(reader);
    }
    EXPECT_EQ(HandleGetLiveCount(), 0u);
}

TEST_F(GrGeosetTest, RefusedCreationStillFreesHandedOverBlocks) {
    uint16_t* indices = (uint16_t*)MEM_ALLOC(6, 0);
    indices[0] = 0, indices[1] = 1, indices[2] = 9;
    float* vertices = (float*)MEM_ALLOC(36, MEM_FLAG_ZERO);
    EXPECT_FALSE(IGrGeosetCreate(3, GR_FVF_POSITION, vertices, 3, indices,
                                 GR_GEOSET_ADOPT_INDICES | GR_GEOSET_ADOPT_VERTICES));
    // The sanitizer build reports the blocks if they leak.
}

TEST_F(GrGeosetTest, HandedOverBlocksKeepTheirContents) {
    uint16_t* indices = (uint16_t*)MEM_ALLOC(6, 0);
    indices[0] = 2, indices[1] = 1, indices[2] = 0;
    float* vertices = (float*)MEM_ALLOC(36, MEM_FLAG_ZERO);
    vertices[8] = 7;
    CIGrGeoset* geoset =
        IGrGeosetCreate(3, GR_FVF_POSITION, vertices, 3, indices, GR_GEOSET_ADOPT_INDICES | GR_GEOSET_ADOPT_VERTICES);
    ASSERT_TRUE(geoset);
    uint32_t count, drawn, fvf;
    const uint16_t* gotIndices;
    const void* gotVertices;
    IGrGeosetGetIndexData(geoset->m_id, &count, &gotIndices, &drawn);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(gotIndices[0], 2);
    EXPECT_EQ(drawn, 3u);
    IGrGeosetGetVertexData(geoset->m_id, &count, &gotVertices, &fvf);
    EXPECT_EQ(((const float*)gotVertices)[8], 7.0f);
    EXPECT_EQ(fvf, GR_FVF_POSITION);
    geoset->DecRef();
}

TEST_F(GrGeosetTest, ReplaceIndicesRecountsDrawnGroups) {
    std::vector<uint32_t> groups;
    for (uint32_t g = 0; g < 3; ++g)
        groups.insert(groups.end(), 10, g);
    std::vector<GroupedVertex> vertices = InGroups(groups);
    uint16_t indices[] = {0, 1, 2};
    HGrGeoset geoset = GrGeosetCreateGrouped(30, GROUPED, vertices.data(), 3, indices, 3, nullptr, 0, nullptr, 0);
    ASSERT_TRUE(geoset);
    struct Case {
        uint32_t drawnVertices, drawnGroups;
    };
    for (Case c : {Case{15, 2}, Case{0, 1}, Case{10, 2}, Case{30, 3}, Case{9, 1}}) {
        SCOPED_TRACE(c.drawnVertices);
        uint16_t replacement[] = {5, 6, 7, 8, 9, 4};
        const CIGrGeosetData* before = Object(geoset)->m_data;
        EXPECT_TRUE(GrGeosetReplaceIndices(geoset, replacement, 6, 0, c.drawnVertices));
        EXPECT_NE(Object(geoset)->m_data, before);
        EXPECT_EQ(IGrGeosetGetGroupCount(Object(geoset)), c.drawnGroups);
        EXPECT_EQ(IGrGeosetGetVertexCount(Object(geoset)), c.drawnVertices);
        EXPECT_EQ(IGrGeosetGetIndexCount(Object(geoset)), 6u);
        EXPECT_EQ(GroupCounts(geoset), (std::vector<uint32_t>{10, 10, 10}));
    }
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, ReplaceIndicesRefusesDataBeyondTheVertices) {
    float vertices[9] = {};
    uint16_t indices[] = {0, 1, 2};
    HGrGeoset geoset = GrGeosetCreate(3, GR_FVF_POSITION, vertices, 3, indices, 0);
    const CIGrGeosetData* before = Object(geoset)->m_data;
    uint16_t beyond[] = {0, 1, 3};
    EXPECT_FALSE(GrGeosetReplaceIndices(geoset, beyond, 3, 0, 3));
    EXPECT_FALSE(GrGeosetReplaceIndices(geoset, indices, 3, 0, 4));
    EXPECT_EQ(Object(geoset)->m_data, before);
    EXPECT_FALSE(GrGeosetCopyWithIndices(geoset, beyond, 3, 0));
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, CopyWithIndicesHasItsOwnIdAndData) {
    std::vector<GroupedVertex> vertices = InGroups({0, 1, 1});
    uint16_t indices[] = {0, 1, 2};
    uint32_t transformIndices[] = {3, 6};
    HGrGeoset source = GrGeosetCreateGrouped(3, GROUPED, vertices.data(), 3, indices, 2, nullptr, 2, transformIndices, 0);
    uint16_t* other = (uint16_t*)MEM_ALLOC(12, 0);
    for (int i = 0; i < 6; ++i)
        other[i] = (uint16_t)(2 - i % 3);
    HGrGeoset copy = GrGeosetCopyWithIndices(source, other, 6, GR_GEOSET_ADOPT_INDICES);
    ASSERT_TRUE(copy);
    EXPECT_NE(Object(copy)->m_id, Object(source)->m_id);
    EXPECT_NE(Object(copy)->m_data, Object(source)->m_data);
    EXPECT_EQ(IGrGeosetGetIndexCount(Object(copy)), 6u);
    EXPECT_EQ(IGrGeosetGetIndexCount(Object(source)), 3u);
    EXPECT_EQ(Object(copy)->m_data->m_index[0], 2);
    EXPECT_EQ(IGrGeosetGetTransformCount(Object(copy)), 7u);
    EXPECT_EQ(GroupCounts(copy), (std::vector<uint32_t>{1, 2}));
    HandleClose(copy);
    HandleClose(source);
}

TEST_F(GrGeosetTest, GroupBoundsCoverEachGroupsRange) {
    GroupedVertex vertices[] = {{0, 0, 0, 0}, {2, 0, 0, 0}, {10, 10, 10, 1}, {12, 10, 10, 1}};
    HGrGeoset geoset = GrGeosetCreateGrouped(4, GROUPED, vertices, 0, nullptr, 2, nullptr, 0, nullptr, 0);
    GrBound bounds[2];
    IGrGeosetGetGroupBounds(Object(geoset), bounds);
    EXPECT_FLOAT_EQ(bounds[0].m_center.x, 1);
    EXPECT_FLOAT_EQ(bounds[0].m_boxExtent.x, 1);
    EXPECT_FLOAT_EQ(bounds[1].m_center.x, 11);
    EXPECT_FLOAT_EQ(bounds[1].m_center.z, 10);
    HandleClose(geoset);
}

TEST_F(GrGeosetTest, AppendToMergesWithRebasedIndices) {
    float first[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
    float second[] = {5, 5, 5, 6, 5, 5, 5, 6, 5};
    uint16_t indices[] = {0, 1, 2};
    CIGrGeoset* a = IGrGeosetCreate(3, GR_FVF_POSITION, first, 3, indices, 0);
    CIGrGeoset* b = IGrGeosetCreate(3, GR_FVF_POSITION, second, 3, indices, 0);
    constexpr uint32_t DEST = GR_FVF_POSITION | GR_FVF_TEXCOORD0;
    float dest[6 * 5];
    uint16_t destIndices[6];
    uint32_t base = 0, indexPos = 0;
    GrMatrix texture;
    GrMatrixSetTexture2d(&texture, {1, 0, 0.5f}, {0, 1, 0.25f});
    IGrGeosetAppendTo(a, dest, &base, DEST, destIndices, &indexPos, nullptr, texture);
    IGrGeosetAppendTo(b, dest, &base, DEST, destIndices, &indexPos, nullptr, texture);
    EXPECT_EQ(base, 6u);
    EXPECT_EQ(indexPos, 6u);
    EXPECT_EQ(std::vector<uint16_t>(destIndices, destIndices + 6), (std::vector<uint16_t>{0, 1, 2, 3, 4, 5}));
    EXPECT_EQ(dest[3 * 5 + 0], 5.0f);
    // Texture sets the sources lacked are zero, then moved by the texture matrix.
    EXPECT_FLOAT_EQ(dest[4 * 5 + 3], 0.5f);
    EXPECT_FLOAT_EQ(dest[4 * 5 + 4], 0.25f);
    a->DecRef();
    b->DecRef();
}

TEST_F(GrGeosetTest, FillTexCoord) {
    float square[] = {0, 0, 0, 2, 0, 0, 2, 2, 0, 0, 2, 0};
    CIGrGeoset* geoset = IGrGeosetCreate(4, GR_FVF_POSITION, square, 0, nullptr, 0);
    constexpr uint32_t DEST = GR_FVF_POSITION | GR_FVF_TEXCOORDS(2);
    float dest[4][7] = {};
    IGrGeosetFillTexCoord(geoset, dest, DEST, sizeof(dest[0]), nullptr, 1);
    for (auto& vertex : dest) {
        EXPECT_EQ(vertex[5], 1.0f);
        EXPECT_EQ(vertex[6], 1.0f);
        EXPECT_EQ(vertex[3], 0.0f);
    }
    const float value[2] = {3, 4};
    IGrGeosetFillTexCoord(geoset, dest, DEST, sizeof(dest[0]), value, 0);
    EXPECT_EQ(dest[3][3], 3.0f);
    EXPECT_EQ(dest[3][4], 4.0f);
    IGrGeosetZeroTexCoord(geoset, dest, DEST, sizeof(dest[0]), 1);
    EXPECT_EQ(dest[2][5], 0.0f);
    geoset->DecRef();

    // A set the geoset has itself is left alone.
    float textured[] = {0, 0, 0, 9, 9};
    CIGrGeoset* own = IGrGeosetCreate(1, GR_FVF_POSITION | GR_FVF_TEXCOORD0, textured, 0, nullptr, 0);
    float out[5] = {0, 0, 0, 7, 7};
    IGrGeosetFillTexCoord(own, out, GR_FVF_POSITION | GR_FVF_TEXCOORD0, sizeof(out), value, 0);
    EXPECT_EQ(out[3], 7.0f);
    own->DecRef();
}

using GrGeosetDeathTest = GrGeosetTest;

TEST_F(GrGeosetDeathTest, ProgramMistakesStop) {
    TestSupportUseSafeDeathTests();
    float vertices[8] = {};
    EXPECT_ASSERT(IGrGeosetCreate(1, GR_FVF_NORMAL, vertices, 0, nullptr, 0), "vertexFvf & GR_FVF_POSITION");
    EXPECT_ASSERT(
        IGrGeosetCreateGrouped(1, GR_FVF_POSITION, vertices, 0, nullptr, 2, nullptr, 0, nullptr, 0),
        "(groupCount <= 1) || (vertexFvf & GR_FVF_GROUP)");
    EXPECT_ASSERT(
        {
            uint16_t* small = (uint16_t*)MEM_ALLOC(2, 0);
            small[0] = 0;
            IGrGeosetCreate(1, GR_FVF_POSITION, vertices, 1000, small, GR_GEOSET_ADOPT_INDICES);
        },
        "m_alloc >= m_count");
    CIGrGeoset* geoset = IGrGeosetCreate(1, GR_FVF_POSITION, vertices, 0, nullptr, 0);
    EXPECT_ASSERT(IGrGeosetFillTexCoord(geoset, vertices, GR_FVF_POSITION, 12, nullptr, 0), "texCoord < texCount");
    geoset->DecRef();
}

}  // namespace
