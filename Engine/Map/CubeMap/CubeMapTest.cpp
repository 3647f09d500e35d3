#include "Engine/Map/CubeMap/CubeMap.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestDdsCube.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"

#include <string.h>
#include <string>
#include <utility>
#include <vector>

namespace {

const uint32_t kFaces[6] = {0xFF0000FF, 0xFF00FF00, 0xFFFF0000, 0xFF00FFFF, 0xFFFF00FF, 0xFFFFFF00};

class CubeMap : public TestGrDeviceFixture {
protected:
    CubeMaps* Load(const std::vector<TestMapCubeSample>& samples) {
        std::string chunk = TestMapCubeMaps(samples);
        return CubeMapLoad((uint32_t)chunk.size(), chunk.data(), nullptr);
    }
    // The format and first 8 bytes of face 0 (one compressed block of a one-colour cube).
    static std::pair<uint32_t, uint64_t> Face0(HGrTextureCube texture) {
        CIGrTexture* t = IGrTextureCubeGet(texture);
        void* bits = nullptr;
        uint32_t format = 0;
        Coord2u dims;
        static_cast<CIGrTextureCubeData*>(t->m_object)->GetFaceLevel(0, 0, &bits, &format, &dims);
        uint64_t block = 0;
        if (bits)
            memcpy(&block, bits, 8);
        return {format, block};
    }
    // The same as a one-colour cube of color.
    static bool IsColor(HGrTextureCube texture, uint32_t color) {
        HGrTextureCube reference = GrBuildColorTextureCube(color, 0);
        bool same = Face0(texture) == Face0(reference);
        HandleClose(reference);
        return same;
    }
};

TEST_F(CubeMap, WithoutSamplesTheGreyFallbackOneHandleEveryCall) {
    CubeMaps* cubeMaps = CubeMapCreate();
    HGrTextureCube a = CubeMapGetNearest(cubeMaps, Vec3{0, 0, 0});
    ASSERT_TRUE(a);
    EXPECT_EQ(CubeMapGetNearest(cubeMaps, Vec3{1000, 5, 0}), a);
    EXPECT_TRUE(IsColor(a, 0xFF808080));
    EXPECT_FALSE(IsColor(a, 0xFFFFFFFF));
    EXPECT_EQ(CubeMapGet(cubeMaps, 1), nullptr);
    EXPECT_EQ(CubeMapGet(nullptr, 1), nullptr);
    CubeMapDestroy(cubeMaps);
}

TEST_F(CubeMap, TheNearestSampleWinsAndTheFirstOfEqualDistances) {
    std::string dds = TestDdsCube(4, kFaces);
    CubeMaps* cubeMaps = Load({{10, 0, 0, 1, dds}, {-10, 0, 0, 0, dds}, {0, 0, 100, 0, dds}});
    ASSERT_TRUE(cubeMaps);
    ASSERT_EQ(cubeMaps->samples.Count(), 3u);
    HGrTextureCube first = cubeMaps->samples[0].texture, second = cubeMaps->samples[1].texture;
    EXPECT_NE(first, second);
    EXPECT_FALSE(IsColor(first, 0xFFFFFFFF));
    EXPECT_EQ(CubeMapGetNearest(cubeMaps, Vec3{0, 0, 0}), first);  // a tie
    EXPECT_EQ(CubeMapGetNearest(cubeMaps, Vec3{-1, 0, 0}), second);
    EXPECT_EQ(CubeMapGetNearest(cubeMaps, Vec3{0, 0, 90}), cubeMaps->samples[2].texture);
    EXPECT_FALSE(cubeMaps->fallback);

    // Kind 1: a new reference to the first sample, which is marked; other kinds nothing.
    HGrTextureCube kind1 = CubeMapGet(cubeMaps, 1);
    ASSERT_TRUE(kind1);
    EXPECT_EQ(IGrTextureCubeGet(kind1), IGrTextureCubeGet(first));
    HandleClose(kind1);
    EXPECT_EQ(CubeMapGet(cubeMaps, 0), nullptr);
    EXPECT_EQ(CubeMapGet(cubeMaps, 2), nullptr);
    CubeMapDestroy(cubeMaps);

    // An unmarked first sample gives nothing.
    cubeMaps = Load({{0, 0, 0, 0, dds}, {5, 0, 0, 1, dds}});
    ASSERT_TRUE(cubeMaps);
    EXPECT_EQ(CubeMapGet(cubeMaps, 1), nullptr);
    CubeMapDestroy(cubeMaps);
}

TEST_F(CubeMap, BadChunksFailAndABadTextureIsLoggedAndWhite) {
    std::string dds = TestDdsCube(4, kFaces);
    TestMapCubeSample overrun = {0, 0, 0, 0, dds};
    overrun.declaredSize = (uint32_t)dds.size() + 2;
    EXPECT_FALSE(Load({overrun}));
    std::string good = TestMapCubeMaps({{0, 0, 0, 0, dds}});
    const std::string bad[] = {good.substr(0, good.size() - 1), "CUBF" + good.substr(4),
                               good.substr(0, 4) + std::string("\1\0\0\0", 4) + good.substr(8), ""};
    for (const std::string& chunk : bad)
        EXPECT_FALSE(CubeMapLoad((uint32_t)chunk.size(), chunk.data(), nullptr));

    CubeMaps* empty = Load({});
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->samples.Count(), 0u);
    CubeMapDestroy(empty);

