#include "Base/Os/Linux/OsInput.h"

#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Mem.h"
#include "Tests/Support/TestSupport.h"
#include "Tests/Support/TestXvfb.h"

#include <SDL2/SDL.h>

#include <math.h>
#include <vector>

TEST(OsInput, KeysGiveTheCharactersOfTheUsLayoutBeforeSdlStarts) {
    struct Case {
        unsigned key;
        char16_t ch;
    };
    const Case cases[] = {
        {3, u'\''}, {4, u'\\'}, {6, u','}, {13, u']'}, {17, u'`'}, {21, u' '}, {48, u'0'},
        {57, u'9'}, {65, u'A'}, {90, u'Z'}, {91, u'+'}, {94, u'*'}, {95, u'0'}, {104, u'9'},
        {106, u'-'}, {18, 0x08},
        // Keys without a character, codes the input layer never produces, and beyond.
        {0, 0}, {5, 0}, {16, 0}, {32, 0}, {43, 0}, {44, 0}, {60, 0}, {107, 0}, {114, 0},
        {116, 0}, {117, 0}, {0xFFFFFFFF, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsInputGetKeyChar(c.key), c.ch) << c.key;
}

TEST(OsInput, PhysicalKeysMapToTheirKeyCodes) {
    struct Case {
        unsigned scancode;
        int key;
    };
    const Case cases[] = {
        {SDL_SCANCODE_LALT, 0}, {SDL_SCANCODE_LCTRL, 1}, {SDL_SCANCODE_LSHIFT, 2}, {SDL_SCANCODE_RSHIFT, 2},
        {SDL_SCANCODE_APOSTROPHE, 3}, {SDL_SCANCODE_ESCAPE, 9}, {SDL_SCANCODE_PRINTSCREEN, 16},
        // The extended Delete and the keypad's, End and the keypad's 1.
        {SDL_SCANCODE_DELETE, 19}, {SDL_SCANCODE_KP_PERIOD, 92}, {SDL_SCANCODE_END, 23}, {SDL_SCANCODE_KP_1, 96},
        {SDL_SCANCODE_RETURN, 20}, {SDL_SCANCODE_KP_ENTER, 105}, {SDL_SCANCODE_SLASH, 15},
        {SDL_SCANCODE_KP_DIVIDE, 93}, {SDL_SCANCODE_F1, 32}, {SDL_SCANCODE_F4, 35}, {SDL_SCANCODE_F12, 43},
        {SDL_SCANCODE_0, 48}, {SDL_SCANCODE_9, 57}, {SDL_SCANCODE_A, 65}, {SDL_SCANCODE_Q, 81},
        {SDL_SCANCODE_Z, 90}, {SDL_SCANCODE_KP_0, 95}, {SDL_SCANCODE_KP_9, 104}, {SDL_SCANCODE_KP_MINUS, 106},
        {SDL_SCANCODE_LANG1, 112}, {SDL_SCANCODE_LANG2, 113}, {SDL_SCANCODE_RALT, 114},
        {SDL_SCANCODE_RCTRL, 115},
        // Keys the table does not name.
        {SDL_SCANCODE_NONUSBACKSLASH, 116}, {SDL_SCANCODE_F13, 116}, {SDL_SCANCODE_UNKNOWN, 116}, {9999, 116},
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsInputKeyFromScancode(c.scancode), c.key) << c.scancode;
    // Every code the table gives leads back to a key that gives it.
    for (int key = 0; key < (int)OS_INPUT_KEY_CODES; ++key) {
        unsigned scancode = OsInputScancodeFromKey(key);
        if (scancode) {
            EXPECT_EQ(OsInputKeyFromScancode(scancode), key) << key;
        }
    }
    EXPECT_EQ(OsInputScancodeFromKey(44), 0u);
    EXPECT_EQ(OsInputScancodeFromKey(-1), 0u);
}

static OsWindowMsg Msg(uint32_t message, uintptr_t wParam = 0, intptr_t lParam = 0) {
    return OsWindowMsg{0, message, wParam, lParam, nullptr};
}

TEST(OsInput, MessagesBecomeTheirRecords) {
    struct Case {
        const char* name;
        OsWindowMsg msg;
        bool made;
        OsInputMsg want;
    };
    const intptr_t at = OsInputPackPoint(-3, 40000 - 65536);
    const Case cases[] = {
        {"key", Msg(OS_WM_KEY_DOWN, SDL_SCANCODE_F4), true, {OS_MSG_KEY_DOWN, 0, 0, 35, 0, nullptr}},
        {"repeat", Msg(OS_WM_KEY_DOWN, SDL_SCANCODE_A, OS_WM_KEY_REPEAT), true, {OS_MSG_KEY_DOWN, 0, 0, 65, 0x4000, nullptr}},
        {"key up", Msg(OS_WM_KEY_UP, SDL_SCANCODE_KP_PERIOD), true, {OS_MSG_KEY_UP, 0, 0, 92, 0, nullptr}},
        {"alt+f4", Msg(OS_WM_SYS_KEY_DOWN, SDL_SCANCODE_F4), false, {}},
        {"alt+enter", Msg(OS_WM_SYS_KEY_DOWN, SDL_SCANCODE_RETURN), false, {}},
        {"alt+f4 up", Msg(OS_WM_SYS_KEY_UP, SDL_SCANCODE_F4), true, {OS_MSG_KEY_UP, 0, 0, 35, 0, nullptr}},
        {"alt+a", Msg(OS_WM_SYS_KEY_DOWN, SDL_SCANCODE_A), true, {OS_MSG_KEY_DOWN, 0, 0, 65, 0, nullptr}},
        {"char", Msg(OS_WM_CHAR, u'é'), true, {OS_MSG_CHAR, 0, 0, u'é', 0, nullptr}},
        {"control char", Msg(OS_WM_CHAR, 31), false, {}},
        {"delete char", Msg(OS_WM_CHAR, 127), false, {}},
        {"space", Msg(OS_WM_CHAR, 32), true, {OS_MSG_CHAR, 0, 0, 32, 0, nullptr}},
        {"ime char", Msg(OS_WM_IME_CHAR, 0x4E00), true, {OS_MSG_IME_CHAR, 0, 0, 0x4E00, 0, nullptr}},
        {"move", Msg(OS_WM_MOUSE_MOVE, 0, at), true, {OS_MSG_MOUSE_MOVE, -3, 40000 - 65536, 0, 0, nullptr}},
        {"double", Msg(OS_WM_BUTTON_DBLCLK, 2, at), true, {OS_MSG_BUTTON_DOWN, -3, 40000 - 65536, 2, 1, nullptr}},
        {"up", Msg(OS_WM_BUTTON_UP, 2, at), true, {OS_MSG_BUTTON_UP, -3, 40000 - 65536, 2, 0, nullptr}},
        {"wheel", Msg(OS_WM_WHEEL, (uintptr_t)(intptr_t)-240, at), true, {OS_MSG_WHEEL, -3, 40000 - 65536, -240, 0, nullptr}},
        {"delta unlocked", Msg(OS_WM_MOUSE_DELTA, 0, at), false, {}},
        {"capture lost, nothing held", Msg(OS_WM_CAPTURE_LOST), false, {}},
        {"touch", Msg(OS_WM_TOUCH_MOVE, 7, OsInputPackPoint(5, 6)), true, {OS_MSG_TOUCH_MOVE, 5, 6, 7, 0, nullptr}},
        {"dpi", Msg(OS_WM_DPI, 144 | 120 << 16), true, {OS_MSG_DPI, 144, 120, 0, 0, nullptr}},
        {"size", Msg(OS_WM_SIZE, 0, OsInputPackPoint(640, 480)), true, {OS_MSG_SIZE, 640, 480, 0, 0, nullptr}},
        {"activate", Msg(OS_WM_ACTIVATE, 5), true, {OS_MSG_ACTIVATE, 0, 0, 1, 0, nullptr}},
        {"arrival", Msg(OS_WM_DEVICE_CHANGE, 1), true, {OS_MSG_DEVICE_CHANGE, 0, 0, 1, 0, nullptr}},
        {"app 1", Msg(OS_WM_APP_1), true, {OS_MSG_APP_1, 0, 0, 0, 0, nullptr}},
        {"timer", Msg(OS_WM_TIMER), true, {OS_MSG_TIMER, 0, 0, 0, 0, nullptr}},
        {"display", Msg(OS_WM_DISPLAY_CHANGE, 0, OsInputPackPoint(800, 600)), false, {}},
        {"paint", Msg(OS_WM_PAINT), false, {}},
        {"unknown", Msg(0x7777), false, {}},
    };
    for (const Case& c : cases) {
        OsInputMsg got;
        MemZero(&got, sizeof(got));
        EXPECT_EQ(OsInputTranslate(&c.msg, &got), c.made) << c.name;
        if (!c.made)
            continue;
        EXPECT_EQ(got.kind, c.want.kind) << c.name;
        EXPECT_EQ(got.x, c.want.x) << c.name;
        EXPECT_EQ(got.y, c.want.y) << c.name;
        EXPECT_EQ(got.code, c.want.code) << c.name;
        EXPECT_EQ(got.flags, c.want.flags) << c.name;
    }
}

TEST(OsInput, MouseLeaveClearsTheWholeRecord) {
    OsInputMsg got;
    MemSet(&got, 0x5A, sizeof(got));
    OsWindowMsg msg = Msg(OS_WM_MOUSE_LEAVE);
    ASSERT_TRUE(OsInputTranslate(&msg, &got));
    EXPECT_EQ(got.kind, OS_MSG_MOUSE_LEAVE);
    EXPECT_EQ(got.x | got.y | got.code | got.flags, 0);
    EXPECT_EQ(got.data, nullptr);
}

TEST(OsInput, CaptureLostOnlyWhileAButtonIsHeld) {
    OsInputMsg got = {};
    OsWindowMsg left = Msg(OS_WM_BUTTON_DOWN, 0), right = Msg(OS_WM_BUTTON_DOWN, 2);
    OsWindowMsg lost = Msg(OS_WM_CAPTURE_LOST);
    ASSERT_TRUE(OsInputTranslate(&left, &got));
    ASSERT_TRUE(OsInputTranslate(&right, &got));
    EXPECT_TRUE(OsInputTranslate(&lost, &got));
    EXPECT_EQ(got.kind, OS_MSG_CAPTURE_LOST);
    EXPECT_FALSE(OsInputTranslate(&lost, &got));
    // A button beyond the fifth makes no record and holds nothing.
    OsWindowMsg sixth = Msg(OS_WM_BUTTON_DOWN, 5);
    EXPECT_FALSE(OsInputTranslate(&sixth, &got));
    EXPECT_FALSE(OsInputTranslate(&lost, &got));
}

TEST(OsInput, StaleMessagesLeaveAtTheSecondTrim) {
    OsInputShutdown();
    OsWindowMsg a = Msg(OS_WM_CHAR, 'a'), b = Msg(OS_WM_CHAR, 'b');
    OsInputPost(&a);
    OsInputQueueTrim(0);  // finds a queued
    OsInputPost(&b);
    EXPECT_EQ(OsInputQueueCount(), 2u);
    OsInputQueueTrim(0);  // a is kept: the other mark was 0
    EXPECT_EQ(OsInputQueueCount(), 2u);
    OsInputQueueTrim(0);  // the second trim after the one that found a
    EXPECT_EQ(OsInputQueueCount(), 1u);
    OsInputMsg got = {};
    ASSERT_TRUE(OsInputRead(&got));
    EXPECT_EQ(got.code, 'b');
    EXPECT_FALSE(OsInputRead(&got));

    // What was read leaves at the next trim.
    OsInputPost(&a);
    OsInputPost(&b);
    ASSERT_TRUE(OsInputRead(&got));
    OsInputQueueTrim(0);
    EXPECT_EQ(OsInputQueueCount(), 1u);
    OsInputShutdown();
}

TEST(OsInput, StickRule) {
    struct Case {
        float x, y;  // raw, as fractions of full deflection
        float wantX, wantY;
    };
    // (0.2, 0.2) lies at 0.283, outside the radius of 0.24: it reads (0.283 - 0.24) / 0.76
    // along the diagonal.
    const float diagonal = (sqrtf(0.08f) - 0.24f) / 0.76f / sqrtf(2.0f);
    const Case cases[] = {
        {0.0f, 0.0f, 0.0f, 0.0f},
        {0.16f, 0.16f, 0.0f, 0.0f},  // 0.226: inside
        {0.239f, 0.0f, 0.0f, 0.0f},
        {0.2f, 0.2f, diagonal, diagonal},
        {-0.2f, 0.2f, -diagonal, diagonal},
        {1.0f, 0.0f, 1.0f, 0.0f},
        {-1.0f, 0.0f, -1.0f, 0.0f},
        {0.0f, -1.0f, 0.0f, -1.0f},
        {1.0f, 1.0f, 0.70710678f, 0.70710678f},  // the magnitude is clamped to 1
        {0.62f, 0.0f, 0.5f, 0.0f},
    };
    for (const Case& c : cases) {
        int rawX = c.x >= 0 ? (int)lroundf(c.x * 32767.0f) : (int)lroundf(c.x * 32768.0f);
        int rawY = c.y >= 0 ? (int)lroundf(c.y * 32767.0f) : (int)lroundf(c.y * 32768.0f);
        float x, y;
        OsInputStickFromRaw(rawX, rawY, &x, &y);
        EXPECT_NEAR(x, c.wantX, 0.003f) << c.x << "," << c.y;
        EXPECT_NEAR(y, c.wantY, 0.003f) << c.x << "," << c.y;
        EXPECT_LE(fabsf(x), 1.0f);
        EXPECT_LE(fabsf(y), 1.0f);
    }
}

TEST(OsInput, TriggerBytes) {
    const int cases[][2] = {{-5, 0}, {0, 0}, {127, 0}, {128, 1}, {255, 1}, {16384, 128}, {32640, 255}, {32767, 255}};
    for (const auto& c : cases)
        EXPECT_EQ(OsInputTriggerByte(c[0]), (unsigned)c[1]) << c[0];
}

TEST(OsInput, WrongArgumentsStop) {
    TestSupportUseSafeDeathTests();
    OsInputMsg* none = nullptr;
    EXPECT_ASSERT(OsInputRead(none), "osMsg");
    EXPECT_ASSERT(OsInputIsKeyDownAsync(3), "No valid case for switch variable 'key'");
    EXPECT_ASSERT(OsInputIsShiftDown(0), "No valid case for switch variable 'key'");
    EXPECT_ASSERT(OsInputIsCapsLockOn(2), "No valid case for switch variable 'key'");
    OsGamepadState state;
    EXPECT_ASSERT(OsInputGamepadRead(4, &state), "index < OS_INPUT_MAX_GAMEPADS");
    EXPECT_ASSERT(OsInputGamepadGetType(4), "index < OS_INPUT_MAX_GAMEPADS");
}

class TestPlatform : public COsInputPlatform {
public:
    TestPlatform(int id, bool active, std::vector<int>* polls) : m_id(id), m_active(active), m_polls(polls) {}
    void Poll(Callback, void*) override { m_polls->push_back(m_id); }
    bool IsActive() override { return m_active; }
    int ShowOsk(const void*) override { return m_id; }
    void HideOsk() override { m_polls->push_back(-m_id); }

private:
    int m_id;
    bool m_active;
    std::vector<int>* m_polls;
};

TEST(OsInput, PlatformsKeepDescendingPriorityAndTheOrderOfAdding) {
    std::vector<int> seen;
    TestPlatform one(1, false, &seen), two(2, true, &seen), three(3, true, &seen), four(4, false, &seen);
    EXPECT_EQ(OsInputOskShow(nullptr), 0);
    OsInputAddPlatform(&one, 5);
    OsInputAddPlatform(&two, 1);
    OsInputAddPlatform(&three, 5);
    OsInputAddPlatform(&four, 9);
    OsInputPollPlatforms(nullptr, nullptr);
    EXPECT_EQ(seen, (std::vector<int>{4, 1, 3, 2}));
    EXPECT_EQ(OsInputOskShow(nullptr), 3);  // the first active one
    seen.clear();
    OsInputOskHide();
    EXPECT_EQ(seen, (std::vector<int>{-3}));
    for (TestPlatform* p : {&one, &two, &three, &four})
        OsInputRemovePlatform(p);
    EXPECT_EQ(OsInputOskShow(nullptr), 0);
}

// Under a private X display: SDL's events become records.
class OsInputX : public ::testing::Test {
protected:
    void SetUp() override {
        if (!m_x.Start())
            GTEST_SKIP() << m_x.Reason();
        ASSERT_TRUE(OsSdlAcquire());
        m_window = SDL_CreateWindow("input", 0, 0, 200, 100, SDL_WINDOW_HIDDEN);
        ASSERT_NE(m_window, nullptr);
        m_id = SDL_GetWindowID(m_window);
        Drain();
    }
    // SDL stays started: stopping it unloads the libraries it loaded, and what they keep
    // would then read as leaks.
    void TearDown() override {
        if (OsSdlIsHeld())
            OsSdlRelease();
    }
    // Pumps and reads until nothing is left; the records read.
    std::vector<OsInputMsg> Drain() {
        std::vector<OsInputMsg> records;
        bool quit = false;
        while (OsInputPumpMessage(&quit)) {
        }
        OsInputMsg got;
        for (;;) {
            MemZero(&got, sizeof(got));
            if (!OsInputRead(&got))
                break;
            records.push_back(got);
            if (got.kind == OS_MSG_IME_COMPOSITION)
                MemFree(got.data);
        }
        return records;
    }
    void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1); }
    SDL_Event Key(bool down, SDL_Scancode scancode, uint16_t mod = 0, uint8_t repeat = 0) {
        SDL_Event e = {};
        e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
        e.key.windowID = m_id;
        e.key.keysym.scancode = scancode;
        e.key.keysym.mod = mod;
        e.key.repeat = repeat;
        return e;
    }
    SDL_Event Finger(uint32_t type, SDL_FingerID finger, float x, float y) {
        SDL_Event e = {};
        e.type = type;
        e.tfinger.windowID = m_id;
        e.tfinger.fingerId = finger;
        e.tfinger.x = x;
        e.tfinger.y = y;
        return e;
    }

    TestXvfb m_x;
    SDL_Window* m_window = nullptr;
    uint32_t m_id = 0;
};

