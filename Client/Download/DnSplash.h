#pragma once
// The interactive update: the update window (the classic 512 x 360 window) over the file
// client, polled every 10 ms: connecting, fetching the program file or the start-up
// manifest, and the failure screen when no server answers. True lets the game start.

#include <stdint.h>

bool DnSplashRun(bool install, bool image, bool update);

// The classic window's screens.
enum : unsigned {
    DNSPLASH_SCREEN_CONNECTING = 0,
    DNSPLASH_SCREEN_DOWNLOADING = 1,
    DNSPLASH_SCREEN_CONNECT_FAILED = 2,
};
// Tests only: the screen shown now (UINT32_MAX without a window).
unsigned IDnSplashGetScreen();
