// Gamepad navigation through a whole screen (TestScreen): pad events posted as the input
// layer sends them, the frame system's handlers and ticks, and frames that record what they
// hear.

#include "Engine/Controls/CtlDef.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrCursor.h"
#include "Engine/Frame/FrGamepad.h"
#include "Engine/Frame/FrKey.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"

#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/Img/ImgTga.h"
#include "Tests/Support/TestScreen.h"
#include "Tests/Support/TestSupport.h"

#include <SDL2/SDL.h>

#include <filesystem>
#include <math.h>
#include <string.h>
#include <string>
#include <vector>

namespace {

constexpr unsigned PAD_A = 1, PAD_B = 2, PAD_X = 3, PAD_Y = 4, PAD_DOWN = 13, PAD_LEFT = 14;
constexpr uint32_t KEY_TAP = 40, KEY_HOLD = 41, KEY_PLAIN = 42, KEY_MODIFIER = 43, KEY_LAYER1 = 44;

std::vector<std::string> s_heard;
bool s_pointerOn;

std::string At(const std::string& what, uint32_t id) {
    return what + " #" + std::to_string(id);
}

uint32_t Listener(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_KEY_DOWN:
        s_heard.push_back(At("down " + std::to_string(((const FrameKeyDownMsg*)wparam)->key), hdr.frameId));
        break;
    case FRAME_MSG_KEY_UP:
        s_heard.push_back(At("up " + std::to_string(((const FrameKeyUpMsg*)wparam)->key), hdr.frameId));
        break;
    case FRAME_MSG_MOUSE_DOWN: {
        const FrameMouseMsg* msg = (const FrameMouseMsg*)wparam;
        s_heard.push_back(At(msg->flags & FRAME_MOUSE_DOUBLE_CLICK ? "double" : "press", hdr.frameId));
        return 1;
    }
    case FRAME_MSG_GAMEPAD_ACTION:
        s_heard.push_back(At("action " + std::to_string(((const FrameGamepadActionMsg*)wparam)->action), hdr.frameId));
        *(uint32_t*)lparam = 1;
        return 1;
    case FRAME_MSG_GAMEPAD_BUTTON_DOWN:
        s_heard.push_back(At("button " + std::to_string(((const FrameGamepadButtonMsg*)wparam)->button), hdr.frameId));
        // Frames with user data 1 answer handled.
        *(uint32_t*)lparam = (uint32_t)FrameGetUserData(hdr.frameId);
        return 1;
    case FRAME_MSG_GAMEPAD_POINTER:
        s_pointerOn = wparam != 0;
        break;
    case FRAME_MSG_GAMEPAD_MODIFIER: {
        const FrameGamepadModifierMsg* msg = (const FrameGamepadModifierMsg*)wparam;
        s_heard.push_back("modifier " + std::to_string(msg->modifier) + (msg->active ? " on" : " off"));
        break;
    }
    }
    return FrameDefProc(hdr, wparam, lparam);
}

std::vector<std::string> Heard() {
    std::vector<std::string> heard;
    heard.swap(s_heard);
    return heard;
}

uint32_t Make(uint32_t parent, const Vec2& position, const Vec2& size, uint32_t gamepadFlags = 0,
              uint32_t style = 0) {
    const uint32_t id = FrameCreate(parent, style, 0, Listener, 0, nullptr);
    FrameSetRect(id, position, size);
    if (gamepadFlags)
        FrameSetGamepadFlags(id, gamepadFlags, 0);
    return id;
}

