#include "Engine/Gr/Gles3/GlTexture.h"

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/Gles3/GlContext.h"

void GlTextureDeleteAll(GlContext*) {}

void GlTextureRecreateMissing(GlContext*) {}

void GlTextureFree(GlContext*, uint32_t) {}

bool GlTextureGetSize(GlContext*, uint32_t, int32_t*, int32_t*) {
    return false;
}

uint32_t GlTextureGetTarget(GlContext*, uint32_t, bool, uint32_t* color, uint32_t* depth, int32_t* width,
                            int32_t* height) {
    *color = *depth = 0;
    *width = *height = 0;
    return DDI_RESULT_NO_MEMORY;
}

uint32_t GlCreateTextures(GlContext*, const void*) {
    return DDI_RESULT_OK;
}

uint32_t GlUpdateTexture(GlContext*, const void*) {
    return DDI_RESULT_OK;
}
