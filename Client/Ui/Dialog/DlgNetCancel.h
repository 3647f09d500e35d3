#pragma once
// The waiting dialog, shown while the client waits for a server: it stays unseen for its first
// seconds, so quick answers never flash a dialog, and offers one cancel button (notify 8).

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr float DLG_NET_CANCEL_DELAY = 3;
// The command-line flag that shows it at once.
constexpr uint32_t DLG_NET_CANCEL_PARAM_FLAG_NO_DELAY = 7;
constexpr uint32_t DLG_NET_CANCEL_NOTIFY_CANCEL = 8;

uint32_t DlgNetCancelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The dialog with its texts, its delay and the game's dialog chrome.
uint32_t DlgNetCancelCreate(uint32_t parentId, uint32_t style, uint32_t childCode);
