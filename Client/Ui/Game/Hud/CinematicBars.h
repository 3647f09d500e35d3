#pragma once
// The black bars above and below the game view during a cinematic (child 1 of the view).

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t CinematicBarsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
