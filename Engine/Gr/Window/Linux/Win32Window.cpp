#include "Engine/Gr/Window/Linux/Win32Window.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Ime/Ime.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_syswm.h>

#include <math.h>

// Left out, having no counterpart here: hiding another program's window at creation, the
// sticky-keys switch while active, the priority class, the choice between ANSI and UTF-16
// window functions, the program icon and touch registration (SDL takes touches itself).

// A maximise reaches the window as this message of its own, posted from the event watch,
// since the input layer makes no message of it.
constexpr uint32_t WIN32_WINDOW_WM_MAXIMIZED = OS_WM_IME_FIRST + 0x1000;

constexpr unsigned TITLE_CHARS = 256;

static TArray<Win32Window*> s_windows{4};
static unsigned s_shownCount;
static SDL_Cursor* s_invisibleCursor;

static Win32Window* FindWindow(uint32_t id) {
    for (unsigned i = 0; i < s_windows.Count(); ++i)
        if (s_windows[i]->m_windowId == id)
            return s_windows[i];
    return nullptr;
}

static int SDLCALL WatchEvents(void*, SDL_Event* event) {
    if (event->type != SDL_WINDOWEVENT || event->window.event != SDL_WINDOWEVENT_MAXIMIZED)
        return 0;
    // The window list belongs to the thread that holds SDL, which is where SDL's own window
    // events are made.
    if (OsSdlIsHeld() && FindWindow(event->window.windowID))
        OsInputPostAsync(event->window.windowID, WIN32_WINDOW_WM_MAXIMIZED, 0, 0);
    return 0;
}

static void RouteMessage(void* context, const OsWindowMsg* msg) {
    static_cast<Win32Window*>(context)->OnMessage(msg);
}

// The bytes of an input-method payload, 0 for a kind that carries none the window knows.
static size_t PayloadBytes(const OsWindowMsg* msg) {
    switch (msg->wParam) {
    case OS_MSG_IME_COMPOSITION: {
        const ImeCompositionPayload* p = (const ImeCompositionPayload*)msg->data;
        return sizeof(*p) + p->textBytes + p->runBytes;
    }
    case OS_MSG_IME_CANDIDATE_OPEN:
    case OS_MSG_IME_CANDIDATE_CHANGE:
        return IME_CANDIDATE_BYTES;
    case OS_MSG_IME_READING: {
        const ImeReadingPayload* p = (const ImeReadingPayload*)msg->data;
        return sizeof(*p) + p->charBytes;
    }
    default:
        return 0;
    }
}

// What the input layer does with the messages of windows it does not route: the input
// method may consume the message, else it is queued. A routed message's payload is freed
// once the window has seen it, so the queue gets a copy.
static void QueueWindowMessage(const OsWindowMsg* msg) {
    if (ImeFilterMessage(msg))
        return;
    OsWindowMsg copy = *msg;
    if (msg->message == IME_WM_PAYLOAD && msg->data) {
        size_t bytes = PayloadBytes(msg);
        if (!bytes)
            return;
        copy.data = MemDup(msg->data, bytes, 0, ASSERT_FILE, __LINE__);
    }
    OsInputPost(&copy);
}

static Win32WindowRect RectOf(const SDL_Rect& r) {
    return {r.x, r.y, r.x + r.w, r.y + r.h};
}

static int Width(const Win32WindowRect& r) {
    return r.right - r.left;
}

static int Height(const Win32WindowRect& r) {
    return r.bottom - r.top;
}

static int Clamp(int value, int low, int high) {
    return value < low ? low : value > high ? high : value;
}

void Win32WindowFit(const Win32WindowFitInput& in, const Win32WindowRect& requested, bool keepCorner,
                    Win32WindowRect* out) {
    if (in.frameStyle == WIN32_WINDOW_STYLE_WORK_AREA) {
        *out = in.work;
        return;
    }
    if (in.frameStyle == WIN32_WINDOW_STYLE_MONITOR) {
        *out = in.monitor;
        return;
    }
    // The title bar stays inside the work area: the client area starts a top margin down.
    int m = in.child ? 0 : in.topMargin;
    int workWidth = Width(in.work) > Width(in.systemWork) ? Width(in.work) : Width(in.systemWork);
    int width = Width(requested) < workWidth ? Width(requested) : workWidth;
    int height = Height(requested) < Height(in.work) - m ? Height(requested) : Height(in.work) - m;
    int x, y;
    if (keepCorner) {
        x = in.work.left;
        y = in.work.top + m;
    } else {
        x = requested.left;
        if (in.hasMonitor)
            x = Clamp(x, in.work.left + m - width, in.work.right - m);
        y = Clamp(requested.top, in.work.top + m, in.work.bottom);
    }
    *out = {x, y, x + width, y + height};
}

