#pragma once
// The mouse part of every frame: the buttons pressed on it, its mouse flags and its
// dispatch nodes.

#include "Base/Rtl/List.h"

#include <stdint.h>

struct Frame;
struct FrameMouseNode;

struct FrameMouse {
    uint32_t m_buttonState = 0;  // bit b: a press of button b delivered here is unreleased
    uint32_t m_flags = 0x11;
    TList<FrameMouseNode> m_dispatchList;
};

void IFrameMouseInit(Frame* frame);
// An ephemeral frame replaces the current one.
void IFrameMouseApplyStyle(Frame* frame);
// Reacts to changes of visibility and to FRAME_STATE_DISABLED becoming set.
void IFrameMouseOnState(Frame* frame, uint32_t state, uint32_t changed);
// The ephemeral frame passes on; the frame's presses are withdrawn.
void IFrameMouseRelease(Frame* frame);
void IFrameMouseDestroy(Frame* frame);
