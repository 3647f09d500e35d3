#pragma once
// The selection mark under a list item: a hover mark and a selected mark, set by the item,
// drawn as a tinted backdrop over the frame.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    GM_CTL_SELECTION_MSG_SET_HOVER = 85,     // wp: on
    GM_CTL_SELECTION_MSG_SET_SELECTED = 86,  // wp: on
    GM_CTL_SELECTION_MSG_GET_MARKS = 87,     // lp: out uint32_t, bit 0 hover, bit 1 selected
};

uint32_t GmCtlSelectionProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
