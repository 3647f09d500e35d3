#pragma once
// The cursor part of every frame: the frame's own cursor art, none at first.
#include "Engine/Event/EvtTypes.h"

#include <stdint.h>

struct Frame;
struct FrameCursorArt;

struct FrameCursor {
    FrameCursorArt* m_art = nullptr;
};

void IFrameCursorInit(Frame* frame);
void IFrameCursorDestroy(Frame* frame);

// Called by the frame system (FrApi).
// Engine event 5: the event system's cursor show state (one data word).
void IFrameCursorOnShowState(const EventHeader* header, const void* data);
// The show counter's step (FrameShowCursor): show or hide once.
bool FrameShowCursor(bool show);
// Before drawing: the device cursor takes dirty art. After drawing: the software model.
void IFrameCursorUpdate();
void IFrameCursorDraw();
// The root's size or the device changed: a software model is rebuilt.
void IFrameCursorOnScreenChange();