    TestLogLines log;
    CubeMaps* cubeMaps = Load({{0, 0, 0, 1, "not a DDS file"}, {0, 0, 0, 0, TestDdsCube(4, kFaces, false)}});
    ASSERT_TRUE(cubeMaps);
    ASSERT_EQ(cubeMaps->samples.Count(), 2u);
    std::vector<std::string> errors = log.ReadErrors();
    EXPECT_EQ(errors, (std::vector<std::string>(2, "Failed to load cubeMap sample cube texture data.")));
    for (unsigned i = 0; i < 2; ++i)
        EXPECT_TRUE(IsColor(cubeMaps->samples[i].texture, 0xFFFFFFFF)) << i;
    CubeMapDestroy(cubeMaps);
}

TEST_F(CubeMap, TheMapAnswersThroughItsFacade) {
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.push_back({MAP_COMPONENT_CUBE_MAP, TEST_MAP_DATA, TEST_MAP_BLOATED,
                      TestMapCubeMaps({{0, 0, 0, 1, TestDdsCube(4, kFaces)}})});
    std::string file = TestMapFileMake(3, chunks);
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
    ASSERT_TRUE(map);
    PropSetSlot(PROP_SLOT_MAP, map);
    EXPECT_EQ(MapGetNearestCubeMap(Vec3{5, 5, 5}), map->cubeMap->samples[0].texture);
    HGrTextureCube kind1 = MapGetCubeMap(1);
    EXPECT_TRUE(kind1);
    HandleCloseOptional(kind1);
    MapDestroy();
}

}  // namespace

namespace {

// The map load (and its fuzz target) runs without a device as well.
TEST(CubeMapWithoutADevice, SamplesAndTheirFallbacksAreMade) {
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.push_back({MAP_COMPONENT_CUBE_MAP, TEST_MAP_DATA, TEST_MAP_BLOATED,
                      TestMapCubeMaps({{0, 0, 0, 1, TestDdsCube(4, kFaces)}, {1, 0, 0, 0, "bad"}})});
    std::string file = TestMapFileMake(3, chunks);
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
    ASSERT_TRUE(map);
    EXPECT_EQ(map->cubeMap->samples.Count(), 2u);
    EXPECT_TRUE(map->cubeMap->samples[1].texture);
    MapDataDestroy(map);
}

}  // namespace
