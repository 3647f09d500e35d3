#pragma once
// Touch input: every touch goes to the frame that takes it (the frame under it, or an
// ancestor that takes touches for its children), which keeps getting the touch's moves and
// its end. One touch at a time, the primary touch, also drives the emulated pointer of the
// mouse routing (button 0 in touch mode), so frames that know nothing of touch still work.

#include "Base/Rtl/List.h"
#include "Engine/Event/EvtTypes.h"

#include <stdint.h>

// Touch indices are below this.
constexpr uint32_t FRAME_TOUCHES = 32;

// Touch flags, 0 at creation.
enum : uint32_t {
    FRAME_TOUCH_FLAG_ACCEPT = 0x01,    // the frame takes touches
    FRAME_TOUCH_FLAG_MULTIPLE = 0x02,  // it takes a further touch while it holds one
};

// wparam of FRAME_MSG_TOUCH_CANCEL, _DOWN, _MOVE and _UP. FRAME_MSG_TOUCH_DOWN's lparam
// points to a 32-bit consume flag (0 on entry): non-zero keeps the touch from also becoming
// the pointer press.
struct FrameTouchMsg {
    uint32_t index;
    uint32_t flags;  // always 0
    float x, y;      // client coordinates
    uint32_t over;   // 1 when the receiver is the frame under the touch
    uint32_t value;  // 0: the receiver was under the touch; 1: it took it for a descendant
    uint32_t touchState;  // the receiver's touches after this message's change
};

// flags = set | (flags & ~clear).
void FrameSetTouchFlags(uint32_t frameId, uint32_t set, uint32_t clear);
// When the touch is the primary one, it stops driving the pointer: button 0 is cancelled.
// The touch itself still reaches its frame.
void FrameCancelTouch(uint32_t index);
// The factor on the primary touch's moves while they arrive as deltas; at least 0.01.
void FrameSetTouchDeltaScale(float scale);

// The framework's own side.

struct Frame;
struct FrameTouchNode;

struct FrameTouch {
    uint32_t m_touchState = 0;  // bit i: touch i delivered here has not ended
    uint32_t m_flags = 0;
    TList<FrameTouchNode> m_dispatchList;
};

void IFrameTouchInit(Frame* frame);
// The frame's touches are withdrawn; the second step runs after its texts are released.
void IFrameTouchRelease(Frame* frame);
void IFrameTouchReleaseFinal(Frame* frame);

// Called by the frame system (FrApi).
// Engine event handlers: 42 cancel, 43 down, 44 move, 45 up.
void IFrameTouchOnCancel(const EventHeader* header, const void* data);
void IFrameTouchOnDown(const EventHeader* header, const void* data);
void IFrameTouchOnMove(const EventHeader* header, const void* data);
void IFrameTouchOnUp(const EventHeader* header, const void* data);

// Entry points for the FrMouse module.
// FrameLockMouse in touch mode: the primary touch's index ((uint32_t)-1 when none); when it
// equals button, that touch's further moves arrive as deltas.
uint32_t IFrameTouchLockMouse(uint32_t button);
