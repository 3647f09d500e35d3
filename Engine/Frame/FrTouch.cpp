#include "Engine/Frame/FrTouch.h"

#include "Engine/Frame/FrFrame.h"

void IFrameTouchInit(Frame*) {}

void IFrameTouchRelease(Frame*) {}

void IFrameTouchReleaseFinal(Frame*) {}

void IFrameTouchOnCancel(const EventHeader*, const void*) {}

void IFrameTouchOnDown(const EventHeader*, const void*) {}

void IFrameTouchOnMove(const EventHeader*, const void*) {}

void IFrameTouchOnUp(const EventHeader*, const void*) {}

// Entry points for the FrMouse module.
uint32_t IFrameTouchLockMouse(uint32_t) {
    return 0;
}
