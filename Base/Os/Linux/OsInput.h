#pragma once
// The operating-system end of all user input. SDL events become window messages of our
// own (OsWindowMsg), kept in one queue, and each message becomes a fixed-size input
// record (OsInputMsg) that the event system reads one by one on the thread that holds
// SDL (OsSdl.h). Key codes are the engine's layout-independent codes 0 to 116, each named
// by the key at that position on a US keyboard; keys are taken by physical position.

#include <stdint.h>

union SDL_Event;

// A window as messages name it: SDL's window id, so a message that outlives its window
// names nothing rather than freed memory. 0: no window.
typedef uintptr_t HOsWindow;

// The window messages: what the SDL events mean, in the order the records below use them.
enum : uint32_t {
    OS_WM_NONE,
    OS_WM_CLOSE,           // the window's close box
    OS_WM_DISPLAY_CHANGE,  // lParam: width | height << 16
    OS_WM_KEY_DOWN,        // wParam: SDL scan code; lParam: OS_WM_KEY_REPEAT
    OS_WM_KEY_UP,
    OS_WM_SYS_KEY_DOWN,    // a key with Alt held
    OS_WM_SYS_KEY_UP,
    OS_WM_CHAR,            // wParam: one UTF-16 code unit; lParam: OS_WM_KEY_REPEAT
    OS_WM_IME_CHAR,        // the same, from the input method
    OS_WM_MOUSE_MOVE,      // lParam: position
    OS_WM_BUTTON_DOWN,     // wParam: button 0-4; lParam: position
    OS_WM_BUTTON_DBLCLK,
    OS_WM_BUTTON_UP,
    OS_WM_WHEEL,           // wParam: signed delta, 120 a notch; lParam: position
    OS_WM_CAPTURE_LOST,
    OS_WM_MOUSE_LEAVE,
    OS_WM_MOUSE_DELTA,     // relative motion while the pointer is locked; lParam: dx | dy << 16
    OS_WM_TOUCH_DOWN,      // wParam: touch slot; lParam: position
    OS_WM_TOUCH_UP,
    OS_WM_TOUCH_MOVE,
    OS_WM_FOCUS_GAINED,
    OS_WM_FOCUS_LOST,
    OS_WM_ACTIVATE,        // wParam: nonzero when activated
    OS_WM_ACTIVATE_APP,
    OS_WM_MOVE,            // lParam: client-area origin
    OS_WM_SIZE,            // lParam: width | height << 16
    OS_WM_TIMER,
    OS_WM_DPI,             // wParam: horizontal DPI | vertical DPI << 16
    OS_WM_DEVICE_CHANGE,   // wParam: 1 arrival, 0 removal
    OS_WM_APP_0,
    OS_WM_APP_1,
    OS_WM_PAINT,           // the window's contents were lost; no record
    OS_WM_IME_FIRST,       // from here up: the input method's own messages (Ime.h)
};

constexpr intptr_t OS_WM_KEY_REPEAT = 0x40000000;

// Positions in lParam: the two signed 16-bit halves, low word x, high word y.
constexpr intptr_t OsInputPackPoint(int x, int y) {
    return (intptr_t)(uint32_t)(((uint32_t)y & 0xFFFF) << 16 | ((uint32_t)x & 0xFFFF));
}

struct OsWindowMsg {
    HOsWindow window;
    uint32_t message;
    uintptr_t wParam;
    intptr_t lParam;
    void* data;  // owned by the sender; 0 but for the input method's payloads
};
static_assert(sizeof(OsWindowMsg) == 5 * sizeof(void*));

