#pragma once
// The non-client part of every frame. A window's title and hotkey texts live in the
// module's own table, made by the first of them, so the frame itself carries nothing.

struct Frame;

struct FrameNonclient {};

// The frame's texts and a drag of its non-client area end with it.
void IFrameNonclientDestroy(Frame* frame);
