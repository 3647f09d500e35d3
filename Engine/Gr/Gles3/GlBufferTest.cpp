#include "Engine/Gr/Gles3/GlBuffer.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBufferAllocTestCases.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Gr/Gles3/GlEntry.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using IGles3::GlBufferAlloc;

struct TestGeoset {
    uint32_t fvf;
    uint32_t vertexCount;
    std::vector<uint8_t> vertices;
    std::vector<uint16_t> indices;
    uint32_t drawnVertexCount;
};

// What the fixture's services answer and what they were told.
struct TestWorld {
    std::map<uint32_t, TestGeoset> geosets;
    std::vector<GrMatrix> transforms;  // the submodel's group matrices
    uint32_t matrixCount = 0;
    std::vector<GrVec4> depthPlanes;
    std::map<uint32_t, uint32_t> counters;
    std::vector<uint32_t> markedGeosets;
    // The provider: vertex i's first word = i, indices counting up modulo the vertices.
    uint32_t providerFvf = 0;
    uint32_t providerVertices = 0;
    uint32_t providerIndices = 0;
    uint32_t providerWorldSpace = 0;
    unsigned indexDataCalls = 0;
    unsigned vertexDataCalls = 0;
};

TestWorld& World() {
    static TestWorld s_world;
    return s_world;
}

