#pragma once
// The game's frame looks, pushed on a frame with FrameSubclass. The tip frame look (tooltips,
// pop-up lists, small pop-ups) draws the framed art, an optional body colour kept in its
// class word and an optional close button, and reserves its borders. The UiCtlHint look
// frames hints of three kinds (standard, warning, second kind), each with its own close
// button images. They keep no object.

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

// UiCtlHintProc's class flags; warning wins over the second kind.
enum : uint32_t {
    UI_CTL_HINT_CLOSE = 0x1,
    UI_CTL_HINT_WARNING = 0x2,
    UI_CTL_HINT_SECOND_KIND = 0x4,
};

// The hint arts by data file id: the three backgrounds (32 by 32 grids), the standard close
// images and the warning ones, which serve the second kind too (two 16 by 16 cells in 32 by
// 16: up, hot or pressed).
enum : uint32_t {
    UI_CTL_HINT_ART = 0x1F490,
    UI_CTL_HINT_ART_WARNING,
    UI_CTL_HINT_ART_SECOND,
    UI_CTL_HINT_ART_CLOSE,
    UI_CTL_HINT_ART_CLOSE_WARNING,
};

uint32_t UiCtlHintProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// UiCtlPanelProc's class flags. An overlay panel draws only into content layer 9 and keeps
// no borders; the others choose their art by the first flag present of 8, 2, 4 and 0x10.
enum : uint32_t {
    UI_CTL_PANEL_OVERLAY = 0x1,
    UI_CTL_PANEL_KIND_2 = 0x2,
    UI_CTL_PANEL_KIND_4 = 0x4,
    UI_CTL_PANEL_FRAMED = 0x8,  // its own borders
    UI_CTL_PANEL_KIND_10 = 0x10,
    UI_CTL_PANEL_FAINT = 0x20,  // the art in half-transparent white
};

// The panel arts by data file id (32 by 32 grids).
enum : uint32_t {
    UI_CTL_PANEL_ART = 0x1F4A0,
    UI_CTL_PANEL_ART_OVERLAY,
    UI_CTL_PANEL_ART_FRAMED,
    UI_CTL_PANEL_ART_2,
    UI_CTL_PANEL_ART_4,
    UI_CTL_PANEL_ART_10,
};

uint32_t UiCtlPanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The art a panel of these class flags draws.
uint32_t UiCtlPanelArt(uint32_t classFlags);

// The text panel look over the engine text: white shadowed text in text style 8 on a framed
// strip (art UI_CTL_TEXT_PANEL_ART, a 512 by 32 grid).
constexpr uint32_t UI_CTL_TEXT_PANEL_ART = 0x1F4B0;
uint32_t UiCtlTextPanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The tab panel look, pushed on the pages of a tab page: the panel art UI_CTL_TAB_PANEL_ART
// (a 32 by 32 grid) and borders that leave room below the tabs.
constexpr uint32_t UI_CTL_TAB_PANEL_ART = 0x1F4B1;
uint32_t UiCtlTabPanelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