// The record kinds; the numbers are fixed, the event system switches on them.
enum : uint32_t {
    OS_MSG_CHAR = 0,
    OS_MSG_DEVICE_CHANGE = 1,
    OS_MSG_APP_0 = 2,
    OS_MSG_APP_1 = 3,
    OS_MSG_DPI = 4,
    OS_MSG_IME_CANDIDATE_OPEN = 5,
    OS_MSG_IME_CANDIDATE_CHANGE = 6,
    OS_MSG_IME_CANDIDATE_CLOSE = 7,
    OS_MSG_IME_CHAR = 8,
    OS_MSG_IME_STATE = 9,
    OS_MSG_IME_READING = 10,
    OS_MSG_IME_READING_CLOSE = 11,
    OS_MSG_IME_SELECTION = 12,
    OS_MSG_IME_COMPOSITION = 13,
    OS_MSG_KEY_DOWN = 14,
    OS_MSG_KEY_UP = 15,
    OS_MSG_FOCUS_LOST = 16,
    OS_MSG_MOUSE_DELTA = 17,
    OS_MSG_BUTTON_DOWN = 18,
    OS_MSG_MOUSE_LEAVE = 19,
    OS_MSG_MOUSE_MOVE = 20,
    OS_MSG_BUTTON_UP = 21,
    OS_MSG_CAPTURE_LOST = 22,
    OS_MSG_WHEEL = 23,
    OS_MSG_MOVE = 24,
    OS_MSG_IME_NOTIFY = 25,
    OS_MSG_ACTIVATE_APP = 26,
    OS_MSG_ACTIVATE = 27,
    OS_MSG_FOCUS_GAINED = 28,
    OS_MSG_SIZE = 29,
    OS_MSG_TIMER = 30,
    OS_MSG_TOUCH_CANCEL = 31,  // every contact ends
    OS_MSG_TOUCH_DOWN = 32,
    OS_MSG_TOUCH_MOVE = 33,
    OS_MSG_TOUCH_UP = 34,
};

constexpr int32_t OS_MSG_FLAG_REPEAT = 0x4000;
constexpr int32_t OS_MSG_FLAG_DOUBLE_CLICK = 1;

// Fields a kind does not name keep what the caller had in them, so callers start from a
// zeroed record; a mouse leave clears the whole record.
struct OsInputMsg {
    uint32_t kind;
    int32_t x;
    int32_t y;
    int32_t code;
    int32_t flags;
    void* data;
};
static_assert(sizeof(OsInputMsg) == 4 * 5 + 4 + sizeof(void*));

constexpr unsigned OS_INPUT_KEY_CODES = 117;
constexpr int OS_INPUT_KEY_OTHER = 116;
constexpr unsigned OS_INPUT_MAX_GAMEPADS = 4;
// A touch beyond this many fingers at once is dropped: the event system's held-contact
// mask has a bit for each.
constexpr unsigned OS_INPUT_MAX_TOUCHES = 32;

// Queue side, on the thread that holds SDL.
// Turns one SDL event into the messages it means (a text event gives a message per code
// unit) and queues them; events of windows that take their own (dialog windows) go to
// them instead. Returns the number of messages queued or delivered.
unsigned OsInputQueueSdlEvent(const SDL_Event* event);
// The same conversion without the queue: at most max messages into msgs; returns how many
// the event meant (more than max are dropped). Opens and closes game controllers as they
// come and go, and keeps the touch slots.
unsigned OsInputFromSdl(const SDL_Event* event, OsWindowMsg* msgs, unsigned max);
void OsInputPost(const OsWindowMsg* msg);
// Posts a message through SDL's own queue, from any thread; it arrives at the next pump.
bool OsInputPostAsync(HOsWindow window, uint32_t message, uintptr_t wParam, intptr_t lParam);
// Once a frame: messages read leave at the next trim, messages nobody read at the second
// trim after the first that found them; a close among them still closes the window.
void OsInputQueueTrim(HOsWindow window);
unsigned OsInputQueueCount();

// Windows that take their own messages: proc gets each message meant for window.
typedef void (*OsInputWindowProc)(void* context, const OsWindowMsg* msg);
void OsInputRouteWindow(HOsWindow window, OsInputWindowProc proc, void* context);
void OsInputUnrouteWindow(HOsWindow window);

// Closes the game controllers and empties the queue and the touch slots; SDL stops next.
void OsInputShutdown();

// Reading side, on the thread that holds SDL.
// Takes one SDL event and queues or delivers it; false when none was waiting. quit is set
// when SDL asks the program to end.
bool OsInputPumpMessage(bool* quit);
// Pops queued messages until one makes a record; false when the queue is exhausted.
bool OsInputRead(OsInputMsg* osMsg);
// One message into its record; false for messages that make none.
bool OsInputTranslate(const OsWindowMsg* msg, OsInputMsg* osMsg);

