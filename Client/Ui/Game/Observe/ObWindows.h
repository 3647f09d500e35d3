#pragma once
// The observer's windows: the game selection, the observe-auto window and the observed party frames.
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t ObGameSelectProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t ObObserveAutoProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t ObPartyFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
