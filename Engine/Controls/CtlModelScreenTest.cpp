// The model view controls on whole screens (TestScreen): a drag model showing a built box
// against a committed reference, and the 3-D model view drawing its model only once it has
// both a model and a light.

#include "Engine/Controls/CtlModel.h"

#include "Base/Rtl/File.h"
#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelApi.h"

#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"

#include <vector>

namespace {

constexpr uint32_t GREY_LAYER = 2;  // FrameLayerColorProc's grey
constexpr uint32_t BOX_FILE = 0x601;

uint32_t BackdropProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = FrameLayerColorProc;
        return 0;
    case FRAME_MSG_BUILD_CONTENT:
        FrameRenderContent(hdr.frameId, 1, 0, ((const FrameBuildContentMsg*)wparam)->clientRect, GREY_LAYER,
                           nullptr);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

constexpr uint32_t INTERFACE_MATERIAL_FLAGS = 0x20003e0;

HGrModel MakeModel(const Vec3& minPoint, const Vec3& maxPoint, HGrMaterial material) {
    HGrGeoset box = GrBuildBox(minPoint, maxPoint);
    HGrModel model = GrModelCreate(1, &box, &material, nullptr, nullptr);
    HandleClose(box);
    HandleClose(material);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrModelSetTransform(model, 0);
    return model;
}

// A box of one colour in a frame's client coordinates, as interface content is made.
HGrModel BoxModel(const Vec3& minPoint, const Vec3& maxPoint, uint32_t color) {
    return MakeModel(minPoint, maxPoint, GrBuildColorMaterialEx(color, INTERFACE_MATERIAL_FLAGS, 0));
}

// A box of the model file BOX_FILE, in the instance's own colour as the light falls on it.
bool WriteBoxFile() {
    const float minPoint[3] = {-1, -1, -1}, maxPoint[3] = {1, 1, 1};
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    geometry.geosets = {TestModelBox(minPoint, maxPoint, 0)};
    const TestModelSkeleton skeleton;
    return TestModelWriteArchive(BOX_FILE, 2, TestModelExpanded(&geometry, &skeleton));
}

// Under the 3-D view a dark ground in layer 0: the render cache asks a clipping frame to
// draw in 3-D only when it has content of its own.
uint32_t ViewGroundProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const FrameBuildContentMsg& msg = *(const FrameBuildContentMsg*)wparam;
        HGrModel ground = BoxModel({0, 0, 0}, {msg.width, msg.height, 0}, 0xFF203040);
        FrameSetContentModels(hdr.frameId, 1, &ground, 0);
        HandleClose(ground);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t MakeBackdrop() {
    const uint32_t backdrop = FrameCreate(0, 0, 0, BackdropProc, 0, nullptr);
    FrameSetRect(backdrop, {0, 0}, {1024, 768});
    return backdrop;
}

// The pixel at a point in frame units (y up), one unit a pixel.
uint32_t PixelAt(const std::vector<uint32_t>& picture, float x, float y) {
    return picture[(size_t)(768 - 1 - (int)y) * 1024 + (size_t)x];
}

TestScreenParams UnitScreen() {
    TestScreenParams params;
    params.width = 1024;
    params.height = 768;
    return params;
}

}  // namespace

// Two drag models over the grey backdrop: a wide orange box and a small blue one, both
// flat in the client plane, and between them an empty drag model that shows nothing.
TEST_SCREEN(ModelControlScreen, ADragModelShowsABuiltBox) {
    TestScreen screen(UnitScreen());
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t backdrop = MakeBackdrop();
    HGrModel wide = BoxModel({8, 8, 0}, {120, 56, 0}, 0xFFE0A040);
    HGrModel small = BoxModel({16, 16, 0}, {48, 48, 0}, 0xFF4070E0);
    const uint32_t first = FrameCreate(backdrop, 0, 0, CtlDragModelProc, (uintptr_t)wide, nullptr);
    FrameSetRect(first, {64, 600}, {128, 64});
    const uint32_t empty = FrameCreate(backdrop, 0, 0, CtlDragModelProc, 0, nullptr);
    FrameSetRect(empty, {256, 600}, {64, 64});
    const uint32_t second = FrameCreate(backdrop, 0, 0, CtlDragModelProc, 0, nullptr);
    FrameSetRect(second, {384, 600}, {64, 64});
    FrameSendMessage(second, CTL_DRAGMODEL_MSG_SET_MODEL, (uintptr_t)&small, 0);
    // The controls keep their own handles.
    HandleClose(wide);
    HandleClose(small);
    screen.Tick(2);
    screen.ExpectPicture(MG_CTL_TEST_DATA "/drag_model.png");
}

