// Mouse routing through a whole screen (TestScreen): window messages become engine events,
// the frame system's handlers route them, and the render tick re-evaluates the pointer.

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"

#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_heard;

std::string At(const std::string& what, uint32_t id) {
    return what + " #" + std::to_string(id);
}

uint32_t s_target;

uint32_t Listener(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_MOUSE_HOVER:
        s_heard.push_back(At("hover" + std::to_string(wparam), hdr.frameId));
        break;
    case FRAME_MSG_MOUSE_DOWN:
        s_heard.push_back(At("down", hdr.frameId));
        if (s_target)
            FrameBeginDrag(hdr.frameId, 0, 0, 5, nullptr, 0);
        break;
    case FRAME_MSG_MOUSE_UP:
        s_heard.push_back(At("up over" + std::to_string(((const FrameMouseMsg*)wparam)->over), hdr.frameId));
        break;
    case FRAME_MSG_DRAG_OVER:
        *(uint32_t*)((const FrameDragMsg*)wparam)->result = 1;
        break;
    case FRAME_MSG_DROP:
        s_heard.push_back(At("drop", hdr.frameId));
        break;
    case FRAME_MSG_DRAG_END:
        s_heard.push_back(At("drag-end" + std::to_string(((const FrameDragMsg*)wparam)->result), hdr.frameId));
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t Make(float x, float y, uint32_t style = 0) {
    const uint32_t id = FrameCreate(0, style, 0, Listener, 0, nullptr);
    FrameSetRect(id, {x, y}, {50, 50});
    return id;
}

std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    heard.swap(s_heard);
    return heard;
}

// A point in frame units (y up) as client pixels from the top-left.
int PixelX(TestScreen& screen, float x) {
    return (int)(x / FrameGetRootSize().x * screen.Width());
}

int PixelY(TestScreen& screen, float y) {
    return (int)((1 - y / FrameGetRootSize().y) * screen.Height());
}

}  // namespace

TEST_SCREEN(FrameMouseScreen, TheHoverFollowsAFrameShownUnderARestingPointer) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t below = Make(100, 100);
    const uint32_t above = Make(110, 110, FRAME_STYLE_HIDDEN);
    screen.Tick();
    screen.MouseMove(PixelX(screen, 120), PixelY(screen, 120));
    screen.Tick();
    EXPECT_EQ(FrameGetUnderMouse(), below);
    Heard();

    FrameShow(above, true);
    screen.Tick(2);
    EXPECT_EQ(FrameGetUnderMouse(), above);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("hover0", below), At("hover1", above)}));
    FrameDestroy(above);
    screen.Tick();
    EXPECT_EQ(FrameGetUnderMouse(), below);
}

TEST_SCREEN(FrameMouseScreen, ADragFromAPressDropsWhereTheButtonIsReleased) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t source = Make(100, 100);
    s_target = Make(300, 100);
    FrameSetMouseFlags(s_target, FRAME_MOUSE_FLAG_DROP, 0);
    screen.Tick();
    screen.MouseMove(PixelX(screen, 120), PixelY(screen, 120));
    screen.MouseDown(0, PixelX(screen, 120), PixelY(screen, 120));
    screen.MouseMove(PixelX(screen, 320), PixelY(screen, 120));
    screen.MouseUp(0, PixelX(screen, 320), PixelY(screen, 120));
    screen.Tick();
    // The drag's end re-evaluates the pointer at the render tick that follows the events.
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("hover1", source), At("down", source), At("drop", s_target),
                                                At("drag-end1", source), At("up over0", source),
                                                At("hover0", source), At("hover1", s_target)}));
    EXPECT_EQ(FrameGetUnderMouse(), s_target);
    s_target = 0;
}