TEST_F(OsInputX, KeysAndTextBecomeRecords) {
    Push(Key(true, SDL_SCANCODE_F4));
    Push(Key(true, SDL_SCANCODE_F4, KMOD_LALT));  // Alt+F4 stays with the desktop
    Push(Key(true, SDL_SCANCODE_RETURN, KMOD_RALT));
    Push(Key(true, SDL_SCANCODE_Q, 0, 1));
    SDL_Event text = {};
    text.type = SDL_TEXTINPUT;
    text.text.windowID = m_id;
    SDL_strlcpy(text.text.text, "a\xC3\xA9\xF0\x9F\x98\x80", sizeof(text.text.text));  // a é 😀
    Push(text);
    Push(Key(false, SDL_SCANCODE_Q));
    std::vector<OsInputMsg> got = Drain();
    ASSERT_EQ(got.size(), 7u);
    EXPECT_EQ(got[0].kind, OS_MSG_KEY_DOWN);
    EXPECT_EQ(got[0].code, 35);
    EXPECT_EQ(got[1].kind, OS_MSG_KEY_DOWN);
    EXPECT_EQ(got[1].code, 81);
    EXPECT_EQ(got[1].flags, OS_MSG_FLAG_REPEAT);
    // The text follows a repeated key, so it is repeated too.
    const int units[] = {'a', 0xE9, 0xD83D, 0xDE00};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(got[2 + i].kind, OS_MSG_CHAR);
        EXPECT_EQ(got[2 + i].code, units[i]);
        EXPECT_EQ(got[2 + i].flags, OS_MSG_FLAG_REPEAT);
    }
    EXPECT_EQ(got[6].kind, OS_MSG_KEY_UP);
    EXPECT_EQ(got[6].code, 81);
}

