#include "Base/Os/Linux/OsInput.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Ime/Ime.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Os/Linux/OsUtil.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/StrConv.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <math.h>

// The physical keys (SDL scan codes, which name positions on a US keyboard) and the key
// codes they give. Both shifts give 2; the keypad keeps its own codes whatever Num Lock says.
struct KeyPair {
    unsigned scancode;
    int key;
};

static const KeyPair s_keyTable[] = {
    {SDL_SCANCODE_LALT, 0}, {SDL_SCANCODE_LCTRL, 1}, {SDL_SCANCODE_LSHIFT, 2}, {SDL_SCANCODE_RSHIFT, 2},
    {SDL_SCANCODE_APOSTROPHE, 3}, {SDL_SCANCODE_BACKSLASH, 4}, {SDL_SCANCODE_CAPSLOCK, 5},
    {SDL_SCANCODE_COMMA, 6}, {SDL_SCANCODE_MINUS, 7}, {SDL_SCANCODE_EQUALS, 8}, {SDL_SCANCODE_ESCAPE, 9},
    {SDL_SCANCODE_LEFTBRACKET, 10}, {SDL_SCANCODE_NUMLOCKCLEAR, 11}, {SDL_SCANCODE_PERIOD, 12},
    {SDL_SCANCODE_RIGHTBRACKET, 13}, {SDL_SCANCODE_SEMICOLON, 14}, {SDL_SCANCODE_SLASH, 15},
    {SDL_SCANCODE_PRINTSCREEN, 16}, {SDL_SCANCODE_GRAVE, 17}, {SDL_SCANCODE_BACKSPACE, 18},
    {SDL_SCANCODE_DELETE, 19}, {SDL_SCANCODE_RETURN, 20}, {SDL_SCANCODE_SPACE, 21}, {SDL_SCANCODE_TAB, 22},
    {SDL_SCANCODE_END, 23}, {SDL_SCANCODE_HOME, 24}, {SDL_SCANCODE_INSERT, 25}, {SDL_SCANCODE_PAGEDOWN, 26},
    {SDL_SCANCODE_PAGEUP, 27}, {SDL_SCANCODE_DOWN, 28}, {SDL_SCANCODE_LEFT, 29}, {SDL_SCANCODE_RIGHT, 30},
    {SDL_SCANCODE_UP, 31},
    {SDL_SCANCODE_F1, 32}, {SDL_SCANCODE_F2, 33}, {SDL_SCANCODE_F3, 34}, {SDL_SCANCODE_F4, 35},
    {SDL_SCANCODE_F5, 36}, {SDL_SCANCODE_F6, 37}, {SDL_SCANCODE_F7, 38}, {SDL_SCANCODE_F8, 39},
    {SDL_SCANCODE_F9, 40}, {SDL_SCANCODE_F10, 41}, {SDL_SCANCODE_F11, 42}, {SDL_SCANCODE_F12, 43},
    {SDL_SCANCODE_0, 48}, {SDL_SCANCODE_1, 49}, {SDL_SCANCODE_2, 50}, {SDL_SCANCODE_3, 51},
    {SDL_SCANCODE_4, 52}, {SDL_SCANCODE_5, 53}, {SDL_SCANCODE_6, 54}, {SDL_SCANCODE_7, 55},
    {SDL_SCANCODE_8, 56}, {SDL_SCANCODE_9, 57},
    {SDL_SCANCODE_A, 65}, {SDL_SCANCODE_B, 66}, {SDL_SCANCODE_C, 67}, {SDL_SCANCODE_D, 68},
    {SDL_SCANCODE_E, 69}, {SDL_SCANCODE_F, 70}, {SDL_SCANCODE_G, 71}, {SDL_SCANCODE_H, 72},
    {SDL_SCANCODE_I, 73}, {SDL_SCANCODE_J, 74}, {SDL_SCANCODE_K, 75}, {SDL_SCANCODE_L, 76},
    {SDL_SCANCODE_M, 77}, {SDL_SCANCODE_N, 78}, {SDL_SCANCODE_O, 79}, {SDL_SCANCODE_P, 80},
    {SDL_SCANCODE_Q, 81}, {SDL_SCANCODE_R, 82}, {SDL_SCANCODE_S, 83}, {SDL_SCANCODE_T, 84},
    {SDL_SCANCODE_U, 85}, {SDL_SCANCODE_V, 86}, {SDL_SCANCODE_W, 87}, {SDL_SCANCODE_X, 88},
    {SDL_SCANCODE_Y, 89}, {SDL_SCANCODE_Z, 90},
    {SDL_SCANCODE_KP_PLUS, 91}, {SDL_SCANCODE_KP_PERIOD, 92}, {SDL_SCANCODE_KP_DIVIDE, 93},
    {SDL_SCANCODE_KP_MULTIPLY, 94},
    {SDL_SCANCODE_KP_0, 95}, {SDL_SCANCODE_KP_1, 96}, {SDL_SCANCODE_KP_2, 97}, {SDL_SCANCODE_KP_3, 98},
    {SDL_SCANCODE_KP_4, 99}, {SDL_SCANCODE_KP_5, 100}, {SDL_SCANCODE_KP_6, 101}, {SDL_SCANCODE_KP_7, 102},
    {SDL_SCANCODE_KP_8, 103}, {SDL_SCANCODE_KP_9, 104},
    {SDL_SCANCODE_KP_ENTER, 105}, {SDL_SCANCODE_KP_MINUS, 106},
    {SDL_SCANCODE_LANG1, 112}, {SDL_SCANCODE_INTERNATIONAL2, 112},  // Hangul, Kana
    {SDL_SCANCODE_LANG2, 113}, {SDL_SCANCODE_INTERNATIONAL4, 113},  // Hanja, Kanji (Henkan)
    {SDL_SCANCODE_RALT, 114}, {SDL_SCANCODE_RCTRL, 115},
};
constexpr unsigned KEY_PAIRS = sizeof(s_keyTable) / sizeof(s_keyTable[0]);