// A 32 x 32 art file in a folder of its own while it lives, with a field of fill inside a
// border of edge (its top-left pixel red, so that the corner on the hot spot shows). The
// art setters load the file at once.
class ArtFile {
public:
    ArtFile(const char* name, uint32_t fill, uint32_t edge) : m_folder(TestMakeTempFolder("FrameGamepadScreen")) {
        const Coord2u dims = {32, 32};
        void** slots = GrImageCreate(GR_FORMAT_ARGB_8888, dims, 1, nullptr);
        uint32_t* texels = (uint32_t*)slots[0];
        for (uint32_t y = 0; y < 32; ++y)
            for (uint32_t x = 0; x < 32; ++x)
                texels[y * 32 + x] = (x < 3 || y < 3 || x > 28 || y > 28) ? edge : fill;
        texels[0] = 0xFFFF0000;
        TArray<uint8_t> bytes;
        EXPECT_TRUE(ImgTgaSave(slots, nullptr, GR_FORMAT_ARGB_8888, dims, 1, &bytes));
        GrImageFree(slots);
        const std::filesystem::path path = m_folder / name;
        TestWriteFile(path, std::string((const char*)bytes.Ptr(), bytes.Count()));
        const std::string text = path.string();
        m_path.assign(text.begin(), text.end());
    }
    ~ArtFile() {
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }
    const char16_t* Path() const { return m_path.c_str(); }

private:
    std::filesystem::path m_folder;
    std::u16string m_path;
};

// Gamepad input on, with a 32 x 32 pointer whose hot spot is its top-left corner, and a
// listener of the pointer's broadcasts.
uint32_t StartGamepad() {
    FrameEnableGamepad();
    const ArtFile art("pointer.tga", 0xFFFFFFFF, 0xFF000000);
    FrameGamepadSetCursorArt(art.Path(), 32, 32, 0, 0, 12);
    const uint32_t listener = Make(0, {0, 0}, {1, 1});
    FrameRegisterMessage(listener, FRAME_MSG_GAMEPAD_POINTER);
    FrameRegisterMessage(listener, FRAME_MSG_GAMEPAD_MODIFIER);
    return listener;
}

// Pad input turns gamepad mode on, which the pointer needs.
void Wake(TestScreen& screen) {
    screen.PadAxis(0, 0, 0, 0);
    screen.Tick();
}

void Press(TestScreen& screen, unsigned button) {
    screen.PadButton(0, button, true);
    screen.PadButton(0, button, false);
    screen.Tick();
}

Vec2 Centre(uint32_t frameId) {
    const FrameBox box = FrameGetFrameRect(frameId);
    return {(box.x0 + box.x1) / 2, (box.y0 + box.y1) / 2};
}

void ExpectHotAt(const Vec2& point, float tolerance = 0.5f) {
    const Vec2 hot = IFrameGamepadGetHotPoint();
    EXPECT_NEAR(hot.x, point.x, tolerance);
    EXPECT_NEAR(hot.y, point.y, tolerance);
}

// Every entry of layer modifier is 0 except the given {key, tap, hold} of one button.
void Bind(uint32_t modifier, unsigned button, uint32_t key, uint32_t tap = 0, uint32_t hold = 0) {
    static uint32_t s_layers[OS_GAMEPAD_MODIFIER_COUNT][GAMEPAD_BUTTON_COUNT][3];
    s_layers[modifier][button][0] = key;
    s_layers[modifier][button][1] = tap;
    s_layers[modifier][button][2] = hold;
    const uint32_t axes[GAMEPAD_AXIS_COUNT] = {};
    FrameGamepadSetBindings(modifier, GAMEPAD_BUTTON_COUNT, s_layers[modifier], GAMEPAD_AXIS_COUNT, axes);
}

// A one-colour rect of one of FrameLayerColorProc's layers (0 black, 2 grey).
template <uint32_t LAYER>
uint32_t ColourProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_CLASS_CREATE:
        *((const FrameClassCreate*)wparam)->baseProc = FrameLayerColorProc;
        return 0;
    case FRAME_MSG_BUILD_CONTENT:
        FrameRenderContent(hdr.frameId, 1, 0, ((const FrameBuildContentMsg*)wparam)->clientRect, LAYER, nullptr);
        return 0;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

}  // namespace

