#pragma once
// Mouse routing: the frame under the pointer is found by walking the draw order from the
// top; it is hovered, gets the presses, and every frame that got a press keeps getting the
// moves and the release of that button (an implicit capture). Ephemeral frames (pop-up
// menus, drop-down lists) close on a press elsewhere. Drag and drop lives inside the same
// routing. The gamepad and touch pointers drive it through the emulated-pointer calls.

#include "Base/Rtl/List.h"
#include "Base/Rtl/MathTypes.h"
#include "Engine/Event/EvtTypes.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// A hit test with mask M finds only frames whose mouse flags hold every bit of M.
enum : uint32_t {
    FRAME_MOUSE_FLAG_LEFT = 0x01,
    FRAME_MOUSE_FLAG_MIDDLE = 0x02,
    FRAME_MOUSE_FLAG_RIGHT = 0x04,
    FRAME_MOUSE_FLAG_DROP = 0x08,    // may become the drag target
    FRAME_MOUSE_FLAG_MOVE = 0x10,    // moves and hover
    FRAME_MOUSE_FLAG_WHEEL = 0x20,
    FRAME_MOUSE_FLAG_WHEEL2 = 0x40,  // horizontal scrolling
    FRAME_MOUSE_FLAGS_ALL = 0x7F,
};

// Which device owns the pointer.
enum : uint32_t {
    FRAME_INPUT_MOUSE = 0,
    FRAME_INPUT_GAMEPAD = 1,
    FRAME_INPUT_TOUCH = 2,
};

// FrameMouseMsg flags.
enum : uint32_t {
    FRAME_MOUSE_DOUBLE_CLICK = 1,  // presses only
    FRAME_MOUSE_FROM_GAMEPAD = 2,
    FRAME_MOUSE_FROM_TOUCH = 4,
};

// wparam of FRAME_MSG_MOUSE_DOWN, _MOVE, _DELTA, _UP, _WHEEL and _WHEEL2; lparam is 0 for
// real mouse input.
struct FrameMouseMsg {
    union {
        uint32_t button;
        float amount;  // the wheel messages
    };
    uint32_t flags;
    float x, y;            // client coordinates; FRAME_MSG_MOUSE_DELTA: the motion itself
    uint32_t over;         // 1 when the receiver is the frame under the pointer
    uint32_t buttonState;  // the receiver's pressed buttons after this message
    uint32_t modifiers;
};

// wparam of the FRAME_MSG_HOVER_CHANGED broadcast.
struct FrameHoverChangedMsg {
    uint32_t newFrameId;  // 0: none
    uint32_t oldFrameId;  // 0 when none or gone
};

// Drag flags.
enum : uint32_t {
    FRAME_DRAG_DROP_ON_PRESS = 1,  // pick up, then click to drop
};

// wparam of the drag messages 38 to 42.
struct FrameDragMsg {
    float x, y;  // client coordinates
    uint32_t dragCode;
    const void* data;
    // FRAME_MSG_DRAG_END and _DRAG_MOVE: the drop result; FRAME_MSG_DROP and _DRAG_OVER:
    // the address of the 32-bit result the target writes.
    uintptr_t result;
    uint32_t modifiers;
    uint32_t doubleClick;
};

// flags = set | (flags & ~clear).
void FrameSetMouseFlags(uint32_t frameId, uint32_t set, uint32_t clear);
// The hovered frame, or 0.
uint32_t FrameGetUnderMouse();
// Relative motion (FRAME_MSG_MOUSE_DELTA) while the button is held; callers do not rely
// on the result.
uint32_t FrameLockMouse(uint32_t button);

// A running drag ends first, without a drop. With bytes > 0 the drag carries its own copy
// of the data, else the pointer as it is.
void FrameBeginDrag(uint32_t sourceFrameId, uint32_t button, uint32_t flags, uint32_t dragCode, const void* data,
                    uint32_t bytes);
// Ends the running drag without a drop.
void FrameCancelDrag();
// A frame that follows the pointer less offset; never under the pointer itself.
uint32_t FrameCreateDragFrame(uint32_t style, FrameProc proc, uintptr_t createParam, const Vec2& size,
                              const Vec2& offset);
void FrameDestroyDragFrame();

// The framework's own side.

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

// Escape (and the gamepad's cancel action): ends a running drag without a drop, else
// closes the ephemeral frame.
void IFrameMouseOnEscape();
bool IFrameMouseIsDragging();
// The drag target while a drag runs (else null).
Frame* IFrameMouseGetDragTarget();

// The emulated pointers (fractions of the screen, y up).
void IFrameMouseGamepadPress(const Vec2& fraction, bool doubleClick);
void IFrameMouseGamepadMove(const Vec2& fraction);
void IFrameMouseGamepadRelease();
void IFrameMouseGamepadScroll(float x, float y);
void IFrameMouseTouchPress(const Vec2& fraction, bool doubleClick);
void IFrameMouseTouchMove(const Vec2& fraction);
// In frame units.
void IFrameMouseTouchDelta(const Vec2& delta);
void IFrameMouseTouchRelease();
void IFrameMouseTouchCancel();
// Every button still down is released first.
void IFrameMouseSetInputMode(uint32_t mode);
uint32_t IFrameMouseGetInputMode();
// While set in mouse mode, moves do not route; clearing counts as mouse activity.
void IFrameMouseSetPointerOwned(bool owned);
// Hides the cursor once, until a mouse move shows it again.
void IFrameMouseHideCursorForInput();
// The clock's milliseconds at the last real mouse activity.
uint32_t IFrameMouseGetActivityMs();

// Entry points for the FrKey module.
// Whether an ephemeral frame is current: Escape is consumed only when it ended a drag or
// closed one, so that frames registered for Escape get it otherwise.
bool IFrameMouseHasEphemeral();

// Entry points for the touch module.
// The touch release of button 0 at the touch's own end position (touch mode only).
void IFrameMouseTouchReleaseAt(const Vec2& fraction);

// Entry points for the gamepad module.
// The gamepad pointer's nearest-frame test at a root point with the given radius.
Frame* IFrameMouseHitTestNear(uint32_t mask, const Vec2& point, float radius);
