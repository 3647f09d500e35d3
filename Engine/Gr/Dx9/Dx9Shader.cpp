#include "Engine/Gr/Dx9/Dx9Shader.h"

#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/GrDdi.h"

void Dx9ShaderDestroyAll(Dx9Context* context) {
    context->shaderStateValid = 0;
}

void Dx9ShaderInitState(Dx9Context* context) {
    context->shaderStateValid = 1;
}

void Dx9ShaderResetState(Dx9Context*) {}

void Dx9ShaderFree(Dx9Context*, uint32_t) {}

uint32_t Dx9ShaderValidate(Dx9Context*, uint32_t) {
    return DDI_RESULT_NOT_IMPLEMENTED;
}