TEST_SCREEN(FrameGamepadScreen, ThePointerNeedsAUserOrTheToggle) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t panel = Make(0, {100, 100}, {200, 200}, FRAME_GAMEPAD_FLAG_TARGET);
    const uint32_t keys = Make(0, {400, 100}, {50, 50});
    FrameRegisterKey(keys, KEY_PLAIN, 0);
    Bind(0, PAD_DOWN, KEY_PLAIN);
    screen.Tick();

    // Without a user or the toggle the pad is a keyboard: the pad's down is its bound key.
    Press(screen, PAD_DOWN);
    EXPECT_TRUE(FrameIsGamepadMode());
    EXPECT_FALSE(s_pointerOn);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 42", keys), At("up 42", keys)}));

    struct Step {
        const char* what;
        bool pointer;
    };
    const Step steps[] = {{"toggle", true}, {"toggle", false}, {"use", true}, {"release", false}};
    for (const Step& step : steps) {
        const std::string what = step.what;
        if (what == "toggle")
            FrameGamepadTogglePointer();
        else if (what == "use")
            FrameGamepadUseCursor(panel);
        else
            FrameGamepadReleaseCursor(panel);
        screen.Tick();
        EXPECT_EQ(s_pointerOn, step.pointer) << what;
    }
    // A user's pointer lands on it.
    FrameGamepadUseCursor(panel);
    screen.Tick();
    ExpectHotAt(Centre(panel));
}

TEST_SCREEN(FrameGamepadScreen, AQuickFlickJumpsToTheNextItemAndASlowPushOnlyMoves) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    FrameGamepadSetPointerSpeed(0.05f, 0);
    const uint32_t list = Make(0, {100, 100}, {200, 300});
    uint32_t items[3];
    for (int i = 0; i < 3; ++i)
        items[i] = Make(list, {0, 200.0f - 100 * i}, {200, 80}, FRAME_GAMEPAD_FLAG_CANDIDATE);
    FrameGamepadUseCursor(list);
    Wake(screen);

    struct Case {
        float stick;
        float seconds;
        bool jumps;
    };
    const Case cases[] = {
        {-1.0f, 0.1f, true},    // above 0.8 and back within 0.3 s
        {-1.0f, 0.6f, false},   // held too long
        {-0.5f, 0.1f, false},   // never above the threshold
    };
    for (const Case& c : cases) {
        const Vec2 start = Centre(items[0]);
        FrameGamepadSetPointerPos(start);
        screen.Tick(3);
        screen.PadAxis(0, 0, 0, c.stick);
        screen.Tick();
        screen.Advance(c.seconds);
        screen.PadAxis(0, 0, 0, 0);
        screen.Tick(6);
        const Vec2 hot = IFrameGamepadGetHotPoint();
        if (c.jumps) {
            ExpectHotAt(Centre(items[1]), 0.5f);
        } else {
            EXPECT_LT(hot.y, start.y - 0.5f) << c.stick << " " << c.seconds;
            EXPECT_GT(hot.y, Centre(items[1]).y + 1) << c.stick << " " << c.seconds;
        }
    }
}

TEST_SCREEN(FrameGamepadScreen, AFartherCandidateWinsOnlyWithMoreThanTenTimesTheOverlap) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    struct Case {
        float nearWidth;  // the overlap of a candidate 20 units below the origin
        float farWidth;   // of one farther units below that
        float farther;
        bool farWins;
    };
    Wake(screen);
    const Case cases[] = {
        {100, 205, 10, true},   // 105 more overlap pays for 10 units
        {100, 195, 10, false},
        {100, 200, 10, false},  // exactly 100 more: the nearer stays
        {100, 150, 0, true},    // at one distance the larger overlap wins
        {150, 100, 0, false},
    };
    for (const Case& c : cases) {
        const uint32_t panel = Make(0, {0, 0}, {640, 480});
        const uint32_t origin = Make(panel, {100, 300}, {300, 50}, FRAME_GAMEPAD_FLAG_CANDIDATE);
        const uint32_t nearer = Make(panel, {100, 230}, {c.nearWidth, 50}, FRAME_GAMEPAD_FLAG_CANDIDATE);
        // Beside the nearer one, so that neither lies inside the other's span alone.
        // Inside the origin's span at its right end.
        const uint32_t farther =
            Make(panel, {400 - c.farWidth, 230 - c.farther}, {c.farWidth, 50}, FRAME_GAMEPAD_FLAG_CANDIDATE);
        FrameGamepadUseCursor(panel);
        screen.Tick();
        FrameGamepadSetPointerPos(Centre(origin));
        screen.Tick(2);
        Press(screen, PAD_DOWN);
        ExpectHotAt(Centre(c.farWins ? farther : nearer));
        FrameDestroy(panel);
        screen.Tick();
    }
}