bool Win32WindowCursorPixels(uint32_t format, const void* colour, const uint8_t* alpha, uint32_t* argb) {
    if (format != 0 && format != 5)
        return false;
    for (unsigned i = 0; i < WIN32_WINDOW_CURSOR_SIZE * WIN32_WINDOW_CURSOR_SIZE; ++i) {
        uint32_t rgb;
        if (format == 0) {
            rgb = MemLoad32((const uint8_t*)colour + i * 4) & 0xFFFFFF;
        } else {
            uint32_t p = MemLoad16((const uint8_t*)colour + i * 2);
            uint32_t r = (p >> 11) & 0x1F, g = (p >> 5) & 0x3F, b = p & 0x1F;
            rgb = ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
        }
        argb[i] = (alpha[i] < 128 ? 0u : 0xFF000000u) | rgb;
    }
    return true;
}

unsigned Win32WindowGetShownCount() {
    return s_shownCount;
}

Win32Window* Win32WindowCreate(const char* title, uint32_t flags, Win32WindowCallback callback, void* user) {
    ASSERT(callback);
    if (!OsSdlIsHeld())
        return nullptr;
    if (!s_invisibleCursor) {
        // No bit set in either plane: every pixel transparent.
        static const uint8_t none[WIN32_WINDOW_CURSOR_SIZE * WIN32_WINDOW_CURSOR_SIZE / 8] = {};
        s_invisibleCursor = SDL_CreateCursor(none, none, WIN32_WINDOW_CURSOR_SIZE, WIN32_WINDOW_CURSOR_SIZE, 0, 0);
    }
    SDL_Rect work = {0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &work))
        SDL_GetDisplayBounds(0, &work);
    // The input-method layer starts once; later calls find it running.
    if (!ImeIsIbusActive())
        ImeInit();

    Win32Window* window = new Win32Window;
    window->m_flags = flags;
    window->m_callback = callback;
    window->m_user = user;
    window->m_mode = WIN32_WINDOW_MODE_WINDOWED;
    window->m_frameStyle = WIN32_WINDOW_STYLE_FRAMED;
    window->m_window = nullptr;
    window->m_windowId = 0;
    window->m_parent = nullptr;
    window->m_cursor = nullptr;
    window->m_fullScreenSize[0] = window->m_fullScreenSize[1] = 0;
    for (int32_t& margin : window->m_margins)
        margin = 0;
    window->m_dpi = 96;
    window->m_systemWork = RectOf(work);
    window->m_handle = {nullptr, nullptr, 0};
    ++s_shownCount;

    char text[TITLE_CHARS * 4 + 1];
    unsigned bytes = 0, chars = 0;
    for (const char* p = title ? title : ""; *p && chars < TITLE_CHARS; ++chars) {
        unsigned len = ((uint8_t)*p & 0xE0) == 0xC0 ? 2 : ((uint8_t)*p & 0xF0) == 0xE0 ? 3 : ((uint8_t)*p & 0xF8) == 0xF0 ? 4 : 1;
        unsigned i = 0;
        while (i < len && p[i])
            text[bytes++] = p[i++];
        p += i;
    }
    text[bytes] = 0;

    SDL_Window* sdlWindow = SDL_CreateWindow(text, work.x, work.y, work.w, work.h, SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE);
    if (!sdlWindow) {
        LogWrite(LOG_TYPE_ERROR, "The device window could not be made: %s", SDL_GetError());
        --s_shownCount;
        delete window;
        return nullptr;
    }
    window->m_window = sdlWindow;
    window->m_windowId = SDL_GetWindowID(sdlWindow);
    window->m_handle.sdlWindow = sdlWindow;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(sdlWindow, &info) && info.subsystem == SDL_SYSWM_X11) {
        window->m_handle.x11Display = info.info.x11.display;
        window->m_handle.x11Window = info.info.x11.window;
    }
    if (!s_windows.Count())
        SDL_AddEventWatch(WatchEvents, nullptr);
    s_windows.Add(window);
    OsInputRouteWindow(window->m_windowId, RouteMessage, window);
    window->Send(WIN32_WINDOW_EVENT_CREATE, (intptr_t)window);

    int top = 0, left = 0, bottom = 0, right = 0;
    if (!SDL_GetWindowBordersSize(sdlWindow, &top, &left, &bottom, &right)) {
        window->m_margins[0] = left;
        window->m_margins[1] = top;
        window->m_margins[2] = right;
        window->m_margins[3] = bottom;
    }
    // The input side learns the DPI as it would from a DPI change.
    window->UpdateDpi(true);
    return window;
}

