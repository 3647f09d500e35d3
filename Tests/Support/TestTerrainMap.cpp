#include "Tests/Support/TestTerrainMap.h"

#include "Engine/Gr/GrImage.h"
#include "Engine/Map/MapFile.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string.h>
#include <vector>

static uint16_t Rgb565(unsigned r, unsigned g, unsigned b) {
    return (uint16_t)((r >> 3) << 11 | (g >> 2) << 5 | b >> 3);
}

std::string TestTerrainTileFile(unsigned r, unsigned g, unsigned b, unsigned checkerBlocks, unsigned shadeNum,
                                unsigned shadeDen) {
    void** image = GrImageCreate(GR_FORMAT_DXT3, {256, 256}, 1, nullptr);
    uint8_t* blocks = (uint8_t*)image[0];
    for (unsigned by = 0; by < 64; ++by)
        for (unsigned bx = 0; bx < 64; ++bx) {
            uint8_t* block = blocks + 16 * (by * 64 + bx);
            memset(block, 0xFF, 8);
            bool dark = ((bx / checkerBlocks) + (by / checkerBlocks)) % 2;
            uint16_t c = dark ? Rgb565(r * shadeNum / shadeDen, g * shadeNum / shadeDen, b * shadeNum / shadeDen)
                              : Rgb565(r, g, b);
            memcpy(block + 8, &c, 2);
            memcpy(block + 10, &c, 2);
            memset(block + 12, 0, 4);
        }
    TArray<uint8_t> file;
    EXPECT_TRUE(GrImageSaveToMemory(&file, u"tile.dds", image, nullptr, GR_FORMAT_DXT3, {256, 256}, 1));
    GrImageFree(image);
    return std::string((const char*)file.Ptr(), file.Count());
}

std::u16string TestWriteBandedTerrainMap(const std::filesystem::path& folder, const TestBandedTerrain& terrain) {
    std::u16string names;
    for (unsigned i = 0; i < 2; ++i) {
        std::filesystem::path path = folder / ("tile" + std::to_string(i) + ".dds");
        const unsigned* c = terrain.colors[i];
        TestWriteFile(path, TestTerrainTileFile(c[0], c[1], c[2], terrain.checkerBlocks, terrain.shadeNum,
                                                terrain.shadeDen));
        names += path.u16string() + u'\0';
    }
    TestTerrain t = TestTerrainRandom(5, 64, 64, 2, true);
    for (uint32_t i = 0; i < t.tileIds.size(); ++i) {
        uint32_t chunk = i / 1024, x = (chunk % 2) * 32 + i % 32, y = (chunk / 2) * 32 + i % 1024 / 32;
        t.tileIds[i] = (uint8_t)((x / 8 + y / 12) % 2);
    }
    std::vector<uint8_t> intensity(64 * 64, terrain.intensity);
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.push_back({MAP_COMPONENT_TERRAIN, TEST_MAP_DATA, TEST_MAP_BLOATED, TestTerrainBloated(t, intensity)});
    chunks.push_back({MAP_COMPONENT_TERRAIN, TEST_MAP_DEPENDENCIES, TEST_MAP_BLOATED, TestMapDependencies(names)});
    std::filesystem::path map = folder / terrain.mapName;
    TestWriteFile(map, TestMapFileMake(3, chunks));
    return map.u16string();
}
