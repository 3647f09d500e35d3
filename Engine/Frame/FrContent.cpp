#include "Engine/Frame/FrContent.h"

#include "Engine/Frame/FrFrame.h"

void IFrameContentInit(Frame*) {}

void IFrameContentApplyStyle(Frame*) {}

void IFrameContentOnState(Frame*, uint32_t, uint32_t) {}

void IFrameContentDestroy(Frame*) {}
