#include "Engine/Gr/Dx9/Dx9Buffer.h"

#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Decl.h"
#include "Engine/Gr/GrBufferAllocTestCases.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMatrix.h"
#include "Tests/Support/TestDx9Context.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string.h>
#include <string>
#include <tuple>
#include <vector>

namespace {

using IDx9::DxBufferAlloc;

struct BlockView {
    IUnknown* buffer;
    uint32_t size, used, live;
};

class Dx9BufferTest : public Dx9TestContext {
protected:
    void TearDown() override {
        Dx9BufferDestroyAll(&m_context);
        Dx9VertexDeclCacheDestroy(&m_context);
        EXPECT_EQ(m_standIn->Misuse(), std::vector<std::string>{});
        Dx9TestContext::TearDown();
    }
    static BlockView Block(const DxBufferAlloc* alloc) {
        BlockView view = {};
        view.buffer = Dx9BufferGetBlock(alloc, &view.size, &view.used, &view.live);
        return view;
    }
    std::string LockArgs(const DxBufferAlloc* alloc) {
        std::string name = m_standIn->Name(Block(alloc).buffer);
        std::string last;
        for (const D3d9StandInCall& call : m_standIn->Calls())
            if (call.object == name && call.method == "Lock")
                last = call.args;
        return last;
    }
    const uint8_t* Bytes(const DxBufferAlloc* alloc) {
        return m_standIn->BufferBytes(Block(alloc).buffer).data() + Dx9BufferGetOffset(alloc);
    }
    void Steps(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            Dx9BufferFrameStep(&m_context);
    }

