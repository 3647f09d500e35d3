// The frame looks drawn on a whole screen (TestScreen, llvmpipe) against a committed picture
// (MG_UPDATE_PICTURES=1 writes it): fixture arts in a data archive of the test's own.

#include "Client/Ui/Controls/UiCtlFrame.h"

#include "Client/Ui/Controls/UiCtlTestArt.h"

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrRect.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

namespace {

using namespace uictltest;

struct FrameArchive {
    FrameArchive() {
        data.MakeFolder("UiCtlFrameScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        const uint32_t grids[][3] = {
            {UI_CTL_TIP_FRAME_ART, 0xFFD0D0D0, 0xFF202020},
            {UI_CTL_TIP_FRAME_ART_TINTED, 0xFFD0D0D0, 0x00000000},
            {UI_CTL_HINT_ART, 0xFF90B0E0, 0xFF203048},
            {UI_CTL_HINT_ART_WARNING, 0xFFE0A040, 0xFF483010},
            {UI_CTL_HINT_ART_SECOND, 0xFF80E080, 0xFF184018},
            {UI_CTL_PANEL_ART, 0xFF808080, 0xFF383838},
            {UI_CTL_PANEL_ART_FRAMED, 0xFFC0A0E0, 0xFF302040},
            {UI_CTL_PANEL_ART_2, 0xFFE08080, 0xFF401818},
        };
        for (const auto& grid : grids)
            WriteArt(a, grid[0], Art({32, 32}, grid[1], grid[2]), {32, 32});
        WriteArt(a, UI_CTL_TIP_FRAME_ART_CLOSE, Art({128, 16}, 0xFF101010, 0, 8), {128, 16});
        WriteArt(a, UI_CTL_HINT_ART_CLOSE, Art({32, 16}, 0xFF101010, 0, 2), {32, 16});
        WriteArt(a, UI_CTL_HINT_ART_CLOSE_WARNING, Art({32, 16}, 0xFFFFFFFF, 0, 2), {32, 16});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

uint32_t MakeLook(float x, float y, float w, float h, FrameProc proc, uint32_t flags) {
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    const uint32_t frame = FrameCreate(root, 0, 0, nullptr, 0, nullptr);
    FrameSetRect(frame, {x, y}, {w, h});
    FrameSubclass(frame, proc, flags);
    return frame;
}

TEST_SCREEN(UiCtlFrameScreenTest, TipHintAndPanelFrames) {
    FrameArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    // Row 1, tip frames: plain, with a close button, tinted, and with alpha 0 (untinted).
    MakeLook(20, 380, 130, 80, UiCtlTipFrameProc, 0);
    MakeLook(170, 380, 130, 80, UiCtlTipFrameProc, UI_CTL_TIP_FRAME_CLOSE);
    const uint32_t colors[] = {0xC02060A0, 0x002060A0};
    for (unsigned i = 0; i < 2; ++i) {
        const uint32_t tip = MakeLook(320 + 150.0f * i, 380, 130, 80, UiCtlTipFrameProc, UI_CTL_TIP_FRAME_CLOSE);
        FrameSendMessage(tip, UI_CTL_TIP_FRAME_MSG_SET_COLOR, (uintptr_t)&colors[i], 0);
    }
    // Row 2, hints of the three kinds with close buttons.
    MakeLook(20, 260, 130, 80, UiCtlHintProc, UI_CTL_HINT_CLOSE);
    MakeLook(170, 260, 130, 80, UiCtlHintProc, UI_CTL_HINT_CLOSE | UI_CTL_HINT_WARNING);
    MakeLook(320, 260, 130, 80, UiCtlHintProc, UI_CTL_HINT_CLOSE | UI_CTL_HINT_SECOND_KIND);
    // Row 3, panels: default, framed, the second kind.
    MakeLook(20, 140, 130, 80, UiCtlPanelProc, 0);
    MakeLook(170, 140, 130, 80, UiCtlPanelProc, UI_CTL_PANEL_FRAMED);
    MakeLook(320, 140, 130, 80, UiCtlPanelProc, UI_CTL_PANEL_KIND_2);
    screen.Tick();
    const uint32_t arts[] = {UI_CTL_TIP_FRAME_ART,    UI_CTL_TIP_FRAME_ART_TINTED, UI_CTL_HINT_ART,
                             UI_CTL_HINT_ART_WARNING, UI_CTL_HINT_ART_SECOND,      UI_CTL_PANEL_ART,
                             UI_CTL_PANEL_ART_FRAMED, UI_CTL_PANEL_ART_2};
    for (uint32_t art : arts)
        ASSERT_NO_FATAL_FAILURE(ArtReady(art));
    screen.Tick(3);
    screen.ExpectPicture(Reference("frame-looks"), 3, 64);
    screen.Quit();
}

}  // namespace
