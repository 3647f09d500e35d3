#include "Engine/Frame/FrCursor.h"

#include "Engine/Frame/FrFrame.h"

void IFrameCursorInit(Frame*) {}

void IFrameCursorDestroy(Frame*) {}

static int s_showCounter;

void IFrameCursorOnShowState(const EventHeader*, const void*) {}

bool FrameShowCursor(bool show) {
    bool was = s_showCounter >= 0;
    s_showCounter += show ? 1 : -1;
    return was;
}

void IFrameCursorUpdate() {}

void IFrameCursorDraw() {}

void IFrameCursorOnScreenChange() {}
