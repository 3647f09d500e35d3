#include "Engine/Map/Terrain/TerrainChunkBox.h"

#include "Engine/Map/Terrain/TerrainLodTables.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

struct BoxFixture : ::testing::Test {
    TrnChainBlocks blocks;
    TrnChunkBox a, b;
    void SetUp() override {
        ChainBlocksInit(&blocks);
        BoxInit(&a, &blocks);
        BoxInit(&b, &blocks);
    }
    void TearDown() override {
        BoxFree(&a);
        BoxFree(&b);
        ChainBlocksDestroy(&blocks);
    }
    static std::vector<uint16_t> Leaves(TrnChunkBox* box) {
        std::vector<uint16_t> out;
        ChainBegin(&box->chain);
        for (unsigned i = 0; i < box->chain.count; ++i)
            out.push_back(ChainNext(&box->chain));
        return out;
    }
    // Splits every box of the levels above `size`.
    static void SplitDownTo(TrnChunkBox* box, unsigned size) {
        for (unsigned i = 0; i < LOD_BOX_SPLITTABLE; ++i)
            if (LodTablesGet().boxSize[i] > size)
                BoxSplit(box, i);
    }
};

TEST_F(BoxFixture, NewMapHasOneLeafAndOnlyTheRoot) {
    EXPECT_EQ(a.count, 1u);
    EXPECT_EQ(a.checksum, 0u);
    EXPECT_EQ(a.map[0], 0xFF);
    EXPECT_EQ(a.triMap, a.map + BOX_BITS_BYTES);
    EXPECT_TRUE(BoxExists(a, 0));
    EXPECT_FALSE(BoxExists(a, 1));
    BoxBuildLeafChain(&a);
    EXPECT_EQ(Leaves(&a), std::vector<uint16_t>{0});
}

TEST_F(BoxFixture, SplitsCountAndChecksum) {
    BoxSplit(&a, 0);
    BoxSplit(&a, 1);
    EXPECT_EQ(a.count, 7u);
    EXPECT_EQ(a.checksum, 65546u);
    for (unsigned i = 1; i <= 8; ++i)
        EXPECT_TRUE(BoxExists(a, i)) << i;
    EXPECT_FALSE(BoxExists(a, 9));
    EXPECT_TRUE(BoxIsSplit(a, 1));
    EXPECT_FALSE(BoxIsSplit(a, 2));
}

TEST_F(BoxFixture, FindExistingWalksUpTheAncestors) {
    EXPECT_EQ(BoxFindExisting(a, 341), 0u);
    for (unsigned i : {0u, 1u, 5u})
        BoxSplit(&a, i);
    EXPECT_EQ(BoxFindExisting(a, 341), 21u);
    EXPECT_FALSE(BoxExists(a, 341));
    BoxSplit(&a, 21);
    EXPECT_FALSE(BoxExists(a, 341));
    BoxSplit(&a, 85);
    EXPECT_TRUE(BoxExists(a, 341));
    EXPECT_EQ(BoxFindExisting(a, 341), 341u);
}

TEST_F(BoxFixture, SplitStopsOnAMissingOrLeafOnlyBox) {
    EXPECT_DEATH(BoxSplit(&a, 1), "m_boxMap\\[offset\\] & mask");
    BoxSetFull(&a);
    EXPECT_DEATH(BoxSplit(&a, 341), "index < \\(MathRaise4\\(CHUNK_SIZE_LOG2\\) - 1\\) / 3");
}

TEST_F(BoxFixture, FullSplitChainIsFourInlineAndSixtyFourBlocks) {
    SplitDownTo(&a, 1);
    EXPECT_EQ(a.count, 1024u);
    BoxBuildLeafChain(&a);
    EXPECT_EQ(a.chain.count, 1024u);
    unsigned blocksInChain = 0;
    for (uint16_t at = a.chain.head; at; at = blocks.m_chunkBuffer[at].next)
        ++blocksInChain;
    EXPECT_EQ(blocksInChain, 64u);
    EXPECT_EQ(blocks.m_chunkBuffer.Count(), 65u);  // block 0 is never handed out

    // Every size-1 box once, in an order whose neighbours share a side.
    std::vector<uint16_t> leaves = Leaves(&a);
    std::vector<bool> seen(LOD_BOX_COUNT);
    for (size_t i = 0; i < leaves.size(); ++i) {
        ASSERT_GE(leaves[i], 341);
        EXPECT_FALSE(seen[leaves[i]]);
        seen[leaves[i]] = true;
        if (i) {
            LodPoint p = LodTablesGet().boxOrigin[leaves[i - 1]], q = LodTablesGet().boxOrigin[leaves[i]];
            EXPECT_EQ(std::abs(p.x - q.x) + std::abs(p.y - q.y), 1) << i;
        }
    }

    // Rebuilding reuses the freed blocks.
    BoxBuildLeafChain(&a);
    EXPECT_EQ(blocks.m_chunkBuffer.Count(), 65u);
    EXPECT_EQ(Leaves(&a), leaves);
}

