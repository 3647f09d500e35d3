#include "Engine/Gr/Gles3/GlBuffer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/Gles3/GlContext.h"

void GlBufferDestroyAll(GlContext* context) {
    ASSERT(!context->drawInBatch);
}

void GlBufferFrameStep(GlContext* context) {
    ++context->bufferFrame;
}

void GlBufferFreeGeoset(GlContext*, uint32_t) {
    // No geoset has an allocation of its own yet.
}
