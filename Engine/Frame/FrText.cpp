#include "Engine/Frame/FrText.h"

#include "Engine/Frame/FrFrame.h"

void IFrameTextInit(Frame*, const Frame*) {}

void IFrameTextRelease(Frame*) {}
