#pragma once
// The game's button looks over the engine button: UiCtlBtnProc names CtlBtnProc as its base
// and draws the check image, the art background by state, the hover overlay and the label
// in the game's colours; UiCtlBtnDiagProc is a button cut along a diagonal, inside on one
// side only. Neither keeps an object: what varies comes from the frame's style, the class
// flags below and the engine button's state.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// UiCtlBtnProc's class flags.
enum : uint32_t {
    UI_CTL_BTN_CHECK_BOX = 0x1,
    UI_CTL_BTN_MIN_WIDTH_100 = 0x2,
    UI_CTL_BTN_MIN_WIDTH_120 = 0x4,  // only without UI_CTL_BTN_MIN_WIDTH_100
};

// Frame styles the look reads beside the engine button's own (CTL_BTN_STYLE_PUSHLIKE, 0x40000,
// brings the art background and the borders; the default and enter key styles the first art
// family).
constexpr uint32_t UI_CTL_BTN_STYLE_SECOND_FAMILY = 0x8000;

// The button arts by data file id: the check images (six 21 by 21 cells in 128 by 32: up,
// pushed, checked, pushed and checked, disabled and checked, disabled), the check-box
// backgrounds, the three families' down and up backgrounds, the disabled background and the
// hover highlight (all 32 by 32 grids); the push-button look's pushed and hover grids and its
// check mark (64 by 64, the mark the 32 by 32 cell at (32, 0)); the expand button's images
// (four 16 by 16 cells in 32 by 32: closed, hot, open, open hot).
enum : uint32_t {
    UI_CTL_BTN_ART_CHECK_IMAGES = 0x1F440,
    UI_CTL_BTN_ART_CHECK_DISABLED,
    UI_CTL_BTN_ART_CHECK_DOWN,
    UI_CTL_BTN_ART_CHECK_UP,
    UI_CTL_BTN_ART_DEFAULT_DOWN,
    UI_CTL_BTN_ART_DEFAULT_UP,
    UI_CTL_BTN_ART_FIRST_DOWN,
    UI_CTL_BTN_ART_FIRST_UP,
    UI_CTL_BTN_ART_SECOND_DOWN,
    UI_CTL_BTN_ART_SECOND_UP,
    UI_CTL_BTN_ART_DISABLED,
    UI_CTL_BTN_ART_HIGHLIGHT,
    UI_CTL_BTN_ART_PUSH_PUSHED,
    UI_CTL_BTN_ART_PUSH_HOVER,
    UI_CTL_BTN_ART_PUSH_CHECK_MARK,
    UI_CTL_BTN_ART_EXPAND_IMAGES,
    UI_CTL_BTN_ART_TAB_CHECKED,
    UI_CTL_BTN_ART_TAB_UNCHECKED,
};

uint32_t UiCtlBtnProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The hover overlay of the looks: the highlight art brightening what lies below the rect.
void UiCtlBtnDrawHover(uint32_t frameId, const float rect[4], uint32_t layer);

// The check image by state (images as UI_CTL_BTN_ART_CHECK_IMAGES orders them), and the
// background art a button of that style and class flags shows.
uint32_t UiCtlBtnCheckImage(bool enabled, bool checked, bool pushed);
uint32_t UiCtlBtnBackgroundArt(uint32_t style, uint32_t classFlags, bool enabled, bool down);

// The push-button look over UiCtlBtnProc: art only while pushed or under the mouse, a check
// mark while checked, borders that shift by two when pushed.
uint32_t UiCtlBtnPushProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The expand button over UiCtlBtnProc: a check box clicked on the press, drawn as one image
// of its own list (open or closed, hot or not) and nothing else, without borders.
uint32_t UiCtlBtnExpandProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t UiCtlBtnExpandImage(bool checked, bool hot);

// The diagonal button asks its own frame for its shape with this message (lparam: the
// record, filled with the defaults first).
constexpr uint32_t UI_CTL_BTN_DIAG_MSG_GET_SHAPE = 96;
struct UiCtlBtnDiagShape {
    int32_t index;  // 0 to 3
    float bias;     // 0.5 puts the diagonal corner to corner on a square frame
};

uint32_t UiCtlBtnDiagProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// Whether (x, y) of a w by h frame lies inside a diagonal button of the shape; an index out
// of 0 to 3 counts as 0.
bool UiCtlBtnDiagIsInside(const UiCtlBtnDiagShape& shape, float x, float y, float w, float h);

// The framed check box: a UiCtlBtn check box (child 0, the frame's create param its label)
// inside the tip frame look. It enables, measures and answers control messages as its check
// box; the check box's notifications reach the frame's parent as the frame's own. The check
// box's style is the frame's with the low 12 bits replaced.
uint32_t UiCtlBtnFramedCheckProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
constexpr uint32_t UI_CTL_BTN_FRAMED_CHECK_CHILD = 0;

// The tab button look, pushed on the tabs of a tab page: the checked or unchecked tab art
// (UI_CTL_BTN_ART_TAB_*, 32 by 32 grids) and nothing of the button's own parts; the label
// rises by two when checked.
uint32_t UiCtlBtnTabProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