    // Geoset id with count vertices of fvf: position (i, 0, 0) and group word groups(i).
    template <class Group>
    void AddGeoset(uint32_t id, uint32_t fvf, uint32_t count, std::vector<uint16_t> indices, Group groups) {
        Dx9TestGeoset g;
        g.fvf = fvf;
        g.vertexCount = count;
        uint32_t size = GrFvfGetVertexSize(fvf);
        g.vertices.assign((size_t)size * count, 0);
        for (uint32_t i = 0; i < count; ++i) {
            float x = (float)i;
            memcpy(&g.vertices[(size_t)i * size], &x, 4);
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
        AddGeoset(id, fvf, count, std::move(indices), [](uint32_t) { return 0u; });
    }

    struct Prepared {
        uint32_t worldSpace, fvf, drawn;
        DxBufferAlloc* vertex;
        DxBufferAlloc* index;
    };
    Prepared Prepare(uint32_t geoset, uint32_t materialFlags = 0, uint32_t requestBits = 0) {
        DdiCmdBatchSubmodel item = {};
        item.hdr = {sizeof(item), DDI_CMD_BATCH_GEOSET_SUBMODEL};
        item.geometryId = geoset;
        item.materialFlags = materialFlags;
        Prepared p = {};
        Dx9PrepareGeosetBuffers(&m_context, requestBits, &item, &p.worldSpace, &p.fvf, &p.vertex, &p.index,
                                &p.drawn);
        return p;
    }
};

TEST_F(Dx9BufferTest, SecondStrideStartsAtItsNextMultiple) {
    DxBufferAlloc* a = Dx9BufferAlloc(&m_context, true, 12, 5, false);
    DxBufferAlloc* b = Dx9BufferAlloc(&m_context, true, 32, 2, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(Block(a).buffer, Block(b).buffer);
    EXPECT_EQ(Dx9BufferGetOffset(a), 0u);
    EXPECT_EQ(Dx9BufferGetOffset(b), 64u);
    EXPECT_EQ(Dx9BufferGetLength(b), 68u);
    uint32_t first, count;
    Dx9BufferGetRange(b, &first, &count);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(Block(b).used, 60u + 68u);
    EXPECT_EQ(Block(b).live, 60u + 68u);
    EXPECT_EQ(Block(b).size, DX9_BUFFER_CLASS_SIZE);
    EXPECT_EQ(m_standIn->CallTexts("CreateVertexBuffer"),
              std::vector<std::string>{"device1.CreateVertexBuffer(262144, 0x208, 0x0, 0 -> vb1)"});
}

TEST_F(Dx9BufferTest, DedicatedFromTwoThirdsOfTheClass) {
    struct Case {
        uint32_t bytes;
        uint32_t blockSize;
    };
    const Case cases[] = {{174761, DX9_BUFFER_CLASS_SIZE}, {174762, 174762}, {200000, 200000}};
    for (const Case& c : cases) {
        DxBufferAlloc* alloc = Dx9BufferAlloc(&m_context, false, 1, c.bytes, false);
        ASSERT_NE(alloc, nullptr);
        EXPECT_EQ(Block(alloc).size, c.blockSize) << c.bytes;
    }
    // Shared and transient blocks are kept apart; a full block makes a new one.
    DxBufferAlloc* transient = Dx9BufferAlloc(&m_context, false, 2, 100, true);
    DxBufferAlloc* tail = Dx9BufferAlloc(&m_context, false, 1, 100000, false);
    EXPECT_EQ(Block(transient).used, 200u);
    EXPECT_EQ(Dx9BufferGetOffset(tail), 0u);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).blocks, 5u);
}

TEST_F(Dx9BufferTest, TransientLivesOneFrameAndDiscardsOnFirstLock) {
    DxBufferAlloc* a = Dx9BufferAlloc(&m_context, true, 16, 4, true);
    IUnknown* buffer = Block(a).buffer;
    ASSERT_NE(Dx9BufferLock(&m_context, a), nullptr);
    Dx9BufferUnlock(a);
    EXPECT_EQ(LockArgs(a), "0, 64, 0x2800");
    DxBufferAlloc* b = Dx9BufferAlloc(&m_context, true, 16, 4, true);
    ASSERT_NE(Dx9BufferLock(&m_context, b), nullptr);
    Dx9BufferUnlock(b);
    EXPECT_EQ(LockArgs(b), "64, 64, 0x1800");
    EXPECT_EQ(Dx9BufferGetStats(&m_context).pending, 2u);

    Dx9BufferFrameStep(&m_context);
    Dx9BufferStats stats = Dx9BufferGetStats(&m_context);
    EXPECT_EQ(stats.allocations, 0u);
    EXPECT_EQ(stats.pending, 0u);
    EXPECT_EQ(stats.blocks, 1u);
    EXPECT_EQ(stats.frame, 2u);
    DxBufferAlloc* c = Dx9BufferAlloc(&m_context, true, 16, 4, true);
    EXPECT_EQ(Block(c).buffer, buffer);
    EXPECT_EQ(Dx9BufferGetOffset(c), 0u);
    ASSERT_NE(Dx9BufferLock(&m_context, c), nullptr);
    Dx9BufferUnlock(c);
    EXPECT_EQ(LockArgs(c), "0, 64, 0x2800");

    m_context.adapter.compatFlags |= COMPAT_PLAIN_LOCKS;
    ASSERT_NE(Dx9BufferLock(&m_context, c), nullptr);
    Dx9BufferUnlock(c);
    EXPECT_EQ(LockArgs(c), "0, 64, 0x0");
}

TEST_F(Dx9BufferTest, PersistentLocksNeverDiscard) {
    DxBufferAlloc* a = Dx9BufferAlloc(&m_context, false, 2, 3, false);
    ASSERT_NE(Dx9BufferLock(&m_context, a), nullptr);
    Dx9BufferUnlock(a);
    EXPECT_EQ(LockArgs(a), "0, 6, 0x1800");
}

TEST_F(Dx9BufferTest, BlockCreationAttempts) {
    m_standIn->Fail("CreateVertexBuffer", 2, D3DERR_OUTOFVIDEOMEMORY);
    DxBufferAlloc* a = Dx9BufferAlloc(&m_context, true, 12, 3, false);
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(m_standIn->CallCount("EvictManagedResources"), 1u);
    std::vector<std::string> creates = m_standIn->CallTexts("CreateVertexBuffer");
    ASSERT_EQ(creates.size(), 3u);
    EXPECT_EQ(creates[2], "device1.CreateVertexBuffer(262144, 0x208, 0x0, 2 -> vb1)");

    // Three refusals: no allocation, and the record goes back.
    m_standIn->Fail("CreateIndexBuffer", 3, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(Dx9BufferAlloc(&m_context, false, 2, 3, true), nullptr);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).allocations, 1u);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).pending, 0u);
    EXPECT_EQ(m_context.needsRestore, 0u);

    // A driver-internal error stops at once and asks for a restore.
    m_standIn->ClearCalls();
    m_standIn->Fail("CreateIndexBuffer", 1, D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(Dx9BufferAlloc(&m_context, false, 2, 3, false), nullptr);
    EXPECT_EQ(m_standIn->CallCount("CreateIndexBuffer"), 1u);
    EXPECT_EQ(m_context.needsRestore, 1u);

    m_context.softwareVertexProcessing = 1;
    ASSERT_NE(Dx9BufferAlloc(&m_context, false, 2, 3, false), nullptr);
    EXPECT_EQ(m_standIn->CallTexts("CreateIndexBuffer").back(), "device1.CreateIndexBuffer(262144, 0x218, 101, 0 -> ib1)");
}

