#pragma once
// The buffer allocator's cases, written once and run on every driver's buffers. A backend
// fixture gives:
//   GrBufferAllocator* Allocator();  // made by the first Allocate
//   GrBufferAlloc* Allocate(bool vertex, uint32_t stride, uint32_t count, bool dynamic);
//   void Step();  // the driver's frame step
//   unsigned LiveBuffers();  // the driver's buffers that exist now, made by the allocator
//   bool Discarded(const GrBufferBlock* block);  // its contents were given up
// and instantiates: INSTANTIATE_TYPED_TEST_SUITE_P(Name, GrBufferAllocCases, Fixture);

#include "Engine/Gr/GrBufferAlloc.h"

#include <gtest/gtest.h>

#include <stdint.h>

#include <algorithm>
#include <tuple>
#include <vector>

// The depth sort's order, written plainly: larger key first, then the indices ascending.
inline std::vector<uint16_t> GrBufferReferenceSort(const std::vector<uint16_t>& indices,
                                                   const std::vector<float>& depths, uint32_t bit) {
    std::vector<std::tuple<float, uint16_t, uint16_t, uint16_t>> triangles;
    for (size_t t = 0; t + 2 < indices.size(); t += 3) {
        float a = depths[indices[t]], b = depths[indices[t + 1]], c = depths[indices[t + 2]];
        float key = bit == GR_SORT_NEAREST ? std::min({a, b, c}) : bit == GR_SORT_SUM ? a + b + c : std::max({a, b, c});
        triangles.emplace_back(-key, indices[t], indices[t + 1], indices[t + 2]);
    }
    std::sort(triangles.begin(), triangles.end());
    std::vector<uint16_t> out;
    for (auto& [key, a, b, c] : triangles) {
        (void)key;
        out.insert(out.end(), {a, b, c});
    }
    return out;
}

template <class Backend>
class GrBufferAllocCases : public Backend {
protected:
    struct BlockView {
        const GrBufferBlock* block;
        uint32_t size, end, live;
    };
    static BlockView View(const GrBufferAlloc* alloc) {
        const GrBufferBlock* b = alloc->block;
        if (!b)
            return {};
        return {b, b->size, b->end, b->live};
    }
    GrBufferStats Stats() { return GrBufferGetStats(this->Allocator()); }
    void Steps(unsigned count) {
        for (unsigned i = 0; i < count; ++i)
            this->Step();
    }
};

TYPED_TEST_SUITE_P(GrBufferAllocCases);

// The second allocation starts at the next multiple of its stride; its length counts the padding.
TYPED_TEST_P(GrBufferAllocCases, SecondStrideStartsAtItsNextMultiple) {
    GrBufferAlloc* a = this->Allocate(true, 12, 5, false);
    GrBufferAlloc* b = this->Allocate(true, 32, 2, false);
    ASSERT_TRUE(a && b);
    EXPECT_EQ(a->block, b->block);
    EXPECT_EQ(a->offset, 0u);
    EXPECT_EQ(b->offset, 64u);
    EXPECT_EQ(b->length, 68u);
    uint32_t first, count;
    GrBufferGetRange(b, &first, &count);
    EXPECT_EQ(first, 2u);
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(this->View(b).end, 60u + 68u);
    EXPECT_EQ(this->View(b).live, 60u + 68u);
    EXPECT_EQ(this->View(b).size, GR_BUFFER_CLASS_SIZE);
    EXPECT_EQ(this->LiveBuffers(), 1u);
}

TYPED_TEST_P(GrBufferAllocCases, DedicatedFromTwoThirdsOfTheClass) {
    struct Case {
        uint32_t bytes;
        uint32_t blockSize;
    };
    const Case cases[] = {{174761, GR_BUFFER_CLASS_SIZE}, {174762, 174762}, {200000, 200000}};
    for (const Case& c : cases) {
        GrBufferAlloc* alloc = this->Allocate(false, 1, c.bytes, false);
        ASSERT_NE(alloc, nullptr);
        EXPECT_EQ(this->View(alloc).size, c.blockSize) << c.bytes;
        EXPECT_EQ(alloc->offset, 0u) << c.bytes;
    }
    // Dynamic and static allocations never share a block; a full block makes a new one.
    GrBufferAlloc* dynamic = this->Allocate(false, 2, 100, true);
    GrBufferAlloc* tail = this->Allocate(false, 1, 100000, false);
    EXPECT_EQ(this->View(dynamic).end, 200u);
    EXPECT_EQ(tail->offset, 0u);
    EXPECT_EQ(this->Stats().blocks, 5u);
    // Vertex and index blocks are apart too.
    GrBufferAlloc* vertex = this->Allocate(true, 4, 10, false);
    EXPECT_EQ(vertex->offset, 0u);
    EXPECT_EQ(this->Stats().blocks, 6u);
    EXPECT_EQ(this->LiveBuffers(), 6u);
}

