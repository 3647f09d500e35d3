#include "Engine/Map/Terrain/TerrainChunkMgr.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/RefObject.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

class CGraphic : public CRefObject {
public:
    explicit CGraphic(int* deletions) : m_deletions(deletions) {}
    ~CGraphic() override { ++*m_deletions; }

private:
    int* m_deletions;
};

struct ChunkFixture : ::testing::Test {
    ChunkMgr mgr;
    void SetUp() override {
        const uint32_t dims[2] = {4, 3};
        ChunkMgrInit(&mgr, dims);
    }
    void TearDown() override {
        ChunkMgrFree(&mgr);
        EXPECT_EQ(HandleGetLiveCount(), 0u);
    }
    TerrainChunk* Create(uint32_t x, uint32_t y) {
        ChunkRectIter iter;
        ChunkRectIterInit(&iter, &mgr, x, y, x + 1, y + 1);
        return ChunkGetOrCreate(&iter);
    }
    void Release(uint32_t x, uint32_t y) {
        ChunkRectIter iter;
        ChunkRectIterInit(&iter, &mgr, x, y, x + 1, y + 1);
        ChunkRelease(&iter);
    }
};

TEST_F(ChunkFixture, NewRecordIsReset) {
    TerrainChunk* chunk = Create(1, 2);
    const uint32_t coord[2] = {1, 2};
    EXPECT_EQ(ChunkLookup(&mgr, coord), chunk);
    EXPECT_EQ(Create(1, 2), chunk);
    EXPECT_EQ(chunk->flags, 0xA00u);
    EXPECT_EQ(chunk->textureLevel, -1);
    EXPECT_EQ(chunk->activeTextureLevel, -1);
    EXPECT_EQ(chunk->currentBox, &chunk->boxA);
    EXPECT_EQ(chunk->m_errorField, chunk->m_peakField + 682);
    EXPECT_EQ(chunk->boxA.chain.m_allocator, &mgr.chainBlocks);
    EXPECT_FALSE(ChunkIsBuilt(chunk));
}

TEST_F(ChunkFixture, ReuseKeepsThePeakAllocationAndResets) {
    TerrainChunk* chunk = Create(0, 0);
    uint8_t* peaks = chunk->m_peakField;
    chunk->flags |= CHUNK_FLAG_BUILT | CHUNK_FLAG_HIGH_DETAIL;
    chunk->textureLevel = 2;
    BoxSplit(&chunk->boxA, 0);
    BoxBuildLeafChain(&chunk->boxA);
    ChunkSetCoord(chunk, 0, 0, 0, 0);
    Release(0, 0);
    EXPECT_TRUE(chunk->FlagTest(CHUNK_FLAG_DESTROYED));
    EXPECT_EQ(chunk->boxA.chain.count, 0u);  // leaf lists go back, bit maps stay
    const uint32_t coord[2] = {0, 0};
    EXPECT_EQ(ChunkLookup(&mgr, coord), nullptr);

    TerrainChunk* reused = Create(3, 2);
    EXPECT_EQ(reused, chunk);
    EXPECT_EQ(reused->m_peakField, peaks);
    EXPECT_EQ(reused->flags, 0xA00u);
    EXPECT_EQ(reused->textureLevel, -1);
    EXPECT_EQ(reused->boxA.count, 1u);
    EXPECT_NE(Create(0, 0), chunk);  // the destroyed list is empty again: a new record
}

TEST_F(ChunkFixture, ReleasedRecordsAreReusedOldestFirst) {
    TerrainChunk* a = Create(0, 0);
    TerrainChunk* b = Create(1, 0);
    Release(1, 0);
    Release(0, 0);
    EXPECT_EQ(Create(2, 2), b);
    EXPECT_EQ(Create(3, 2), a);
}

TEST_F(ChunkFixture, SettersKeepTheirOwnReference) {
    int deletions = 0;
    TerrainChunk* chunk = Create(0, 0);
    HandleRec* first = HandleCreate(new CGraphic(&deletions), "HGrGeoset", HandleKey("geo"));
    chunk->flags |= CHUNK_FLAG_HIGH_DETAIL;
    ChunkSetPendingGeoset(chunk, first);
    EXPECT_TRUE(chunk->FlagTest(CHUNK_FLAG_PENDING_GEOSET_HIGH_DETAIL));
    HandleClose(first);
    EXPECT_EQ(deletions, 0);

    HandleRec* second = HandleCreate(new CGraphic(&deletions), "HGrGeoset", HandleKey("geo"));
    chunk->flags &= ~CHUNK_FLAG_HIGH_DETAIL;
    ChunkSetPendingGeoset(chunk, second);
    HandleClose(second);
    EXPECT_EQ(deletions, 1);  // the replaced one is closed
    EXPECT_FALSE(chunk->FlagTest(CHUNK_FLAG_PENDING_GEOSET_HIGH_DETAIL));

    Release(0, 0);
    EXPECT_EQ(deletions, 2);
    EXPECT_DEATH(ChunkSetLightTexture(chunk, nullptr), "!FlagTest\\(CHUNK_FLAG_DESTROYED\\)");
}

TEST_F(ChunkFixture, CoordinatesGiveTheWorldOrigin) {
    TerrainChunk* chunk = Create(2, 1);
    ChunkSetCoord(chunk, 2, 1, -1000.0f, 5000.0f);
    EXPECT_FLOAT_EQ(chunk->origin[0], -1000.0f + 2 * 3072.0f);
    EXPECT_FLOAT_EQ(chunk->origin[1], 5000.0f - 3072.0f);
}

TEST_F(ChunkFixture, RectIteratorWalksRowsXFastest) {
    std::vector<std::pair<uint32_t, uint32_t>> walked;
    ChunkRectIter iter;
    for (ChunkRectIterInit(&iter, &mgr, 1, 1, 3, 3); !ChunkRectIterDone(iter); ChunkRectIterNext(&iter))
        walked.push_back({iter.x, iter.y});
    EXPECT_EQ(walked, (std::vector<std::pair<uint32_t, uint32_t>>{{1, 1}, {2, 1}, {1, 2}, {2, 2}}));
    ChunkRectIterInit(&iter, &mgr, 2, 0, 2, 3);
    EXPECT_TRUE(ChunkRectIterDone(iter));

    EXPECT_DEATH(ChunkRectIterInit(&iter, &mgr, 0, 0, 5, 1), "rect.x1 <= m_mgr->m_gridDims.x");
    EXPECT_DEATH(ChunkRectIterInit(&iter, &mgr, 2, 0, 1, 1), "rect.x1 >= rect.x0");
    const uint32_t outside[2] = {4, 0};
    EXPECT_DEATH(ChunkLookup(&mgr, outside), "coord.x < m_gridDims.x");
    EXPECT_DEATH(Release(3, 2), "chunk");
}

}  // namespace
