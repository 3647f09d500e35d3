#include "Engine/Gr/Gles3/GlShader.h"

#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/Gles3/GlContext.h"
#include "Engine/Gr/Gles3/GlProgramRegistry.h"
#include "Engine/Gr/Gles3/GlRenderState.h"

void GlShaderDestroyAll(GlContext* context) {
    GlProgramRegistryDestroy(context);
    GlRenderStateDeleteSamplers(context);
}

void GlShaderFree(GlContext*, uint32_t) {}

uint32_t GlShaderValidate(GlContext*, uint32_t) {
    return DDI_RESULT_NOT_IMPLEMENTED;
}