TEST_F(BoxFixture, MixedSplitsListLeavesInCurveOrder) {
    BoxSplit(&a, 0);
    BoxSplit(&a, 4);  // the south-east quarter
    BoxBuildLeafChain(&a);
    // Root order NW, NE, SE, SW; the south-east quarter is visited NE, SE, SW, NW.
    EXPECT_EQ(Leaves(&a), (std::vector<uint16_t>{1, 2, 18, 20, 19, 17, 3}));
}

TEST_F(BoxFixture, CopyMovesTheChain) {
    SplitDownTo(&b, 8);
    BoxBuildLeafChain(&b);
    std::vector<uint16_t> leaves = Leaves(&b);

    BoxCopy(&a, &b);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.checksum, b.checksum);
    EXPECT_EQ(memcmp(a.map, b.map, BOX_MAP_BYTES), 0);
    EXPECT_EQ(Leaves(&a), leaves);
    EXPECT_EQ(b.chain.count, 0u);
    EXPECT_EQ(b.chain.head, 0u);

    // A second copy from the source copies the bits but moves its empty chain.
    BoxCopy(&a, &b);
    EXPECT_EQ(a.count, b.count);
    EXPECT_EQ(a.chain.count, 0u);
    EXPECT_EQ(a.chain.head, 0u);
    EXPECT_DEATH(BoxCopy(&a, &a), "rhs != this");
    EXPECT_DEATH(BoxMoveChain(&a, &a), "rhs != this");
}

TEST_F(BoxFixture, MoveChainKeepsTheBits) {
    SplitDownTo(&b, 8);
    BoxBuildLeafChain(&b);
    BoxMoveChain(&a, &b);
    EXPECT_EQ(a.count, 1u);
    EXPECT_EQ(a.chain.count, 16u);
    EXPECT_EQ(b.count, 16u);
    EXPECT_EQ(b.chain.count, 0u);
}

TEST_F(BoxFixture, SetFullMarksEverything) {
    BoxSetFull(&a);
    EXPECT_EQ(a.count, 1024u);
    EXPECT_EQ(a.checksum, 0xFFFFFFFFu);
    for (unsigned i = 0; i < BOX_MAP_BYTES; ++i)
        ASSERT_EQ(a.map[i], 0xFF);
    BoxReset(&a, &blocks);
    EXPECT_EQ(a.count, 1u);
    EXPECT_FALSE(BoxExists(a, 1));
}

TEST(TerrainChain, AllocTakesFreeBlocksFirstAndLinksBackwards) {
    TrnChainBlocks blocks;
    ChainBlocksInit(&blocks);
    TrnChain chain, other;
    ChainInit(&chain, &blocks);
    ChainInit(&other, &blocks);
    uint16_t head = ChainAlloc(&chain, 33);  // three blocks: 1, 2, 3
    EXPECT_EQ(head, 3u);
    EXPECT_EQ(blocks.m_chunkBuffer[3].next, 2u);
    EXPECT_EQ(blocks.m_chunkBuffer[2].next, 1u);
    EXPECT_EQ(blocks.m_chunkBuffer[1].next, 0u);
    ChainFree(&blocks, head);
    EXPECT_EQ(ChainAlloc(&chain, 16), 1u);  // the last freed block comes back first
    EXPECT_EQ(blocks.m_chunkBuffer.Count(), 4u);
    EXPECT_DEATH(ChainFree(&blocks, 4), "index < m_chunkBuffer.Count\\(\\)");

    TrnChainBlocks elsewhere;
    ChainBlocksInit(&elsewhere);
    TrnChain foreign;
    ChainInit(&foreign, &elsewhere);
    EXPECT_DEATH(ChainMove(&chain, &foreign), "rhs->m_allocator == m_allocator");
    ChainBlocksDestroy(&elsewhere);
    ChainBlocksDestroy(&blocks);
}

}  // namespace
