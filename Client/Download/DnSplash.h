#pragma once
// The download module's splash windows: the installation choice, and the interactive
// update polled every 10 ms in the update window, the large picture window (1280 x 800, or
// 640 x 400 on a smaller screen) or, while installing, the classic 512 x 360 window.

#include "Base/Os/Linux/OsWindow.h"

#include <stdint.h>

class DnDlg;

// The installation choice's answers.
enum : unsigned {
    DNSPLASH_CHOICE_RUN = 0,  // patch or run from the current location
    DNSPLASH_CHOICE_REINSTALL = 1,
    DNSPLASH_CHOICE_UNINSTALL = 2,
    DNSPLASH_CHOICE_CLOSED = 3,
};
// path: where the installed copy is.
unsigned DnSplashChoose(const char16_t* path, bool internetCafe, bool patch);

// True lets the game start; the window then stays up until DnSplashClose. False ends the
// program: the update failed or was closed, or a new program runs in this one's place.
bool DnSplashRun(bool install, bool image, bool update);
// Destroys the update window when one is open.
void DnSplashClose();

// The update window's screens.
enum : unsigned {
    DNSPLASH_SCREEN_CONNECTING = 0,
    DNSPLASH_SCREEN_DOWNLOADING = 1,
    DNSPLASH_SCREEN_CONNECT_FAILED = 2,
    DNSPLASH_SCREEN_LOCATION = 3,
    DNSPLASH_SCREEN_INSTALL_FAILED = 4,
    DNSPLASH_SCREEN_STATUS = 5,  // the large window's progress
};
// The large window is halved when the screen is smaller than it at the display's scale.
bool IDnSplashIsHalfSize(const OsSize& screen, float dpiScale);
// Tests only: the update window and its screen (UINT32_MAX without a window).
unsigned IDnSplashGetScreen();
DnDlg* IDnSplashGetWindow();