// A size past 32 bits must not wrap into a small allocation the caller would overrun.
TEST_F(Dx9BufferTest, SizeBeyondThirtyTwoBitsIsRefused) {
    EXPECT_EQ(Dx9BufferAlloc(&m_context, true, 65536, 65537, true), nullptr);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).allocations, 0u);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).pending, 0u);
    EXPECT_EQ(m_standIn->CallCount("CreateVertexBuffer"), 0u);
}

TEST_F(Dx9BufferTest, OutOfMemoryOnEveryAttemptStops) {
    m_standIn->Fail("CreateVertexBuffer", 3, E_OUTOFMEMORY);
    EXPECT_DEATH(Dx9BufferAlloc(&m_context, true, 12, 3, false), "");
}

TEST_F(Dx9BufferTest, FailedLocks) {
    DxBufferAlloc* a = Dx9BufferAlloc(&m_context, true, 12, 3, false);
    m_standIn->Fail("Lock", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(Dx9BufferLock(&m_context, a), nullptr);
    EXPECT_EQ(m_context.needsRestore, 0u);
    m_standIn->Fail("Lock", 1, D3DERR_DRIVERINTERNALERROR);
    EXPECT_EQ(Dx9BufferLock(&m_context, a), nullptr);
    EXPECT_EQ(m_context.needsRestore, 1u);
}

TEST_F(Dx9BufferTest, EqualBindingsAreSkipped) {
    DxBufferAlloc* a = Dx9BufferAlloc(&m_context, true, 12, 3, false);
    DxBufferAlloc* b = Dx9BufferAlloc(&m_context, true, 24, 3, false);
    DxBufferAlloc* i = Dx9BufferAlloc(&m_context, false, 2, 3, false);
    Dx9BufferSetFvf(a, D3DFVF_XYZ);
    Dx9BufferSetFvf(b, D3DFVF_XYZ | D3DFVF_NORMAL);
    DxDrawState& state = m_context.drawState;
    Dx9BufferSetStream(&m_context, &state, a);
    Dx9BufferSetStream(&m_context, &state, a);
    Dx9BufferSetStream(&m_context, &state, b);
    Dx9BufferSetIndices(&m_context, &state, i);
    Dx9BufferSetIndices(&m_context, &state, i);
    EXPECT_EQ(m_standIn->CallCount("SetStreamSource"), 2u);
    EXPECT_EQ(m_standIn->CallCount("SetIndices"), 1u);
    EXPECT_EQ(m_standIn->DeviceState(0).stream0.stride, 24u);
    EXPECT_EQ(m_standIn->DeviceState(0).indices, Block(i).buffer);

    Dx9BufferDestroyAll(&m_context);
    EXPECT_EQ(state.curVertexBuffer, nullptr);
    EXPECT_EQ(state.curIndexBuffer, nullptr);
    EXPECT_EQ(state.curStride, 0u);
}

TEST_F(Dx9BufferTest, BindingNeedsAFormat) {
    DxBufferAlloc* a = Dx9BufferAlloc(&m_context, true, 12, 3, false);
    EXPECT_DEATH(Dx9BufferSetStream(&m_context, &m_context.drawState, a), "alloc->fvf");
    DxBufferAlloc* i = Dx9BufferAlloc(&m_context, false, 2, 3, false);
    EXPECT_DEATH(Dx9BufferSetStream(&m_context, &m_context.drawState, i), "vertexBuffer->vertex");
}

TEST_F(Dx9BufferTest, UnboundBlocksGoAfterSixHundredFrames) {
    DxBufferAlloc* idle = Dx9BufferAlloc(&m_context, true, 12, 3, false);
    DxBufferAlloc* bound = Dx9BufferAlloc(&m_context, false, 2, 3, false);
    Steps(600);
    EXPECT_NE(Block(idle).buffer, nullptr);
    Dx9BufferSetIndices(&m_context, &m_context.drawState, bound);
    Steps(1);
    EXPECT_EQ(Block(idle).buffer, nullptr);  // detached, the record stays
    EXPECT_NE(Block(bound).buffer, nullptr);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).blocks, 1u);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).allocations, 2u);
    Steps(600);
    EXPECT_NE(Block(bound).buffer, nullptr);
    Steps(1);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).blocks, 0u);
}

