#include "Engine/Gr/Dx9/Dx9Buffer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Dx9/Dx9Context.h"

void Dx9BufferDestroyAll(Dx9Context* context) {
    ASSERT(!context->drawInBatch);
    context->bufferAllocatorLive = 0;
}

void Dx9BufferFrameStep(Dx9Context*) {}

void Dx9BufferFreeGeoset(Dx9Context*, uint32_t) {}
