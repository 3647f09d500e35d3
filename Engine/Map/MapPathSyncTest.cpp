// A map's path data carry the game server's check: data that failed it still load, and the
// map reports them out of sync until a map with matching data loads.

#include "Engine/Map/MapPathSync.h"

#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Engine/Map/Path/PathTestPlans.h"
#include "Tests/Support/TestMapFile.h"
#include "Tests/Support/TestPathChunk.h"

#include <gtest/gtest.h>

namespace {

MapObject* LoadWithPath(uint8_t mismatch) {
    TestPathChunk plan = path_test::Ground({path_test::Box(0, 2000, 0, 2000)});
    plan.mismatch = mismatch;
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.push_back({MAP_COMPONENT_PATH, TEST_MAP_DATA, TEST_MAP_BLOATED, TestPathBloated(plan)});
    std::string file = TestMapFileMake(3, chunks);
    MsProgress progress(nullptr, nullptr);
    return MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
}

TEST(MapPathSync, FollowsTheLastLoadedPathData) {
    MapObject* outOfSync = LoadWithPath(1);
    ASSERT_TRUE(outOfSync);
    EXPECT_TRUE(outOfSync->path) << "the data still load";
    EXPECT_FALSE(MapIsPathInSync());
    MapDataDestroy(outOfSync);

    MapObject* inSync = LoadWithPath(0);
    ASSERT_TRUE(inSync);
    EXPECT_TRUE(MapIsPathInSync());
    MapDataDestroy(inSync);

    // A map without path data of its own gets empty ones, which match.
    MapSetPathInSync(false);
    std::string file = TestMapFileMake(3, TestMapSmallest(TEST_MAP_BLOATED));
    MsProgress progress(nullptr, nullptr);
    MapObject* empty = MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
    ASSERT_TRUE(empty);
    EXPECT_TRUE(MapIsPathInSync());
    MapDataDestroy(empty);
}

}  // namespace
