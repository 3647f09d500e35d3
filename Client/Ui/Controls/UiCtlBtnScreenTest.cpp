// The button looks drawn on a whole screen (TestScreen, llvmpipe) against a committed
// picture (MG_UPDATE_PICTURES=1 writes it): fixture arts in a data archive of the test's own.

#include "Client/Ui/Controls/UiCtlBtn.h"

#include "Client/Ui/Controls/UiCtlTestArt.h"

#include "Engine/Controls/CtlBtn.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Tests/Support/TestDataArchive.h"
#include "Tests/Support/TestScreen.h"

namespace {

using namespace uictltest;

struct ButtonArchive {
    ButtonArchive() {
        data.MakeFolder("UiCtlBtnScreen");
        EXPECT_TRUE(data.Open());
        HArchive a = data.Get();
        WriteArt(a, UI_CTL_BTN_ART_CHECK_IMAGES, Art({128, 32}, 0xFF101010, 0, 6), {128, 32});
        // Down arts brighter than up ones; each family its own hue.
        const uint32_t arts[][3] = {
            {UI_CTL_BTN_ART_CHECK_DISABLED, 0xFF606060, 0xFF303030},
            {UI_CTL_BTN_ART_CHECK_DOWN, 0xFFE0E0E0, 0xFF6070A0},
            {UI_CTL_BTN_ART_CHECK_UP, 0xFFE0E0E0, 0xFF303850},
            {UI_CTL_BTN_ART_DEFAULT_DOWN, 0xFFC0C0C0, 0xFF808080},
            {UI_CTL_BTN_ART_DEFAULT_UP, 0xFFC0C0C0, 0xFF404040},
            {UI_CTL_BTN_ART_FIRST_DOWN, 0xFFE0C080, 0xFFA08040},
            {UI_CTL_BTN_ART_FIRST_UP, 0xFFE0C080, 0xFF504020},
            {UI_CTL_BTN_ART_SECOND_DOWN, 0xFF80C0E0, 0xFF4080A0},
            {UI_CTL_BTN_ART_SECOND_UP, 0xFF80C0E0, 0xFF204050},
            {UI_CTL_BTN_ART_DISABLED, 0xFF505050, 0xFF282828},
            {UI_CTL_BTN_ART_HIGHLIGHT, 0xFF808080, 0xFF808080},
            {UI_CTL_BTN_ART_PUSH_PUSHED, 0xFFF0F0F0, 0xFFA04060},
        };
        for (const auto& art : arts)
            WriteArt(a, art[0], Art({32, 32}, art[1], art[2]), {32, 32});
        WriteArt(a, UI_CTL_BTN_ART_PUSH_CHECK_MARK, Art({64, 64}, 0xFFFFFF00, 0xFF00A000), {64, 64});
        // The open images' half of the expand art in colours of its own.
        std::vector<uint32_t> expand = Art({32, 16}, 0xFF101010, 0, 2);
        const std::vector<uint32_t> open = Art({32, 16}, 0xFF101010, 0xFFE08020);
        expand.insert(expand.end(), open.begin(), open.end());
        WriteArt(a, UI_CTL_BTN_ART_EXPAND_IMAGES, expand, {32, 32});
        FileArchiveWaitCommitted(a);
    }
    TestDataArchive data;
};

uint32_t MakeButton(float x, float y, float w, float h, uint32_t style, uint32_t classFlags,
                    FrameProc proc = UiCtlBtnProc) {
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    const uint32_t frame = FrameCreate(root, style, 0, proc, 0, nullptr);
    FrameSetClassFlags(frame, UiCtlBtnProc, classFlags, 0);
    FrameSetRect(frame, {x, y}, {w, h});
    return frame;
}

// Held down as the pointer holds it.
void Push(uint32_t frame) {
    FrameMouseMsg msg = {};
    msg.over = 1;
    msg.buttonState = 1;
    IFrameSendMessage(IFrameGet(frame), FRAME_MSG_MOUSE_DOWN, (uintptr_t)&msg, 0);
}

TEST_SCREEN(UiCtlBtnScreenTest, ButtonsAndCheckBoxesInEachState) {
    ButtonArchive archive;
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t push = CTL_BTN_STYLE_PUSHLIKE;
    // Row 1, the three families up and down, and disabled.
    const uint32_t families[] = {0, CTL_BTN_STYLE_DEFAULT_KEY, UI_CTL_BTN_STYLE_SECOND_FAMILY};
    for (unsigned i = 0; i < 3; ++i) {
        MakeButton(20 + 200.0f * i, 500, 80, 40, push | families[i], 0);
        CtlBtnSetChecked(MakeButton(110 + 200.0f * i, 500, 80, 40, push | families[i], 0), 1);
    }
    FrameEnable(MakeButton(20, 430, 80, 40, push, 0), false);
    // Row 2, push-like check boxes: up, down, disabled.
    MakeButton(220, 430, 60, 40, push | CTL_BTN_STYLE_CHECKBOX, UI_CTL_BTN_CHECK_BOX);
    CtlBtnSetChecked(MakeButton(300, 430, 60, 40, push | CTL_BTN_STYLE_CHECKBOX, UI_CTL_BTN_CHECK_BOX), 1);
    FrameEnable(MakeButton(380, 430, 60, 40, push | CTL_BTN_STYLE_CHECKBOX, UI_CTL_BTN_CHECK_BOX), false);
    // Row 3, check images: up, pushed, checked, pushed and checked, disabled and checked,
    // disabled.
    for (unsigned i = 0; i < 6; ++i) {
        const uint32_t check = MakeButton(20 + 100.0f * i, 340, 60, 40, CTL_BTN_STYLE_CHECKBOX, UI_CTL_BTN_CHECK_BOX);
        if (i == 2 || i == 3 || i == 4)
            CtlBtnSetChecked(check, 1);
        if (i == 1 || i == 3)
            Push(check);
        if (i >= 4)
            FrameEnable(check, false);
    }
    // Row 4, the push-button look pushed and a checked check box under it (its mark), and
    // the expand button closed and open.
    Push(MakeButton(20, 250, 80, 40, 0, 0, UiCtlBtnPushProc));
    CtlBtnSetChecked(MakeButton(120, 250, 80, 40, CTL_BTN_STYLE_CHECKBOX, 0, UiCtlBtnPushProc), 1);
    MakeButton(220, 250, 32, 32, 0, 0, UiCtlBtnExpandProc);
    CtlBtnSetChecked(MakeButton(270, 250, 32, 32, 0, 0, UiCtlBtnExpandProc), 1);
    screen.Tick();
    for (uint32_t art = UI_CTL_BTN_ART_CHECK_DISABLED; art <= UI_CTL_BTN_ART_DISABLED; ++art)
        ASSERT_NO_FATAL_FAILURE(ArtReady(art));
    ASSERT_NO_FATAL_FAILURE(ArtReady(UI_CTL_BTN_ART_PUSH_PUSHED));
    ASSERT_NO_FATAL_FAILURE(ArtReady(UI_CTL_BTN_ART_PUSH_CHECK_MARK));
    screen.Tick(3);
    screen.ExpectPicture(Reference("button-states"), 3, 64);
    screen.Quit();
}

}  // namespace
