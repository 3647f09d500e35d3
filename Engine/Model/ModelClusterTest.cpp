#include "Engine/Model/ModelCluster.h"

#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A cluster geometry: boxes geosets, one layered material of one layer that draws its texture.
TestModelGeometry ClusterGeometry(uint32_t boxes, uint8_t mtlFlags = 1) {
    TestModelGeometry g = ModelTestBoxes(boxes);
    g.layered[0].mtlFlags = mtlFlags;
    TestModelShader layer;
    layer.texOp = 4;
    g.layered[0].shaders = {layer};
    return g;
}

class ModelClusters : public ModelTestFixture {
protected:
    ModelClusters() : ModelTestFixture("ModelClusterTest") {}
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(ModelTestFixture::SetUp());
        m_folder = TestMakeTempFolder("ModelClusterTest");
    }
    void TearDown() override {
        ModelTestFixture::TearDown();
        std::filesystem::remove_all(m_folder);
    }
    std::u16string Write(const std::string& relative, const TestModelGeometry& g,
                         const std::u16string& texture = u"leaf.dds") {
        const std::filesystem::path path = m_folder / relative;
        std::filesystem::create_directories(path.parent_path());
        const TestModelSkeleton s;
        TestModelNames names;
        names.textures = {texture};
        TestWriteFile(path, TestModelExpanded(&g, &s, names));
        const std::string text = path.string();
        return std::u16string(text.begin(), text.end());
    }
    struct Result {
        std::vector<HGrGeoset> geosets;
        std::vector<uint32_t> indices, flags;
        std::vector<HGrTexture> textures;
        uint32_t textureCount = 0;
    };
    static Result Get(const std::vector<std::u16string>& files) {
        Result r;
        const size_t n = files.size();
        std::vector<const char16_t*> names;
        for (const auto& f : files)
            names.push_back(f.c_str());
        r.geosets.assign(n, (HGrGeoset)1);
        r.indices.assign(n, 99);
        r.flags.assign(n, 99);
        r.textures.assign(n, (HGrTexture)1);
        GetClusterInfo((uint32_t)n, names.data(), r.geosets.data(), &r.textureCount, r.indices.data(),
                       r.textures.data(), r.flags.data());
        return r;
    }
    static void Close(Result* r) {
        for (HGrGeoset g : r->geosets)
            HandleCloseOptional(g);
        for (HGrTexture t : r->textures)
            HandleCloseOptional(t);
    }

    std::filesystem::path m_folder;
    TestLogLines m_log;
};

}  // namespace

// Files sharing a texture name in one folder share one texture; the same name in another
// folder is another texture. Each file gets its geoset and its flags; the textures past the
// count are cleared; the geometries loaded for the call are gone after it.
TEST_F(ModelClusters, SharedTexturesAreLoadedOncePerFolder) {
    TestModelGeometry tagged = ClusterGeometry(1);
    tagged.classFlags = 0x1000;
    const std::vector<std::u16string> files = {Write("a/grass.mdl", ClusterGeometry(1)), Write("a/fern.mdl", tagged),
                                               Write("b/grass.mdl", ClusterGeometry(1))};
    Result r = Get(files);
    EXPECT_EQ(r.textureCount, 2u);
    EXPECT_EQ(r.indices, (std::vector<uint32_t>{0, 0, 1}));
    EXPECT_EQ(r.flags, (std::vector<uint32_t>{0, MODEL_CLUSTER_FLAG_CLASS_1000, 0}));
    for (HGrGeoset g : r.geosets)
        EXPECT_NE(g, nullptr);
    EXPECT_EQ(r.textures[2], nullptr);
    for (const auto& f : files)
        EXPECT_FALSE(ModelFileIsLoaded(MODEL_FILE_KIND_GEOMETRY, f.c_str()));
    // The texture files do not exist, which their loads log; no file failed.
    for (const auto& line : m_log.ReadErrors())
        EXPECT_EQ(line.find("GetClusterInfo"), std::string::npos) << line;
    Close(&r);
}

// A file with two geosets is logged and gets index 0, and, like a missing file, no geoset and
// flags 0; a layered material that culls is taken, with a line.
TEST_F(ModelClusters, UnusableFilesAreLoggedAndGetNothing) {
    const std::vector<std::u16string> files = {Write("two.mdl", ClusterGeometry(2)),
                                               Write("culled.mdl", ClusterGeometry(1, 0)), u"missing.mdl"};
    m_log.Read();
    Result r = Get(files);
    const std::vector<std::string> lines = m_log.Read();
    const std::string two(files[0].begin(), files[0].end()), culled(files[1].begin(), files[1].end());
    bool failed = false, culling = false;
    for (const auto& line : lines) {
        failed = failed || line == "2:Model: GetClusterInfo failed on '" + two + "' (undefined)";
        culling = culling || line == "1:ClusterModel '" + culled + "' doesn't use GR_MATERIAL_DISABLE_CULLING";
    }
    EXPECT_TRUE(failed);
    EXPECT_TRUE(culling);
    EXPECT_EQ(r.geosets[0], nullptr);
    EXPECT_NE(r.geosets[1], nullptr);
    EXPECT_EQ(r.geosets[2], nullptr);
    EXPECT_EQ(r.indices, (std::vector<uint32_t>{0, 0, 0}));
    EXPECT_EQ(r.flags[0], 0u);
    EXPECT_EQ(r.flags[2], 0u);
    EXPECT_EQ(r.textureCount, 1u);
    Close(&r);
}
