#include "Engine/Frame/FrMouse.h"

#include "Engine/Frame/FrFrame.h"

void IFrameMouseInit(Frame*) {}

void IFrameMouseApplyStyle(Frame*) {}

void IFrameMouseOnState(Frame*, uint32_t, uint32_t) {}

void IFrameMouseRelease(Frame*) {}

void IFrameMouseDestroy(Frame*) {}
