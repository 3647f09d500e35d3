#pragma once
// The game's dialog chrome and its message box. UiCtlDlgProc is pushed on a dialog frame
// with the chrome's style bits as its class flags; UiCtlMsgBoxProc is the engine message
// box (Engine/Dialog/DlgMsg.h) under that chrome, with the same messages and notifications.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t UiCtlDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlMsgBoxProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
