#pragma once
// The game's frame looks, pushed on a frame with FrameSubclass. The tip frame look (tooltips,
// pop-up lists, small pop-ups) draws the framed art, an optional body colour kept in its
// class word and an optional close button, and reserves its borders. It keeps no object.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The tip frame look's class flag.
constexpr uint32_t UI_CTL_TIP_FRAME_CLOSE = 0x1;

// Control message: wparam points to an ARGB body colour; a changed colour redraws the frame.
// An alpha of 0 keeps the untinted art and draws no body.
constexpr uint32_t UI_CTL_TIP_FRAME_MSG_SET_COLOR = 0x7FFFFFFF;

// The tip frame's arts by data file id: the frame and its tinted form (32 by 32 grids), the
// close button's images (16 by 16 cells in 128 by 16: up, hot, hot and pressed).
enum : uint32_t {
    UI_CTL_TIP_FRAME_ART = 0x1F480,
    UI_CTL_TIP_FRAME_ART_TINTED,
    UI_CTL_TIP_FRAME_ART_CLOSE,
};

uint32_t UiCtlTipFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