// Key queries. Only the codes named are accepted; others stop the program.
bool OsInputIsKeyDownAsync(int key);  // 0 Alt, 1 Ctrl, 2 Shift, 21 Space, 30 Right
bool OsInputIsShiftDown(int key);     // 2
bool OsInputIsCapsLockOn(int key);    // 5
// The key code of an SDL scan code (the physical key), OS_INPUT_KEY_OTHER when it has none.
int OsInputKeyFromScancode(unsigned scancode);
// The scan code of a key code; 0 when the key code names no key.
unsigned OsInputScancodeFromKey(int key);
// The character the key at that position gives in the user's current keyboard layout
// (upper case for letters), 0 when it gives none or the code names no key. Until SDL has
// started the layout is taken as the US one.
char16_t OsInputGetKeyChar(unsigned key);
// A key-down of Page Down or Page Up, no key-up: the candidate window pages with them.
void OsInputPressPageDown();
void OsInputPressPageUp();

// Pointer lock for camera control: relative mouse mode on the window with the focus.
bool OsInputMouseLock();
void OsInputMouseUnlock();
bool OsInputIsMouseLocked();
// Confines the pointer to the client area of the window with the focus; rect (when not
// null) receives that area in screen pixels {left, top, right, bottom}. False when no
// window of ours has the focus.
bool OsInputClipCursor(int* rect);
void OsInputUnclipCursor();

// Gamepads through SDL's game-controller API, indices 0 to 3 in the order they arrived.
struct OsGamepadState {
    float leftX, leftY;    // -1 to 1 after the dead zone; y up
    float rightX, rightY;
    float leftTrigger, rightTrigger;  // byte value / 255
    uint32_t buttons;                 // OS_PAD_*
};
static_assert(sizeof(OsGamepadState) == 28);

enum : uint32_t {
    OS_PAD_A = 0x2,
    OS_PAD_B = 0x4,
    OS_PAD_X = 0x8,
    OS_PAD_Y = 0x10,
    OS_PAD_START = 0x20,
    OS_PAD_BACK = 0x40,
    OS_PAD_LEFT_SHOULDER = 0x80,
    OS_PAD_RIGHT_SHOULDER = 0x100,
    OS_PAD_LEFT_TRIGGER = 0x200,
    OS_PAD_RIGHT_TRIGGER = 0x400,
    OS_PAD_LEFT_STICK = 0x800,
    OS_PAD_RIGHT_STICK = 0x1000,
    OS_PAD_DOWN = 0x2000,
    OS_PAD_LEFT = 0x4000,
    OS_PAD_UP = 0x8000,
    OS_PAD_RIGHT = 0x10000,
};

// 1 without the game-controller layer, 2 with it.
int OsInputGamepadGetType(unsigned index);
// False when no pad is connected at that index.
bool OsInputGamepadRead(unsigned index, OsGamepadState* state);
// The stick rule: raw axes (signed 16-bit, y up) to the output pair, with the radial dead
// zone of 0.24 and the magnitude rescaled beyond it.
void OsInputStickFromRaw(int rawX, int rawY, float* x, float* y);
// A trigger's byte (0-255) from SDL's axis value (0-32767).
unsigned OsInputTriggerByte(int axis);

// Input platform objects (an on-screen keyboard offered by the platform account link).
class COsInputPlatform {
public:
    virtual ~COsInputPlatform() = default;
    typedef void (*Callback)(void* context, const OsInputMsg* msg);
    virtual void Poll(Callback callback, void* context) = 0;
    virtual bool IsActive() = 0;
    virtual int ShowOsk(const void* parameters) = 0;
    virtual void HideOsk() = 0;
};
void OsInputAddPlatform(COsInputPlatform* platform, unsigned priority);
void OsInputRemovePlatform(COsInputPlatform* platform);
void OsInputPollPlatforms(COsInputPlatform::Callback callback, void* context);
int OsInputOskShow(const void* parameters);
void OsInputOskHide();

// The edit control's caret text, caret rectangle and selection, for the input method.
void OsInputImeSetText(const char16_t* text);
void OsInputImeSetRect(int left, int top, int right, int bottom);
void OsInputImeSetSelection(int position, int start, int end);
