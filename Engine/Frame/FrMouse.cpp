#include "Engine/Frame/FrMouse.h"

#include "Engine/Frame/FrFrame.h"

void IFrameMouseInit(Frame*) {}

void IFrameMouseApplyStyle(Frame*) {}

void IFrameMouseOnState(Frame*, uint32_t, uint32_t) {}

void IFrameMouseRelease(Frame*) {}

void IFrameMouseDestroy(Frame*) {}

void IFrameMouseOnLockedDelta(const EventHeader*, const void*) {}

void IFrameMouseOnButtonDown(const EventHeader*, const void*) {}

void IFrameMouseOnLeave(const EventHeader*, const void*) {}

void IFrameMouseOnMove(const EventHeader*, const void*) {}

void IFrameMouseOnButtonUp(const EventHeader*, const void*) {}

void IFrameMouseOnWheel(const EventHeader*, const void*) {}

void IFrameMouseUpdate() {}

void IFrameMouseReevaluate() {}
