// The clusters built from real cluster model files written to disk: their geosets and flags
// reach the cluster records, files sharing a texture share its atlas slot, and a file that
// gives no cluster geometry becomes the white quad with a slot of its own.

#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrGeoset.h"
#include "Engine/Map/MapVis.h"
#include "Engine/Map/Zones/ZnMapCluster.h"
#include "Engine/Map/Zones/ZnTestFixture.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using namespace ZnTest;

TestModelGeometry ClusterGeometry(uint32_t boxes, uint32_t classFlags = 0) {
    TestModelGeometry g = ModelTestBoxes(boxes);
    g.layered[0].mtlFlags = 1;  // no culling
    TestModelShader layer;
    layer.texOp = 4;
    g.layered[0].shaders = {layer};
    g.classFlags = classFlags;
    return g;
}

class ZonesClusterModels : public ModelTestFixture {
protected:
    ZonesClusterModels() : ModelTestFixture("ZonesClusterModelTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        m_folder = TestMakeTempFolder("ZonesClusterModelTest");
    }
    void TearDown() override {
        ModelTestFixture::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    std::u16string Write(const std::string& name, const TestModelGeometry& g, const std::u16string& texture) {
        const std::filesystem::path path = m_folder / name;
        const TestModelSkeleton s;
        TestModelNames names;
        names.textures = {texture};
        TestWriteFile(path, TestModelExpanded(&g, &s, names));
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }
    std::filesystem::path m_folder;
};

TEST_F(ZonesClusterModels, FilesGiveTheirGeometryAndFlagsAndShareTheirTexturesSlot) {
    TestLogLines log;
    const std::vector<std::u16string> files = {Write("grass.mdl", ClusterGeometry(1), u"leaf.dds"),
                                               Write("fern.mdl", ClusterGeometry(1, 0x1000), u"leaf.dds"),
                                               Write("two.mdl", ClusterGeometry(2), u"bark.dds")};
    Fixture f;
    TestZonesChunk chunk;
    TestZoneDef def;
    def.id = 1;
    def.layers = {Layer(4, 4, 1, 0, {0, 0, 0})};
    chunk.defs = {def};
    chunk.texSizes = {{0, 1, 2}, {1, 1, 1}};  // 16 x 8 each
    std::string stripped = TestZonesStripped(chunk, {{1, 7, 32768, {{0, 0}, {0, 6144}, {6144, 6144}, {6144, 0}}}});
    TArray<uint8_t> bloated;
    ASSERT_EQ(ZonesBloat(f.rect, 0, (uint32_t)stripped.size(), stripped.data(), &bloated), 1);
    std::u16string names;
    for (const std::u16string& file : files) {
        names += file;
        names.push_back(0);
    }
    names.push_back(0);
    f.zones = ZonesCreateFromData(f.rect, 0, bloated.Count(), bloated.Ptr(), names.c_str());
    ASSERT_TRUE(f.zones);
    ZonesSetTerrain(f.zones, f.terrain);
    const ZoneMap& map = f.zones->zoneMap;
    ASSERT_EQ(map.clusterModels.Count(), 4u);
    auto vertices = [](HandleRec* geoset) {
        auto* object = static_cast<CIGrGeoset*>(HandleGetObject(geoset, GR_GEOSET_ACCESS_KEY));
        return object ? object->m_data->m_vertexCount : 0u;
    };
    // The boxes' geometry, not the four-vertex quad; the two-geoset file has none of its own.
    EXPECT_GT(vertices(map.clusterModels[1].geoset), 4u);
    EXPECT_GT(vertices(map.clusterModels[2].geoset), 4u);
    EXPECT_EQ(vertices(map.clusterModels[3].geoset), 4u);
    EXPECT_EQ(map.clusterModels[1].flags, 0u);
    EXPECT_EQ(map.clusterModels[2].flags, (uint32_t)CLUSTER_FLAG_ANIMATED);  // the class flag 0x1000
    EXPECT_EQ(map.clusterModels[3].flags, 0u);
    // One slot for leaf.dds, another for the white quad's texture: two 16 x 8 halves of a
    // 16 x 16 atlas.
    for (int k = 0; k < 3; ++k) {
        EXPECT_FLOAT_EQ(map.clusterModels[1].uRow[k], map.clusterModels[2].uRow[k]) << k;
        EXPECT_FLOAT_EQ(map.clusterModels[1].vRow[k], map.clusterModels[2].vRow[k]) << k;
    }
    for (unsigned i : {1u, 3u}) {
        EXPECT_FLOAT_EQ(map.clusterModels[i].uRow[0], 1) << i;
        EXPECT_FLOAT_EQ(map.clusterModels[i].vRow[1], 0.5f) << i;
    }
    EXPECT_FLOAT_EQ(map.clusterModels[1].vRow[2] + map.clusterModels[3].vRow[2], 0.5f);
    // The clusters swaying where the fern grows, built from the files' geometry.
    MapVisSetAllVisible();
    f.MoveTo(3000, 3000);
    unsigned built = 0;
    for (unsigned i = 0; i < map.clusters.Count(); ++i)
        built += map.clusters[i].model != nullptr;
    EXPECT_GT(built, 0u);
    for (const std::string& line : log.ReadErrors())
        EXPECT_EQ(line.find("texture index"), std::string::npos) << line;
}

}  // namespace