// The 3-D view looks at a white box from 10 units away: nothing of it shows before it has a
// model and a light, nor while its file cannot be loaded; with both it is drawn in the
// view's middle, in the colour of its own light alone times the instance's colour.
TEST_SCREEN(ModelControlScreen, The3dViewDrawsItsModelOnceLit) {
    TestScreen screen(UnitScreen());
    ASSERT_TRUE(screen.IsOpen());
    TestDataArchive archive;
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    ASSERT_TRUE(archive.Create("CtlModelScreenTest"));
    PropContextSet(context);
    ASSERT_TRUE(WriteBoxFile());
    const uint32_t backdrop = MakeBackdrop();
    const uint32_t view = FrameCreate(backdrop, FRAME_STYLE_CLIP, 0, Ctl3dModelProc, 0, nullptr);
    FrameSetRect(view, {100, 100}, {300, 200});
    FrameSubclass(view, ViewGroundProc, 0);
    Ctl3dModelSetEye(view, {0, -10, 0});
    const Vec3 target = {0, 0, 0};
    FrameSendMessage(view, CTL_3DMODEL_MSG_SET_TARGET, (uintptr_t)&target, 0);
    screen.Tick(2);
    // The ground as drawn, in the view's corner.
    const uint32_t ground = PixelAt(screen.Picture(), 105, 105);
    EXPECT_NE(ground, PixelAt(screen.Picture(), 50, 50));
    EXPECT_EQ(PixelAt(screen.Picture(), 250, 200), ground);

    Ctl3dModelSetModel(view, 0x602);
    const uint8_t white[3] = {255, 255, 255}, black[3] = {0, 0, 0};
    Ctl3dModelSetLight(view, {0, 1, 0}, white, 1, black, 0);
    screen.Tick(2);
    EXPECT_EQ(PixelAt(screen.Picture(), 250, 200), ground) << "a file that cannot be loaded draws nothing";

    Ctl3dModelSetModel(view, BOX_FILE);
    Ctl3dModelSetLight(view, {0, 0, 0}, black, 0, black, 0);
    screen.Tick(2);
    EXPECT_EQ(PixelAt(screen.Picture(), 250, 200), ground) << "no light, nothing drawn";

    // An orange light, while a blue one of the scene's global zone would reach any model
    // without a zone of its own.
    const uint8_t orange[3] = {255, 128, 0}, blue[3] = {0, 0, 255};
    HGrLight global = GrLightCreate(GR_LIGHT_DIRECTIONAL, blue, 1);
    GrLightSetDirection(global, {0, 1, 0}, 0);
    Ctl3dModelSetLight(view, {0, 1, 0}, orange, 1, black, 0);
    screen.Tick(2);
    const std::vector<uint32_t> lit = screen.Picture();
    HandleClose(global);
    // The orange light times the instance's colour (red 102, green 102, blue 127).
    const uint32_t middle = PixelAt(lit, 250, 200);
    EXPECT_NEAR((double)((middle >> 16) & 0xFF), 102, 4) << std::hex << middle;
    EXPECT_NEAR((double)((middle >> 8) & 0xFF), 51, 4) << std::hex << middle;
    EXPECT_LT(middle & 0xFF, 0x10u) << std::hex << middle;
    EXPECT_NE(PixelAt(lit, 250, 200), ground);
    // In the view's middle, with the ground round it.
    EXPECT_EQ(PixelAt(lit, 250, 290), ground);
    EXPECT_EQ(PixelAt(lit, 150, 200), ground);
    EXPECT_EQ(PixelAt(lit, 350, 200), ground);
    FrameDestroy(view);
    ModelShutdown();
    PropContextSet(nullptr);
    archive.Close();
    PropContextSet(context);
}
