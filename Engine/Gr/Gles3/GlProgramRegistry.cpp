#include "Engine/Gr/Gles3/GlProgramRegistry.h"

#include "Engine/Gr/Gles3/GlContext.h"

void GlProgramRegistryCreate(GlContext* context) {
    if (!context->programRegistry)
        context->programRegistry = new GlProgramRegistry{};
}

void GlProgramRegistryDestroy(GlContext* context) {
    delete context->programRegistry;
    context->programRegistry = nullptr;
}
