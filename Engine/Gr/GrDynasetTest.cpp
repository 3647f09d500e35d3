#include "Engine/Gr/GrDynaset.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Gr/GrId.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

constexpr uint32_t FVF_COLORED = GR_FVF_POSITION | GR_FVF_DIFFUSE | GR_FVF_TEXCOORD0;  // 0x109

class GrDynasetTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        m_dynaset = GrDynasetCreate(FVF_COLORED);
    }
    void TearDown() override {
        HandleClose(m_dynaset);
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    CIGrDynaset* Object() { return static_cast<CIGrDynaset*>(HandleGetObject(m_dynaset, GR_DYNASET_ACCESS_KEY)); }
    PropContext* m_context = nullptr;
    HGrDynaset m_dynaset = nullptr;
};

TEST_F(GrDynasetTest, VertexArrayKeepsItsCapacity) {
    ASSERT_EQ(FVF_COLORED, 0x109u);
    GrDynasetLockVertices(m_dynaset, 10);
    EXPECT_EQ(Object()->m_vertices.Count(), 240u);
    unsigned capacity = Object()->m_vertices.Capacity();
    GrDynasetUnlockVertices(m_dynaset, {0, 0, 0}, {1, 1, 1});
    GrDynasetLockVertices(m_dynaset, 4);
    EXPECT_EQ(Object()->m_vertices.Count(), 96u);
    EXPECT_EQ(Object()->m_vertices.Capacity(), capacity);
    EXPECT_EQ(IGrGeometryGetVertexCount(Object()->m_id), 4u);
    GrDynasetUnlockVertices(m_dynaset, {0, 0, 0}, {1, 1, 1});
}

TEST_F(GrDynasetTest, UnlockSetsOrClearsTheBounds) {
    struct Case {
        Vec3 min, max;
        float radius;
    };
    const Case cases[] = {
        {{-1, -1, -1}, {1, 1, 1}, 1.7320508f},
        {{0, 0, 0}, {2000000, 0, 0}, 0},
        {{0, -1000001, 0}, {1, 1, 1}, 0},
        {{-1000000, 0, 0}, {1000000, 0, 0}, 1000000},
    };
    for (const Case& c : cases) {
        GrDynasetLockVertices(m_dynaset, 1);
        GrDynasetUnlockVertices(m_dynaset, c.min, c.max);
        EXPECT_FLOAT_EQ(Object()->m_bound.m_sphereRadius, c.radius);
        GrBound groups[1];
        IGrGeometryGetGroupBounds(Object(), groups);
        EXPECT_EQ(groups[0].m_sphereRadius, Object()->m_bound.m_sphereRadius);
    }
    IGrGeometryClearBounds(Object());
    EXPECT_EQ(Object()->m_bound.m_sphereRadius, 0.0f);
}

TEST_F(GrDynasetTest, NeverLockedAnnouncesNothing) {
    uint32_t id = Object()->m_id;
    EXPECT_EQ(IGrGeometryGetFormat(id), FVF_COLORED);
    EXPECT_EQ(IGrGeometryGetVertexCount(id), 0u);
    EXPECT_EQ(IGrGeometryGetIndexCount(id), 0u);
    uint32_t flag = 7;
    Object()->OutputVertices(0, nullptr, FVF_COLORED, 0, nullptr, nullptr, nullptr, &flag, 0);
    EXPECT_EQ(flag, 0u);
}

TEST_F(GrDynasetTest, OutputCopiesTheLastWrittenArrays) {
    uint8_t* vertices = (uint8_t*)GrDynasetLockVertices(m_dynaset, 3);
    for (int i = 0; i < 72; ++i)
        vertices[i] = (uint8_t)i;
    GrDynasetUnlockVertices(m_dynaset, {0, 0, 0}, {1, 1, 1});
    uint16_t* indices = GrDynasetLockIndices(m_dynaset, 3);
    indices[0] = 2, indices[1] = 1, indices[2] = 0;
    GrDynasetUnlockIndices(m_dynaset);
    std::vector<uint8_t> outVertices(72);
    std::vector<uint16_t> outIndices(3);
    uint32_t flag = 7;
    Object()->OutputVertices(3, outVertices.data(), FVF_COLORED, 3, outIndices.data(), nullptr, nullptr, &flag, 0);
    EXPECT_EQ(outVertices[71], 71);
    EXPECT_EQ(outIndices, (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_EQ(flag, 0u);

    const uint16_t replacement[] = {0, 1, 2, 2, 1, 0};
    GrDynasetSetIndices(m_dynaset, replacement, 6);
    EXPECT_EQ(IGrGeometryGetIndexCount(Object()->m_id), 6u);
    GrDynasetSetIndices(m_dynaset, nullptr, 0);
    EXPECT_EQ(IGrGeometryGetIndexCount(Object()->m_id), 0u);
    EXPECT_EQ(Object()->m_index.Capacity(), 0u);
}

using GrDynasetDeathTest = GrDynasetTest;

TEST_F(GrDynasetDeathTest, LockMistakesStop) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(
        {
            GrDynasetLockVertices(m_dynaset, 1);
            GrDynasetLockVertices(m_dynaset, 1);
        },
        "!m_verticesLocked");
    EXPECT_ASSERT(
        {
            GrDynasetLockIndices(m_dynaset, 1);
            GrDynasetLockIndices(m_dynaset, 1);
        },
        "!m_indicesLocked");
    EXPECT_ASSERT(GrDynasetUnlockVertices(m_dynaset, {0, 0, 0}, {0, 0, 0}), "m_verticesLocked");
    EXPECT_ASSERT(GrDynasetUnlockIndices(m_dynaset), "m_indicesLocked");
    EXPECT_ASSERT(Object()->OutputVertices(1, nullptr, FVF_COLORED, 0, nullptr, nullptr, nullptr, nullptr, 0),
                  "vertexCount == m_vertexCount");
    EXPECT_ASSERT(Object()->OutputVertices(0, nullptr, GR_FVF_POSITION, 0, nullptr, nullptr, nullptr, nullptr, 0),
                  "vertexFvf == m_vertexFvf");
    float vertex[3] = {};
    HGrGeoset geoset = GrGeosetCreate(1, GR_FVF_POSITION, vertex, 0, nullptr, 0);
    EXPECT_ASSERT(GrDynasetLockVertices(geoset, 1), "ptr->m_type == type");
    HandleClose(geoset);
}

}  // namespace