TEST_F(Dx9BufferTest, DedicatedBlockGoesWithItsAllocation) {
    AddGeoset(1, GR_FVF_POSITION, 20000);
    Prepared p = Prepare(1);
    ASSERT_NE(p.vertex, nullptr);
    EXPECT_EQ(Block(p.vertex).size, 240000u);
    Dx9BufferFreeGeoset(&m_context, 1);
    Dx9BufferFrameStep(&m_context);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).blocks, 1u);  // the index block
    EXPECT_EQ(Dx9BufferGetStats(&m_context).allocations, 0u);
}

TEST_F(Dx9BufferTest, GeosetIsConvertedOnceAndCached) {
    AddGeoset(3, GR_FVF_POSITION | GR_FVF_TEXCOORDS(1), 4, {0, 1, 2, 2, 1, 3});
    Prepared first = Prepare(3, 0, DX9_VERTEX_REQUEST_NORMAL);
    ASSERT_TRUE(first.vertex && first.index);
    EXPECT_EQ(first.fvf, GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(1));
    EXPECT_EQ(Dx9BufferGetFvf(first.vertex), (uint32_t)(D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1));
    EXPECT_EQ(first.drawn, 4u);
    EXPECT_EQ(first.worldSpace, 0u);
    const float* v = (const float*)Bytes(first.vertex);
    EXPECT_EQ(v[8], 1.0f);  // second vertex's x, after 32 bytes
    EXPECT_EQ(memcmp(Bytes(first.index), World().geosets[3].indices.data(), 12), 0);
    Prepared again = Prepare(3, 0, DX9_VERTEX_REQUEST_NORMAL);
    EXPECT_EQ(again.vertex, first.vertex);
    EXPECT_EQ(again.index, first.index);
    EXPECT_EQ(again.fvf, first.fvf);
    EXPECT_EQ(again.drawn, 4u);
    EXPECT_EQ(World().vertexDataCalls, 1u);
    EXPECT_EQ(World().indexDataCalls, 1u);
    EXPECT_EQ(World().markedGeosets, std::vector<uint32_t>{3});
    EXPECT_EQ(World().counters[DX9_COUNTER_VERTICES], 8u);

    // Freeing drops both entries; the records go at the next frame step.
    Dx9BufferFreeGeoset(&m_context, 3);
    Dx9BufferFreeGeoset(&m_context, 3);
    Dx9BufferFreeGeoset(&m_context, 500);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).pending, 2u);
    Dx9BufferFrameStep(&m_context);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).allocations, 0u);
    Prepare(3);
    EXPECT_EQ(World().vertexDataCalls, 2u);
}