// A device current on Mesa whose driver reads geometry, models and counters from World();
// vertex conversion and plane distances stay the engine's own.
class GlBufferTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GlTestUseOffscreen(); }
    void SetUp() override {
        World() = TestWorld();
        ASSERT_NO_FATAL_FAILURE(GlTestOpenDevice(16, 16, &m_device, &m_context));
        // The driver's copy of the table, refreshed only when a context is made.
        m_saved = GlServices();
        IGrDdiServices services = m_saved;
        services.geosetGetIndexData = [](uint32_t id, uint32_t* count, const uint16_t** indices, uint32_t* drawn) {
            TestGeoset& g = World().geosets.at(id);
            ++World().indexDataCalls;
            *count = (uint32_t)g.indices.size();
            *indices = g.indices.data();
            *drawn = g.drawnVertexCount;
        };
        services.geosetGetVertexData = [](uint32_t id, uint32_t* count, const void** vertices, uint32_t* fvf) {
            TestGeoset& g = World().geosets.at(id);
            ++World().vertexDataCalls;
            *count = g.vertexCount;
            *vertices = g.vertices.data();
            *fvf = g.fvf;
        };
        services.modelGetSubmodelTransform = [](uint32_t, uint32_t, const GrMatrix** matrices) {
            *matrices = World().transforms.data();
        };
        services.modelGetSubmodelMatrices = [](uint32_t, uint32_t, uint32_t* count, const float** matrices) {
            *count = World().matrixCount;
            *matrices = nullptr;
        };
        services.frustumGetDepthPlanes = [](uint32_t, uint32_t, uint32_t, const float** planes) {
            *planes = (const float*)World().depthPlanes.data();
        };
        services.perfAddCounter = [](uint32_t counter, uint32_t amount) { return World().counters[counter] += amount; };
        services.idMarkCreated = [](uint32_t, uint32_t type, uint32_t id) {
            if (type == DDI_ID_GEOSET)
                World().markedGeosets.push_back(id);
        };
        services.geometryGetFormat = [](uint32_t) { return World().providerFvf; };
        services.geometryGetVertexCount = [](uint32_t) { return World().providerVertices; };
        services.geometryGetIndexCount = [](uint32_t) { return World().providerIndices; };
        services.geometryFill = [](uint32_t vertexCount, void* vertices, uint32_t fvf, uint32_t indexCount,
                                   uint16_t* indices, uint32_t, uint32_t, const GrMatrix*, uint32_t* outFlag,
                                   uint32_t) {
            uint32_t size = GrFvfGetVertexSize(fvf);
            for (uint32_t i = 0; i < vertexCount; ++i)
                memcpy((uint8_t*)vertices + (size_t)i * size, &i, sizeof(i));
            for (uint32_t i = 0; i < indexCount; ++i)
                indices[i] = (uint16_t)(i % vertexCount);
            *outFlag = World().providerWorldSpace;
        };
        GlEntrySetServices(&services);
        m_baselineBuffers = CountBuffers();
    }
    void TearDown() override {
        if (m_context) {
            GlBufferDestroyAll(m_context);
            GlEntrySetServices(&m_saved);
        }
        if (m_device)
            HandleClose(m_device);
        IGrIdShutdown();
        OsSdlRelease();
    }

    static unsigned CountBuffers() {
        unsigned n = 0;
        for (GLuint name = 1; name < 1024; ++name)
            n += GL_CALL(glIsBuffer)(name) == GL_TRUE;
        return n;
    }
    // The bytes GL holds for the allocation.
    static std::vector<uint8_t> Uploaded(const GlBufferAlloc* alloc) {
        std::vector<uint8_t> bytes(alloc->used);
        GL_CALL(glBindBuffer)(GL_COPY_READ_BUFFER, alloc->block->name);
        const void* data = GL_CALL(glMapBufferRange)(GL_COPY_READ_BUFFER, alloc->offset, alloc->used, GL_MAP_READ_BIT);
        EXPECT_NE(data, nullptr);
        if (data)
            memcpy(bytes.data(), data, bytes.size());
        GL_CALL(glUnmapBuffer)(GL_COPY_READ_BUFFER);
        return bytes;
    }
    static std::vector<uint16_t> UploadedIndices(const GlBufferAlloc* alloc) {
        std::vector<uint8_t> bytes = Uploaded(alloc);
        std::vector<uint16_t> indices(bytes.size() / 2);
        memcpy(indices.data(), bytes.data(), indices.size() * 2);
        return indices;
    }
    static std::vector<float> UploadedFloats(const GlBufferAlloc* alloc) {
        std::vector<uint8_t> bytes = Uploaded(alloc);
        std::vector<float> floats(bytes.size() / 4);
        memcpy(floats.data(), bytes.data(), floats.size() * 4);
        return floats;
    }

    // Geoset id with count vertices of fvf: position (x(i), 0, 0) and group word groups(i).
    template <class X, class Group>
    void AddGeoset(uint32_t id, uint32_t fvf, uint32_t count, std::vector<uint16_t> indices, X x, Group groups) {
        TestGeoset g;
        g.fvf = fvf;
        g.vertexCount = count;
        uint32_t size = GrFvfGetVertexSize(fvf);
        g.vertices.assign((size_t)size * count, 0);
        for (uint32_t i = 0; i < count; ++i) {
            float position = x(i);
            memcpy(&g.vertices[(size_t)i * size], &position, 4);
            if (fvf & GR_FVF_GROUP) {
                uint32_t word = groups(i);
                memcpy(&g.vertices[(size_t)i * size + GrFvfGetElementOffset(fvf, GR_FVF_GROUP)], &word, 4);
            }
        }
        g.drawnVertexCount = 0;
        for (uint16_t index : indices)
            g.drawnVertexCount = std::max<uint32_t>(g.drawnVertexCount, index + 1u);
        g.indices = std::move(indices);
        World().geosets[id] = std::move(g);
    }
    void AddGeoset(uint32_t id, uint32_t fvf, uint32_t count, std::vector<uint16_t> indices = {0, 1, 2}) {
        AddGeoset(
            id, fvf, count, std::move(indices), [](uint32_t i) { return (float)i; }, [](uint32_t) { return 0u; });
    }

    struct Prepared {
        uint32_t worldSpace, fvf, drawn;
        GlBufferAlloc* vertex;
        GlBufferAlloc* index;
    };
    static DdiCmdBatchSubmodel Item(uint32_t type, uint32_t id, uint32_t materialFlags = 0) {
        DdiCmdBatchSubmodel item = {};
        item.hdr = {sizeof(item), type};
        item.geometryId = id;
        item.materialFlags = materialFlags;
        return item;
    }
    Prepared Prepare(uint32_t geoset, uint32_t materialFlags = 0, uint32_t shaderFlags = 0) {
        DdiCmdBatchSubmodel item = Item(DDI_CMD_BATCH_GEOSET_SUBMODEL, geoset, materialFlags);
        Prepared p = {};
        GlPrepareGeosetBuffers(m_context, shaderFlags, &item, &p.worldSpace, &p.fvf, &p.vertex, &p.index, &p.drawn);
        return p;
    }
    GrBufferStats Stats() { return GrBufferGetStats(m_context->bufferAllocator); }

    HGrDevice m_device = nullptr;
    GlContext* m_context = nullptr;
    IGrDdiServices m_saved = {};
    unsigned m_baselineBuffers = 0;
};

