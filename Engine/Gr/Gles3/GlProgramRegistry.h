#pragma once
// The OpenGL ES program registry: linked programs by their vertex and fragment shaders, and
// the vertex attributes they bind. Programs are not built yet; the registry only exists.

struct GlContext;

struct GlProgramRegistry {
    unsigned programCount;
};

// Makes the context's registry when it has none.
void GlProgramRegistryCreate(GlContext* context);
void GlProgramRegistryDestroy(GlContext* context);