void Win32Window::Send(uint32_t type, intptr_t a, intptr_t b) {
    Win32WindowEvent event = {type, a, b};
    m_callback(&event, m_user);
}

void Win32Window::UpdateDpi(bool always) {
    float hdpi = 0, vdpi = 0;
    int display = SDL_GetWindowDisplayIndex(m_window);
    uint16_t dpi = m_dpi;
    // The primary display's DPI also comes from the X screen when its outputs give none.
    if (display == 0)
        dpi = (uint16_t)OsGetDpi();
    else if (display > 0 && !SDL_GetDisplayDPI(display, nullptr, &hdpi, &vdpi) && hdpi > 0 && vdpi > 0)
        dpi = (uint16_t)lroundf(hdpi < vdpi ? hdpi : vdpi);
    if (!always && dpi == m_dpi)
        return;
    m_dpi = dpi;
    OsWindowMsg msg = {m_windowId, OS_WM_DPI, (uintptr_t)dpi | (uintptr_t)dpi << 16, 0, nullptr};
    OsInputPost(&msg);
}

void Win32Window::ApplyCursor() {
    SDL_Cursor* wanted = m_cursor;
    if (!wanted && !(m_flags & WIN32_WINDOW_FLAG_KEEP_CURSOR))
        wanted = s_invisibleCursor;
    if (wanted && SDL_GetCursor() != wanted)
        SDL_SetCursor(wanted);
}

void Win32Window::OnMessage(const OsWindowMsg* msg) {
    bool queue = true;
    int16_t x = (int16_t)(msg->lParam & 0xFFFF), y = (int16_t)((msg->lParam >> 16) & 0xFFFF);
    switch (msg->message) {
    case OS_WM_MOVE:
        Send(WIN32_WINDOW_EVENT_MOVE, x, y);
        break;
    case OS_WM_SIZE:
        if (!(SDL_GetWindowFlags(m_window) & (SDL_WINDOW_MINIMIZED | SDL_WINDOW_MAXIMIZED)))
            Send(WIN32_WINDOW_EVENT_SIZE, (uint16_t)x, (uint16_t)y);
        break;
    case OS_WM_DISPLAY_CHANGE:
        Send(WIN32_WINDOW_EVENT_DISPLAY_CHANGE);
        UpdateDpi(false);
        break;
    case WIN32_WINDOW_WM_MAXIMIZED:
        // The driver decides what a maximise means: the window itself stays restored.
        SDL_RestoreWindow(m_window);
        Send(WIN32_WINDOW_EVENT_FULL_SCREEN);
        queue = false;
        break;
    case OS_WM_KEY_DOWN:
        if (msg->wParam == SDL_SCANCODE_TAB)
            Send(WIN32_WINDOW_EVENT_TAB, (SDL_GetModState() & KMOD_SHIFT) ? 1 : 0);
        break;
    case OS_WM_SYS_KEY_DOWN:
        if (msg->wParam == SDL_SCANCODE_RETURN || msg->wParam == SDL_SCANCODE_KP_ENTER) {
            if (m_mode == WIN32_WINDOW_MODE_WINDOWED)
                Send(WIN32_WINDOW_EVENT_FULL_SCREEN);
            else if (m_mode == WIN32_WINDOW_MODE_FULL_SCREEN)
                Send(WIN32_WINDOW_EVENT_WINDOWED);
        } else {
            SDL_Keycode key = SDL_GetKeyFromScancode((SDL_Scancode)msg->wParam);
            if (key >= 32 && key < 256 && key != 127) {
                if ((SDL_GetModState() & KMOD_SHIFT) && key >= 'a' && key <= 'z')
                    key -= 'a' - 'A';
                Send(WIN32_WINDOW_EVENT_SYS_CHAR, key & 0xFF);
            }
        }
        break;
    case OS_WM_CLOSE:
        // The window never closes itself; the driver and the program decide when it goes.
        queue = false;
        break;
    case OS_WM_MOUSE_MOVE:
        ApplyCursor();
        break;
    case OS_WM_MOUSE_LEAVE:
        if (!(m_flags & WIN32_WINDOW_FLAG_KEEP_CURSOR) && SDL_GetCursor() != SDL_GetDefaultCursor())
            SDL_SetCursor(SDL_GetDefaultCursor());
        break;
    case OS_WM_ACTIVATE_APP:
        if (msg->wParam && m_mode == WIN32_WINDOW_MODE_FULL_SCREEN)
            OsInputClipCursor(nullptr);
        else
            OsInputUnclipCursor();
        break;
    default:
        break;
    }
    if (queue && m_mode != WIN32_WINDOW_MODE_HIDDEN)
        QueueWindowMessage(msg);
}

