#pragma once
// The game's looks for the engine's scrolling and list controls: the view (scrolled with the
// game's scroll bar), the scroll bar (desktop or the thin mobile layout), the drop list and
// its pop-up, the list, the slider and the tab page. Each names its engine control as its
// base and keeps no object; the scroll arrows are shared image lists living from the looks'
// registration to the frame system's end.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The look mode, one bit set for every look: the mobile (touch) layout.
constexpr uint32_t UI_CTL_LOOK_MODE_MOBILE = 0x1;
// mode = set | (mode & ~clear).
void UiCtlSetLookMode(uint32_t set, uint32_t clear);
// Whether every one of the bits is set.
bool UiCtlTestLookMode(uint32_t bits);

// The view look: the engine view, scrolled by UiCtlScrollProc; overlaid bars in the mobile layout.
uint32_t UiCtlViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The scroll-bar look over the engine scroll bar: arrow images and track and thumb arts per
// orientation, 16 thick with arrows, or 8 thick without in the mobile layout.
uint32_t UiCtlScrollProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The arrow image a scroll bar part shows (part 1 or 2), pressed or not.
uint32_t UiCtlScrollArrowImage(uint32_t part, bool pressed);

// The drop-list look and its pop-up's (the list look in the pop-up art).
uint32_t UiCtlDropListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlDropListPopupProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Where the gamepad's pointer goes on a closed drop list of the frame size: on its arrow, in
// client coordinates.
void UiCtlDropListGamepadPoint(float width, float height, float* x, float* y);

// The list look: the highlight round the selected row, the game's scroll bar and text colours.
uint32_t UiCtlListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The slider look: track and thumb arts, enabled or not.
uint32_t UiCtlSliderProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The tab page look: tab panels and tab buttons (UiCtlTabPanelProc, UiCtlBtnTabProc).
uint32_t UiCtlPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The text look: text style 8; a middle-aligned text keeps half a line above and below.
uint32_t UiCtlTextProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The selectable text look: the game's text colours and the highlight while selected or hot.
uint32_t UiCtlTextSelProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The separator, a frame procedure of its own: a line (or, with UI_CTL_SEPARATOR_STYLE_GRID, a
// framed groove) across the frame, vertical with UI_CTL_SEPARATOR_STYLE_VERTICAL.
enum : uint32_t {
    UI_CTL_SEPARATOR_STYLE_SECOND_LINE = 0x1000,
    UI_CTL_SEPARATOR_STYLE_GRID = 0x2000,
    UI_CTL_SEPARATOR_STYLE_VERTICAL = 0x4000,
};
uint32_t UiCtlSeparatorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The arts by data file id. Scroll bars: the arrows (four 16 by 16 images in 64 by 16: second
// arrow, first arrow, second pressed, first pressed), the 16 by 16 track and thumb, the 8 by 8
// mobile track and thumb; vertical first, then horizontal. Drop lists: the open, enabled and
// disabled boxes (128 by 32 grids) and the pop-up (32 by 32). Sliders: the track (32 by 16)
// and thumb (32 by 32), enabled and disabled. Separators: the groove and the two lines.
enum : uint32_t {
    UI_CTL_SCROLL_ART_ARROWS = 0x1F4C0,
    UI_CTL_SCROLL_ART_ARROWS_H,
    UI_CTL_SCROLL_ART_TRACK,
    UI_CTL_SCROLL_ART_TRACK_H,
    UI_CTL_SCROLL_ART_TRACK_MOBILE,
    UI_CTL_SCROLL_ART_TRACK_MOBILE_H,
    UI_CTL_SCROLL_ART_THUMB,
    UI_CTL_SCROLL_ART_THUMB_H,
    UI_CTL_SCROLL_ART_THUMB_MOBILE,
    UI_CTL_SCROLL_ART_THUMB_MOBILE_H,
    UI_CTL_DROP_LIST_ART_OPEN,
    UI_CTL_DROP_LIST_ART_ENABLED,
    UI_CTL_DROP_LIST_ART_DISABLED,
    UI_CTL_DROP_LIST_ART_POPUP,
    UI_CTL_SLIDER_ART_TRACK,
    UI_CTL_SLIDER_ART_TRACK_DISABLED,
    UI_CTL_SLIDER_ART_THUMB,
    UI_CTL_SLIDER_ART_THUMB_DISABLED,
    UI_CTL_SEPARATOR_ART_GRID,    // 32 by 16
    UI_CTL_SEPARATOR_ART_LINE,    // 32 by 4, its first row drawn
    UI_CTL_SEPARATOR_ART_LINE_2,  // 32 by 4
};
