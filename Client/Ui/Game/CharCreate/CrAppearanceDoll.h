#pragma once
// The preview doll: sends the current appearance and the equipped items to the pre-game
// frame's creation model, withholding the weapons outside the body step and the head piece
// outside it or while it is hidden. Create param: the CrContext.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// What the creation model wears in an equipment slot for the step: the item or 0.
uint32_t CrDollShownItem(uint32_t equipSlot, uint32_t item, uint32_t state, bool showHead);

uint32_t CrAppearanceDollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