TEST_F(OsInputX, MouseEventsBecomeRecords) {
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = m_id;
    e.motion.x = 12;
    e.motion.y = 34;
    Push(e);
    e.motion.which = SDL_TOUCH_MOUSEID;  // a mouse made from a touch is dropped
    Push(e);
    e = {};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.windowID = m_id;
    e.button.button = SDL_BUTTON_X1;
    e.button.clicks = 2;
    e.button.x = 5;
    e.button.y = 6;
    Push(e);
    e.type = SDL_MOUSEBUTTONUP;
    e.button.clicks = 1;
    Push(e);
    e = {};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.windowID = m_id;
    e.wheel.y = -1;
    e.wheel.preciseY = -1.5f;
    e.wheel.mouseX = 7;
    e.wheel.mouseY = 8;
    Push(e);
    e.wheel.direction = SDL_MOUSEWHEEL_FLIPPED;
    e.wheel.preciseY = 1.0f;
    Push(e);
    std::vector<OsInputMsg> got = Drain();
    ASSERT_EQ(got.size(), 5u);
    EXPECT_EQ(got[0].kind, OS_MSG_MOUSE_MOVE);
    EXPECT_EQ(got[0].x, 12);
    EXPECT_EQ(got[0].y, 34);
    EXPECT_EQ(got[1].kind, OS_MSG_BUTTON_DOWN);
    EXPECT_EQ(got[1].code, 3);
    EXPECT_EQ(got[1].flags, OS_MSG_FLAG_DOUBLE_CLICK);
    EXPECT_EQ(got[2].kind, OS_MSG_BUTTON_UP);
    EXPECT_EQ(got[2].code, 3);
    EXPECT_EQ(got[3].kind, OS_MSG_WHEEL);
    EXPECT_EQ(got[3].code, -180);  // 120 a notch
    EXPECT_EQ(got[3].x, 7);
    EXPECT_EQ(got[3].y, 8);
    EXPECT_EQ(got[4].code, -120);
}

