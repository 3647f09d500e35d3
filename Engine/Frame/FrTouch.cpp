#include "Engine/Frame/FrTouch.h"

#include "Engine/Frame/FrFrame.h"

void IFrameTouchInit(Frame*) {}

void IFrameTouchRelease(Frame*) {}

void IFrameTouchReleaseFinal(Frame*) {}
