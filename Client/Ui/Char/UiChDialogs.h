#pragma once
// The dialogs the selection screen opens over itself. The delete confirmation asks the player
// to type the character's name before Delete is enabled; it notifies 7 with the name on Delete
// and 8 on Cancel, then goes. The create param is the name.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    UI_CH_DELETE_TEXT_PROMPT = 469,
    UI_CH_DELETE_TEXT_DELETE = 448,
    UI_CH_DELETE_TEXT_CANCEL = 24,
};

uint32_t UiChDeleteProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