TEST_SCREEN(FrameGamepadScreen, TapAndHoldSplitAt250Ms) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t keys = Make(0, {400, 100}, {50, 50});
    for (uint32_t key : {KEY_TAP, KEY_HOLD})
        FrameRegisterKey(keys, key, 0);
    Bind(0, PAD_X, 0, KEY_TAP, KEY_HOLD);
    screen.Tick();
    struct Case {
        float seconds;
        std::vector<std::string> beforeRelease, atRelease;
    };
    const Case cases[] = {
        {0.2f, {}, {At("down 40", keys), At("up 40", keys)}},
        {0.4f, {At("down 41", keys)}, {At("up 41", keys)}},
    };
    for (const Case& c : cases) {
        screen.PadButton(0, PAD_X, true);
        screen.Tick();
        screen.Advance(c.seconds);
        EXPECT_EQ(Heard(), c.beforeRelease) << c.seconds;
        screen.PadButton(0, PAD_X, false);
        screen.Tick();
        EXPECT_EQ(Heard(), c.atRelease) << c.seconds;
    }
}

TEST_SCREEN(FrameGamepadScreen, CancelClosesTheEphemeralFrameWithoutAKey) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t keys = Make(0, {400, 100}, {50, 50});
    FrameRegisterKey(keys, KEY_PLAIN, 0);
    Bind(0, PAD_B, KEY_PLAIN);
    const uint32_t menu = Make(0, {10, 10}, {50, 50}, 0, FRAME_STYLE_EPHEMERAL);
    screen.Tick();
    Press(screen, PAD_B);
    EXPECT_FALSE(FrameIsValid(menu));
    EXPECT_TRUE(Heard().empty());
    Press(screen, PAD_B);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 42", keys), At("up 42", keys)}));
}

TEST_SCREEN(FrameGamepadScreen, LatchedModifiersToggleTheirLayerWithOneBroadcastEach) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t keys = Make(0, {400, 100}, {50, 50});
    FrameRegisterKey(keys, KEY_PLAIN, 0);
    FrameRegisterKey(keys, KEY_LAYER1, 0);
    const uint32_t modifierKeys[OS_GAMEPAD_MODIFIER_COUNT] = {0, KEY_MODIFIER, 0};
    FrameGamepadSetModifierKeys(OS_GAMEPAD_MODIFIER_COUNT, modifierKeys);
    FrameGamepadSetModifierLatch(true);
    Bind(0, PAD_Y, KEY_MODIFIER);
    Bind(0, PAD_X, KEY_PLAIN);
    Bind(1, PAD_X, KEY_LAYER1);
    screen.Tick();
    struct Step {
        unsigned button;
        std::vector<std::string> heard;
        bool active;
    };
    const Step steps[] = {
        {PAD_Y, {"modifier 1 on"}, true},
        {PAD_X, {At("down 44", keys), At("up 44", keys)}, true},
        {PAD_Y, {"modifier 1 off"}, false},
        {PAD_X, {At("down 42", keys), At("up 42", keys)}, false},
    };
    for (const Step& step : steps) {
        Press(screen, step.button);
        EXPECT_EQ(Heard(), step.heard) << step.button;
        EXPECT_EQ(FrameGamepadIsModifierActive(1), step.active) << step.button;
    }
}