TEST_F(Dx9BufferTest, DestinationFormatFollowsTheRequest) {
    struct Case {
        uint32_t source, request, dest;
    };
    const uint32_t P = GR_FVF_POSITION, N = GR_FVF_NORMAL, D = GR_FVF_DIFFUSE, T = GR_FVF_TANGENT,
                   B = GR_FVF_BITANGENT, F = GR_FVF_TANGENT_FRAME;
    const Case cases[] = {
        {P, DX9_VERTEX_REQUEST_NORMAL_UNLESS_DIFFUSE, P | N},
        {P | D, DX9_VERTEX_REQUEST_NORMAL_UNLESS_DIFFUSE, P | D},
        {P | D, DX9_VERTEX_REQUEST_NORMAL, P | D | N},
        {P | N | T | B, DX9_VERTEX_REQUEST_TANGENT_FRAME, P | F},
        {P | N, DX9_VERTEX_REQUEST_TANGENT_FRAME, P | F},
        {P | F, DX9_VERTEX_REQUEST_TANGENT_FRAME | DX9_VERTEX_REQUEST_NORMAL, P | F | N},
    };
    uint32_t id = 10;
    for (const Case& c : cases) {
        if (c.dest & F && c.dest & N)
            continue;  // a frame with a normal is no vertex format; shown for the rule only
        AddGeoset(id, c.source, 3);
        EXPECT_EQ(Prepare(id, 0, c.request).fvf, c.dest) << std::hex << c.source << " " << c.request;
        ++id;
    }
}

TEST_F(Dx9BufferTest, SortedGeosetKeepsOnlyItsVertices) {
    AddGeoset(2, GR_FVF_POSITION, 6, {0, 1, 2, 3, 4, 5});
    World().depthPlanes = {{1, 0, 0, 0}};  // depth = x
    Prepared p = Prepare(2, DX9_SORT_FARTHEST);
    ASSERT_TRUE(p.vertex && p.index);
    const uint16_t* sorted = (const uint16_t*)Bytes(p.index);
    EXPECT_EQ(std::vector<uint16_t>(sorted, sorted + 6), (std::vector<uint16_t>{3, 4, 5, 0, 1, 2}));
    Prepared again = Prepare(2, DX9_SORT_FARTHEST);
    EXPECT_EQ(again.vertex, p.vertex);
    EXPECT_NE(again.index, nullptr);
    EXPECT_EQ(World().indexDataCalls, 2u);
    // The sorted indices are transient; the vertices stay.
    Dx9BufferFrameStep(&m_context);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).allocations, 1u);
    // Drawn unsorted, the index entry is stored from then on.
    Prepared plain = Prepare(2);
    EXPECT_EQ(Prepare(2).index, plain.index);
    EXPECT_EQ(World().indexDataCalls, 3u);
}

TEST_F(Dx9BufferTest, CompactionDetachesAndTheGeosetRebuilds) {
    AddGeoset(1, GR_FVF_POSITION, 13107);  // 60 % of a block
    AddGeoset(2, GR_FVF_POSITION, 4369);   // 20 %
    Prepare(1);
    Prepared kept = Prepare(2);
    IUnknown* block = Block(kept.vertex).buffer;
    Dx9BufferFreeGeoset(&m_context, 1);
    m_standIn->ClearCalls();
    Dx9BufferFrameStep(&m_context);
    EXPECT_EQ(Block(kept.vertex).buffer, nullptr);
    std::string name = m_standIn->Name(block);
    EXPECT_EQ(m_standIn->CallTexts("Lock"), std::vector<std::string>{name + ".Lock(0, 0, 0x2000)"});
    unsigned calls = World().vertexDataCalls;
    Prepared rebuilt = Prepare(2);
    EXPECT_EQ(World().vertexDataCalls, calls + 1);
    ASSERT_NE(rebuilt.vertex, nullptr);
    EXPECT_EQ(Block(rebuilt.vertex).buffer, block);
    EXPECT_EQ(Dx9BufferGetOffset(rebuilt.vertex), 0u);
    // The index entry was not in the compacted block and stays.
    EXPECT_EQ(rebuilt.index, kept.index);
}

TEST_F(Dx9BufferTest, BelowTheThresholdsNothingIsCompacted) {
    AddGeoset(1, GR_FVF_POSITION, 13107);
    AddGeoset(2, GR_FVF_POSITION, 5462);  // live stays above a quarter
    Prepare(1);
    Prepared kept = Prepare(2);
    Dx9BufferFreeGeoset(&m_context, 1);
    Dx9BufferFrameStep(&m_context);
    EXPECT_NE(Block(kept.vertex).buffer, nullptr);
}

class Dx9SkinTest : public Dx9BufferTest {
protected:
    void SetUp() override {
        Dx9BufferTest::SetUp();
        m_context.maxSkinGroups = 40;
        for (uint32_t g = 0; g < 64; ++g) {
            GrMatrix m;
            GrMatrixSetIdentity(&m);
            m.m[1][3] = 100.0f * (float)g;  // group g moves y by 100 g
            World().transforms.push_back(m);
        }
        World().matrixCount = 64;
    }
};