// What the keys give on the US layout: the characters before SDL has read the real one,
// and always for the keypad, whose characters do not depend on the layout.
static const char16_t s_usKeyChar[OS_INPUT_KEY_CODES] = {
    0, 0, 0, u'\'', u'\\', 0, u',', u'-', u'=', 0x1B,   // Alt Ctrl Shift ' \ Caps , - = Esc
    u'[', 0, u'.', u']', u';', u'/', 0, u'`', 0x08, 0,  // [ NumLock . ] ; / PrintScreen ` Backspace Delete
    0x0D, u' ', 0x09, 0, 0, 0, 0, 0, 0, 0,              // Enter Space Tab End Home Insert PgDn PgUp Down Left
    0, 0,                                               // Right Up
    0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,                 // F1 to F12
    0, 0, 0, 0,                                         // not produced
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9',
    0, 0, 0, 0, 0, 0, 0,  // not produced
    u'A', u'B', u'C', u'D', u'E', u'F', u'G', u'H', u'I', u'J', u'K', u'L', u'M',
    u'N', u'O', u'P', u'Q', u'R', u'S', u'T', u'U', u'V', u'W', u'X', u'Y', u'Z',
    u'+', u'.', u'/', u'*',                                      // keypad + . / *
    u'0', u'1', u'2', u'3', u'4', u'5', u'6', u'7', u'8', u'9',  // keypad digits
    0x0D, u'-',                                                  // keypad Enter, keypad -
    0, 0, 0, 0, 0,                                               // not produced
    0, 0, 0, 0,                                                  // Kana, Kanji, right Alt, right Ctrl
    0,                                                           // any other key
};

// The two sorted copies of the table, by scan code and by key code, searched by bisection.
static KeyPair s_byScancode[KEY_PAIRS];
static KeyPair s_byKey[KEY_PAIRS];
static bool s_keyTablesBuilt;

static void BuildKeyTables() {
    if (s_keyTablesBuilt)
        return;
    MemCopy(s_byScancode, s_keyTable, sizeof(s_keyTable));
    MemCopy(s_byKey, s_keyTable, sizeof(s_keyTable));
    // Insertion sorts: 111 pairs, once. Equal key codes keep the table's order, so the
    // first scan code listed for a code (left Shift) is the one a key code looks up.
    for (unsigned i = 1; i < KEY_PAIRS; ++i) {
        for (unsigned j = i; j && s_byScancode[j - 1].scancode > s_byScancode[j].scancode; --j) {
            KeyPair t = s_byScancode[j];
            s_byScancode[j] = s_byScancode[j - 1];
            s_byScancode[j - 1] = t;
        }
        for (unsigned j = i; j && s_byKey[j - 1].key > s_byKey[j].key; --j) {
            KeyPair t = s_byKey[j];
            s_byKey[j] = s_byKey[j - 1];
            s_byKey[j - 1] = t;
        }
    }
    s_keyTablesBuilt = true;
}

int OsInputKeyFromScancode(unsigned scancode) {
    BuildKeyTables();
    unsigned lo = 0, hi = KEY_PAIRS;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (s_byScancode[mid].scancode < scancode)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < KEY_PAIRS && s_byScancode[lo].scancode == scancode ? s_byScancode[lo].key : OS_INPUT_KEY_OTHER;
}

unsigned OsInputScancodeFromKey(int key) {
    BuildKeyTables();
    unsigned lo = 0, hi = KEY_PAIRS;
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (s_byKey[mid].key < key)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo < KEY_PAIRS && s_byKey[lo].key == key ? s_byKey[lo].scancode : 0;
}

// Upper case for the letters a layout puts on a key: ASCII and Latin-1.
static char16_t KeyCharUpper(char32_t ch) {
    if (ch >= 'a' && ch <= 'z')
        return (char16_t)(ch - 0x20);
    if (ch >= 0xE0 && ch <= 0xFE && ch != 0xF7)
        return (char16_t)(ch - 0x20);
    return ch < 0x10000 ? (char16_t)ch : 0;
}

char16_t OsInputGetKeyChar(unsigned key) {
    if (key >= OS_INPUT_KEY_CODES)
        return 0;
    unsigned scancode = OsInputScancodeFromKey((int)key);
    if (!scancode || !OsSdlIsStarted() || (key >= 91 && key <= 106))
        return s_usKeyChar[key];
    SDL_Keycode code = SDL_GetKeyFromScancode((SDL_Scancode)scancode);
    if (code == SDLK_UNKNOWN || (code & SDLK_SCANCODE_MASK) || code == SDLK_DELETE)
        return 0;
    return KeyCharUpper((char32_t)code);
}

// The queue: messages in arrival order, with the positions of the Part's byte queue kept
// as message indices.
struct InputQueue {
    TArray<OsWindowMsg> msgs{64};
    int closeMarker = -1;
    unsigned readPos = 0;
    unsigned marks[2] = {0, 0};
    unsigned toggle = 0;
};
static InputQueue s_queue;

struct TouchSlot {
    uint32_t inUse;
    int64_t touchId;
};
static TArray<TouchSlot> s_touches{32};

