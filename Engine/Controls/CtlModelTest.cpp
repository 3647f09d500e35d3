#include "Engine/Controls/CtlModel.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"
#include "Engine/Model/ModelLoad.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestLogLines.h"

#include <memory>
#include <vector>

namespace {

constexpr unsigned DRAG_MODEL_LAYER = 4;
constexpr uint32_t BOX_FILE = 0x501;
constexpr uint32_t MISSING_FILE = 0x502;

HGrModel BoxModel() {
    HGrGeoset box = GrBuildBox({-1, -1, -1}, {1, 1, 1});
    HGrMaterial material = GrBuildColorMaterial(0xFF40A0E0);
    HGrModel model = GrModelCreate(1, &box, &material, nullptr, nullptr);
    HandleClose(box);
    HandleClose(material);
    return model;
}

// The model file BOX_FILE, written to the test's archive, is one box; MISSING_FILE is not
// there.
std::string BoxFile() {
    const float minPoint[3] = {-1, -1, -1}, maxPoint[3] = {1, 1, 1};
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    geometry.geosets = {TestModelBox(minPoint, maxPoint, 0)};
    const TestModelSkeleton skeleton;
    return TestModelExpanded(&geometry, &skeleton);
}

// The graphics models the control's instance draws with, none without an instance.
std::vector<HGrModel> Shows(uint32_t id) {
    HModel model = ICtl3dModelGetModel(id);
    if (!model)
        return {};
    TArray<HGrModel> models;
    ModelAnimate(model, 0, &models, 0);
    return std::vector<HGrModel>(models.Ptr(), models.Ptr() + models.Count());
}

class ModelControls : public LayoutFixture {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        // A closed instance's file records wait on the model clock.
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        LayoutFixture::SetUp();
        IGrTransformResetStacks();
        m_driver = std::make_unique<CGrDdiRecorder>(GR_INTERFACE_DX9);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        IFrameCacheSetDevice(m_device);
        PropContextSet(nullptr);
        ASSERT_TRUE(m_archive.Create("CtlModelTest"));
        PropContextSet(m_context);
        ASSERT_TRUE(TestModelWriteArchive(BOX_FILE, 2, BoxFile()));
        m_parent = MakeLaidOut(m_rootId, 0, 0, 400, 400);
        s_testFrameCalls.clear();
    }
    void TearDown() override {
        LayoutFixture::TearDown();
        ModelFileCacheShutdown();
        ModelShutdown();
        IFrameCacheSetDevice(nullptr);
        IGrTransformResetStacks();
        IGrTransformShutdown();
        // The device's end reads the clock, which this context does not run.
        PropContextSet(nullptr);
        m_archive.Close();
        HandleCloseOptional(m_device);
        m_driver.reset();
        IGrDeviceForgetChoice();
        IGrModelShutdown();
        IGrIdShutdown();
        PropContextDestroy(m_context);
    }

    static void Tick() {
        FrameLayoutPass();
        FrameContentTick(0);
    }
    // The objects of the drag model's layer.
    static std::vector<CGrModel*> Shown(uint32_t id) {
        const TArray<HGrModel>& layer = IFrameContentGetLayer(IFrameGet(id), DRAG_MODEL_LAYER);
        std::vector<CGrModel*> shown;
        for (unsigned i = 0; i < layer.Count(); ++i)
            shown.push_back(IGrModelGet(layer[i]));
        return shown;
    }

    uint32_t Make3dModel() {
        const uint32_t id = FrameCreate(m_parent, FRAME_STYLE_CLIP, 0, Ctl3dModelProc, 0, nullptr);
        FrameSetRect(id, {50, 50}, {200, 150});
        FrameLayoutPass();
        Ctl3dModelSetEye(id, {0, -10, 0});
        const Vec3 target = {0, 0, 0};
        FrameSendMessage(id, CTL_3DMODEL_MSG_SET_TARGET, (uintptr_t)&target, 0);
        return id;
    }
    static void SetLight(uint32_t id, float intensity, float intensity2) {
        const uint8_t color[3] = {255, 128, 0}, color2[3] = {0, 0, 255};
        Ctl3dModelSetLight(id, {0, 1, 0}, color, intensity, color2, intensity2);
    }

