#include "Engine/Frame/FrCursor.h"

#include "Engine/Frame/FrFrame.h"

void IFrameCursorInit(Frame*) {}

void IFrameCursorDestroy(Frame*) {}