struct WindowRoute {
    HOsWindow window;
    OsInputWindowProc proc;
    void* context;
};
static TArray<WindowRoute> s_routes{4};

struct MouseState {
    uint32_t held;
    bool leaveTracking;
    bool locked;
    int savedX, savedY;
    uint32_t lockWindow;
    HOsWindow captureWindow;
};
static MouseState s_mouse;
static bool s_lastKeyRepeat;

static SDL_GameController* s_pads[OS_INPUT_MAX_GAMEPADS];
static std::atomic<uint32_t> s_privateEvent;

void OsInputPost(const OsWindowMsg* msg) {
    s_queue.msgs.Add(*msg);
    if (msg->message == OS_WM_CLOSE)
        s_queue.closeMarker = (int)s_queue.msgs.Count() - 1;
}

static void FreePayload(const OsWindowMsg& msg) {
    if (msg.message == IME_WM_PAYLOAD && msg.data)
        MemFree(msg.data);
}

void OsInputQueueTrim(HOsWindow window) {
    InputQueue& q = s_queue;
    q.toggle ^= 1;
    unsigned cut = q.readPos > q.marks[q.toggle] ? q.readPos : q.marks[q.toggle];
    q.marks[q.toggle] = q.msgs.Count();
    if (!cut)
        return;
    if (cut > q.msgs.Count())
        cut = q.msgs.Count();
    // Payloads of messages nobody read go with them.
    for (unsigned i = q.readPos; i < cut; ++i)
        FreePayload(q.msgs[i]);
    q.msgs.DeleteRange(0, cut);
    bool destroy = false;
    if (q.closeMarker >= 0) {
        if ((unsigned)q.closeMarker >= cut) {
            q.closeMarker -= (int)cut;
        } else {
            q.closeMarker = -1;
            destroy = true;
        }
    }
    auto reduce = [cut](unsigned v) { return v > cut ? v - cut : 0; };
    q.readPos = reduce(q.readPos);
    q.marks[0] = reduce(q.marks[0]);
    q.marks[1] = reduce(q.marks[1]);
    if (destroy)
        OsWindowDestroyHandle(window);
}

unsigned OsInputQueueCount() {
    return s_queue.msgs.Count() - s_queue.readPos;
}

static bool Pop(OsWindowMsg* msg) {
    InputQueue& q = s_queue;
    if (q.readPos >= q.msgs.Count())
        return false;
    *msg = q.msgs[q.readPos++];
    if (q.readPos == q.msgs.Count()) {
        q.msgs.Trim(0);
        q.closeMarker = -1;
        q.readPos = 0;
        q.marks[0] = q.marks[1] = 0;
    }
    return true;
}

bool OsInputRead(OsInputMsg* osMsg) {
    ASSERT(osMsg);
    OsWindowMsg msg;
    while (Pop(&msg)) {
        if (OsInputTranslate(&msg, osMsg))
            return true;
        FreePayload(msg);
    }
    return false;
}

void OsInputRouteWindow(HOsWindow window, OsInputWindowProc proc, void* context) {
    OsInputUnrouteWindow(window);
    s_routes.Add({window, proc, context});
}

void OsInputUnrouteWindow(HOsWindow window) {
    for (unsigned i = 0; i < s_routes.Count(); ++i)
        if (s_routes[i].window == window) {
            s_routes.DeleteUnordered(i);
            return;
        }
}

static const WindowRoute* FindRoute(HOsWindow window) {
    if (!window)
        return nullptr;
    for (unsigned i = 0; i < s_routes.Count(); ++i)
        if (s_routes[i].window == window)
            return &s_routes[i];
    return nullptr;
}

// The slot a finger holds, -1 when it holds none.
static int FindTouch(int64_t touchId) {
    for (unsigned i = 0; i < s_touches.Count(); ++i)
        if (s_touches[i].inUse && s_touches[i].touchId == touchId)
            return (int)i;
    return -1;
}

static int TakeTouchSlot(int64_t touchId) {
    for (unsigned i = 0; i < s_touches.Count(); ++i)
        if (!s_touches[i].inUse) {
            s_touches[i] = {1, touchId};
            return (int)i;
        }
    if (s_touches.Count() >= OS_INPUT_MAX_TOUCHES)
        return -1;
    return (int)s_touches.Add({1, touchId});
}

static void OpenPad(int deviceIndex) {
    if (!SDL_IsGameController(deviceIndex))
        return;
    SDL_JoystickID id = SDL_JoystickGetDeviceInstanceID(deviceIndex);
    for (SDL_GameController* pad : s_pads)
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id)
            return;
    for (SDL_GameController*& pad : s_pads)
        if (!pad) {
            pad = SDL_GameControllerOpen(deviceIndex);
            return;
        }
}

static void ClosePad(SDL_JoystickID id) {
    for (SDL_GameController*& pad : s_pads)
        if (pad && SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(pad)) == id) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
}

static unsigned PadsOpen() {
    unsigned n = 0;
    for (SDL_GameController* pad : s_pads)
        n += pad != nullptr;
    return n;
}

// Collects the messages of one event.
struct MsgOut {
    OsWindowMsg* msgs;
    unsigned max;
    unsigned count;
    void Add(HOsWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam, void* data = nullptr) {
        if (count < max)
            msgs[count] = {window, message, wParam, lParam, data};
        ++count;
    }
};

static int MouseButton(uint8_t button) {
    switch (button) {
    case SDL_BUTTON_LEFT:
        return 0;
    case SDL_BUTTON_MIDDLE:
        return 1;
    case SDL_BUTTON_RIGHT:
        return 2;
    case SDL_BUTTON_X1:
        return 3;
    case SDL_BUTTON_X2:
        return 4;
    default:
        return -1;
    }
}

