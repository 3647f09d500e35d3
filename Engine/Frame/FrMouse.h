#pragma once
// The mouse part of every frame: the buttons pressed on it, its mouse flags and its
// dispatch nodes.

#include "Engine/Event/EvtTypes.h"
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

// Called by the frame system (FrApi).
// Engine event handlers: 29 locked delta, 30 button down, 31 leave, 32 move, 33 button up, 34 wheel.
void IFrameMouseOnLockedDelta(const EventHeader* header, const void* data);
void IFrameMouseOnButtonDown(const EventHeader* header, const void* data);
void IFrameMouseOnLeave(const EventHeader* header, const void* data);
void IFrameMouseOnMove(const EventHeader* header, const void* data);
void IFrameMouseOnButtonUp(const EventHeader* header, const void* data);
void IFrameMouseOnWheel(const EventHeader* header, const void* data);
// Once per drawn tick: repeats the last move when a re-evaluation is pending.
void IFrameMouseUpdate();
// The frame under the pointer is found again at the next tick.
void IFrameMouseReevaluate();
