#pragma once
// The device window: the top-level window a driver context draws in, an SDL2 window here.
// It turns its messages into a few events for the driver, hands every message to the input
// queue while it is not hidden, switches between full-screen, hidden and windowed styles,
// fits itself into a monitor's work area and can carry a colour cursor. The drivers know it
// by the name it has on every platform. It lives on the thread that holds SDL (OsSdl.h),
// which receives its messages by window id.

#include "Base/Os/Linux/OsInput.h"

#include <stdint.h>

struct SDL_Window;
struct SDL_Cursor;

enum : uint32_t {
    WIN32_WINDOW_MODE_FULL_SCREEN = 0,
    WIN32_WINDOW_MODE_HIDDEN = 1,
    WIN32_WINDOW_MODE_WINDOWED = 2,
    WIN32_WINDOW_MODES = 3,
};

// Styles of the windowed mode.
enum : uint32_t {
    WIN32_WINDOW_STYLE_FRAMED = 0,
    WIN32_WINDOW_STYLE_WORK_AREA = 1,  // frameless, covering the monitor's work area
    WIN32_WINDOW_STYLE_MONITOR = 2,    // frameless, covering the whole monitor
};

// The window leaves the pointer's image to the application: no invisible class cursor.
constexpr uint32_t WIN32_WINDOW_FLAG_KEEP_CURSOR = 0x1;

// Events, with their a and b.
enum : uint32_t {
    WIN32_WINDOW_EVENT_CREATE = 0,          // a: the window object
    WIN32_WINDOW_EVENT_DESTROY = 1,
    WIN32_WINDOW_EVENT_MOVE = 2,            // client x, y
    WIN32_WINDOW_EVENT_SIZE = 3,            // width, height; never while minimised or maximised
    WIN32_WINDOW_EVENT_DISPLAY_CHANGE = 4,
    WIN32_WINDOW_EVENT_FULL_SCREEN = 5,     // maximise, or Alt+Enter while windowed
    WIN32_WINDOW_EVENT_WINDOWED = 6,        // Alt+Enter in full screen
    WIN32_WINDOW_EVENT_TAB = 7,             // a: 1 with Shift down
    WIN32_WINDOW_EVENT_SYS_CHAR = 8,        // a: the character typed with Alt (low byte)
};

struct Win32WindowEvent {
    uint32_t type;
    intptr_t a;  // pointer-sized: the create event carries the object
    intptr_t b;
};

typedef void (*Win32WindowCallback)(const Win32WindowEvent* event, void* user);

struct Win32WindowRect {
    int32_t left, top, right, bottom;
};

// What GetHwnd hands out: the SDL window and, under X11, its display and X window for EGL
// (null and 0 on other video drivers).
struct Win32WindowHandle {
    SDL_Window* sdlWindow;
    void* x11Display;
    unsigned long x11Window;
};

// The cursor image: 32 x 32 pixels.
constexpr unsigned WIN32_WINDOW_CURSOR_SIZE = 32;

class Win32Window {
public:
    // The window operations, in the drivers' slot order.
    // Removes the colour cursor and destroys the window; the object goes with it.
    virtual void Destroy();
    virtual const Win32WindowHandle* GetHwnd();
    virtual int GetMonitor();  // the display index, -1 when SDL knows none
    virtual bool IsMinimized();
    // Outside full screen the client area on the screen; in full screen {0, 0, size}.
    virtual void GetClientRect(Win32WindowRect* rect);
    virtual void FitRect(Win32WindowRect* out, const Win32WindowRect& requested, bool keepCorner);
    virtual void SetFullScreenSize(uint32_t width, uint32_t height);
    // parent: always null here; a top-level window is the only kind.
    virtual void SetMode(uint32_t mode, uint32_t frameStyle, void* parent);
    // The client area; in full screen only the input queue hears the size.
    virtual void Move(int x, int y, int width, int height);
    virtual void SetTitle(const char* title);
    virtual void Show();
    virtual void RemoveCursor();
    // format 0 (32-bit ARGB) or 5 (16-bit RGB 565) colour pixels and an alpha map (a byte a
    // pixel, transparent below 128); any other format leaves no colour cursor (false).
    virtual bool SetCursorImage(uint32_t format, const void* colour, const uint8_t* alpha, int hotX, int hotY);

    // The display's gamma ramp while the window has it (1.0 the identity); false where the
    // video driver has no ramp (off-screen, most Wayland compositors). Not a driver slot.
    bool SetGamma(float gamma);
    float m_gamma = 1.0f;  // the gamma last asked for

    // One message of this window, from the input layer's routing.
    void OnMessage(const OsWindowMsg* msg);

    uint32_t m_flags;
    Win32WindowCallback m_callback;
    void* m_user;
    uint32_t m_mode;
    uint32_t m_frameStyle;
    SDL_Window* m_window;
    uint32_t m_windowId;
    void* m_parent;
    SDL_Cursor* m_cursor;
    uint32_t m_fullScreenSize[2];
    int32_t m_margins[4];  // left, top, right, bottom, between the client area and the frame
    uint16_t m_dpi;
    Win32WindowRect m_systemWork;  // the primary display's work area at creation
    Win32WindowHandle m_handle;

private:
    friend Win32Window* Win32WindowCreate(const char*, uint32_t, Win32WindowCallback, void*);
    Win32Window() = default;
    virtual ~Win32Window() = default;
    void Send(uint32_t type, intptr_t a = 0, intptr_t b = 0);
    void OnDestroy();
    void UpdateDpi(bool always);
    void ApplyCursor();
};

// Null when SDL is not held by the calling thread or the window cannot be made. The
// callback hears the create event before this returns.
Win32Window* Win32WindowCreate(const char* title, uint32_t flags, Win32WindowCallback callback, void* user);
// Windows counted as not hidden; when the last one is destroyed the program is told to quit.
unsigned Win32WindowGetShownCount();

// The rule of FitRect over given rectangles.
struct Win32WindowFitInput {
    uint32_t frameStyle;
    bool hasMonitor;  // without one the caller gives {0, 0, full-screen size} and the system work area
    bool child;
    int32_t topMargin;
    Win32WindowRect monitor;
    Win32WindowRect work;
    Win32WindowRect systemWork;
};
void Win32WindowFit(const Win32WindowFitInput& in, const Win32WindowRect& requested, bool keepCorner,
                    Win32WindowRect* out);
// The cursor image as 32 x 32 ARGB words; false for a format other than 0 and 5.
bool Win32WindowCursorPixels(uint32_t format, const void* colour, const uint8_t* alpha, uint32_t* argb);