static void FromWindowEvent(const SDL_WindowEvent& e, HOsWindow window, MsgOut* out) {
    switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:
        out->Add(window, OS_WM_CLOSE, 0, 0);
        break;
    case SDL_WINDOWEVENT_EXPOSED:
        out->Add(window, OS_WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_MOVED:
        out->Add(window, OS_WM_MOVE, 0, OsInputPackPoint(e.data1, e.data2));
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        out->Add(window, OS_WM_SIZE, 0, OsInputPackPoint(e.data1, e.data2));
        out->Add(window, OS_WM_PAINT, 0, 0);
        break;
    case SDL_WINDOWEVENT_LEAVE:
        out->Add(window, OS_WM_MOUSE_LEAVE, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
        out->Add(window, OS_WM_ACTIVATE_APP, 1, 0);
        out->Add(window, OS_WM_ACTIVATE, 1, 0);
        out->Add(window, OS_WM_FOCUS_GAINED, 0, 0);
        break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
        // Losing the focus with buttons held is losing the capture too.
        out->Add(window, OS_WM_CAPTURE_LOST, 0, 0);
        out->Add(window, OS_WM_ACTIVATE, 0, 0);
        out->Add(window, OS_WM_ACTIVATE_APP, 0, 0);
        out->Add(window, OS_WM_FOCUS_LOST, 0, 0);
        break;
    case SDL_WINDOWEVENT_DISPLAY_CHANGED: {
        SDL_Rect bounds;
        if (!SDL_GetDisplayBounds(e.data1, &bounds))
            out->Add(window, OS_WM_DISPLAY_CHANGE, 0, OsInputPackPoint(bounds.w, bounds.h));
        break;
    }
    default:
        break;
    }
}

static void FromText(HOsWindow window, const char* text, MsgOut* out) {
    intptr_t repeat = s_lastKeyRepeat ? OS_WM_KEY_REPEAT : 0;
    for (const char* p = text; *p;) {
        size_t used;
        char32_t ch = StrUtf8NextChar(p, 4, &used);
        p += used;
        char16_t units[2];
        unsigned n = StrUtf16EncodeChar(ch, units);
        for (unsigned i = 0; i < n; ++i)
            out->Add(window, OS_WM_CHAR, units[i], repeat);
    }
}

unsigned OsInputFromSdl(const SDL_Event* event, OsWindowMsg* msgs, unsigned max) {
    MsgOut out = {msgs, max, 0};
    switch (event->type) {
    case SDL_WINDOWEVENT:
        FromWindowEvent(event->window, (HOsWindow)(event->window.windowID), &out);
        break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        const SDL_KeyboardEvent& k = event->key;
        bool down = event->type == SDL_KEYDOWN;
        bool alt = (k.keysym.mod & KMOD_ALT) != 0;
        uint32_t message = down ? (alt ? OS_WM_SYS_KEY_DOWN : OS_WM_KEY_DOWN) : (alt ? OS_WM_SYS_KEY_UP : OS_WM_KEY_UP);
        if (down)
            s_lastKeyRepeat = k.repeat != 0;
        out.Add((HOsWindow)(k.windowID), message, (uintptr_t)k.keysym.scancode, k.repeat ? OS_WM_KEY_REPEAT : 0);
        break;
    }
    case SDL_TEXTINPUT:
        FromText((HOsWindow)(event->text.windowID), event->text.text, &out);
        break;
    case SDL_TEXTEDITING: {
        ImeCompositionPayload* payload = ImeComposition(event->edit.text, (unsigned)event->edit.start);
        out.Add((HOsWindow)(event->edit.windowID), IME_WM_PAYLOAD, OS_MSG_IME_COMPOSITION, 0,
                payload);
        if (out.count > max)
            MemFree(payload);
        break;
    }
    case SDL_MOUSEMOTION: {
        const SDL_MouseMotionEvent& m = event->motion;
        if (m.which == SDL_TOUCH_MOUSEID)
            break;
        HOsWindow window = (HOsWindow)(m.windowID);
        if (SDL_GetRelativeMouseMode())
            out.Add(window, OS_WM_MOUSE_DELTA, 0, OsInputPackPoint(m.xrel, m.yrel));
        else
            out.Add(window, OS_WM_MOUSE_MOVE, 0, OsInputPackPoint(m.x, m.y));
        break;
    }
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        const SDL_MouseButtonEvent& b = event->button;
        int button = MouseButton(b.button);
        if (b.which == SDL_TOUCH_MOUSEID || button < 0)
            break;
        uint32_t message = event->type == SDL_MOUSEBUTTONUP ? OS_WM_BUTTON_UP
                           : b.clicks == 2                  ? OS_WM_BUTTON_DBLCLK
                                                            : OS_WM_BUTTON_DOWN;
        out.Add((HOsWindow)(b.windowID), message, (uintptr_t)button, OsInputPackPoint(b.x, b.y));
        break;
    }
    case SDL_MOUSEWHEEL: {
        const SDL_MouseWheelEvent& w = event->wheel;
        if (w.which == SDL_TOUCH_MOUSEID)
            break;
        float notches = w.direction == SDL_MOUSEWHEEL_FLIPPED ? -w.preciseY : w.preciseY;
        int delta = (int)lroundf(notches * 120.0f);
        if (delta)
            out.Add((HOsWindow)(w.windowID), OS_WM_WHEEL, (uintptr_t)(intptr_t)delta,
                    OsInputPackPoint(w.mouseX, w.mouseY));
        break;
    }
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const SDL_TouchFingerEvent& f = event->tfinger;
        HOsWindow window = (HOsWindow)(f.windowID);
        SDL_Window* sdlWindow = SDL_GetWindowFromID((uint32_t)window);
        if (!sdlWindow) {
            sdlWindow = SDL_GetMouseFocus();
            window = sdlWindow ? SDL_GetWindowID(sdlWindow) : 0;
        }
        int w = 0, h = 0;
        if (sdlWindow)
            SDL_GetWindowSize(sdlWindow, &w, &h);
        int x = (int)lroundf(f.x * (float)w), y = (int)lroundf(f.y * (float)h);
        int slot;
        uint32_t message;
        if (event->type == SDL_FINGERDOWN) {
            // A finger already down keeps its slot; beyond the cap the touch is dropped.
            slot = FindTouch(f.fingerId);
            if (slot < 0)
                slot = TakeTouchSlot(f.fingerId);
            message = OS_WM_TOUCH_DOWN;
        } else {
            slot = FindTouch(f.fingerId);
            message = event->type == SDL_FINGERUP ? OS_WM_TOUCH_UP : OS_WM_TOUCH_MOVE;
            if (slot >= 0 && event->type == SDL_FINGERUP)
                s_touches[(unsigned)slot] = {0, 0};
        }
        if (slot >= 0)
            out.Add(window, message, (uintptr_t)slot, OsInputPackPoint(x, y));
        break;
    }
    case SDL_CONTROLLERDEVICEADDED: {
        unsigned before = PadsOpen();
        OpenPad(event->cdevice.which);
        if (PadsOpen() != before)
            out.Add(0, OS_WM_DEVICE_CHANGE, 1, 0);
        break;
    }
    case SDL_CONTROLLERDEVICEREMOVED: {
        unsigned before = PadsOpen();
        ClosePad(event->cdevice.which);
        if (PadsOpen() != before)
            out.Add(0, OS_WM_DEVICE_CHANGE, 0, 0);
        break;
    }
    case SDL_DISPLAYEVENT: {
        SDL_Rect bounds;
        if (event->display.display == 0 && !SDL_GetDisplayBounds(0, &bounds))
            out.Add(0, OS_WM_DISPLAY_CHANGE, 0, OsInputPackPoint(bounds.w, bounds.h));
        break;
    }
    default:
        if (s_privateEvent.load() && event->type == s_privateEvent.load()) {
            const SDL_UserEvent& u = event->user;
            out.Add((HOsWindow)(u.windowID), (uint32_t)u.code, (uintptr_t)u.data1, (intptr_t)u.data2);
        }
        break;
    }
    return out.count;
}

