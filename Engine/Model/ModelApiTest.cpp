#include "Engine/Model/ModelApi.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrModel.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"

#include <string>
#include <vector>

namespace {

// What the test loader answers: the file it loads, and whether it fails after making its
// models all the same.
constexpr uint32_t LOADABLE_FILE = 0x1234;
bool s_failAfterMaking;
std::vector<uint32_t> s_loaded;

HGrModel BoxModel() {
    HGrGeoset box = GrBuildBox({-1, -1, -1}, {1, 1, 1});
    HGrMaterial material = GrBuildColorMaterial(0xFF80C040);
    HGrModel model = GrModelCreate(1, &box, &material, nullptr, nullptr);
    HandleClose(box);
    HandleClose(material);
    return model;
}

bool LoadBoxes(const char16_t* fileName, uint32_t flags, TArray<HGrModel>* models) {
    unsigned stream = 0;
    const uint32_t fileId = ExtractArchiveFileId(fileName, &stream);
    (void)flags;
    s_loaded.push_back(fileId);
    if (fileId != LOADABLE_FILE)
        return false;
    models->Add(BoxModel());
    models->Add(BoxModel());
    return !s_failAfterMaking;
}

class ModelInstances : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TestGrDeviceFixture::SetUp();
        s_failAfterMaking = false;
        s_loaded.clear();
        m_handles = HandleGetLiveCount();
    }
    void TearDown() override {
        IModelSetFileLoader(nullptr);
        TestGrDeviceFixture::TearDown();
        IGrModelShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    static HModel Create(uint32_t fileId) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileId);
        return ModelCreate(path, {0, 0, 0}, 50, nullptr);
    }
    static std::vector<HGrModel> Animate(HModel model, float seconds) {
        TArray<HGrModel> models;
        ModelAnimate(model, seconds, &models, 0);
        return std::vector<HGrModel>(models.Ptr(), models.Ptr() + models.Count());
    }

    PropContext* m_context = nullptr;
    unsigned m_handles = 0;
    TestLogLines m_log;
};

}  // namespace

// A file that cannot be loaded still makes an instance, one that is not built, yields the
// placeholder alone and says why; whatever a failing loader made is not kept (every handle is
// closed again).
TEST_F(ModelInstances, AFileThatCannotBeLoadedYieldsThePlaceholder) {
    struct Case {
        const char* name;
        bool loader;
        uint32_t fileId;
        bool failAfterMaking;
    };
    const Case cases[] = {
        {"no loader yet", false, LOADABLE_FILE, false},
        {"the loader refuses the file", true, 0x99, false},
        {"the loader fails after making models", true, LOADABLE_FILE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        IModelSetFileLoader(c.loader ? LoadBoxes : nullptr);
        s_failAfterMaking = c.failAfterMaking;
        HModel model = Create(c.fileId);
        ASSERT_NE(model, nullptr);
        EXPECT_FALSE(ModelIsBuilt(model));
        EXPECT_EQ(IModelGetFlags(model),
                  50u | MODEL_INSTANCE_FLAG_ORIENTED | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
        const std::vector<HGrModel> shown = Animate(model, 0);
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(Animate(model, 0.5f), shown);
        // The cylinder of radius 36 standing from z = -72 to 0 on the position, not a box.
        const CGrModel* placeholder = IGrModelGet(shown[0]);
        unsigned spheres = 0;
        const GrVec4* sphere = nullptr;
        IGrModelGetBounds(placeholder, &spheres, &sphere);
        ASSERT_EQ(placeholder->m_combinedBound.Count(), 1u);
        const GrBound& bound = placeholder->m_combinedBound[0];
        EXPECT_NEAR(bound.m_center.z, -36.0f, 1e-4f);
        EXPECT_NEAR(bound.m_boxExtent.x, 36.0f, 1e-4f);
        EXPECT_NEAR(bound.m_boxExtent.z, 36.0f, 1e-4f);
        const std::string expected = "Model file 0x" + [&] {
            char hex[16];
            snprintf(hex, sizeof(hex), "%06x", c.fileId);
            return std::string(hex);
        }() + " cannot be loaded: the instance shows the placeholder.";
        EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{expected});
        HandleClose(model);
        EXPECT_EQ(HandleGetLiveCount(), m_handles);
    }
}

// A loaded file's graphics models come out of every animation, appended to what the list
// holds, and stay the instance's: they live until the instance is closed.
TEST_F(ModelInstances, AnimatingAppendsTheInstancesOwnGraphicsModels) {
    IModelSetFileLoader(LoadBoxes);
    HModel model = Create(LOADABLE_FILE);
    EXPECT_EQ(s_loaded, std::vector<uint32_t>{LOADABLE_FILE});
    EXPECT_TRUE(m_log.ReadErrors().empty());
    const std::vector<HGrModel> first = Animate(model, 0);
    ASSERT_EQ(first.size(), 2u);
    EXPECT_EQ(Animate(model, 0.1f), first);

    HGrModel other = BoxModel();
    TArray<HGrModel> list;
    list.Add(other);
    ModelAnimate(model, 0, &list, 0);
    ASSERT_EQ(list.Count(), 3u);
    EXPECT_EQ(list[0], other);
    EXPECT_EQ(list[1], first[0]);
    EXPECT_EQ(list[2], first[1]);
    HandleClose(other);

    // Two more instances of the same file get graphics models of their own.
    HModel second = Create(LOADABLE_FILE);
    const std::vector<HGrModel> theirs = Animate(second, 0);
    ASSERT_EQ(theirs.size(), 2u);
    EXPECT_NE(theirs[0], first[0]);
    HandleClose(second);
    HandleClose(model);
    EXPECT_EQ(HandleGetLiveCount(), m_handles);
}

// Playing a sequence starts it from its beginning; animations move its time forward only.
TEST_F(ModelInstances, ASequencePlaysFromItsStartAndAnimationAdvancesIt) {
    HModel model = Create(7);
    float seconds = -1;
    EXPECT_EQ(IModelGetSequence(model, &seconds), 0u);
    EXPECT_EQ(seconds, 0.0f);
    ModelPlaySequence(model, 12, 0);
    Animate(model, 0.25f);
    Animate(model, 0.5f);
    Animate(model, -3);
    EXPECT_EQ(IModelGetSequence(model, &seconds), 12u);
    EXPECT_FLOAT_EQ(seconds, 0.75f);
    ModelPlaySequence(model, 3, 1);
    EXPECT_EQ(IModelGetSequence(model, &seconds), 3u);
    EXPECT_EQ(seconds, 0.0f);
    HandleClose(model);
}

// The instance keeps its own duplicates of the blit textures it was given, and closes them.
TEST_F(ModelInstances, TheBlitTexturesAreTheInstancesOwnDuplicates) {
    IModelSetFileLoader(LoadBoxes);
    HGrTexture texture = GrBuildColorTexture(0xFF204080);
    const HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {nullptr, texture, nullptr, nullptr, nullptr, texture};
    const unsigned handles = HandleGetLiveCount();
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, LOADABLE_FILE);
    HModel model = ModelCreate(path, {1, 2, 3}, 0, blits);
    // Its handle, two boxes and two texture duplicates.
    EXPECT_EQ(HandleGetLiveCount(), handles + 5);
    HandleClose(texture);
    EXPECT_TRUE(ModelIsBuilt(model));
    EXPECT_EQ(IModelGetFlags(model),
              MODEL_INSTANCE_FLAG_ORIENTED | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY | MODEL_INSTANCE_FLAG_BUILT);
    HandleClose(model);
    EXPECT_EQ(HandleGetLiveCount(), m_handles);
}
