#pragma once
// SDL2 stands beneath the windows and the input. Its video and events belong to one thread
// at a time: the main thread at start-up, then the application context's bound worker.
// A thread takes SDL before it creates windows or pumps events and hands it back when it
// is done, so the next phase can take it on its own thread. Which thread holds it is
// checked, never assumed.

// True when a display is named (X11 or Wayland), or a video driver is asked for by name
// (SDL_VIDEODRIVER): a window shown there is meant to be seen. Without either SDL still
// starts, on its off-screen driver, where no user would see a window.
bool OsSdlHasDisplay();

// Makes the calling thread SDL's holder, waiting while another thread holds it. The first
// take starts SDL (video, events, timers, game controllers). False, and nothing held,
// when SDL cannot start (no display); a later take tries again.
bool OsSdlAcquire();
// The holder hands SDL back; anything still queued stays for the next holder.
void OsSdlRelease();
// True on the thread that holds SDL now.
bool OsSdlIsHeld();
// Whether SDL has been started (by any thread).
bool OsSdlIsStarted();
// The holder stops SDL (windows are gone with it) and hands it back; a later take
// starts it again.
void OsSdlShutdown();