TEST_F(Dx9SkinTest, LargestGroupWordDecidesCpuSkinning) {
    struct Case {
        uint32_t firstGroup, lastGroup;
        bool cpu;
    };
    // Unsorted words: a large one anywhere counts.
    const Case cases[] = {{0, 39, false}, {0, 40, true}, {40, 0, true}, {3, 5, false}};
    uint32_t id = 1;
    for (const Case& c : cases) {
        World().counters.clear();
        const uint32_t fvf = GR_FVF_POSITION | GR_FVF_GROUP;
        AddGeoset(id, fvf, 4, {0, 1, 2}, [&](uint32_t i) { return i == 0 ? c.firstGroup : i == 3 ? c.lastGroup : 1; });
        Prepared p = Prepare(id);
        ASSERT_NE(p.vertex, nullptr);
        EXPECT_EQ(p.worldSpace, c.cpu ? 1u : 0u) << id;
        EXPECT_EQ(p.fvf, c.cpu ? GR_FVF_POSITION : fvf) << id;
        EXPECT_EQ(World().counters[c.cpu ? DX9_COUNTER_VERTICES_WORLD : DX9_COUNTER_VERTICES], c.cpu ? 3u : 4u);
        if (c.cpu) {
            // Only the drawn vertices, each moved by its group's matrix.
            uint32_t first, count;
            Dx9BufferGetRange(p.vertex, &first, &count);
            EXPECT_EQ(count, 3u);
            const float* v = (const float*)Bytes(p.vertex);
            EXPECT_EQ(v[1], 100.0f * (float)c.firstGroup);
            EXPECT_EQ(v[3], 1.0f);
            EXPECT_EQ(v[4], 100.0f);
            EXPECT_EQ(Prepare(id).vertex == p.vertex, false);  // skinned every draw
        } else {
            EXPECT_EQ(Prepare(id).vertex, p.vertex);
        }
        ++id;
    }
}

TEST_F(Dx9SkinTest, CompatibilityFlagSkinsEverything) {
    m_context.adapter.compatFlags |= COMPAT_CPU_SKINNING;
    AddGeoset(1, GR_FVF_POSITION | GR_FVF_GROUP, 3, {0, 1, 2}, [](uint32_t) { return 0u; });
    EXPECT_EQ(Prepare(1).worldSpace, 1u);
}

TEST_F(Dx9SkinTest, GroupWithoutAMatrixDrawsNothing) {
    World().matrixCount = 40;
    AddGeoset(1, GR_FVF_POSITION | GR_FVF_GROUP, 3, {0, 1, 2}, [](uint32_t i) { return i == 1 ? 40u : 0u; });
    Prepared p = Prepare(1);
    EXPECT_EQ(p.vertex, nullptr);
    EXPECT_EQ(p.index, nullptr);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).allocations, 0u);
}

TEST(Dx9SortTriangles, MatchesTheReferenceOrder) {
    std::mt19937 random(7);
    for (uint32_t bit : {DX9_SORT_NEAREST, DX9_SORT_SUM, DX9_SORT_FARTHEST}) {
        for (int round = 0; round < 20; ++round) {
            uint32_t vertices = 3 + random() % 40;
            std::vector<float> depths(vertices);
            for (float& d : depths)
                d = (float)(random() % 8) * 0.5f;  // few values: many equal keys
            std::vector<uint16_t> indices(3 * (2 + random() % 60));
            for (uint16_t& i : indices)
                i = (uint16_t)(random() % vertices);
            std::vector<uint16_t> sorted = indices;
            Dx9SortTriangles(sorted.data(), (uint32_t)sorted.size(), depths.data(), vertices, bit);
            EXPECT_EQ(sorted, GrBufferReferenceSort(indices, depths, bit)) << bit << " " << round;
        }
    }
}

TEST(Dx9SortTriangles, OneTriangleStaysAndAnUnknownBitStops) {
    std::vector<uint16_t> one = {2, 1, 0};
    float depths[3] = {3, 2, 1};
    Dx9SortTriangles(one.data(), 3, depths, 3, DX9_SORT_SUM);
    EXPECT_EQ(one, (std::vector<uint16_t>{2, 1, 0}));
    EXPECT_DEATH(Dx9SortTriangles(one.data(), 3, depths, 3, 0x1000), "func");
}