bool OsInputPostAsync(HOsWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (!OsSdlIsStarted())
        return false;
    uint32_t type = s_privateEvent.load();
    if (!type) {
        // Registered once; a race registers a spare type, which is harmless.
        uint32_t got = SDL_RegisterEvents(1);
        if (got == (uint32_t)-1)
            return false;
        uint32_t none = 0;
        type = s_privateEvent.compare_exchange_strong(none, got) ? got : none;
    }
    SDL_Event event;
    MemZero(&event, sizeof(event));
    event.type = type;
    event.user.windowID = (uint32_t)window;
    event.user.code = (Sint32)message;
    event.user.data1 = (void*)wParam;
    event.user.data2 = (void*)lParam;
    return SDL_PushEvent(&event) == 1;
}

// An event makes at most this many messages: a text event a unit per message (SDL's text
// events hold at most 31 bytes).
constexpr unsigned EVENT_MSGS = 32;

unsigned OsInputQueueSdlEvent(const SDL_Event* event) {
    OsWindowMsg msgs[EVENT_MSGS];
    unsigned count = OsInputFromSdl(event, msgs, EVENT_MSGS);
    if (count > EVENT_MSGS)
        count = EVENT_MSGS;
    for (unsigned i = 0; i < count; ++i) {
        const WindowRoute* route = FindRoute(msgs[i].window);
        if (route) {
            route->proc(route->context, &msgs[i]);
            FreePayload(msgs[i]);
        } else if (!ImeFilterMessage(&msgs[i])) {
            OsInputPost(&msgs[i]);
        } else {
            FreePayload(msgs[i]);
        }
    }
    return count;
}

void OsInputShutdown() {
    for (SDL_GameController*& pad : s_pads)
        if (pad) {
            SDL_GameControllerClose(pad);
            pad = nullptr;
        }
    for (unsigned i = s_queue.readPos; i < s_queue.msgs.Count(); ++i)
        FreePayload(s_queue.msgs[i]);
    s_queue.msgs.Clear();
    s_queue.closeMarker = -1;
    s_queue.readPos = s_queue.marks[0] = s_queue.marks[1] = 0;
    s_touches.Clear();
    s_mouse = MouseState();
}

bool OsInputPumpMessage(bool* quit) {
    ASSERT(OsSdlIsHeld());
    SDL_Event event;
    if (!SDL_PollEvent(&event))
        return false;
    if (event.type == SDL_QUIT && quit)
        *quit = true;
    unsigned bits = OsFpuGetPrecision();
    OsInputQueueSdlEvent(&event);
    // Drivers' and the system's code under SDL may change the x87 precision.
    OsFpuSetPrecision(bits);
    return true;
}

static void SetCapture(bool on) {
    if (OsSdlIsHeld())
        SDL_CaptureMouse(on ? SDL_TRUE : SDL_FALSE);
}

