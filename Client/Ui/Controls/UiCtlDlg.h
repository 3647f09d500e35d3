#pragma once
// The game's message box: the engine message box (Engine/Dialog/DlgMsg.h) for the game's
// dialog chrome (UiCtlChrome.h), with the same messages and notifications.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t UiCtlMsgBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