TEST_SCREEN(FrameGamepadScreen, TheSecondAcceptWithin399MsIsADoubleClick) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t button = Make(0, {100, 100}, {200, 100}, FRAME_GAMEPAD_FLAG_TARGET);
    FrameGamepadUseCursor(button);
    Wake(screen);
    screen.SetTickMs(10);
    screen.Tick(3);
    struct Case {
        float gapSeconds;
        const char* heard;
    };
    const Case cases[] = {{1.0f, "press"}, {0.2f, "double"}, {0.1f, "press"}, {0.5f, "press"}, {0.3f, "double"}};
    for (const Case& c : cases) {
        screen.Advance(c.gapSeconds);
        Heard();
        Press(screen, PAD_A);
        EXPECT_EQ(Heard(), (std::vector<std::string>{At(c.heard, button)})) << c.gapSeconds;
    }
}

TEST_SCREEN(FrameGamepadScreen, ThePointerStaysInsideTheRoot) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    FrameGamepadTogglePointer();
    screen.PadAxis(0, 0, -1, -1);
    screen.Advance(1.5f);
    ExpectHotAt({0, 0});
    screen.PadAxis(0, 0, 1, 1);
    screen.Advance(1.5f);
    const Vec2 root = FrameGetRootSize();
    ExpectHotAt(root);
    screen.PadAxis(0, 0, 0.7f, -1);
    screen.Advance(1.5f);
    ExpectHotAt({root.x, 0});
}

TEST_SCREEN(FrameGamepadScreen, ClosingAModalWindowRestoresTheTargetOfBefore) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t panel = Make(0, {0, 0}, {640, 480});
    const uint32_t target =
        Make(panel, {100, 100}, {200, 100}, FRAME_GAMEPAD_FLAG_TARGET | FRAME_GAMEPAD_FLAG_ACTION);
    FrameGamepadUseCursor(panel);
    Wake(screen);
    FrameGamepadSetPointerPos(Centre(target));
    screen.Tick(2);
    Heard();
    Press(screen, PAD_LEFT);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("action 3", target)}));

    // A layer above the panel's, so that it is drawn over the panel's children.
    const uint32_t modal = Make(0, {0, 0}, {640, 480}, 0, FRAME_STYLE_MODAL);
    FrameSetLayer(modal, 1);
    screen.Tick(2);
    Press(screen, PAD_LEFT);
    EXPECT_EQ(Heard(), std::vector<std::string>());

    // Posted events are handled before the tick's own update finds the target again.
    FrameDestroy(modal);
    Press(screen, PAD_LEFT);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("action 3", target)}));
}

TEST_SCREEN(FrameGamepadScreen, RecordedEventsOutsideTheTablesAreDropped) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t keys = Make(0, {400, 100}, {50, 50});
    FrameRegisterKey(keys, KEY_PLAIN, 0);
    Bind(0, 20, KEY_PLAIN);
    screen.Tick();
    struct Case {
        unsigned id;
        std::vector<uint32_t> words;
    };
    const Case cases[] = {
        {EVENT_PAD_BUTTON_DOWN, {0, 21}},
        {EVENT_PAD_BUTTON_DOWN, {0, 0xFFFFFFFF}},
        {EVENT_PAD_BUTTON_UP, {0, 31}},
        {EVENT_PAD_AXIS, {0, 6, TestScreen::Bits(1), TestScreen::Bits(1)}},
    };
    for (const Case& c : cases) {
        screen.Post(c.id, c.words);
        screen.Tick();
        EXPECT_FALSE(FrameIsGamepadMode()) << c.id;
    }
    // The last button of the table still works.
    screen.Post(EVENT_PAD_BUTTON_DOWN, {0, 20});
    screen.Tick();
    EXPECT_TRUE(FrameIsGamepadMode());
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 42", keys)}));

    // Bound codes come from the key map: action codes beyond the keyboard's are sent; the
    // one code that cannot be is bound as no key.
    FrameRegisterKey(keys, 200, 0);
    Bind(0, 18, 200);
    Bind(0, 19, 0xFFFFFFFF);
    Press(screen, 18);
    Press(screen, 19);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down 200", keys), At("up 200", keys)}));
}

