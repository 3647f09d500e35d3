// A chapter scene on a whole screen (TestScreen, llvmpipe) against a committed picture
// (MG_UPDATE_PICTURES=1 writes it): the fourth chapter started, activated and drawn by a frame
// as the pre-game frame draws it, its landscape, detail and sky models boxes of the test's own.

#include "Client/Ui/Pregame/PreChapter.h"

#include "Base/Rtl/File.h"
#include "Engine/Controls/CtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Model/ModelTestFixture.h"
#include "Engine/Services/PostProc/PostProc.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestModelFile.h"
#include "Tests/Support/TestScreen.h"

#include <string>

namespace {

// A box of the given half-extents standing on the ground at a place.
void WriteBlock(uint32_t fileId, float x, float y, float half, float height) {
    TestModelGeometry g;
    g.layered = {TestModelPlainMaterial()};
    const float low[3] = {x - half, y - half, -height}, high[3] = {x + half, y + half, 0};
    g.geosets.push_back(TestModelBox(low, high, 0));
    TestModelSkeleton skeleton;
    ASSERT_TRUE(TestModelWriteArchive(fileId, 2, TestModelExpanded(&g, &skeleton)));
}

// The frame that draws the scene from a point of view, as the pre-game frame does.
class CSceneFrame : public CCtlInstance {
public:
    static PreEnvironment* s_scene;
    bool OnMessage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
        if (hdr.msgId != FRAME_MSG_RENDER_3D || !s_scene)
            return false;
        const float seconds = wparam ? *(const float*)wparam : 0;
        FrameSetProjection(ThisFrame(), 0.9f, 20000, 0);
        s_scene->Render(seconds, Vec3{0, -220, -60}, Vec3{0, 0, -30});
        return false;
    }
};
PreEnvironment* CSceneFrame::s_scene = nullptr;

TEST_SCREEN(PreSceneScreenTest, TheFourthChapterStartsAndDraws) {
    TestDataArchive archive;
    archive.MakeFolder("PreSceneScreen");
    ASSERT_TRUE(archive.Open());
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    // The landscape, both detail models, the glow, two others and the sky, each its own block.
    ASSERT_NO_FATAL_FAILURE(WriteBlock(301007, 0, 0, 60, 4));
    ASSERT_NO_FATAL_FAILURE(WriteBlock(300852, -40, 20, 8, 50));
    ASSERT_NO_FATAL_FAILURE(WriteBlock(300851, -40, 20, 8, 50));
    ASSERT_NO_FATAL_FAILURE(WriteBlock(301016, 35, 10, 6, 30));
    ASSERT_NO_FATAL_FAILURE(WriteBlock(301026, 10, 40, 5, 70));
    for (uint32_t file : {301072u, 229360u, 164377u, 301069u})
        ASSERT_NO_FATAL_FAILURE(WriteBlock(file, 0, 0, 1, 1));
    FileArchiveWaitCommitted(archive.Get());
    // The root starts the post-processing manager, which draws the scenes' lists: here with
    // no effects, its plain frame.
    PostProcSetEffectMask(0);
    PreEnvironment* scene = PreChapterCreate(4);
    ASSERT_NE(scene, nullptr);
    scene->Start();
    scene->Activate();
    EXPECT_TRUE(scene->IsLoaded());
    CSceneFrame::s_scene = scene;
    const uint32_t frame = FrameCreate(0, FRAME_STYLE_CLIP, 0, CtlInstanceProc<CSceneFrame>, 0, nullptr);
    FrameSetRect(frame, {0, 0}, FrameGetRootSize());
    screen.Advance(1.0f);
    EXPECT_GT(scene->LastRenderCount(), 0u);
    screen.ExpectPicture(std::string(MG_UI_PREGAME_TEST_DATA) + "/chapter-4.png", 3, 64);
    FrameDestroy(frame);
    CSceneFrame::s_scene = nullptr;
    scene->Destroy();
    PostProcShutdown();
    screen.Quit();
}

}  // namespace
