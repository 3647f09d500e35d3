#include "Engine/Map/Occluders/Occluders.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Services/Rect.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapFile.h"
#include "Engine/Map/MapObject.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestMapFile.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A unit square about (x, y, z), in the plane x = const.
TestMapOccluder Square(uint32_t id, float x, float y, float z) {
    return {id, {{x, y - 1, z - 1}, {x, y + 1, z - 1}, {x, y + 1, z + 1}, {x, y - 1, z + 1}}};
}

Occluders* Load(const std::string& chunk) {
    return OccludersLoad((uint32_t)chunk.size(), chunk.data());
}

std::vector<uint32_t> Found(Occluders* occluders, const Vec3& point) {
    TArray<Vec3> corners;
    unsigned count = 99;
    OccludersGather(occluders, point, &corners, &count);
    EXPECT_EQ(corners.Count(), count * 4);
    std::vector<uint32_t> ids;
    for (unsigned i = 0; i < count; ++i)
        for (unsigned k = 0; k < occluders->planes.Count(); ++k)
            if (occluders->planes[k]->corners[0].x == corners[4 * i].x &&
                occluders->planes[k]->corners[0].y == corners[4 * i].y)
                ids.push_back(occluders->planes[k]->id);
    return ids;
}

TEST(Occluders, NoneGathersNothingAndCountZeroLoads) {
    Occluders* empty = OccludersCreate();
    EXPECT_TRUE(Found(empty, Vec3{0, 0, 0}).empty());
    OccludersDestroy(empty);
    OccludersDestroy(nullptr);

    Occluders* loaded = Load(TestMapOccluders({}));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->planes.Count(), 0u);
    EXPECT_TRUE(Found(loaded, Vec3{0, 0, 0}).empty());
    OccludersDestroy(loaded);
}

TEST(Occluders, ACentreExactly20000AwayIsFoundAndOneFurtherIsNot) {
    Occluders* occluders = Load(TestMapOccluders({Square(1, 20000, 0, 0), Square(2, 0, 20001, 0), Square(3, 5, 5, 5),
                                                  Square(4, -19999, 0, 0), Square(5, 0, 0, -30000)}));
    ASSERT_TRUE(occluders);
    EXPECT_EQ(occluders->planes[0]->center.x, 20000.f);
    std::vector<uint32_t> ids = Found(occluders, Vec3{0, 0, 0});
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (std::vector<uint32_t>{1, 3, 4}));
    // Far away: nothing, whatever the tree looks like.
    EXPECT_TRUE(Found(occluders, Vec3{1e6f, 0, 0}).empty());
    OccludersDestroy(occluders);
}

TEST(Occluders, AGatherFindsWhatABruteForceSearchFinds) {
    Occluders* occluders = OccludersCreate();
    TArray<Vec3> corners;
    for (unsigned i = 0; i < 200; ++i) {
        float x = (float)((i * 7919) % 100000) - 50000, y = (float)((i * 104729) % 100000) - 50000;
        corners.Trim(0);
        for (unsigned k = 0; k < 4; ++k)
            corners.Add(Vec3{x + (k & 1 ? 10.f : -10.f), y + (k & 2 ? 10.f : -10.f), 0});
        OccludersAddPlane(occluders, corners, i);
    }
    for (Vec3 p : {Vec3{0, 0, 0}, Vec3{30000, -20000, 0}, Vec3{-49000, 49000, 500}}) {
        std::vector<uint32_t> ids = Found(occluders, p), expected;
        for (unsigned i = 0; i < occluders->planes.Count(); ++i) {
            const Vec3& c = occluders->planes[i]->center;
            float d2 = (c.x - p.x) * (c.x - p.x) + (c.y - p.y) * (c.y - p.y) + (c.z - p.z) * (c.z - p.z);
            if (d2 <= OCCLUDERS_RANGE * OCCLUDERS_RANGE)
                expected.push_back(i);
        }
        std::sort(ids.begin(), ids.end());
        EXPECT_EQ(ids, expected);
    }
    OccludersDestroy(occluders);
}