bool OsInputTranslate(const OsWindowMsg* msg, OsInputMsg* osMsg) {
    ASSERT(osMsg);
    int x = (int16_t)(msg->lParam & 0xFFFF);
    int y = (int16_t)((msg->lParam >> 16) & 0xFFFF);
    switch (msg->message) {
    case OS_WM_CLOSE:
        OsWindowDestroyHandle(msg->window);
        return false;
    case OS_WM_DISPLAY_CHANGE:
        return false;
    case OS_WM_KEY_DOWN:
    case OS_WM_KEY_UP:
    case OS_WM_SYS_KEY_DOWN:
    case OS_WM_SYS_KEY_UP: {
        int key = OsInputKeyFromScancode((unsigned)msg->wParam);
        // Alt+Enter and Alt+F4 stay with the desktop.
        if (msg->message == OS_WM_SYS_KEY_DOWN && (key == 20 || key == 35))
            return false;
        bool down = msg->message == OS_WM_KEY_DOWN || msg->message == OS_WM_SYS_KEY_DOWN;
        osMsg->kind = down ? OS_MSG_KEY_DOWN : OS_MSG_KEY_UP;
        osMsg->code = key;
        osMsg->flags = (msg->lParam & OS_WM_KEY_REPEAT) ? OS_MSG_FLAG_REPEAT : 0;
        return true;
    }
    case OS_WM_CHAR:
    case OS_WM_IME_CHAR:
        if (msg->wParam < 32 || msg->wParam == 127 || msg->wParam > 0xFFFF)
            return false;
        osMsg->kind = msg->message == OS_WM_CHAR ? OS_MSG_CHAR : OS_MSG_IME_CHAR;
        osMsg->code = (int32_t)msg->wParam;
        osMsg->flags = (msg->lParam & OS_WM_KEY_REPEAT) ? OS_MSG_FLAG_REPEAT : 0;
        return true;
    case OS_WM_MOUSE_MOVE:
        if (s_mouse.locked)
            return false;
        s_mouse.leaveTracking = true;
        osMsg->kind = OS_MSG_MOUSE_MOVE;
        osMsg->x = x;
        osMsg->y = y;
        return true;
    case OS_WM_BUTTON_DOWN:
    case OS_WM_BUTTON_DBLCLK: {
        unsigned button = (unsigned)msg->wParam;
        if (button > 4)
            return false;
        osMsg->kind = OS_MSG_BUTTON_DOWN;
        osMsg->x = x;
        osMsg->y = y;
        osMsg->code = (int32_t)button;
        osMsg->flags = msg->message == OS_WM_BUTTON_DBLCLK ? OS_MSG_FLAG_DOUBLE_CLICK : 0;
        if (!s_mouse.held) {
            s_mouse.captureWindow = msg->window;
            SetCapture(true);
        }
        s_mouse.held |= 1u << button;
        return true;
    }
    case OS_WM_BUTTON_UP: {
        unsigned button = (unsigned)msg->wParam;
        if (button > 4)
            return false;
        osMsg->kind = OS_MSG_BUTTON_UP;
        osMsg->x = x;
        osMsg->y = y;
        osMsg->code = (int32_t)button;
        osMsg->flags = 0;
        bool wasHeld = s_mouse.held != 0;
        s_mouse.held &= ~(1u << button);
        if (wasHeld && !s_mouse.held) {
            SetCapture(false);
            s_mouse.captureWindow = 0;
        }
        return true;
    }
    case OS_WM_WHEEL:
        osMsg->kind = OS_MSG_WHEEL;
        osMsg->x = x;
        osMsg->y = y;
        osMsg->code = (int32_t)(intptr_t)msg->wParam;
        return true;
    case OS_WM_CAPTURE_LOST:
        if (!s_mouse.held)
            return false;
        s_mouse.held = 0;
        SetCapture(false);
        s_mouse.captureWindow = 0;
        osMsg->kind = OS_MSG_CAPTURE_LOST;
        return true;
    case OS_WM_MOUSE_LEAVE:
        s_mouse.leaveTracking = false;
        MemZero(osMsg, sizeof(*osMsg));
        osMsg->kind = OS_MSG_MOUSE_LEAVE;
        return true;
    case OS_WM_MOUSE_DELTA:
        if (!s_mouse.locked)
            return false;
        osMsg->kind = OS_MSG_MOUSE_DELTA;
        osMsg->x = x;
        osMsg->y = y;
        return true;
    case OS_WM_TOUCH_DOWN:
    case OS_WM_TOUCH_MOVE:
    case OS_WM_TOUCH_UP:
        osMsg->kind = msg->message == OS_WM_TOUCH_DOWN ? OS_MSG_TOUCH_DOWN
                      : msg->message == OS_WM_TOUCH_UP ? OS_MSG_TOUCH_UP
                                                       : OS_MSG_TOUCH_MOVE;
        osMsg->x = x;
        osMsg->y = y;
        osMsg->code = (int32_t)msg->wParam;
        return true;
    case OS_WM_FOCUS_GAINED:
        ImeOnSetFocus();
        osMsg->kind = OS_MSG_FOCUS_GAINED;
        return true;
    case OS_WM_FOCUS_LOST:
        ImeOnKillFocus();
        osMsg->kind = OS_MSG_FOCUS_LOST;
        return true;
    case OS_WM_ACTIVATE:
        osMsg->kind = OS_MSG_ACTIVATE;
        osMsg->code = msg->wParam ? 1 : 0;
        return true;
    case OS_WM_ACTIVATE_APP:
        osMsg->kind = OS_MSG_ACTIVATE_APP;
        osMsg->code = (int32_t)msg->wParam;
        return true;
    case OS_WM_MOVE:
        osMsg->kind = OS_MSG_MOVE;
        osMsg->x = x;
        osMsg->y = y;
        return true;
    case OS_WM_SIZE:
        osMsg->kind = OS_MSG_SIZE;
        osMsg->x = x;
        osMsg->y = y;
        return true;
    case OS_WM_TIMER:
        osMsg->kind = OS_MSG_TIMER;
        return true;
    case OS_WM_DPI:
        osMsg->kind = OS_MSG_DPI;
        osMsg->x = (int16_t)(msg->wParam & 0xFFFF);
        osMsg->y = (int16_t)((msg->wParam >> 16) & 0xFFFF);
        return true;
    case OS_WM_DEVICE_CHANGE:
        osMsg->kind = OS_MSG_DEVICE_CHANGE;
        osMsg->code = msg->wParam ? 1 : 0;
        return true;
    case OS_WM_APP_0:
        osMsg->kind = OS_MSG_APP_0;
        return true;
    case OS_WM_APP_1:
        osMsg->kind = OS_MSG_APP_1;
        return true;
    default:
        if (msg->message >= OS_WM_IME_FIRST)
            return ImeTranslateMessage(msg, osMsg);
        return false;
    }
}

