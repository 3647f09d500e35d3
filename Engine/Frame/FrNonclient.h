#pragma once
// The non-client part of every frame. A window's title and hotkey texts live in the
// module's own table, made by the first of them, so the frame itself carries nothing.

#include <stdint.h>

struct Frame;

struct FrameNonclient {};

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
// The frame's texts and a drag of its non-client area end with it.
void IFrameNonclientDestroy(Frame* frame);