TEST_F(OsInputX, TouchesKeepTheirSlotsUpToTheCap) {
    // 200 by 100 pixels: the finger at (0.5, 0.25) is at (100, 25).
    Push(Finger(SDL_FINGERUP, 99, 0.5f, 0.5f));  // never went down: dropped
    Push(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.25f));
    Push(Finger(SDL_FINGERMOTION, 1, 0.25f, 0.5f));
    Push(Finger(SDL_FINGERUP, 1, 0.25f, 0.5f));
    Push(Finger(SDL_FINGERDOWN, 2, 0.0f, 0.0f));  // after the first lifted: slot 0 again
    std::vector<OsInputMsg> got = Drain();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].kind, OS_MSG_TOUCH_DOWN);
    EXPECT_EQ(got[0].x, 100);
    EXPECT_EQ(got[0].y, 25);
    EXPECT_EQ(got[1].kind, OS_MSG_TOUCH_MOVE);
    EXPECT_EQ(got[1].x, 50);
    EXPECT_EQ(got[1].y, 50);
    EXPECT_EQ(got[2].kind, OS_MSG_TOUCH_UP);
    EXPECT_EQ(got[3].kind, OS_MSG_TOUCH_DOWN);
    for (const OsInputMsg& m : got)
        EXPECT_EQ(m.code, 0);

    // Fingers 2 to 33 down at once: 32 slots, the 33rd finger is dropped.
    for (SDL_FingerID finger = 3; finger <= 33; ++finger)
        Push(Finger(SDL_FINGERDOWN, finger, 0.1f, 0.1f));
    got = Drain();
    ASSERT_EQ(got.size(), 31u);
    for (unsigned i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i].code, (int)i + 1);
    Push(Finger(SDL_FINGERDOWN, 34, 0.1f, 0.1f));
    Push(Finger(SDL_FINGERMOTION, 34, 0.1f, 0.1f));
    EXPECT_TRUE(Drain().empty());
    // A slot freed takes the next finger.
    Push(Finger(SDL_FINGERUP, 17, 0.1f, 0.1f));
    Push(Finger(SDL_FINGERDOWN, 35, 0.1f, 0.1f));
    got = Drain();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[1].code, got[0].code);
}