TEST_SCREEN(FrameGamepadScreen, AVirtualControllerMovesThePointerAndClicksAFrame) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t box = Make(0, {200, 0}, {100, 100});
    FrameGamepadTogglePointer();
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    const int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    // The input layer opens the controller when its arrival is pumped.
    screen.Tick(3);
    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(stick, nullptr);

    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    for (int i = 0; i < 200 && IFrameGamepadGetHotPoint().x < 240; ++i)
        screen.Tick();
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    screen.Tick(3);
    const Vec2 hot = IFrameGamepadGetHotPoint();
    EXPECT_GE(hot.x, 240);
    EXPECT_LT(hot.x, 300);
    EXPECT_TRUE(FrameIsGamepadMode());
    Heard();

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    screen.Tick();
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 0);
    screen.Tick();
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("press", box)}));
    SDL_JoystickDetachVirtual(device);
    screen.Tick();
    EXPECT_FALSE(FrameIsGamepadMode());
}

// The pointer (white in a black border, its hot spot at its red top-left corner) over a
// black control on grey, with the control's own cursor art (blue in green) small at the
// pointer's top right.
TEST_SCREEN(FrameGamepadScreen, ThePointerShowsTheCursorArtOfTheFrameUnderIt) {
    // The smallest screen at one unit a pixel.
    TestScreenParams params;
    params.width = 1024;
    params.height = 768;
    TestScreen screen(params);
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t backdrop = FrameCreate(0, 0, 0, ColourProc<2>, 0, nullptr);
    FrameSetRect(backdrop, {0, 0}, {1024, 768});
    const uint32_t control = FrameCreate(backdrop, 0, 0, ColourProc<0>, 0, nullptr);
    FrameSetRect(control, {300, 300}, {200, 120});
    FrameSetCursorArt(control, ArtFile("control.tga", 0xFF3060E0, 0xFF40C040).Path(), 16, 16);
    StartGamepad();
    FrameGamepadTogglePointer();
    Wake(screen);
    FrameGamepadSetPointerPos({400, 360});
    screen.Tick(12);
    screen.ExpectPicture(MG_CTL_TEST_DATA "/gamepad_pointer.png");
    // Over the backdrop, which has no art of its own, the overlay goes: the pointer's white
    // shows where the art was.
    FrameGamepadSetPointerPos({700, 600});
    screen.Tick(3);
    const std::vector<uint32_t> picture = screen.Picture();
    EXPECT_EQ(picture[(768 - 600 + 6) * 1024 + 726] | 0xFF000000, 0xFFFFFFFFu);
    FrameGamepadSetPointerPos({400, 360});
    screen.Tick(3);
    EXPECT_NE(screen.Picture()[(768 - 360 + 6) * 1024 + 426] | 0xFF000000, 0xFFFFFFFFu);
}

TEST_SCREEN(FrameGamepadScreen, ButtonsGoThroughTheDispatchOrderUntilOneIsHandled) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t keys = Make(0, {400, 100}, {50, 50});
    FrameRegisterKey(keys, KEY_PLAIN, 0);
    Bind(0, PAD_X, KEY_PLAIN);
    // Raised in this order; the last one sits a layer higher.
    const uint32_t handles = Make(0, {0, 0}, {10, 10}, FRAME_GAMEPAD_FLAG_BUTTON);
    FrameSetUserData(handles, 1);
    const uint32_t lower = Make(0, {0, 0}, {10, 10}, FRAME_GAMEPAD_FLAG_BUTTON);
    const uint32_t deaf = Make(0, {0, 0}, {10, 10});
    const uint32_t upper = Make(0, {0, 0}, {10, 10}, FRAME_GAMEPAD_FLAG_BUTTON);
    FrameSetLayer(upper, 1);
    for (uint32_t id : {handles, lower, deaf, upper})
        FrameGamepadRaise(id);
    screen.Tick();
    struct Step {
        uint32_t raise;  // raised before the press, 0 none
        std::vector<std::string> heard;
    };
    const Step steps[] = {
        // Higher layer first, then the most recently raised; a handled answer stops the
        // messages but the press is still its bound key.
        {0, {At("button 3", upper), At("button 3", lower), At("button 3", handles), At("down 42", keys),
             At("up 42", keys)}},
        {handles, {At("button 3", upper), At("button 3", handles), At("down 42", keys), At("up 42", keys)}},
    };
    for (const Step& step : steps) {
        if (step.raise)
            FrameGamepadRaise(step.raise);
        Press(screen, PAD_X);
        EXPECT_EQ(Heard(), step.heard) << step.raise;
    }
}