    // One render request as the render cache sends it, then a flush of the device:
    // the loader's boxes that it queued for drawing, with their light zones.
    struct Drawn {
        unsigned count = 0;
        const GrLightZone* zone = nullptr;
    };
    Drawn Render(uint32_t id) {
        const FrameRender3dMsg msg = {0.02f, {0, 0, 1, 1}};
        IFrameSendMessage(IFrameGet(id), FRAME_MSG_RENDER_3D, (uintptr_t)&msg, 0);
        Drawn drawn;
        for (HGrModel model : Shows(id)) {
            const CGrModel* object = IGrModelGet(model);
            if (object->m_renderRefCount) {
                ++drawn.count;
                drawn.zone = object->m_lightZone;
            }
        }
        GrDeviceFlush(m_device);
        return drawn;
    }

    PropContext* m_context = nullptr;
    TestDataArchive m_archive;
    std::unique_ptr<CGrDdiRecorder> m_driver;
    HGrDevice m_device = nullptr;
    uint32_t m_parent = 0;
    TestLogLines m_log;
};

}  // namespace

// The drag model shows a duplicate of its model in layer 4, from its create param or from
// CTL_DRAGMODEL_MSG_SET_MODEL, and none after a null one; it keeps out of the mouse's way.
TEST_F(ModelControls, TheDragModelShowsItsModelAndIgnoresTheMouse) {
    const unsigned handles = HandleGetLiveCount();
    HGrModel box = BoxModel();
    CGrModel* boxObject = IGrModelGet(box);
    const uint32_t given = FrameCreate(m_parent, 0, 0, CtlDragModelProc, (uintptr_t)box, nullptr);
    const uint32_t empty = FrameCreate(m_parent, 0, 0, CtlDragModelProc, 0, nullptr);
    FrameSetRect(given, {10, 10}, {64, 64});
    FrameSetRect(empty, {100, 10}, {64, 64});
    HandleClose(box);
    Tick();
    EXPECT_EQ(Shown(given), std::vector<CGrModel*>{boxObject});
    EXPECT_TRUE(Shown(empty).empty());

    // Created transparent to hit tests; a press or hover sent to it anyway goes nowhere.
    Log();
    for (uint32_t id : {given, empty}) {
        EXPECT_EQ(IFrameGet(id)->mouse.m_flags, 0u);
        FrameMouseMsg press = {};
        press.over = 1;
        IFrameSendMessage(IFrameGet(id), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&press, 0);
        IFrameSendMessage(IFrameGet(id), FRAME_MSG_MOUSE_HOVER, 1, 0);
    }
    EXPECT_EQ(Log({FRAME_MSG_CHILD_NOTIFY}), TestFrameLog{});

    // A model moves over from one control to the other and is emptied again.
    HGrModel moved = (HGrModel)HandleDuplicate(IFrameContentGetLayer(IFrameGet(given), DRAG_MODEL_LAYER)[0]);
    FrameSendMessage(empty, CTL_DRAGMODEL_MSG_SET_MODEL, (uintptr_t)&moved, 0);
    FrameSendMessage(given, CTL_DRAGMODEL_MSG_SET_MODEL, 0, 0);
    HandleClose(moved);
    Tick();
    EXPECT_TRUE(Shown(given).empty());
    EXPECT_EQ(Shown(empty), std::vector<CGrModel*>{boxObject});
    const HGrModel none = nullptr;
    FrameSendMessage(empty, CTL_DRAGMODEL_MSG_SET_MODEL, (uintptr_t)&none, 0);
    Tick();
    EXPECT_TRUE(Shown(empty).empty());

    FrameDestroy(given);
    FrameDestroy(empty);
    IFrameReleaseIds();
    EXPECT_EQ(HandleGetLiveCount(), handles);
}

