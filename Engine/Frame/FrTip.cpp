#include "Engine/Frame/FrTip.h"

#include "Engine/Frame/FrFrame.h"

void IFrameTipInit(Frame*) {}

void IFrameTipRelease(Frame*) {}

void IFrameTipHide() {}
