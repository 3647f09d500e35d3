#pragma once
// The loading screen (child 0 of "Game"), shown from the loading information until the
// world's first agent report or the opening cinematic fades it out. It keeps the loading
// information's three words for the picture and hints it shows.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Fade out and leave.
constexpr uint32_t UI_LOADING_MSG_FADE_OUT = 85;

struct UiLoadingInfo {
    uint32_t words[3];
};

// createParam: a UiLoadingInfo, copied.
uint32_t UiLoadingFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The words of the shown loading screen; false when none is up.
bool UiLoadingGetInfo(UiLoadingInfo* info);
