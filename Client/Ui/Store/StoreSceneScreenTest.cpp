// The store's backdrop on a whole screen (TestScreen, llvmpipe) against a committed picture
// (MG_UPDATE_PICTURES=1 writes it): the checkout's scene 0, a cube under its file id seen
// face on as a square in the frame's middle, drawn at its share of opacity over the
// background colour; the hidden scenes, larger cubes, not showing; the overlay art in
// front, its light rim round the frame and its see-through middle over the cube.

#include "Client/Ui/Store/StoreScene.h"

#include "Base/Rtl/File.h"
#include "Base/Rtl/Prop.h"
#include "Client/Ui/Controls/UiCtlTestArt.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrLight.h"
#include "Engine/Model/ModelApi.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"

namespace {

using namespace uictltest;

// A frame drawing the backdrop as the store frame does, in one state.
class CBackdrop : public CCtlInstance {
public:
    void OnCreate(uintptr_t) {
        StoreSceneCreate(&m_scene);
        StoreSceneUpdate(&m_scene, STORE_STATE_CHECKOUT, 100);
        for (int i = 0; i < 300; ++i)
            StoreSceneAdvance(&m_scene, 1 / 60.0f);
    }
    void OnDestroy() { StoreSceneRelease(&m_scene); }
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_RENDER_3D)
            StoreSceneRender(&m_scene, ThisFrame(), ((const FrameRender3dMsg*)wparam)->seconds);
        else if (hdr.msgId == FRAME_MSG_BUILD_CONTENT)
            StoreSceneBuildOverlay(ThisFrame(), STORE_STATE_CHECKOUT, (const void*)wparam);
        return false;
    }
    StoreScene m_scene;
};

// A cube about the origin; a scene file left missing would draw the opaque placeholder.
bool WriteSceneBox(uint32_t fileId, float half) {
    const float minPoint[3] = {-half, -half, -half}, maxPoint[3] = {half, half, half};
    TestModelGeometry geometry;
    geometry.layered = {TestModelPlainMaterial()};
    geometry.geosets = {TestModelBox(minPoint, maxPoint, 0)};
    const TestModelSkeleton skeleton;
    return TestModelWriteArchive(fileId, 2, TestModelExpanded(&geometry, &skeleton));
}

TEST_SCREEN(StoreSceneScreenTest, TheCheckoutsSceneZero) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    TestDataArchive archive;
    PropContext* context = PropContextGet();
    PropContextSet(nullptr);
    ASSERT_TRUE(archive.Create("StoreSceneScreenTest"));
    PropContextSet(context);
    // Scene 0 a cube seen face on, a square in the middle; the hidden scenes larger cubes
    // that would fill the view if drawn at more than their alpha of 0.
    ASSERT_TRUE(WriteSceneBox(STORE_SCENE_FILE_0, 15));
    for (uint32_t file : {STORE_SCENE_FILE_1, STORE_SCENE_FILE_2, STORE_SCENE_FILE_3, STORE_SCENE_FILE_4})
        ASSERT_TRUE(WriteSceneBox(file, 25));
    // A soft overlay: light rim, see-through middle.
    WriteArt(archive.Get(), STORE_ART_OVERLAY, Art({256, 256}, 0xFFE0E0E0, 0x30FFFFFF), {256, 256});
    FileArchiveWaitCommitted(archive.Get());
    const uint8_t white[3] = {255, 255, 255};
    HGrLight light = GrLightCreate(GR_LIGHT_DIRECTIONAL, white, 1);
    GrLightSetDirection(light, {1, 0.3f, 0.5f}, 0);
    uint32_t frame = FrameCreate(0, FRAME_STYLE_CLIP, 0, CtlInstanceProc<CBackdrop>, 0, nullptr);
    FrameSetRect(frame, {40, 40}, {560, 400});
    screen.Tick(2);
    ArtReady(STORE_ART_OVERLAY);
    screen.Tick(3);
    screen.ExpectPicture(MG_UI_STORE_TEST_DATA "/store-backdrop-scene0.png", 3, 64);
    FrameDestroy(frame);
    HandleClose(light);
    ModelShutdown();
    PropContextSet(nullptr);
    archive.Close();
    PropContextSet(context);
    screen.Quit();
}

}  // namespace
