#pragma once
// The world map window and the map intro (the current mission's intro over the view).
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t GmMapWindowProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t MapIntroProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