// The 3-D model control draws only with both a model that yields graphics models and a
// light; before that, a render request draws nothing and does not stop.
TEST_F(ModelControls, The3dModelDrawsOnlyWithAModelAndALight) {
    struct Case {
        const char* name;
        uint32_t fileId;  // 0: none set
        float intensity, intensity2;
        bool lightRemoved;
        unsigned drawn;
    };
    const Case cases[] = {
        {"model and light", BOX_FILE, 1, 0.5f, false, 1},
        {"only the second colour lights", BOX_FILE, 0, 0.5f, false, 1},
        {"no model", 0, 1, 0, false, 0},
        {"no light", BOX_FILE, 0, 0, false, 0},
        {"the light removed again", BOX_FILE, 1, 0, true, 0},
        {"a model file that cannot be loaded: its placeholder", MISSING_FILE, 1, 0, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const unsigned handles = HandleGetLiveCount();
        const uint32_t id = Make3dModel();
        // The light before the model or after it makes no difference; a render before either
        // draws nothing.
        EXPECT_EQ(Render(id).count, 0u);
        if (c.intensity || c.intensity2)
            SetLight(id, c.intensity, c.intensity2);
        if (c.fileId)
            Ctl3dModelSetModel(id, c.fileId);
        if (c.lightRemoved)
            SetLight(id, 0, 0);
        const GrMatrix projection = *GrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
        const GrMatrix view = *GrTransformGetMatrix(GR_TRANSFORM_VIEW);
        const Drawn drawn = Render(id);
        EXPECT_EQ(drawn.count, c.drawn);
        if (drawn.count) {
            // In the control's own zone, which the global lights do not reach.
            ASSERT_NE(drawn.zone, nullptr);
            EXPECT_EQ(drawn.zone->m_flags, GR_LIGHT_ZONE_EXCLUSIVE);
            // Its frustum was captured for the draw.
            EXPECT_NE(IGrModelGet(Shows(id).back())->m_frustum, nullptr);
        }
        // The stacks are as the control found them.
        EXPECT_EQ(memcmp(GrTransformGetMatrix(GR_TRANSFORM_PROJECTION), &projection, sizeof(GrMatrix)), 0);
        EXPECT_EQ(memcmp(GrTransformGetMatrix(GR_TRANSFORM_VIEW), &view, sizeof(GrMatrix)), 0);
        FrameDestroy(id);
        IFrameReleaseIds();
        EXPECT_EQ(HandleGetLiveCount(), handles);
    }
    EXPECT_TRUE(m_log.ReadErrors().empty());
}

// A new model replaces the old instance and its graphics models; a sequence is played on
// the instance that is there.
TEST_F(ModelControls, The3dModelReplacesItsInstanceAndPlaysSequencesOnIt) {
    const uint32_t id = Make3dModel();
    SetLight(id, 1, 0);
    Ctl3dModelSetModel(id, BOX_FILE);
    const unsigned handles = HandleGetLiveCount();
    Ctl3dModelSetModel(id, BOX_FILE);
    // The first instance was closed: the second takes its place, and no more handles.
    EXPECT_EQ(HandleGetLiveCount(), handles);
    ASSERT_EQ(Shows(id).size(), 1u);
    const HGrModel second = Shows(id)[0];
    EXPECT_EQ(Render(id).count, 1u);
    // Set up at its part transform 0 from the identity world matrix.
    const GrMatrix* part = IGrModelGetPartTransform(IGrModelGet(second), 0);
    EXPECT_EQ(part->m[0][0], 1);
    EXPECT_EQ(part->m[0][3], 0);
    Ctl3dModelPlaySequence(id, 4, 0);
    EXPECT_EQ(Render(id).count, 1u);
    FrameDestroy(id);
}

TEST_F(ModelControls, PlayingASequenceBeforeAModelStops) {
    const uint32_t id = Make3dModel();
    EXPECT_DEATH(Ctl3dModelPlaySequence(id, 4, 0), "m_model");
}
