#include "Base/Os/Linux/OsSdl.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsInput.h"
#include "Base/Rtl/Log.h"

#include <SDL2/SDL.h>

#include <atomic>
#include <stdlib.h>
#include <condition_variable>
#include <mutex>
#include <thread>

static std::mutex s_lock;
static std::condition_variable s_released;
static std::thread::id s_holder;
static bool s_held;
static std::atomic<bool> s_started;

static bool StartSdl() {
    // The program has its own fatal-signal handlers and quit path.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    // Touches arrive as touch records only, mice as mouse records only.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    // A click that brings a window forward also acts, as on other desktops.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // Gamepads are read whether or not a window of ours has the focus, as XInput does.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    // A dialog window must not take the screen's compositor away from other programs.
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, "0");
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The windows drawn in software (the update's, the dialogs) keep a plain framebuffer.
    // As a GL texture it would leave a GLX context current on the thread that drew, and the
    // game device's EGL context could never be made current there (EGL_BAD_ACCESS).
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_TIMER | SDL_INIT_GAMECONTROLLER)) {
        LogWrite(LOG_TYPE_ERROR, "SDL could not start: %s", SDL_GetError());
        return false;
    }
    s_started = true;
    return true;
}

bool OsSdlHasDisplay() {
    const char* x11 = getenv("DISPLAY");
    const char* wayland = getenv("WAYLAND_DISPLAY");
    const char* driver = getenv("SDL_VIDEODRIVER");
    return (x11 && x11[0]) || (wayland && wayland[0]) || (driver && driver[0]);
}

bool OsSdlAcquire() {
    std::unique_lock<std::mutex> lock(s_lock);
    ASSERT(!s_held || s_holder != std::this_thread::get_id());
    s_released.wait(lock, [] { return !s_held; });
    if (!s_started && !StartSdl())
        return false;
    s_held = true;
    s_holder = std::this_thread::get_id();
    return true;
}

void OsSdlRelease() {
    // SDL keeps per-thread state (its error text) only for its own threads; a thread of
    // ours that hands SDL back may end, so its state goes now.
    SDL_TLSCleanup();
    {
        std::lock_guard<std::mutex> lock(s_lock);
        ASSERT(s_held && s_holder == std::this_thread::get_id());
        s_held = false;
        s_holder = std::thread::id();
    }
    s_released.notify_one();
}

bool OsSdlIsHeld() {
    std::lock_guard<std::mutex> lock(s_lock);
    return s_held && s_holder == std::this_thread::get_id();
}

bool OsSdlIsStarted() {
    return s_started;
}

void OsSdlShutdown() {
    ASSERT(OsSdlIsHeld());
    OsInputShutdown();
    SDL_Quit();
    s_started = false;
    OsSdlRelease();
}
