#pragma once
// The preview doll: sends the current appearance and the equipped items to the pre-game
// frame's creation model, withholding the weapons outside the body step and the head piece
// outside it or while it is hidden. An item whose model files are not here yet is kept off
// the model, its slot's icon on the download strip, until they arrive. Every frame it also
// advances the composites and the model clock. Create param: the CrContext.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

constexpr uint32_t CR_DOLL_CHILD_DOWNLOAD = 0;
// Tests: the mask of equipment slots whose files are awaited.
constexpr uint32_t CR_DOLL_MSG_GET_WAITING = FRAME_MSG_EX;

// What the creation model wears in an equipment slot for the step: the item or 0.
uint32_t CrDollShownItem(uint32_t equipSlot, uint32_t item, uint32_t state, bool showHead);

uint32_t CrAppearanceDollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
