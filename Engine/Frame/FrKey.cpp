#include "Engine/Frame/FrKey.h"

#include "Engine/Frame/FrFrame.h"

void IFrameKeyInit(Frame*) {}

void IFrameKeyApplyStyle(Frame*) {}

void IFrameKeyOnState(Frame*, uint32_t, uint32_t) {}

void IFrameKeyRelease(Frame*) {}

void IFrameKeyDestroy(Frame*) {}