TEST_F(OsInputX, CloseAmongUnreadMessagesStillClosesTheWindow) {
    SDL_Event e = {};
    e.type = SDL_WINDOWEVENT;
    e.window.windowID = m_id;
    e.window.event = SDL_WINDOWEVENT_CLOSE;
    Push(e);
    bool quit = false;
    while (OsInputPumpMessage(&quit)) {
    }
    ASSERT_EQ(OsInputQueueCount(), 1u);
    OsInputQueueTrim(m_id);
    OsInputQueueTrim(m_id);
    EXPECT_NE(SDL_GetWindowFromID(m_id), nullptr);
    OsInputQueueTrim(m_id);
    EXPECT_EQ(OsInputQueueCount(), 0u);
    EXPECT_EQ(SDL_GetWindowFromID(m_id), nullptr);
}

TEST_F(OsInputX, PostedMessagesArriveThroughSdl) {
    ASSERT_TRUE(OsInputPostAsync(m_id, OS_WM_APP_0, 0, 0));
    std::vector<OsInputMsg> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, OS_MSG_APP_0);
}

TEST_F(OsInputX, VirtualGameControllerReadsThroughTheRules) {
    SDL_VirtualJoystickDesc desc;
    SDL_zero(desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Test Pad";
    int device = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(device, 0) << SDL_GetError();
    EXPECT_EQ(OsInputGamepadGetType(0), 2);
    std::vector<OsInputMsg> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, OS_MSG_DEVICE_CHANGE);
    EXPECT_EQ(got[0].code, 1);

    SDL_Joystick* stick = SDL_JoystickFromInstanceID(SDL_JoystickGetDeviceInstanceID(device));
    ASSERT_NE(stick, nullptr);
    OsGamepadState state;
    ASSERT_TRUE(OsInputGamepadRead(0, &state));
    EXPECT_EQ(state.buttons, 0u);
    EXPECT_FALSE(OsInputGamepadRead(1, &state));

    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTY, -32768);  // SDL's up
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTX, (Sint16)(0.2 * 32767));
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_RIGHTY, (Sint16)(0.1 * 32767));
    // SDL spreads a trigger's 0 to 32767 over the whole axis: -32368 is 200, byte 1.
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERLEFT, -32368);
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_TRIGGERRIGHT, -32368);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_A, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_DPAD_LEFT, 1);
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_RIGHTSTICK, 1);
    Drain();
    ASSERT_TRUE(OsInputGamepadRead(0, &state));
    EXPECT_NEAR(state.leftX, 0.707f, 0.003f);
    EXPECT_NEAR(state.leftY, 0.707f, 0.003f);
    EXPECT_EQ(state.rightX, 0.0f);  // (0.2, -0.1): 0.224, inside the dead zone
    EXPECT_EQ(state.rightY, 0.0f);
    EXPECT_FLOAT_EQ(state.leftTrigger, 1.0f / 255.0f);
    EXPECT_FLOAT_EQ(state.rightTrigger, 1.0f / 255.0f);
    EXPECT_EQ(state.buttons, OS_PAD_A | OS_PAD_LEFT | OS_PAD_RIGHT_STICK | OS_PAD_LEFT_TRIGGER | OS_PAD_RIGHT_TRIGGER);

    SDL_JoystickDetachVirtual(device);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, OS_MSG_DEVICE_CHANGE);
    EXPECT_EQ(got[0].code, 0);
    EXPECT_FALSE(OsInputGamepadRead(0, &state));
}