TEST_F(Dx9BufferTest, ProviderFillsTransientBuffers) {
    World().providerFvf = GR_FVF_POSITION | GR_FVF_DIFFUSE;
    World().providerVertices = 5;
    World().providerIndices = 9;
    World().providerWorldSpace = 1;
    DdiCmdBatchSubmodel item = {};
    item.geometryId = 7;
    uint32_t worldSpace = 0, fvf = 0, count = 0;
    DxBufferAlloc* vertex = nullptr;
    DxBufferAlloc* index = nullptr;
    Dx9PrepareProviderBuffers(&m_context, &item, &worldSpace, &fvf, &vertex, &index, &count);
    ASSERT_TRUE(vertex && index);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(worldSpace, 1u);
    EXPECT_EQ(fvf, World().providerFvf);
    EXPECT_EQ(Dx9BufferGetFvf(vertex), (uint32_t)(D3DFVF_XYZ | D3DFVF_DIFFUSE));
    uint32_t fourth;
    memcpy(&fourth, Bytes(vertex) + 4 * 16, 4);
    EXPECT_EQ(fourth, 4u);
    EXPECT_EQ(((const uint16_t*)Bytes(index))[7], 2u);
    EXPECT_EQ(m_standIn->CallCount("Unlock"), 2u);
    Dx9BufferFrameStep(&m_context);
    EXPECT_EQ(Dx9BufferGetStats(&m_context).allocations, 0u);

    // Without indices only the vertices are made; a failed lock fills nothing.
    World().providerIndices = 0;
    m_standIn->Fail("Lock", 1, D3DERR_INVALIDCALL);
    Dx9PrepareProviderBuffers(&m_context, &item, &worldSpace, &fvf, &vertex, &index, &count);
    EXPECT_EQ(vertex, nullptr);
    EXPECT_EQ(World().fillCalls, 1u);
    Dx9PrepareProviderBuffers(&m_context, &item, &worldSpace, &fvf, &vertex, &index, &count);
    EXPECT_NE(vertex, nullptr);
    EXPECT_EQ(index, nullptr);
}

TEST_F(Dx9BufferTest, DestroyAllReleasesEverything) {
    AddGeoset(1, GR_FVF_POSITION, 3);
    Prepare(1);
    Dx9BufferAlloc(&m_context, true, 12, 100000, true);
    Dx9BufferDestroyAll(&m_context);
    EXPECT_EQ(m_context.bufferAllocator, nullptr);
    EXPECT_EQ(m_context.geosetCaches, nullptr);
    for (const std::string& name : m_standIn->LiveObjects())
        EXPECT_TRUE(name.rfind("vb", 0) && name.rfind("ib", 0)) << name;
    // The caches rebuild on the next draw.
    EXPECT_NE(Prepare(1).vertex, nullptr);
    EXPECT_EQ(World().vertexDataCalls, 2u);
}

// The allocator's own cases on Direct3D buffers.
class Dx9BufferBackend : public Dx9BufferTest {
protected:
    GrBufferAllocator* Allocator() { return m_context.bufferAllocator; }
    GrBufferAlloc* Allocate(bool vertex, uint32_t stride, uint32_t count, bool dynamic) {
        return Dx9BufferAlloc(&m_context, vertex, stride, count, dynamic);
    }
    void Step() { Dx9BufferFrameStep(&m_context); }
    unsigned LiveBuffers() {
        unsigned n = 0;
        for (const std::string& name : m_standIn->LiveObjects())
            n += name.rfind("vb", 0) == 0 || name.rfind("ib", 0) == 0;
        return n;
    }
    // Locked whole with a discard.
    bool Discarded(const GrBufferBlock* block) {
        std::string name = m_standIn->Name((IUnknown*)block->buffer);
        std::vector<std::string> locks = m_standIn->CallTexts("Lock");
        return !locks.empty() && locks.back() == name + ".Lock(0, 0, 0x2000)";
    }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Dx9, GrBufferAllocCases, Dx9BufferBackend);

}  // namespace

