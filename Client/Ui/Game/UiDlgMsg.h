#pragma once
// The game-styled message dialog: the engine message box (Engine/Dialog/DlgMsg.h) with the
// game's button and scrolling-text looks, inside the game's dialog chrome (UiCtlChrome.h).
// Its messages and notifications are the engine box's.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t UiDlgMsgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