void Win32Window::OnDestroy() {
    if (m_mode != WIN32_WINDOW_MODE_HIDDEN) {
        m_mode = WIN32_WINDOW_MODE_HIDDEN;
        --s_shownCount;
        if (!s_shownCount) {
            SDL_Event quit;
            MemZero(&quit, sizeof(quit));
            quit.type = SDL_QUIT;
            SDL_PushEvent(&quit);
        }
    }
    OsInputUnrouteWindow(m_windowId);
    for (unsigned i = 0; i < s_windows.Count(); ++i)
        if (s_windows[i] == this) {
            s_windows.DeleteUnordered(i);
            break;
        }
    if (!s_windows.Count())
        SDL_DelEventWatch(WatchEvents, nullptr);
    Send(WIN32_WINDOW_EVENT_DESTROY);
    OsInputUnclipCursor();
}

void Win32Window::Destroy() {
    ASSERT(OsSdlIsHeld());
    RemoveCursor();
    OnDestroy();
    SDL_DestroyWindow(m_window);
    m_window = nullptr;
    if (!s_windows.Count() && s_invisibleCursor) {
        if (SDL_GetCursor() == s_invisibleCursor)
            SDL_SetCursor(SDL_GetDefaultCursor());
        SDL_FreeCursor(s_invisibleCursor);
        s_invisibleCursor = nullptr;
    }
    delete this;
}

const Win32WindowHandle* Win32Window::GetHwnd() {
    return &m_handle;
}

int Win32Window::GetMonitor() {
    return SDL_GetWindowDisplayIndex(m_window);
}

bool Win32Window::IsMinimized() {
    return (SDL_GetWindowFlags(m_window) & SDL_WINDOW_MINIMIZED) != 0;
}

void Win32Window::GetClientRect(Win32WindowRect* rect) {
    if (m_mode == WIN32_WINDOW_MODE_FULL_SCREEN) {
        *rect = {0, 0, (int32_t)m_fullScreenSize[0], (int32_t)m_fullScreenSize[1]};
        return;
    }
    int x, y, w, h;
    SDL_GetWindowPosition(m_window, &x, &y);
    SDL_GetWindowSize(m_window, &w, &h);
    *rect = {x, y, x + w, y + h};
}

void Win32Window::FitRect(Win32WindowRect* out, const Win32WindowRect& requested, bool keepCorner) {
    Win32WindowFitInput in;
    in.frameStyle = m_frameStyle;
    in.child = m_parent != nullptr;
    in.topMargin = m_margins[1];
    in.systemWork = m_systemWork;
    int display = SDL_GetWindowDisplayIndex(m_window);
    SDL_Rect monitor, work;
    in.hasMonitor = display >= 0 && !SDL_GetDisplayBounds(display, &monitor);
    if (in.hasMonitor) {
        if (SDL_GetDisplayUsableBounds(display, &work))
            work = monitor;
        in.monitor = RectOf(monitor);
        in.work = RectOf(work);
    } else {
        in.monitor = {0, 0, (int32_t)m_fullScreenSize[0], (int32_t)m_fullScreenSize[1]};
        in.work = m_systemWork;
    }
    Win32WindowFit(in, requested, keepCorner, out);
}

void Win32Window::SetFullScreenSize(uint32_t width, uint32_t height) {
    m_fullScreenSize[0] = width;
    m_fullScreenSize[1] = height;
}

