// A chapter scene on a whole screen (TestScreen, llvmpipe) against a committed picture
// (MG_UPDATE_PICTURES=1 writes it): the fourth chapter started, activated and drawn by a frame
// as the pre-game frame draws it, its landscape, detail and sky models boxes of the test's own,
// with post-processing set up and without it.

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

#include <stdlib.h>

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

// The fourth chapter's clear colour (its haze) as the screen's ARGB word.
constexpr uint32_t CHAPTER_4_CLEAR = 0xFF111523;

// Whether the pixel is the colour but for a few levels a channel: the post-processing
// manager's plain frame lays its level's grey over the scene.
bool NearColour(uint32_t pixel, uint32_t colour) {
    for (int shift = 0; shift < 32; shift += 8) {
        int a = (int)(pixel >> shift & 0xFF), b = (int)(colour >> shift & 0xFF);
        if (abs(a - b) > 6)
            return false;
    }
    return true;
}

// The fourth chapter started, activated and drawn for two frames, with the post-processing
// manager set up (its plain frame, no effects) or without it, as the preference leaves it
// off. Either way the scene clears to its colour and draws its models: nothing else clears
// the screen behind the pre-game screens.
void DrawTheFourthChapter(bool postProcessing, const std::string& reference) {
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
    if (postProcessing)
        PostProcSetEffectMask(0);
    ASSERT_EQ(PostProcIsInitialized(), postProcessing);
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
    // The corners are above the landscape: the scene's clear, on every frame.
    for (int frameCount = 0; frameCount < 2; ++frameCount) {
        std::vector<uint32_t> picture = screen.Picture();
        ASSERT_EQ(picture.size(), (size_t)screen.Width() * screen.Height());
        EXPECT_TRUE(NearColour(picture[0], CHAPTER_4_CLEAR)) << std::hex << picture[0] << " frame " << frameCount;
        EXPECT_TRUE(NearColour(picture[screen.Width() - 1], CHAPTER_4_CLEAR))
            << std::hex << picture[screen.Width() - 1] << " frame " << frameCount;
        screen.Advance(0.1f);
    }
    screen.ExpectPicture(std::string(MG_UI_PREGAME_TEST_DATA) + "/" + reference, 3, 64);
    FrameDestroy(frame);
    CSceneFrame::s_scene = nullptr;
    scene->Destroy();
    PostProcShutdown();
    screen.Quit();
}

TEST_SCREEN(PreSceneScreenTest, TheFourthChapterStartsAndDraws) {
    DrawTheFourthChapter(true, "chapter-4.png");
}

TEST_SCREEN(PreSceneScreenTest, WithoutPostProcessingTheFourthChapterClearsAndDrawsItself) {
    DrawTheFourthChapter(false, "chapter-4-plain.png");
}

}  // namespace