// The allocator's own cases on GL buffer objects.
class GlBufferBackend : public GlBufferTest {
protected:
    GrBufferAllocator* Allocator() { return m_context->bufferAllocator; }
    GrBufferAlloc* Allocate(bool vertex, uint32_t stride, uint32_t count, bool dynamic) {
        return GlBufferAllocate(m_context, vertex, stride, count, dynamic);
    }
    void Step() { GlBufferFrameStep(m_context); }
    unsigned LiveBuffers() { return CountBuffers() - m_baselineBuffers; }
    // Its copy in memory is dropped; the GL buffer stays for the next allocations.
    static bool Discarded(const GrBufferBlock* block) { return !block->memory; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Gles, GrBufferAllocCases, GlBufferBackend);

TEST_F(GlBufferTest, AllocationLeavesItsBufferBoundAndUploadsItsRange) {
    GlBufferAlloc* first = GlBufferAllocate(m_context, false, 2, 3, false);
    GlBufferAlloc* second = GlBufferAllocate(m_context, false, 2, 4, false);
    GLint bound = 0;
    GL_CALL(glGetIntegerv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &bound);
    EXPECT_EQ((GLuint)bound, second->block->name);
    const uint16_t values[4] = {7, 8, 9, 10};
    memcpy(GlBufferWrite(second), values, sizeof(values));
    GlBufferUpload(second);
    EXPECT_EQ(UploadedIndices(second), (std::vector<uint16_t>{7, 8, 9, 10}));
    EXPECT_EQ(second->offset, 6u);
    // A shared block keeps its copy for the next allocations.
    EXPECT_NE(first->block->memory, nullptr);

    // A dedicated static block is written once and drops its copy; writing again makes it anew.
    GlBufferAlloc* big = GlBufferAllocate(m_context, true, 4, 50000, false);
    uint8_t* bytes = GlBufferWrite(big);
    memset(bytes, 0x5A, big->used);
    GlBufferUpload(big);
    EXPECT_EQ(big->block->memory, nullptr);
    EXPECT_EQ(Uploaded(big)[199999], 0x5A);
    EXPECT_NE(GlBufferWrite(big), nullptr);
    // A dedicated dynamic one keeps it: it is written every frame.
    GlBufferAlloc* bigDynamic = GlBufferAllocate(m_context, true, 4, 50000, true);
    GlBufferWrite(bigDynamic);
    GlBufferUpload(bigDynamic);
    EXPECT_NE(bigDynamic->block->memory, nullptr);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlBufferTest, GeosetIsConvertedOnceAndCached) {
    AddGeoset(3, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), 4, {0, 1, 2, 2, 1, 3});
    Prepared first = Prepare(3, 0, GR_VERTEX_REQUEST_NORMAL);
    ASSERT_TRUE(first.vertex && first.index);
    EXPECT_EQ(first.fvf, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1));
    EXPECT_EQ(first.vertex->fvf, first.fvf);
    EXPECT_EQ(first.drawn, 4u);
    EXPECT_EQ(first.worldSpace, 0u);
    std::vector<float> v = UploadedFloats(first.vertex);
    ASSERT_EQ(v.size(), 32u);
    EXPECT_EQ(v[8], 1.0f);  // second vertex's x, after 32 bytes
    EXPECT_EQ(UploadedIndices(first.index), World().geosets[3].indices);
    const GlGeosetArray& entry = m_context->geosetArray[3];
    EXPECT_NE(entry.array, 0u);
    EXPECT_EQ(m_context->bufferActiveArray, entry.array);
    EXPECT_EQ(entry.vertex, first.vertex);
    EXPECT_EQ(entry.index, first.index);

    Prepared again = Prepare(3, 0, GR_VERTEX_REQUEST_NORMAL);
    EXPECT_EQ(again.vertex, first.vertex);
    EXPECT_EQ(again.index, first.index);
    EXPECT_EQ(again.fvf, first.fvf);
    EXPECT_EQ(again.drawn, 4u);
    EXPECT_EQ(World().vertexDataCalls, 1u);
    EXPECT_EQ(World().indexDataCalls, 1u);
    EXPECT_EQ(World().markedGeosets, std::vector<uint32_t>{3});
    EXPECT_EQ(World().counters[GL_COUNTER_VERTICES], 8u);

    // Freeing drops both; the records go at the next frame step.
    GlBufferFreeGeoset(m_context, 3);
    GlBufferFreeGeoset(m_context, 3);
    GlBufferFreeGeoset(m_context, 500);
    EXPECT_EQ(Stats().pending, 2u);
    GlBufferFrameStep(m_context);
    EXPECT_EQ(Stats().allocations, 0u);
    EXPECT_NE(Prepare(3).vertex, nullptr);
    EXPECT_EQ(World().vertexDataCalls, 2u);
}

