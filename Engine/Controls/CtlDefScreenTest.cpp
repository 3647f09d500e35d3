// The control base on a whole screen (TestScreen): the layer colours drawn, and focus moved
// by clicks and Tab keys that come in as window messages.

#include "Engine/Controls/CtlDef.h"

#include "Base/Rtl/Handle.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"

#include "Tests/Support/TestScreen.h"

#include <stdlib.h>
#include <string>
#include <vector>

namespace {

constexpr unsigned KEY_SHIFT = 2, KEY_TAB = 22;

// A render request as a control makes it for one of its parts while a layer is built; with
// an out model the caller keeps a reference and drops it here, after the layer took its own.
void RenderPart(uint32_t frameId, uint32_t element, uint32_t layer, const float rect[4], bool wantModel) {
    HGrModel model = nullptr;
    FrameRenderContentMsg msg = {element, 0, {rect[0], rect[1], rect[2], rect[3]}, layer,
                                 wantModel ? &model : nullptr};
    IFrameSendMessage(IFrameGet(frameId), FRAME_MSG_RENDER_CONTENT, (uintptr_t)&msg, 0);
    if (wantModel) {
        EXPECT_NE(model, nullptr);
        HandleCloseOptional(model);
    }
}

const float* WholeClient(const FrameBuildContentMsg* msg) {
    return msg->clientRect;
}

// White all over: its own layer-3 colour over its black background.
uint32_t BackdropProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        *((const FrameClassCreate*)wparam)->baseProc = FrameLayerColorProc;
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        RenderPart(hdr.frameId, 1, 3, WholeClient((const FrameBuildContentMsg*)wparam), false);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A frame on the layer colours without the control base: the frame system's background
// request draws it.
uint32_t PlainProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        *((const FrameClassCreate*)wparam)->baseProc = FrameLayerColorProc;
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A control that asks for part 1 in the layer its user value names (layer + 1; 0 for none),
// every other one with an out model.
uint32_t ControlProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefProc;
        return 0;
    }
    if (hdr.msgId == FRAME_MSG_BUILD_CONTENT) {
        const uintptr_t value = FrameGetUserData(hdr.frameId);
        if (value)
            RenderPart(hdr.frameId, 1, (uint32_t)value - 1, WholeClient((const FrameBuildContentMsg*)wparam),
                       value % 2 == 0);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t DialogProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CLASS_CREATE) {
        *((const FrameClassCreate*)wparam)->baseProc = CtlDefDlgProc;
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A point in frame units (y up) as client pixels from the top-left.
int PixelX(TestScreen& screen, float x) {
    return (int)(x / FrameGetRootSize().x * screen.Width());
}

int PixelY(TestScreen& screen, float y) {
    return (int)((1 - y / FrameGetRootSize().y) * screen.Height());
}

uint32_t Rgb(const TestScreen& screen, const std::vector<uint32_t>& picture, int x, int y) {
    return picture[(size_t)y * screen.Width() + x] & 0xFFFFFF;
}

bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 24; shift += 8) {
        if (abs((int)(a >> shift & 0xFF) - (int)(b >> shift & 0xFF)) > 3)
            return false;
    }
    return true;
}

}  // namespace

// Each square on a white backdrop shows one layer's colour: black for the background of a
// frame on the colour base, nothing for a control's background (it draws its own), and
// the control's part in the layer it asked for, the top layers a faint shade.
TEST_SCREEN(ControlScreen, ThePartsAControlLeavesUndrawnShowTheLayerColours) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t backdrop = FrameCreate(0, 0, 0, BackdropProc, 0, nullptr);
    FrameSetRect(backdrop, {0, 0}, {600, 200});
    struct Case {
        const char* name;
        FrameProc proc;
        uintptr_t layerPlusOne;
        uint32_t rgb;
    };
    const Case cases[] = {
        {"background of a plain frame", PlainProc, 0, 0x000000},
        {"background of a control", ControlProc, 0, 0xFFFFFF},
        {"layer 1", ControlProc, 2, 0x202020},
        {"layer 2", ControlProc, 3, 0x808080},
        {"layer 4", ControlProc, 5, 0x808080},
        {"layer 5", ControlProc, 6, 0x808080},
        {"layer 8", ControlProc, 9, 0xDFDFDF},
        {"layer 9", ControlProc, 10, 0xDFDFDF},
    };
    std::vector<uint32_t> squares;
    for (const Case& c : cases) {
        const uint32_t id = FrameCreate(backdrop, 0, 0, c.proc, 0, nullptr);
        FrameSetUserData(id, c.layerPlusOne);
        FrameSetRect(id, {20 + 70.0f * (float)squares.size(), 80}, {50, 50});
        squares.push_back(id);
    }
    screen.Tick(2);
    const std::vector<uint32_t> picture = screen.Picture();
    EXPECT_TRUE(Near(Rgb(screen, picture, PixelX(screen, 590), PixelY(screen, 20)), 0xFFFFFF));
    for (size_t i = 0; i < squares.size(); ++i) {
        SCOPED_TRACE(cases[i].name);
        const float x = 20 + 70.0f * (float)i + 25, y = 80 + 25;
        const uint32_t rgb = Rgb(screen, picture, PixelX(screen, x), PixelY(screen, y));
        EXPECT_TRUE(Near(rgb, cases[i].rgb)) << std::hex << rgb << " instead of " << cases[i].rgb;
    }
}

// A click on a tab stop takes the focus; Tab and Shift+Tab then go round the dialog.
TEST_SCREEN(ControlScreen, ClicksAndTabKeysMoveTheFocusInADialog) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t dialog = FrameCreate(0, 0, 0, DialogProc, 0, nullptr);
    FrameSetRect(dialog, {100, 100}, {300, 100});
    std::vector<uint32_t> stops;
    for (int i = 0; i < 3; ++i) {
        stops.push_back(FrameCreate(dialog, CTL_STYLE_TAB_STOP, 0, ControlProc, 0, nullptr));
        FrameSetRect(stops.back(), {10 + 100.0f * (float)i, 10}, {80, 80});
    }
    screen.Tick();
    EXPECT_EQ(FrameGetFocus(), 0u);

    const int x = PixelX(screen, 100 + 10 + 100 + 40), y = PixelY(screen, 100 + 50);
    screen.MouseMove(x, y);
    screen.MouseDown(0, x, y);
    screen.MouseUp(0, x, y);
    screen.Tick();
    EXPECT_EQ(FrameGetFocus(), stops[1]);

    screen.KeyDown(KEY_TAB);
    screen.KeyUp(KEY_TAB);
    screen.Tick();
    EXPECT_EQ(FrameGetFocus(), stops[2]);
    screen.KeyDown(KEY_TAB);
    screen.KeyUp(KEY_TAB);
    screen.Tick();
    EXPECT_EQ(FrameGetFocus(), stops[0]);

    screen.KeyDown(KEY_SHIFT);
    screen.KeyDown(KEY_TAB);
    screen.KeyUp(KEY_TAB);
    screen.KeyUp(KEY_SHIFT);
    screen.Tick();
    EXPECT_EQ(FrameGetFocus(), stops[2]);
}
