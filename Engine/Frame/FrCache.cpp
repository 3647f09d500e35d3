#include "Engine/Frame/FrCache.h"

#include "Engine/Frame/FrFrame.h"

void IFrameCacheInit(Frame*) {}

void IFrameCacheOnState(Frame*, uint32_t, uint32_t) {}

void IFrameCacheDestroy(Frame*) {}

void IFrameCacheInvalidateOrder() {}