TEST_F(GlBufferTest, CompactionDetachesAndTheGeosetRebuilds) {
    AddGeoset(1, GR_FVF_POSITION, 13107);  // 60 % of a block
    AddGeoset(2, GR_FVF_POSITION, 4369);   // 20 %
    Prepare(1);
    Prepared kept = Prepare(2);
    const GrBufferBlock* block = kept.vertex->block;
    GlBufferFreeGeoset(m_context, 1);
    GlBufferFrameStep(m_context);
    EXPECT_EQ(kept.vertex->block, nullptr);
    EXPECT_EQ(block->memory, nullptr);
    unsigned calls = World().vertexDataCalls;
    Prepared rebuilt = Prepare(2);
    EXPECT_EQ(World().vertexDataCalls, calls + 1);
    ASSERT_NE(rebuilt.vertex, nullptr);
    EXPECT_EQ(rebuilt.vertex->block, block);
    EXPECT_EQ(rebuilt.vertex->offset, 0u);
    EXPECT_EQ(UploadedFloats(rebuilt.vertex)[3 * 4368], 4368.0f);
    // The indices were not in the compacted block and stay cached.
    EXPECT_EQ(rebuilt.index, kept.index);
    // The detached record went to the pending list and is released.
    GlBufferFrameStep(m_context);
    EXPECT_EQ(Stats().allocations, 2u);
}