void Win32Window::SetMode(uint32_t mode, uint32_t frameStyle, void* parent) {
    ASSERT(mode < WIN32_WINDOW_MODES);
    bool wasShown = m_mode != WIN32_WINDOW_MODE_HIDDEN;
    bool shown = mode != WIN32_WINDOW_MODE_HIDDEN;
    if (wasShown && !shown)
        --s_shownCount;
    else if (!wasShown && shown)
        ++s_shownCount;
    m_mode = mode;
    m_frameStyle = frameStyle;
    m_parent = parent;
    if (mode == WIN32_WINDOW_MODE_HIDDEN)
        return;
    if (mode == WIN32_WINDOW_MODE_WINDOWED) {
        OsInputUnclipCursor();
        SDL_SetWindowFullscreen(m_window, 0);
        bool framed = frameStyle == WIN32_WINDOW_STYLE_FRAMED;
        SDL_SetWindowBordered(m_window, framed ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowResizable(m_window, framed ? SDL_TRUE : SDL_FALSE);
        SDL_SetWindowAlwaysOnTop(m_window, SDL_FALSE);
    } else {
        // Full screen covers the desktop as it is: the display mode never changes.
        SDL_SetWindowFullscreen(m_window, SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_SetWindowAlwaysOnTop(m_window, SDL_TRUE);
    }
}

void Win32Window::Move(int x, int y, int width, int height) {
    if (m_mode == WIN32_WINDOW_MODE_FULL_SCREEN) {
        // A full-screen window keeps its place; the input side hears the new size as from
        // a maximised window.
        OsWindowMsg msg = {m_windowId, OS_WM_SIZE, 0, OsInputPackPoint(width, height), nullptr};
        QueueWindowMessage(&msg);
        return;
    }
    // SDL places the client area itself, so the frame margins need no adding here.
    SDL_SetWindowPosition(m_window, x, y);
    SDL_SetWindowSize(m_window, width, height);
}

void Win32Window::SetTitle(const char* title) {
    SDL_SetWindowTitle(m_window, title ? title : "");
}

bool Win32Window::SetGamma(float gamma) {
    if (!(gamma > 0.0f) || gamma > 10.0f)
        gamma = 1.0f;
    m_gamma = gamma;
    Uint16 ramp[256];
    SDL_CalculateGammaRamp(gamma, ramp);
    if (SDL_SetWindowGammaRamp(m_window, ramp, ramp, ramp) == 0)
        return true;
    LogWrite(LOG_TYPE_DEBUG, "No gamma ramp for the game window: %s", SDL_GetError());
    return false;
}

void Win32Window::Show() {
    if (m_mode == WIN32_WINDOW_MODE_HIDDEN) {
        SDL_HideWindow(m_window);
        return;
    }
    SDL_ShowWindow(m_window);
    // A window shown at the size it was made with hears no size change (no window manager,
    // or an offscreen display): the input side learns its client size as from one, or the
    // interface would wait for a size for ever and draw nothing.
    int width = 0, height = 0;
    SDL_GetWindowSize(m_window, &width, &height);
    if (width > 0 && height > 0) {
        OsWindowMsg msg = {m_windowId, OS_WM_SIZE, 0, OsInputPackPoint(width, height), nullptr};
        QueueWindowMessage(&msg);
    }
}

void Win32Window::RemoveCursor() {
    if (!m_cursor)
        return;
    bool current = SDL_GetCursor() == m_cursor;
    if (current)
        SDL_SetCursor(s_invisibleCursor ? s_invisibleCursor : SDL_GetDefaultCursor());
    SDL_FreeCursor(m_cursor);
    m_cursor = nullptr;
}

bool Win32Window::SetCursorImage(uint32_t format, const void* colour, const uint8_t* alpha, int hotX, int hotY) {
    RemoveCursor();
    uint32_t pixels[WIN32_WINDOW_CURSOR_SIZE * WIN32_WINDOW_CURSOR_SIZE];
    if (!colour || !alpha || !Win32WindowCursorPixels(format, colour, alpha, pixels))
        return false;
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(pixels, WIN32_WINDOW_CURSOR_SIZE, WIN32_WINDOW_CURSOR_SIZE,
                                                              32, WIN32_WINDOW_CURSOR_SIZE * 4, SDL_PIXELFORMAT_ARGB8888);
    if (!surface)
        return false;
    m_cursor = SDL_CreateColorCursor(surface, hotX, hotY);
    SDL_FreeSurface(surface);
    if (!m_cursor)
        return false;
    // Set at once while the pointer is over this window; elsewhere at its next move here.
    if (SDL_GetMouseFocus() == m_window)
        SDL_SetCursor(m_cursor);
    return true;
}
