#pragma once
// The control conventions. A control is a frame procedure on a frame's class stack that
// names CtlDefProc as its base; a dialog names CtlDefDlgProc instead. The two give every
// control and dialog the same focus behaviour: tab stops, Tab and Shift+Tab inside a
// dialog, focus on a left click, a dialog's first tab stop when it is activated, and the
// enabling of a whole dialog at once. Under CtlDefProc sits FrameLayerColorProc, which
// draws a coloured rectangle for any element a control does not draw itself.
//
// A control keeps its state record behind its class param word (0 before its create
// message, 0 again after its destroy message); control messages count up from
// FRAME_MSG_EX and notify codes from FRAME_NOTIFY_EX, each control its own numbers.

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Gr/GrModel.h"

#include <stdint.h>

// A stop whose report quotes the check as the control states it, where the expression
// in the code reads differently.
#define CTL_CHECK(expr, text) ((expr) ? (void)0 : AssertFail((text), ASSERT_FILE, __LINE__))

// A frame with CtlDefProc and this style takes the focus by Tab or by a left click. Each
// control numbers its own styles from 0x2000 up; a dialog class may use 0x1000 itself,
// since the bit is read only on frames with CtlDefProc.
constexpr uint32_t CTL_STYLE_TAB_STOP = 0x1000;

uint32_t CtlDefProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t CtlDefDlgProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Answers FRAME_MSG_RENDER_CONTENT with a one-colour quad over the record's rect, the
// colour the layer's own (black in 0, translucent black in 8 and 9).
uint32_t FrameLayerColorProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The controls' own one-colour quads: the rect in the frame's content layer, with an
// optional out model as the content builders give it.
void CtlSetContentColor(uint32_t frameId, const float rect[4], uint32_t color, uint32_t layer, HGrModel* model);

// CtlFocusNextTabStop's flags.
enum : uint32_t {
    CTL_TAB_BACKWARD = 0x1,      // previous tab stop instead of next
    CTL_TAB_SKIP_SUBTREE = 0x2,  // frameId's own subtree is not searched
};

// Moves the focus to the next or previous tab stop from frameId on, inside the nearest
// dialog, wrapping round at the dialog's ends. A tab stop is a frame with CtlDefProc and
// CTL_STYLE_TAB_STOP that is visible and enabled in its tree.
void CtlFocusNextTabStop(uint32_t frameId, uint32_t flags);