TEST_F(OsInputX, KeyCharactersFollowTheCurrentLayout) {
    EXPECT_EQ(OsInputGetKeyChar(65), u'A');
    EXPECT_EQ(OsInputGetKeyChar(81), u'Q');
    EXPECT_EQ(OsInputGetKeyChar(20), 0x0D);
    if (!m_x.SetLayout("fr"))
        GTEST_SKIP() << "setxkbmap is missing or knows no French layout";
    // SDL reads the new keymap when the display says it changed.
    for (int i = 0; i < 200 && OsInputGetKeyChar(65) != u'Q'; ++i) {
        Drain();
        SDL_Delay(10);
    }
    EXPECT_EQ(OsInputGetKeyChar(65), u'Q');  // the key at the US position of A
    EXPECT_EQ(OsInputGetKeyChar(81), u'A');
    EXPECT_EQ(OsInputGetKeyChar(90), u'W');
    EXPECT_EQ(OsInputGetKeyChar(95), u'0');  // the keypad does not follow the layout
    EXPECT_EQ(OsInputGetKeyChar(32), 0);
    // The key code is still the position's.
    Push(Key(true, SDL_SCANCODE_A));
    std::vector<OsInputMsg> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].code, 65);
}

TEST_F(OsInputX, EditingTextBecomesACompositionRecord) {
    SDL_Event e = {};
    e.type = SDL_TEXTEDITING;
    e.edit.windowID = m_id;
    SDL_strlcpy(e.edit.text, "\xE3\x81\x8B", sizeof(e.edit.text));  // か
    e.edit.start = 1;
    e.edit.length = 0;
    Push(e);
    bool quit = false;
    while (OsInputPumpMessage(&quit)) {
    }
    OsInputMsg got = {};
    ASSERT_TRUE(OsInputRead(&got));
    ASSERT_EQ(got.kind, OS_MSG_IME_COMPOSITION);
    ASSERT_NE(got.data, nullptr);
    MemFree(got.data);
}

