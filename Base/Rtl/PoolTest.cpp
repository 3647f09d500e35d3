#include "Base/Rtl/Pool.h"

#include "Base/Rtl/Mem.h"

#include "Tests/Support/TestSupport.h"

#include <set>
#include <string.h>
#include <vector>

static std::vector<void*> BlocksNewestFirst(const Pool& pool) {
    std::vector<void*> blocks;
    for (void* block = pool.m_blockList; block; block = *(void**)block)
        blocks.push_back(block);
    return blocks;
}

TEST(Pool, BlocksDoubleBetweenTheirBounds) {
    struct Case {
        size_t elementBytes;
        std::vector<uint32_t> blockSizes;
    };
    const Case cases[] = {
        {16, {16, 32, 64, 128, 256, 512, 1024, 2048, 2048, 2048}},
        {1024, {1, 2, 4, 8, 16, 32, 64, 128, 256, 512, 512}},
        {100, {2, 4, 8, 16, 32, 64, 128, 256, 512, 512}},  // the 512 floor beats 32,768 / 100
        {24, {10, 20, 40, 80, 160, 320, 640, 1280, 1365, 1365}},
    };
    for (const Case& c : cases) {
        Pool pool;
        PoolInit(&pool);
        std::vector<uint32_t> sizes;
        std::set<void*> elements;
        while (sizes.size() < c.blockSizes.size()) {
            void* before = pool.m_blockList;
            void* element = PoolAlloc(&pool, c.elementBytes, "PoolTest");
            if (pool.m_blockList != before)
                sizes.push_back(pool.m_blockSize);
            memset(element, 0xA5, c.elementBytes);
            EXPECT_TRUE(elements.insert(element).second);
        }
        EXPECT_EQ(sizes, c.blockSizes) << c.elementBytes;

        // Each block is one heap allocation holding its header and all its elements.
        std::vector<void*> blocks = BlocksNewestFirst(pool);
        ASSERT_EQ(blocks.size(), c.blockSizes.size());
        for (size_t i = 0; i < blocks.size(); ++i) {
            uint32_t size = c.blockSizes[c.blockSizes.size() - 1 - i];
            EXPECT_GE(MemSize(blocks[i]), POOL_BLOCK_HEADER + c.elementBytes * size) << c.elementBytes;
        }
        PoolFreeAll(&pool);
    }
}

TEST(Pool, BlockElementsComeOutLastFirst) {
    Pool pool;
    PoolInit(&pool);
    std::vector<uint8_t*> got;
    for (int i = 0; i < 16; ++i)
        got.push_back((uint8_t*)PoolAlloc(&pool, 16, "PoolTest"));
    uint8_t* first = (uint8_t*)pool.m_blockList + POOL_BLOCK_HEADER;
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(got[i], first + (15 - i) * 16) << i;
        EXPECT_EQ((uintptr_t)got[i] % 16, 0u) << i;
    }
    EXPECT_EQ(BlocksNewestFirst(pool).size(), 1u);
    PoolFreeAll(&pool);
}

TEST(Pool, FreedElementsAreReusedBeforeNewBlocks) {
    Pool pool;
    PoolInit(&pool);
    void* a = PoolAlloc(&pool, 32, "PoolTest");
    void* b = PoolAlloc(&pool, 32, "PoolTest");
    PoolFree(&pool, a);
    EXPECT_EQ(PoolAlloc(&pool, 32, "PoolTest"), a);

    // Emptying and refilling the whole first block adds no block.
    std::vector<void*> all = {a, b};
    while (pool.m_freeList)
        all.push_back(PoolAlloc(&pool, 32, "PoolTest"));
    void* blocks = pool.m_blockList;
    for (void* element : all)
        PoolFree(&pool, element);
    for (size_t i = 0; i < all.size(); ++i)
        PoolAlloc(&pool, 32, "PoolTest");
    EXPECT_EQ(pool.m_blockList, blocks);
    EXPECT_EQ(BlocksNewestFirst(pool).size(), 1u);
    PoolFreeAll(&pool);
}

TEST(Pool, FreeAllEmptiesAndRestartsSmall) {
    Pool pool;
    PoolInit(&pool);
    for (int i = 0; i < 1000; ++i)
        PoolAlloc(&pool, 64, "PoolTest");
    PoolFreeAll(&pool);
    EXPECT_EQ(pool.m_freeList, nullptr);
    EXPECT_EQ(pool.m_blockList, nullptr);
    EXPECT_EQ(pool.m_blockSize, 0u);
    PoolAlloc(&pool, 64, "PoolTest");
    EXPECT_EQ(pool.m_blockSize, 4u);
    PoolFreeAll(&pool);
    PoolFreeAll(&pool);  // on an empty pool too
}

// A free element holds a pointer: elements smaller than one get a pointer's room.
TEST(Pool, ElementsSmallerThanAPointerHoldTheLink) {
    Pool pool;
    PoolInit(&pool);
    std::vector<uint32_t*> got;
    for (int i = 0; i < 200; ++i) {
        got.push_back((uint32_t*)PoolAlloc(&pool, sizeof(uint32_t), "PoolTest"));
        *got.back() = 0xFFFFFFFF;
    }
    for (uint32_t* element : got) {
        EXPECT_EQ((uintptr_t)element % alignof(void*), 0u);
        PoolFree(&pool, element);
    }
    std::set<void*> again;
    for (int i = 0; i < 200; ++i)
        EXPECT_TRUE(again.insert(PoolAlloc(&pool, sizeof(uint32_t), "PoolTest")).second);
    PoolFreeAll(&pool);
}
