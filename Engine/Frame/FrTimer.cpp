#include "Engine/Frame/FrTimer.h"

#include "Engine/Frame/FrFrame.h"

void IFrameTimerInit(Frame*) {}

void IFrameTimerRelease(Frame*) {}
