// Input from end to end: SDL events pushed under the off-screen video driver go through the
// input layer (records, then engine events) into the frame system of a whole screen and
// reach frames as frame messages. Each screen runs in a process of its own (TestScreen).

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"

#include "Base/Os/Linux/OsInput.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestScreen.h"

#include <SDL2/SDL.h>

#include <string.h>
#include <string>
#include <vector>

namespace {

// Large enough to be drawn at one unit a pixel.
constexpr uint32_t WIDTH = 1024;
constexpr uint32_t HEIGHT = 768;

// What the box heard, one line a message.
std::vector<std::string> s_heard;

std::string MouseLine(const char* what, uintptr_t wparam) {
    const FrameMouseMsg* msg = (const FrameMouseMsg*)wparam;
    return std::string(what) + " " + std::to_string((int)msg->x) + "," + std::to_string((int)msg->y) + " over" +
           std::to_string(msg->over);
}

uint32_t BoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_MOUSE_HOVER:
        s_heard.push_back("hover" + std::to_string(wparam));
        break;
    case FRAME_MSG_MOUSE_MOVE:
        s_heard.push_back(MouseLine("move", wparam));
        break;
    case FRAME_MSG_MOUSE_DOWN:
        s_heard.push_back(MouseLine(("down" + std::to_string(((const FrameMouseMsg*)wparam)->button)).c_str(), wparam));
        break;
    case FRAME_MSG_MOUSE_UP:
        s_heard.push_back(MouseLine(("up" + std::to_string(((const FrameMouseMsg*)wparam)->button)).c_str(), wparam));
        break;
    case FRAME_MSG_MOUSE_WHEEL:
        s_heard.push_back("wheel" + std::to_string((int)((const FrameMouseMsg*)wparam)->amount));
        break;
    case FRAME_MSG_KEY_DOWN:
        s_heard.push_back("key-down" + std::to_string(((const FrameKeyDownMsg*)wparam)->key));
        break;
    case FRAME_MSG_KEY_UP:
        s_heard.push_back("key-up" + std::to_string(((const FrameKeyUpMsg*)wparam)->key));
        break;
    case FRAME_MSG_CHAR:
        s_heard.push_back("char" + std::to_string(((const FrameCharMsg*)wparam)->character));
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

void Push(SDL_Event event) {
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
}

void PushMotion(int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
}

void PushButton(bool down, uint8_t button, int x, int y) {
    SDL_Event e{};
    e.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    e.button.button = button;
    e.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    Push(e);
}

void PushWheel(int notches, int x, int y) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.y = notches;
    e.wheel.preciseY = (float)notches;
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
    e.wheel.mouseX = x;
    e.wheel.mouseY = y;
    Push(e);
}

void PushKey(bool down, SDL_Scancode scancode) {
    SDL_Event e{};
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = scancode;
    Push(e);
}

void PushText(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    strncpy(e.text.text, utf8, sizeof(e.text.text) - 1);
    Push(e);
}

}  // namespace

// A box of 100 x 80 pixels with its low corner 40 pixels in from the bottom-left, which has
// the keyboard focus and takes the wheel; the pointer at its client point (50, 40).
TEST_SCREEN(FrameInputScreen, SdlEventsReachTheFramesAsFrameMessages) {
    TestScreen screen({WIDTH, HEIGHT, 96});
    ASSERT_TRUE(screen.IsOpen());
    const float unit = FrameGetUnitsPerPixel();
    ASSERT_EQ(unit, 1.0f);
    const uint32_t box = FrameCreate(0, 0, 0, BoxProc, 0, nullptr);
    FrameSetRectEx(box, {40 * unit, 40 * unit}, {100 * unit, 80 * unit}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameSetMouseFlags(box, FRAME_MOUSE_FLAG_WHEEL, 0);
    FrameSetFocus(box);
    FrameSetCursor(box, 2);
    screen.Tick();
    s_heard.clear();

    // Client pixels from the top-left: the box's client point (50, 40) is pixel 90 across and
    // 80 up.
    const int x = 90, y = (int)HEIGHT - 1 - 80;
    PushMotion(x, y);
    PushButton(true, SDL_BUTTON_LEFT, x, y);
    PushButton(false, SDL_BUTTON_LEFT, x, y);
    PushWheel(1, x, y);
    PushKey(true, SDL_SCANCODE_A);
    PushText("a");
    PushKey(false, SDL_SCANCODE_A);
    // The side button is a key press of code 110.
    PushButton(true, SDL_BUTTON_X1, x, y);
    PushButton(false, SDL_BUTTON_X1, x, y);
    screen.Tick();

    const uint32_t keyA = (uint32_t)OsInputKeyFromScancode(SDL_SCANCODE_A);
    const std::string at = " 50,40 over1";
    const std::vector<std::string> expected = {
        "hover1",
        "move" + at,
        "down0" + at,
        "up0" + at,
        "wheel120",  // one notch
        "key-down" + std::to_string(keyA),
        "char" + std::to_string((unsigned)'a'),
        "key-up" + std::to_string(keyA),
        "key-down110",
        "key-up110",
    };
    EXPECT_EQ(s_heard, expected);
    // The hovered box's own art is the cursor in force.
    EXPECT_EQ(IFrameCursorGetActiveArt(), IFrameGet(box)->cursor.m_art);

    // Leaving the box ends the hover and its cursor.
    s_heard.clear();
    PushMotion(5, 5);
    screen.Tick();
    ASSERT_FALSE(s_heard.empty());
    EXPECT_EQ(s_heard.back(), "hover0");
    EXPECT_NE(IFrameCursorGetActiveArt(), IFrameGet(box)->cursor.m_art);
}

// The device has a hardware cursor: the driver's window cursor follows the art in force, and
// the event system's mouse lock hides it and shows it again.
TEST_SCREEN(FrameInputScreen, TheWindowCursorFollowsTheArtInForce) {
    TestScreen screen({WIDTH, HEIGHT, 96});
    ASSERT_TRUE(screen.IsOpen());
    ASSERT_FALSE(IFrameCursorIsSoftware());
    const uint32_t box = FrameCreate(0, 0, 0, BoxProc, 0, nullptr);
    FrameSetRectEx(box, {40, 40}, {100, 80}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    FrameSetCursor(box, 2);
    screen.Tick();
    const GlContext* gl = GlTestContext(screen.Device());
    auto textureId = [](const FrameCursorArt* art) { return IGrTextureGetId(IGrTextureGet(art->texture)); };
    const uint32_t boxArt = textureId(IFrameGet(box)->cursor.m_art);

    PushMotion(90, (int)HEIGHT - 1 - 80);
    screen.Tick();
    EXPECT_EQ(gl->cursorTextureId, boxArt);
    PushMotion(500, 300);
    screen.Tick();
    EXPECT_EQ(gl->cursorTextureId, textureId(IFrameCursorGetActiveArt()));
    EXPECT_NE(gl->cursorTextureId, boxArt);

    const uint32_t began = 0, ended = 1;
    screen.Post(EVENT_MOUSE_LOCK, &began, 4);
    screen.Tick();
    EXPECT_FALSE(FrameIsCursorShown());
    EXPECT_EQ(gl->cursorTextureId, DDI_INVALID_ID);
    screen.Post(EVENT_MOUSE_LOCK, &ended, 4);
    screen.Tick();
    EXPECT_TRUE(FrameIsCursorShown());
    EXPECT_EQ(gl->cursorTextureId, textureId(IFrameCursorGetActiveArt()));
}