// A frame made the target by its owner brings its overrides into force without the pointer;
// before gamepad input is on, asking changes nothing.
TEST_SCREEN(FrameGamepadScreen, AFrameActivatedByItsOwnerIsTheTarget) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    const uint32_t early = Make(0, {0, 0}, {20, 20}, FRAME_GAMEPAD_FLAG_TARGET);
    FrameGamepadActivate(early);
    EXPECT_EQ(FrameGamepadGetActive(), 0u);
    StartGamepad();
    const uint32_t keys = Make(0, {600, 400}, {20, 20});
    FrameRegisterKey(keys, KEY_PLAIN, 0);
    FrameRegisterKey(keys, KEY_LAYER1, 0);
    Bind(0, PAD_X, KEY_PLAIN);
    const uint32_t panel = Make(0, {100, 100}, {200, 100}, FRAME_GAMEPAD_FLAG_TARGET);
    static const uint32_t s_overrides[] = {PAD_X, KEY_LAYER1};
    FrameGamepadSetOverrides(panel, 1, s_overrides);
    Wake(screen);
    Heard();
    const std::string plain = std::to_string(KEY_PLAIN), layer1 = std::to_string(KEY_LAYER1);
    Press(screen, PAD_X);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down " + plain, keys), At("up " + plain, keys)}));
    FrameGamepadActivate(panel);
    EXPECT_EQ(FrameGamepadGetActive(), panel);
    Press(screen, PAD_X);
    EXPECT_EQ(Heard(), (std::vector<std::string>{At("down " + layer1, keys), At("up " + layer1, keys)}));
    FrameDestroy(panel);
    EXPECT_EQ(FrameGamepadGetActive(), 0u);
}

TEST_SCREEN(FrameGamepadScreen, TheActiveTargetsOverridesReplaceLayerZero) {
    TestScreen screen;
    ASSERT_TRUE(screen.IsOpen());
    StartGamepad();
    const uint32_t keys = Make(0, {600, 400}, {20, 20});
    FrameRegisterKey(keys, KEY_PLAIN, 0);
    FrameRegisterKey(keys, KEY_LAYER1, 0);
    Bind(0, PAD_X, KEY_PLAIN);
    const uint32_t panel = Make(0, {0, 0}, {640, 480});
    const uint32_t target = Make(panel, {100, 100}, {200, 100}, FRAME_GAMEPAD_FLAG_TARGET);
    static const uint32_t s_overrides[] = {PAD_X, KEY_LAYER1};
    FrameGamepadSetOverrides(target, 1, s_overrides);
    FrameGamepadUseCursor(panel);
    Wake(screen);
    struct Step {
        Vec2 pointer;
        uint32_t key;
    };
    const Step steps[] = {{{200, 150}, KEY_LAYER1}, {{500, 400}, KEY_PLAIN}, {{150, 120}, KEY_LAYER1}};
    for (const Step& step : steps) {
        FrameGamepadSetPointerPos(step.pointer);
        screen.Tick(2);
        Heard();
        Press(screen, PAD_X);
        const std::string key = std::to_string(step.key);
        EXPECT_EQ(Heard(), (std::vector<std::string>{At("down " + key, keys), At("up " + key, keys)}))
            << step.pointer.x;
    }
}
