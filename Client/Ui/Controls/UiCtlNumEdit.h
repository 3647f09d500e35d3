#pragma once
// The number field: the game's edit look on an edit that takes digits only.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t UiCtlNumEditProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
