// Touch input through a whole screen (TestScreen): finger window messages become engine
// touch events, and the frame system's handlers deliver them to a frame as touch messages
// and, for the primary touch, as the pointer's presses.

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTouch.h"

#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_heard;

uint32_t PadProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_TOUCH_DOWN:
        s_heard.push_back("tdown" + std::to_string(((const FrameTouchMsg*)wparam)->index));
        break;
    case FRAME_MSG_TOUCH_UP:
        s_heard.push_back("tup" + std::to_string(((const FrameTouchMsg*)wparam)->index));
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const FrameMouseMsg* msg = (const FrameMouseMsg*)wparam;
        s_heard.push_back((msg->flags & FRAME_MOUSE_DOUBLE_CLICK) ? "double-click" : "click");
        break;
    }
    case FRAME_MSG_MOUSE_UP:
        s_heard.push_back("release over" + std::to_string(((const FrameMouseMsg*)wparam)->over));
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    heard.swap(s_heard);
    return heard;
}

}  // namespace

// A pad of 100 x 100 pixels 100 pixels in from the bottom-left, at one unit a pixel; the
// fingers land on pixel (150, 330) from the top-left of the 640 x 480 window.
TEST_SCREEN(FrameTouchScreen, TwoQuickTapsDoubleClickAFrame) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_EQ(FrameGetUnitsPerPixel(), 1.0f);
    const uint32_t pad = FrameCreate(0, 0, 0, PadProc, 0, nullptr);
    FrameSetRectEx(pad, {100, 100}, {100, 100}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameSetTouchFlags(pad, FRAME_TOUCH_FLAG_ACCEPT, 0);
    screen.Tick();
    Heard();

    const int x = 150, y = 330;
    const std::vector<std::string> tap = {"tdown0", "click", "tup0", "release over1"};
    const std::vector<std::string> doubleTap = {"tdown0", "double-click", "tup0", "release over1"};
    screen.TouchDown(0, x, y);
    screen.TouchMove(0, x + 2, y);
    screen.TouchUp(0, x + 2, y);
    screen.Tick();
    EXPECT_EQ(Heard(), tap);
    EXPECT_EQ(IFrameMouseGetInputMode(), FRAME_INPUT_TOUCH);

    screen.Advance(0.3f);
    screen.TouchDown(0, x, y);
    screen.TouchUp(0, x, y);
    screen.Tick();
    EXPECT_EQ(Heard(), doubleTap);

    // Too late for another double click.
    screen.Advance(0.6f);
    screen.TouchDown(0, x, y);
    screen.TouchUp(0, x, y);
    screen.Tick();
    EXPECT_EQ(Heard(), tap);
}
