#pragma once
// The non-client part of every frame: a window's title and hotkey texts, and what presses
// on its chrome do (close, move, resize, toggle). Which part of a frame is chrome the frame
// answers in its hit test; the mouse routing passes that element here, and the frame draws
// its chrome from the element states it is sent. The texts live in the module's own table,
// made by the first of them, so the frame itself carries nothing.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct Frame;

struct FrameNonclient {};

// Elements of a window's chrome: the hit test's answers from 2 up (FrRect.h has 0 and 1).
enum : uint32_t {
    FRAME_HIT_CLOSE = 2,        // closes the frame when released over the same element
    FRAME_HIT_TOPLEFT = 4,      // 4-11 resize from a corner or an edge
    FRAME_HIT_TOPRIGHT = 5,
    FRAME_HIT_BOTTOMRIGHT = 6,
    FRAME_HIT_BOTTOMLEFT = 7,
    FRAME_HIT_TOP = 8,
    FRAME_HIT_RIGHT = 9,
    FRAME_HIT_BOTTOM = 10,
    FRAME_HIT_LEFT = 11,
    FRAME_HIT_CAPTION = 12,     // moves the frame
    FRAME_HIT_TOGGLE = 13,      // flips FRAME_PLACE_TOGGLE on release
};

// FRAME_MSG_NONCLIENT_STATE's payload; changedMask has bit n for each element n that was or
// is now the click or the track element.
struct FrameNcStateMsg {
    uint32_t frameId;
    uint32_t clickElement;
    uint32_t trackElement;
    uint32_t changedMask;
};

// FRAME_MSG_PLACE_TOGGLE's payload.
struct FramePlaceToggleMsg {
    uint32_t frameId;
    uint32_t value;  // the new FRAME_PLACE_TOGGLE, 0 or 1
};

// What the mouse routing tells of a pointer event: the pointer as fractions of the screen
// (y up), the event's button and the mouse buttons down after it (bit b for button b).
struct FrameNcMouseEvent {
    Vec2 position;
    uint32_t button;
    uint32_t buttonState;
};

// The mouse routing's side: the frame whose chrome is under the pointer gets the focus,
// then each press, move and release with the element under the pointer (0 when the
// pointer is not over the focus frame). Release drops the focus and any drag of it.
void FrameNcSetFocus(Frame* frame);
void FrameNcButtonDown(const FrameNcMouseEvent& evt, uint32_t element);
void FrameNcMouseMove(const FrameNcMouseEvent& evt, uint32_t element);
void FrameNcButtonUp(const FrameNcMouseEvent& evt, uint32_t element);
void FrameNcRelease(Frame* frame);
// The pressed and the tracked element while the frame has the focus, else 0 and 0.
void FrameNcGetElements(uint32_t frameId, uint32_t* clickElement, uint32_t* trackElement);

enum : unsigned {
    FRAME_NC_TEXT_HOTKEY = 0,
    FRAME_NC_TEXT_TITLE = 1,
};

// Stores a window text's coded form and asks for its decoding; a decode still pending for
// the same text is dropped. A coded text that does not validate is logged and decodes to
// the empty text.
void IFrameNcSetText(Frame* frame, unsigned which, const char16_t* coded);
// The decoded text; empty while there is none or its decoding has not arrived.
const char16_t* IFrameNcGetText(const Frame* frame, unsigned which);
// A language change: every window text is decoded anew and its frame redrawn.
void FrameNcRedecodeTitles();
// The frame's texts go with it; it no longer has the focus (the mouse routing released it).
void IFrameNonclientDestroy(Frame* frame);