bool OsInputIsKeyDownAsync(int key) {
    SDL_Scancode codes[2] = {SDL_SCANCODE_UNKNOWN, SDL_SCANCODE_UNKNOWN};
    switch (key) {
    case 0:
        codes[0] = SDL_SCANCODE_LALT, codes[1] = SDL_SCANCODE_RALT;
        break;
    case 1:
        codes[0] = SDL_SCANCODE_LCTRL, codes[1] = SDL_SCANCODE_RCTRL;
        break;
    case 2:
        codes[0] = SDL_SCANCODE_LSHIFT, codes[1] = SDL_SCANCODE_RSHIFT;
        break;
    case 21:
        codes[0] = SDL_SCANCODE_SPACE;
        break;
    case 30:
        codes[0] = SDL_SCANCODE_RIGHT;
        break;
    default:
        ASSERT_SWITCH(key);
    }
    if (!OsSdlIsStarted())
        return false;
    const Uint8* state = SDL_GetKeyboardState(nullptr);
    return state[codes[0]] || (codes[1] != SDL_SCANCODE_UNKNOWN && state[codes[1]]);
}

bool OsInputIsShiftDown(int key) {
    if (key != 2)
        ASSERT_SWITCH(key);
    return OsSdlIsStarted() && (SDL_GetModState() & KMOD_SHIFT);
}

bool OsInputIsCapsLockOn(int key) {
    if (key != 5)
        ASSERT_SWITCH(key);
    return OsSdlIsStarted() && (SDL_GetModState() & KMOD_CAPS);
}

static void PressKey(SDL_Scancode scancode) {
    if (!OsSdlIsStarted())
        return;
    SDL_Event event;
    MemZero(&event, sizeof(event));
    event.type = SDL_KEYDOWN;
    event.key.state = SDL_PRESSED;
    event.key.keysym.scancode = scancode;
    event.key.keysym.sym = SDL_GetKeyFromScancode(scancode);
    SDL_Window* focus = OsSdlIsHeld() ? SDL_GetKeyboardFocus() : nullptr;
    event.key.windowID = focus ? SDL_GetWindowID(focus) : 0;
    SDL_PushEvent(&event);
}

void OsInputPressPageDown() {
    PressKey(SDL_SCANCODE_PAGEDOWN);
}

void OsInputPressPageUp() {
    PressKey(SDL_SCANCODE_PAGEUP);
}

bool OsInputMouseLock() {
    if (s_mouse.locked)
        return true;
    if (!OsSdlIsHeld())
        return false;
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window)
        window = SDL_GetMouseFocus();
    if (!window)
        return false;
    SDL_GetMouseState(&s_mouse.savedX, &s_mouse.savedY);
    if (SDL_SetRelativeMouseMode(SDL_TRUE))
        return false;
    s_mouse.lockWindow = SDL_GetWindowID(window);
    s_mouse.locked = true;
    return true;
}

void OsInputMouseUnlock() {
    if (!s_mouse.locked)
        return;
    s_mouse.locked = false;
    if (!OsSdlIsHeld())
        return;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_Window* window = SDL_GetWindowFromID(s_mouse.lockWindow);
    if (window)
        SDL_WarpMouseInWindow(window, s_mouse.savedX, s_mouse.savedY);
    s_mouse.lockWindow = 0;
}

bool OsInputIsMouseLocked() {
    return s_mouse.locked;
}

static uint32_t s_clipWindow;

bool OsInputClipCursor(int* rect) {
    if (!OsSdlIsHeld())
        return false;
    SDL_Window* window = SDL_GetKeyboardFocus();
    if (!window)
        return false;
    int x, y, w, h;
    SDL_GetWindowPosition(window, &x, &y);
    SDL_GetWindowSize(window, &w, &h);
    SDL_SetWindowMouseGrab(window, SDL_TRUE);
    s_clipWindow = SDL_GetWindowID(window);
    if (rect) {
        rect[0] = x;
        rect[1] = y;
        rect[2] = x + w;
        rect[3] = y + h;
    }
    return true;
}

void OsInputUnclipCursor() {
    SDL_Window* window = OsSdlIsHeld() ? SDL_GetWindowFromID(s_clipWindow) : nullptr;
    if (window)
        SDL_SetWindowMouseGrab(window, SDL_FALSE);
    s_clipWindow = 0;
}

