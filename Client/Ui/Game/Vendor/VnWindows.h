#pragma once
// The merchant's frame, as a dialog and in the NPC's form.
// Each is a window that is created, asks to close through the framework's close request and
// is destroyed with its host; what it shows inside comes with its own module.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t VnFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
