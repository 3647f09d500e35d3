#include "Client/Const/Tool/ConstWorldMap.h"

#include "Client/Const/Const.h"
#include "Client/Const/Tool/ConstWorld.h"
#include "Tests/Support/TestSupport.h"

using TileFunc = const char16_t* (*)(unsigned, Coord2u);

TEST(ConstWorldMap, WorldsWithoutTilesGiveNullForAnyTile) {
    for (TileFunc get : {ConstWorldMapGetChunkFile, ConstWorldMapGetParchmentFile, ConstWorldMapGetSatelliteFile}) {
        EXPECT_EQ(get(7, {0, 0}), nullptr);
        EXPECT_EQ(get(8, {1000, 0xFFFFFFFF}), nullptr);
    }
}

// Each world has CX x CY tiles of each kind; every tile that exists is a real file or a
// placeholder.
TEST(ConstWorldMap, EveryTileOfTheGridCanBeRead) {
    const unsigned chunks[] = {512, 32, 192, 32, 192, 32, 128};
    for (unsigned world = 0; world < 7; ++world) {
        const ConstWorldData* data = ConstWorldGetData(world);
        unsigned count = 0;
        for (uint32_t y = 0; y < data->chunkCY; ++y)
            for (uint32_t x = 0; x < data->chunkCX; ++x) {
                const char16_t* file = ConstWorldMapGetChunkFile(world, {x, y});
                EXPECT_TRUE(!file || ConstPathIsPlaceholder(file));
                ++count;
            }
        EXPECT_EQ(count, chunks[world]);
        for (uint32_t y = 0; y < data->parchmentCY; ++y)
            for (uint32_t x = 0; x < data->parchmentCX; ++x)
                ConstWorldMapGetParchmentFile(world, {x, y});
        for (uint32_t y = 0; y < data->satelliteCY; ++y)
            for (uint32_t x = 0; x < data->satelliteCX; ++x)
                ConstWorldMapGetSatelliteFile(world, {x, y});
    }
}

TEST(ConstWorldMap, MissingTilesAreNull) {
    EXPECT_EQ(ConstWorldMapGetChunkFile(0, {0, 0}), nullptr);
    EXPECT_EQ(ConstWorldMapGetChunkFile(0, {1, 0}), nullptr);
    EXPECT_NE(ConstWorldMapGetChunkFile(0, {15, 31}), nullptr);  // offset 511, the last
    for (uint32_t tile : {0u, 3u, 7u})
        EXPECT_EQ(ConstWorldMapGetChunkFile(1, {tile % 4, tile / 4}), nullptr) << tile;
    EXPECT_NE(ConstWorldMapGetChunkFile(1, {1, 0}), nullptr);
}

TEST(ConstWorldMap, TilesOutsideTheGridStop) {
    EXPECT_ASSERT(ConstWorldMapGetChunkFile(9, {0, 0}), "world < WORLDS");
    EXPECT_ASSERT(ConstWorldMapGetChunkFile(0, {16, 0}), "chunk.x < worldData.chunkCX");
    EXPECT_ASSERT(ConstWorldMapGetChunkFile(0, {0, 32}), "chunk.y < worldData.chunkCY");
    EXPECT_ASSERT(ConstWorldMapGetParchmentFile(1, {1, 0}), "chunk.x < worldData.parchmentCX");
    EXPECT_ASSERT(ConstWorldMapGetParchmentFile(1, {0, 2}), "chunk.y < worldData.parchmentCY");
    EXPECT_ASSERT(ConstWorldMapGetSatelliteFile(2, {2, 0}), "chunk.x < worldData.satelliteCX");
    EXPECT_ASSERT(ConstWorldMapGetSatelliteFile(2, {0, 2}), "chunk.y < worldData.satelliteCY");
    EXPECT_ASSERT(ConstWorldMapGetSatelliteFile(0xFFFFFFFF, {0, 0}), "world < WORLDS");
}