int OsInputGamepadGetType(unsigned index) {
    ASSERT(index < OS_INPUT_MAX_GAMEPADS);
    return OsSdlIsStarted() && SDL_WasInit(SDL_INIT_GAMECONTROLLER) ? 2 : 1;
}

void OsInputStickFromRaw(int rawX, int rawY, float* x, float* y) {
    float fx = ((float)rawX + 0.5f) / 32767.5f;
    float fy = ((float)rawY + 0.5f) / 32767.5f;
    float m2 = fx * fx + fy * fy;
    if (m2 > -0.0576f && m2 < 0.0576f) {
        *x = *y = 0.0f;
        return;
    }
    // An exact root: the fast table root reads a stick fully at one side as 0.996.
    float m = sqrtf(m2);
    float dx = fx / m, dy = fy / m;
    if (m > 1.0f)
        m = 1.0f;
    float scaled = (m - 0.24f) / 0.76f;
    auto clamp = [](float v) { return v < -1.0f ? -1.0f : v > 1.0f ? 1.0f : v; };
    *x = clamp(dx * scaled);
    *y = clamp(dy * scaled);
}

unsigned OsInputTriggerByte(int axis) {
    if (axis <= 0)
        return 0;
    return axis >= 32767 ? 255 : (unsigned)axis >> 7;
}

bool OsInputGamepadRead(unsigned index, OsGamepadState* state) {
    ASSERT(index < OS_INPUT_MAX_GAMEPADS);
    SDL_GameController* pad = s_pads[index];
    if (!OsSdlIsHeld() || !pad || !SDL_GameControllerGetAttached(pad))
        return false;
    SDL_GameControllerUpdate();
    // SDL's sticks point down for positive y; the records' point up.
    auto up = [](int v) { return -1 - v; };
    OsInputStickFromRaw(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTX),
                        up(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_LEFTY)), &state->leftX, &state->leftY);
    OsInputStickFromRaw(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTX),
                        up(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_RIGHTY)), &state->rightX, &state->rightY);
    unsigned left = OsInputTriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERLEFT));
    unsigned right = OsInputTriggerByte(SDL_GameControllerGetAxis(pad, SDL_CONTROLLER_AXIS_TRIGGERRIGHT));
    state->leftTrigger = (float)left / 255.0f;
    state->rightTrigger = (float)right / 255.0f;
    static const struct {
        SDL_GameControllerButton button;
        uint32_t bit;
    } s_buttons[] = {
        {SDL_CONTROLLER_BUTTON_A, OS_PAD_A},
        {SDL_CONTROLLER_BUTTON_B, OS_PAD_B},
        {SDL_CONTROLLER_BUTTON_X, OS_PAD_X},
        {SDL_CONTROLLER_BUTTON_Y, OS_PAD_Y},
        {SDL_CONTROLLER_BUTTON_START, OS_PAD_START},
        {SDL_CONTROLLER_BUTTON_BACK, OS_PAD_BACK},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, OS_PAD_LEFT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, OS_PAD_RIGHT_SHOULDER},
        {SDL_CONTROLLER_BUTTON_LEFTSTICK, OS_PAD_LEFT_STICK},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, OS_PAD_RIGHT_STICK},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, OS_PAD_DOWN},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, OS_PAD_LEFT},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, OS_PAD_UP},
        {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, OS_PAD_RIGHT},
    };
    uint32_t buttons = 0;
    for (const auto& b : s_buttons)
        if (SDL_GameControllerGetButton(pad, b.button))
            buttons |= b.bit;
    if (left)
        buttons |= OS_PAD_LEFT_TRIGGER;
    if (right)
        buttons |= OS_PAD_RIGHT_TRIGGER;
    state->buttons = buttons;
    return true;
}

// Platform objects, in descending priority; equal priorities keep the order of adding.
struct PlatformNode {
    COsInputPlatform* platform;
    unsigned priority;
};
static TArray<PlatformNode> s_platforms{4};

void OsInputAddPlatform(COsInputPlatform* platform, unsigned priority) {
    unsigned at = 0;
    while (at < s_platforms.Count() && s_platforms[at].priority >= priority)
        ++at;
    s_platforms.Add({platform, priority});
    s_platforms.Move(at + 1, at, s_platforms.Count() - 1 - at);
    s_platforms[at] = {platform, priority};
}

void OsInputRemovePlatform(COsInputPlatform* platform) {
    for (unsigned i = 0; i < s_platforms.Count(); ++i)
        if (s_platforms[i].platform == platform) {
            s_platforms.DeleteOrdered(i);
            return;
        }
}

void OsInputPollPlatforms(COsInputPlatform::Callback callback, void* context) {
    for (unsigned i = 0; i < s_platforms.Count(); ++i)
        s_platforms[i].platform->Poll(callback, context);
}

int OsInputOskShow(const void* parameters) {
    for (unsigned i = 0; i < s_platforms.Count(); ++i)
        if (s_platforms[i].platform->IsActive())
            return s_platforms[i].platform->ShowOsk(parameters);
    return 0;
}

void OsInputOskHide() {
    for (unsigned i = 0; i < s_platforms.Count(); ++i)
        if (s_platforms[i].platform->IsActive()) {
            s_platforms[i].platform->HideOsk();
            return;
        }
}

void OsInputImeSetText(const char16_t* text) {
    unsigned length = 0;
    while (text && text[length])
        ++length;
    ImeSetText(text, length);
}

void OsInputImeSetRect(int left, int top, int right, int bottom) {
    ImeSetRect(left, top, right, bottom);
}

void OsInputImeSetSelection(int position, int start, int end) {
    ImeSetSelection(position, start, end);
}