TEST(Occluders, ATieGoesToTheSecondChild) {
    Occluders* occluders = Load(TestMapOccluders({Square(1, 0, 0, 0), Square(2, 0, 10, 0), Square(3, 0, 5, 0)}));
    ASSERT_TRUE(occluders);
    Found(occluders, Vec3{0, 0, 0});  // builds the tree
    const OccluderNode* root = occluders->root;
    ASSERT_TRUE(root);
    EXPECT_EQ(root->m_planes[0]->id, 1u);
    EXPECT_EQ(root->m_planes[1]->id, 2u);
    EXPECT_FALSE(root->m_children[0]);
    ASSERT_TRUE(root->m_children[1]);
    EXPECT_EQ(root->m_children[1]->m_planes[0]->id, 3u);
    EXPECT_FLOAT_EQ(root->m_radius[1], 5);
    EXPECT_EQ(root->m_radius[0], 0.f);
    OccludersDestroy(occluders);
}

TEST(Occluders, BadChunksFailAndOddCornerCountsAreDropped) {
    std::string good = TestMapOccluders({Square(1, 0, 0, 0)});
    const struct {
        const char* name;
        std::string chunk;
    } bad[] = {
        {"overrun", good.substr(0, good.size() - 2)},
        {"no end tag", good.substr(0, good.size() - 1)},
        {"more declared", TestMapOccluders({Square(1, 0, 0, 0)}, 2)},
        {"magic", "BCUG" + good.substr(4)},
        {"version", good.substr(0, 4) + std::string("\2\0\0\0", 4) + good.substr(8)},
        {"start tag", good.substr(0, 8) + "\1" + good.substr(9)},
        {"empty", ""},
    };
    for (const auto& c : bad)
        EXPECT_FALSE(Load(c.chunk)) << c.name;

    TestLogLines log;
    TestMapOccluder triangle = {7, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}};
    Occluders* occluders = Load(TestMapOccluders({triangle, Square(2, 0, 0, 0)}));
    ASSERT_TRUE(occluders);
    ASSERT_EQ(occluders->planes.Count(), 1u);
    EXPECT_EQ(occluders->planes[0]->id, 2u);
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("occluder 7 has 3 corners"), std::string::npos);
    OccludersDestroy(occluders);
}

// The main pass hands the occluders near the camera to the device: five planes per quad,
// captured with the models' frustum.
class OccludersOnTheDevice : public TestGrDeviceFixture {};

TEST_F(OccludersOnTheDevice, TheCornersReachTheDevice) {
    std::vector<TestMapChunk> chunks = TestMapSmallest(TEST_MAP_BLOATED);
    chunks.push_back({MAP_COMPONENT_OCCLUDERS, TEST_MAP_DATA, TEST_MAP_BLOATED,
                      TestMapOccluders({Square(1, 100, 0, 0), Square(2, 200, 0, 0), Square(3, 50000, 0, 0)})});
    std::string file = TestMapFileMake(3, chunks);
    MsProgress progress(nullptr, nullptr);
    MapObject* map = MapDataLoad(MAP_TYPE_CLIENT, u"Test.map", 0, (uint32_t)file.size(), file.data(), &progress);
    ASSERT_TRUE(map);
    PropSetSlot(PROP_SLOT_MAP, map);

    Vec3 direction;
    MapUpdate(0, Vec3{0, 0, 0}, Vec3{100, 0, 0}, Vec3{0, 0, 1}, &direction);
    HGrMaterial material = GrBuildColorMaterial(0xFFFFFFFF);
    HGrModel model = GrBuildQuad(RectF{0, 0, 1, 1}, 0, 1, material);
    TArray<HGrModel> models;
    models.Add(model);
    MapRender(0, &models, nullptr, nullptr, nullptr);
    const CGrFrustum* frustum = IGrModelGet(model)->m_frustum;
    ASSERT_TRUE(frustum);
    EXPECT_EQ(frustum->m_occluders.Count(), 2 * GR_OCCLUDER_PLANES);

    HandleClose(model);
    HandleClose(material);
    MapDestroy();
}

}  // namespace