TYPED_TEST_P(GrBufferAllocCases, DynamicLivesOneFrame) {
    GrBufferAlloc* a = this->Allocate(true, 16, 4, true);
    GrBufferAlloc* b = this->Allocate(true, 16, 4, true);
    const GrBufferBlock* block = a->block;
    EXPECT_EQ(b->offset, 64u);
    EXPECT_EQ(this->Stats().pending, 2u);
    this->Step();
    GrBufferStats stats = this->Stats();
    EXPECT_EQ(stats.allocations, 0u);
    EXPECT_EQ(stats.pending, 0u);
    EXPECT_EQ(stats.blocks, 1u);
    EXPECT_EQ(stats.frame, 2u);
    // The block is reset and used again from its start.
    GrBufferAlloc* c = this->Allocate(true, 16, 4, true);
    EXPECT_EQ(c->block, block);
    EXPECT_EQ(c->offset, 0u);
    EXPECT_EQ(this->View(c).end, 64u);
}

TYPED_TEST_P(GrBufferAllocCases, UnboundBlocksGoAfterSixHundredFrames) {
    GrBufferAlloc* idle = this->Allocate(true, 12, 3, false);
    GrBufferAlloc* bound = this->Allocate(false, 2, 3, false);
    this->Steps(600);
    EXPECT_NE(idle->block, nullptr);
    GrBufferMarkUsed(this->Allocator(), bound->block);
    this->Step();
    EXPECT_EQ(idle->block, nullptr);  // detached, the record stays
    EXPECT_NE(bound->block, nullptr);
    EXPECT_EQ(this->Stats().blocks, 1u);
    EXPECT_EQ(this->Stats().allocations, 2u);
    EXPECT_EQ(this->LiveBuffers(), 1u);
    this->Steps(600);
    EXPECT_NE(bound->block, nullptr);
    this->Step();
    EXPECT_EQ(this->Stats().blocks, 0u);
    EXPECT_EQ(this->LiveBuffers(), 0u);
}

TYPED_TEST_P(GrBufferAllocCases, DedicatedBlockGoesWithItsAllocation) {
    GrBufferAlloc* big = this->Allocate(true, 12, 20000, false);
    ASSERT_EQ(this->View(big).size, 240000u);
    GrBufferDrop(this->Allocator(), big);
    this->Step();
    EXPECT_EQ(this->Stats().blocks, 0u);
    EXPECT_EQ(this->Stats().allocations, 0u);
    EXPECT_EQ(this->LiveBuffers(), 0u);
}

// A static block more than three quarters carved with less than a quarter live is given up:
// its allocations are detached for their holders to rebuild.
TYPED_TEST_P(GrBufferAllocCases, FragmentedStaticBlocksAreCompacted) {
    struct Case {
        uint32_t dropped, kept;  // bytes of the two allocations; the first is dropped
        bool compacted;
    };
    const uint32_t Q = GR_BUFFER_CLASS_SIZE / 4;
    const Case cases[] = {
        {157284, 52428, true},       // 80 % carved, 20 % live
        {157284, Q + 4, false},      // live above a quarter
        {Q * 3 - 52428, 52428, false},  // carved exactly three quarters
    };
    for (const Case& c : cases) {
        GrBufferAlloc* dropped = this->Allocate(true, 4, c.dropped / 4, false);
        GrBufferAlloc* kept = this->Allocate(true, 4, c.kept / 4, false);
        ASSERT_EQ(dropped->block, kept->block);
        const GrBufferBlock* block = kept->block;
        GrBufferMarkUsed(this->Allocator(), kept->block);
        GrBufferDrop(this->Allocator(), dropped);
        this->Step();
        EXPECT_EQ(kept->block == nullptr, c.compacted) << c.dropped << " " << c.kept;
        if (c.compacted) {
            EXPECT_EQ(block->end, 0u);
            EXPECT_EQ(block->live, 0u);
            EXPECT_EQ(this->LiveBuffers(), 1u);
            EXPECT_TRUE(this->Discarded(block));
            // Carved again from its start.
            GrBufferAlloc* again = this->Allocate(true, 4, 10, false);
            EXPECT_EQ(again->block, block);
            EXPECT_EQ(again->offset, 0u);
        }
        GrBufferDrop(this->Allocator(), kept);
        this->Steps(601);  // nothing bound: every block goes
        ASSERT_EQ(this->Stats().blocks, 0u);
        ASSERT_EQ(this->LiveBuffers(), 0u);
    }
}

TYPED_TEST_P(GrBufferAllocCases, FrameCounterSkipsZero) {
    this->Allocate(false, 2, 3, true);
    this->Allocator()->frame = UINT32_MAX;
    this->Step();
    EXPECT_EQ(this->Stats().frame, 1u);
}

REGISTER_TYPED_TEST_SUITE_P(GrBufferAllocCases, SecondStrideStartsAtItsNextMultiple, DedicatedFromTwoThirdsOfTheClass,
                            DynamicLivesOneFrame, UnboundBlocksGoAfterSixHundredFrames,
                            DedicatedBlockGoesWithItsAllocation, FragmentedStaticBlocksAreCompacted,
                            FrameCounterSkipsZero);