TEST_F(GlBufferTest, BindingPointsTheVertexArrayAtTheAllocations) {
    AddGeoset(1, GR_FVF_POSITION | GR_FVF_DIFFUSE, 3);
    AddGeoset(2, GR_FVF_POSITION | GR_FVF_DIFFUSE, 5, {0, 1, 4});
    Prepared a = Prepare(1);
    Prepared b = Prepare(2);
    ASSERT_NE(b.vertex->offset, 0u);
    DdiCmdBatchSubmodel item = Item(DDI_CMD_BATCH_GEOSET_SUBMODEL, 1);
    GlBindBuffers(m_context, &item, a.vertex, a.index);
    GLint value = 0;
    GL_CALL(glGetIntegerv)(GL_VERTEX_ARRAY_BINDING, &value);
    EXPECT_EQ((GLuint)value, m_context->geosetArray[1].array);
    GL_CALL(glGetIntegerv)(GL_ELEMENT_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ((GLuint)value, a.index->block->name);
    EXPECT_EQ(a.vertex->block->lastUsedFrame, Stats().frame);
    EXPECT_EQ(m_context->bufferAllocator->allBlocks.Tail(), a.index->block);  // most recently used last

    item.geometryId = 2;
    GlBindBuffers(m_context, &item, b.vertex, b.index);
    void* pointer = nullptr;
    GL_CALL(glGetVertexAttribPointerv)(0, GL_VERTEX_ATTRIB_ARRAY_POINTER, &pointer);
    EXPECT_EQ((uintptr_t)pointer, b.vertex->offset);
    GL_CALL(glGetVertexAttribiv)(0, GL_VERTEX_ATTRIB_ARRAY_BUFFER_BINDING, &value);
    EXPECT_EQ((GLuint)value, b.vertex->block->name);
    EXPECT_EQ(m_context->bufferActiveArray, m_context->geosetArray[2].array);
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlBufferTest, SortedIndicesAreUploadedBackToFront) {
    World().depthPlanes = {{2, 0, 0, -1}};  // depth = 2 x - 1
    std::mt19937 random(11);
    uint32_t id = 1;
    for (uint32_t bit : {GR_SORT_NEAREST, GR_SORT_SUM, GR_SORT_FARTHEST}) {
        for (int round = 0; round < 8; ++round, ++id) {
            uint32_t vertices = 3 + random() % 40;
            std::vector<float> x(vertices);
            for (float& value : x)
                value = (float)(random() % 6) * 0.25f;  // few values: many equal keys
            std::vector<uint16_t> indices(3 * (2 + random() % 50));
            for (uint16_t& i : indices)
                i = (uint16_t)(random() % vertices);
            AddGeoset(
                id, GR_FVF_POSITION, vertices, indices, [&](uint32_t i) { return x[i]; }, [](uint32_t) { return 0u; });
            std::vector<float> depths(vertices);
            for (uint32_t i = 0; i < vertices; ++i)
                depths[i] = 2 * x[i] - 1;
            Prepared p = Prepare(id, bit);
            ASSERT_TRUE(p.vertex && p.index);
            EXPECT_EQ(UploadedIndices(p.index), GrBufferReferenceSort(indices, depths, bit)) << bit << " " << round;
            // Sorted again every draw; the vertices alone are kept.
            const GlGeosetArray& entry = m_context->geosetArray[id];
            EXPECT_EQ(entry.cachedIndex, nullptr);
            EXPECT_EQ(entry.cachedVertex, p.vertex);
        }
    }
    // The sorted indices live one frame; an unsorted draw stores its indices from then on.
    unsigned before = Stats().allocations;
    GlBufferFrameStep(m_context);
    EXPECT_EQ(Stats().allocations, before - (id - 1));
    Prepared plain = Prepare(1);
    EXPECT_EQ(Prepare(1).index, plain.index);
    EXPECT_EQ(UploadedIndices(plain.index), World().geosets[1].indices);
}

class GlSkinTest : public GlBufferTest {
protected:
    void SetUp() override {
        GlBufferTest::SetUp();
        ASSERT_EQ(m_context->maxSkinGroups, 67u);
        for (uint32_t g = 0; g < 80; ++g) {
            GrMatrix m;
            GrMatrixSetIdentity(&m);
            m.m[1][3] = 100.0f * (float)g;  // group g moves y by 100 g
            World().transforms.push_back(m);
        }
        World().matrixCount = 80;
    }
};

// The largest group word, wherever it lies, is compared with the bones a vertex program holds.
TEST_F(GlSkinTest, GroupsFromSixtySevenAreSkinnedOnTheCpu) {
    struct Case {
        uint32_t firstGroup, lastGroup;
        bool cpu;
    };
    const Case cases[] = {{0, 66, false}, {0, 67, true}, {67, 0, true}, {66, 1, false}, {3, 5, false}};
    const uint32_t fvf = GR_FVF_POSITION | GR_FVF_GROUP;
    uint32_t id = 1;
    for (const Case& c : cases) {
        World().counters.clear();
        // Four vertices; the indices reach three. Vertex 3 holds the last group word.
        AddGeoset(
            id, fvf, 4, {0, 1, 2}, [](uint32_t i) { return (float)i; },
            [&](uint32_t i) { return i == 0 ? c.firstGroup : i == 3 ? c.lastGroup : 1; });
        Prepared p = Prepare(id);
        ASSERT_NE(p.vertex, nullptr) << id;
        EXPECT_EQ(p.worldSpace, c.cpu ? 1u : 0u) << id;
        EXPECT_EQ(p.fvf, c.cpu ? GR_FVF_POSITION : fvf) << id;
        EXPECT_EQ(World().counters[c.cpu ? GL_COUNTER_VERTICES_WORLD : GL_COUNTER_VERTICES], c.cpu ? 3u : 4u) << id;
        std::vector<float> v = UploadedFloats(p.vertex);
        const GlGeosetArray& entry = m_context->geosetArray[id];
        if (c.cpu) {
            // Only the drawn vertices, each moved by its group's matrix; again every draw.
            ASSERT_EQ(v.size(), 9u);
            EXPECT_EQ(v[1], 100.0f * (float)c.firstGroup) << id;
            EXPECT_EQ(v[3], 1.0f);
            EXPECT_EQ(v[4], 100.0f);
            EXPECT_EQ(entry.cachedVertex, nullptr);
            EXPECT_NE(Prepare(id).vertex, p.vertex);
        } else {
            // The group words go to the vertex program unchanged.
            ASSERT_EQ(v.size(), 16u);
            uint32_t last;
            memcpy(&last, &v[15], 4);
            EXPECT_EQ(last, c.lastGroup);
            EXPECT_EQ(entry.cachedVertex, p.vertex);
            EXPECT_EQ(Prepare(id).vertex, p.vertex);
        }
        ++id;
    }
}

TEST_F(GlSkinTest, GroupWithoutAMatrixDrawsNothing) {
    GlTestLog log;
    World().matrixCount = 68;
    AddGeoset(
        1, GR_FVF_POSITION | GR_FVF_GROUP, 3, {0, 1, 2}, [](uint32_t i) { return (float)i; },
        [](uint32_t i) { return i == 1 ? 68u : 0u; });
    Prepared p = Prepare(1);
    EXPECT_EQ(p.vertex, nullptr);
    EXPECT_EQ(p.index, nullptr);
    EXPECT_EQ(Stats().allocations, 0u);
    EXPECT_EQ(log.Count("Geoset 1 uses group 68 of a submodel with 68 matrices"), 1u);
    // A group past the drawn vertices needs no matrix.
    AddGeoset(
        2, GR_FVF_POSITION | GR_FVF_GROUP, 4, {0, 1, 2}, [](uint32_t i) { return (float)i; },
        [](uint32_t i) { return i == 3 ? 90u : 67u; });
    Prepared drawn = Prepare(2);
    ASSERT_NE(drawn.vertex, nullptr);
    EXPECT_EQ(drawn.worldSpace, 1u);
}

TEST_F(GlBufferTest, ProviderFillsDynamicBuffersEveryDraw) {
    World().providerFvf = GR_FVF_POSITION | GR_FVF_DIFFUSE;
    World().providerVertices = 5;
    World().providerIndices = 9;
    World().providerWorldSpace = 1;
    DdiCmdBatchSubmodel item = Item(DDI_CMD_BATCH_SUBMODEL, 7);
    uint32_t worldSpace = 0, fvf = 0, count = 0;
    GlBufferAlloc* vertex = nullptr;
    GlBufferAlloc* index = nullptr;
    GlPrepareProviderBuffers(m_context, &item, &worldSpace, &fvf, &vertex, &index, &count);
    ASSERT_TRUE(vertex && index);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(worldSpace, 1u);
    EXPECT_EQ(fvf, World().providerFvf);
    EXPECT_EQ(vertex->fvf, fvf);
    std::vector<uint8_t> bytes = Uploaded(vertex);
    uint32_t fourth;
    memcpy(&fourth, bytes.data() + 4 * 16, 4);
    EXPECT_EQ(fourth, 4u);
    EXPECT_EQ(UploadedIndices(index)[7], 2u);
    const GlProviderArray& entry = m_context->providerArray[7];
    EXPECT_NE(entry.array, 0u);
    EXPECT_EQ(entry.vertex, vertex);
    GlBindBuffers(m_context, &item, vertex, index);
    EXPECT_EQ(m_context->bufferActiveArray, entry.array);
    GlBufferFrameStep(m_context);
    EXPECT_EQ(Stats().allocations, 0u);

    // Without indices only the vertices are made.
    World().providerIndices = 0;
    GlPrepareProviderBuffers(m_context, &item, &worldSpace, &fvf, &vertex, &index, &count);
    EXPECT_NE(vertex, nullptr);
    EXPECT_EQ(index, nullptr);
    EXPECT_EQ(vertex->offset, 0u);  // the dynamic block was reset
    EXPECT_EQ(GL_CALL(glGetError)(), (GLenum)GL_NO_ERROR);
}

TEST_F(GlBufferTest, DestroyAllReleasesEverything) {
    AddGeoset(1, GR_FVF_POSITION, 3);
    Prepare(1);
    GlBufferAllocate(m_context, true, 12, 100000, true);
    GLuint array = m_context->geosetArray[1].array;
    ASSERT_EQ(GL_CALL(glIsVertexArray)(array), GL_TRUE);
    GlBufferDestroyAll(m_context);
    EXPECT_EQ(m_context->bufferAllocator, nullptr);
    EXPECT_EQ(m_context->geosetArray.Count(), 0u);
    EXPECT_EQ(m_context->bufferActiveArray, 0u);
    EXPECT_EQ(GL_CALL(glIsVertexArray)(array), GL_FALSE);
    EXPECT_EQ(CountBuffers(), m_baselineBuffers);
    // Everything is made again on the next draw.
    EXPECT_NE(Prepare(1).vertex, nullptr);
    EXPECT_EQ(World().vertexDataCalls, 2u);
    EXPECT_NE(m_context->geosetArray[1].array, 0u);
}

// Use after release and ranges that are not whole elements are the driver's own mistakes.
TEST_F(GlBufferTest, MisuseStops) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    AddGeoset(1, GR_FVF_POSITION, 3);
    Prepared p = Prepare(1);
    DdiCmdBatchSubmodel item = Item(DDI_CMD_BATCH_GEOSET_SUBMODEL, 1);
    GlBufferAlloc* dynamic = GlBufferAllocate(m_context, true, 12, 3, true);
    GrBufferAlloc misaligned = {};
    misaligned.guardValue = BUFFER_GUARD_VALUE;
    misaligned.stride = 2;
    misaligned.offset = 3;
    uint32_t first, count;
    EXPECT_DEATH(
        {
            GlBufferFrameStep(m_context);  // releases the dynamic allocation
            GlBindBuffers(m_context, &item, dynamic, nullptr);
        },
        "vertexAlloc->guardValue == BUFFER_GUARD_VALUE");
    EXPECT_DEATH(
        {
            p.index->guardValue = BUFFER_GUARD_RELEASED;
            GlBindBuffers(m_context, &item, p.vertex, p.index);
        },
        "indexAlloc->guardValue == BUFFER_GUARD_VALUE");
    EXPECT_DEATH(GlBufferGetRange(&misaligned, &first, &count), "alloc->offset % alloc->stride");
}

}  // namespace
