// Keys, characters and tooltips through a whole screen (TestScreen): window messages become
// engine events, the frame system's handlers route them, and the frames hear them.

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Frame/FrTip.h"

#include "Tests/Support/TestScreen.h"

#include <string>
#include <vector>

namespace {

std::vector<std::string> s_heard;

std::string At(const std::string& what, uint32_t id) {
    return what + " #" + std::to_string(id);
}

uint32_t Listener(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_KEY_DOWN:
        s_heard.push_back(At("down " + std::to_string(((const FrameKeyDownMsg*)wparam)->key), hdr.frameId));
        break;
    case FRAME_MSG_KEY_UP: {
        const FrameKeyUpMsg* msg = (const FrameKeyUpMsg*)wparam;
        s_heard.push_back(At("up " + std::to_string(msg->key) + " " + std::to_string(msg->released), hdr.frameId));
        break;
    }
    case FRAME_MSG_CHAR:
        s_heard.push_back(At("char " + std::to_string(((const FrameCharMsg*)wparam)->character), hdr.frameId));
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

uint32_t TipProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_MEASURE) {
        *((const FrameMeasureMsg*)wparam)->size = {80, 20};
        return 1;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A frame somewhere on the screen: one without a size counts as clipped, so not visible.
uint32_t Make(uint32_t style = 0) {
    const uint32_t id = FrameCreate(0, style, 0, Listener, 0, nullptr);
    FrameSetRect(id, {10, 10}, {50, 50});
    return id;
}

std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    heard.swap(s_heard);
    return heard;
}

// The pointer to a point in frame units (y up); the root need not measure the window's pixels.
void MoveTo(TestScreen& screen, const Vec2& point) {
    const Vec2 root = FrameGetRootSize();
    screen.MouseMove((int)(point.x / root.x * screen.Width()), (int)((1 - point.y / root.y) * screen.Height()));
}

uint32_t TipFrame() {
    return FrameGetChild(0, 0xFFFFFFFF);
}

}  // namespace

TEST_SCREEN(FrameKeyScreen, KeysAndCharactersReachTheFocusAndRegisteredFrames) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t focus = Make();
    const uint32_t registered = Make();
    FrameSetFocus(focus);
    FrameRegisterKey(registered, 36, 0);  // F5
    screen.Tick();
    Heard();

    screen.KeyDown(65);
    screen.Char(u'a');
    screen.KeyUp(65);
    screen.KeyDown(36);
    screen.KeyUp(36);
    // A recorded key code beyond the keyboard is dropped where it arrives.
    screen.Post(EVENT_KEY_DOWN, {117, 0, 0});
    screen.Tick();
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 65", focus), At("char 97", focus), At("up 65 1", focus),
                                                At("down 36", registered), At("up 36 1", registered)}));
}

TEST_SCREEN(FrameKeyScreen, EscapeClosesTheEphemeralFrameBeforeItIsAKey) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t focus = Make();
    FrameSetFocus(focus);
    const uint32_t menu = Make(FRAME_STYLE_EPHEMERAL);
    screen.Tick();
    Heard();
    screen.KeyDown(9);
    screen.KeyUp(9);
    screen.Tick();
    EXPECT_FALSE(FrameIsValid(menu));
    EXPECT_TRUE(Heard().empty());
    screen.KeyDown(9);
    screen.KeyUp(9);
    screen.Tick();
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 9", focus), At("up 9 1", focus)}));
}

TEST_SCREEN(FrameKeyScreen, TheTipAppearsOverItsOwnerAndGoesWithThePointer) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t owner = FrameCreate(0, 0, 0, Listener, 0, nullptr);
    FrameSetRect(owner, {100, 100}, {100, 50});
    FrameSetTooltip(owner, 0, TipProc, nullptr, 0);
    screen.Tick();
    MoveTo(screen, {150, 125});
    screen.Tick();
    ASSERT_NE(TipFrame(), 0u);
    EXPECT_EQ(FrameGetFrameRect(TipFrame()).x0, 200.0f);
    EXPECT_EQ(FrameGetFrameRect(TipFrame()).y0, 150.0f);
    MoveTo(screen, {400, 400});
    screen.Tick();
    EXPECT_EQ(TipFrame(), 0u);
}
