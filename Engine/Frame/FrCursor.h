#pragma once
// The cursor part of every frame: the frame's own cursor art, none at first.

struct Frame;
struct FrameCursorArt;

struct FrameCursor {
    FrameCursorArt* m_art = nullptr;
};

void IFrameCursorInit(Frame* frame);
void IFrameCursorDestroy(Frame* frame);
