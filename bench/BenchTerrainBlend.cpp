#include "Engine/Gr/GrImage.h"
#include "Engine/Map/Terrain/TerrainBlendLo.h"
#include "Engine/Map/Terrain/TerrainTexture.h"
#include "Engine/Map/Terrain/TerrainTile.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <squish.h>

#include <random>
#include <vector>

// A level-0 low-resolution chunk texture (1024 x 1024 DXT1) composed cell by cell from four
// tiles of three blend types, against libsquish's range fit compressing the same composed
// texels to DXT1. The composition works on blocks in place: no allocation per texture.
namespace {

constexpr unsigned CELLS = 32, CELL_BLOCKS = 8, ROW_BLOCKS = CELLS * CELL_BLOCKS;

struct BenchTerrainTiles {
    std::vector<TerrainTile> tiles;
    std::vector<uint8_t> corners;  // 4 per cell
    uint8_t types[4] = {0, 1, 1, 2};
    BenchTerrainTiles() : tiles(4), corners(CELLS * CELLS * 4) {
        std::mt19937 random(3);
        for (TerrainTile& t : tiles) {
            t.loTile = GrImageCreate(GR_FORMAT_DXT3, {LTILE_TEXEL_CX, LTILE_TEXEL_CY}, LTILE_LEVELS, nullptr);
            uint8_t* blocks = (uint8_t*)t.loTile[0];
            for (unsigned i = 0; i < TILE_CELLS * CELL_BLOCKS * CELL_BLOCKS * TILE_BLOCK_BYTES; ++i)
                blocks[i] = (uint8_t)random();
        }
        for (uint8_t& c : corners)
            c = (uint8_t)(random() % 4);
    }
    ~BenchTerrainTiles() {
        for (TerrainTile& t : tiles)
            GrImageFree(t.loTile);
    }
    void Compose(uint8_t* image) const {
        RandomPm random;
        RandomPmInit(&random, 1);
        for (unsigned y = 0; y < CELLS; ++y)
            for (unsigned x = 0; x < CELLS; ++x) {
                const uint8_t* c = &corners[(y * CELLS + x) * 4];
                uint8_t order = TerrainTexCornerOrder(types, 4, c);
                TerrainBlendLoCell(tiles.data(), 4, &tiles[0], types, 4, 0, c, order, 0, &random,
                                   image + ((size_t)CELL_BLOCKS * y * ROW_BLOCKS + CELL_BLOCKS * x) * 8, ROW_BLOCKS);
            }
    }
};

const BenchTerrainTiles& Tiles() {
    static const BenchTerrainTiles s_tiles;
    return s_tiles;
}

void BenchTerrainBlendCompose(benchmark::State& state) {
    std::vector<uint8_t> image((size_t)ROW_BLOCKS * ROW_BLOCKS * 8);
    for (auto _ : state) {
        Tiles().Compose(image.data());
        benchmark::DoNotOptimize(image.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)image.size());
}

void BenchTerrainBlendSquish(benchmark::State& state) {
    std::vector<uint8_t> image((size_t)ROW_BLOCKS * ROW_BLOCKS * 8);
    Tiles().Compose(image.data());
    const unsigned side = ROW_BLOCKS * 4;
    std::vector<uint8_t> rgba((size_t)side * side * 4);
    for (unsigned by = 0; by < ROW_BLOCKS; ++by)
        for (unsigned bx = 0; bx < ROW_BLOCKS; ++bx) {
            uint8_t texels[16][3];
            DxtDecodeTexels(&image[((size_t)by * ROW_BLOCKS + bx) * 8], false, texels);
            for (unsigned i = 0; i < 16; ++i) {
                uint8_t* p = &rgba[(((size_t)by * 4 + i / 4) * side + bx * 4 + i % 4) * 4];
                p[0] = (uint8_t)(texels[i][0] << 3), p[1] = (uint8_t)(texels[i][1] << 2);
                p[2] = (uint8_t)(texels[i][2] << 3), p[3] = 255;
            }
        }
    std::vector<uint8_t> out(image.size());
    for (auto _ : state) {
        squish::CompressImage(rgba.data(), (int)side, (int)side, out.data(), squish::kDxt1 | squish::kColourRangeFit);
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)image.size());
}

}  // namespace

BENCHMARK(BenchTerrainBlendCompose)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchTerrainBlendSquish)->Unit(benchmark::kMillisecond);

static const bool s_benchTerrainBlendRatio = [] {
    BenchAddRatio("BenchTerrainBlendCompose", "BenchTerrainBlendSquish");
    return true;
}();