TEST_F(OsInputX, ThePointerLockTurnsMovesIntoDeltas) {
    SDL_Window* shown = SDL_CreateWindow("lock", 100, 100, 200, 100, SDL_WINDOW_SHOWN);
    ASSERT_NE(shown, nullptr);
    uint32_t id = SDL_GetWindowID(shown);
    SDL_SetWindowInputFocus(shown);
    ASSERT_TRUE(m_x.MoveTo(150, 150));
    // SDL takes the focus a little after the display gives it.
    for (int i = 0; i < 300 && SDL_GetKeyboardFocus() != shown; ++i) {
        Drain();
        SDL_Delay(5);
    }
    ASSERT_EQ(SDL_GetKeyboardFocus(), shown);
    int clip[4];
    ASSERT_TRUE(OsInputClipCursor(clip));
    EXPECT_EQ(clip[2] - clip[0], 200);
    EXPECT_EQ(clip[3] - clip[1], 100);
    OsInputUnclipCursor();

    ASSERT_TRUE(OsInputMouseLock());
    EXPECT_TRUE(OsInputIsMouseLocked());
    EXPECT_TRUE(OsInputMouseLock());  // already locked
    Drain();
    SDL_Event e = {};
    e.type = SDL_MOUSEMOTION;
    e.motion.windowID = id;
    e.motion.x = 50;
    e.motion.y = 50;
    e.motion.xrel = -7;
    e.motion.yrel = 3;
    Push(e);
    std::vector<OsInputMsg> got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, OS_MSG_MOUSE_DELTA);
    EXPECT_EQ(got[0].x, -7);
    EXPECT_EQ(got[0].y, 3);

    OsInputMouseUnlock();
    EXPECT_FALSE(OsInputIsMouseLocked());
    EXPECT_FALSE(SDL_GetRelativeMouseMode());
    Drain();
    Push(e);
    got = Drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].kind, OS_MSG_MOUSE_MOVE);
    EXPECT_EQ(got[0].x, 50);
    SDL_DestroyWindow(shown);
}
