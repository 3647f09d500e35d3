#pragma once
// The OpenGL ES program registry of a context (GlShaderCache): the shaders that material data
// carries, registered under small ids and translated to GLSL on first use, each pixel
// shader's constant binding list, and the default objects drawn with when anything fails
// (a magenta fragment shader, a position-only vertex shader and the program of the two).
// Render thread only; the context must be current whenever GL objects are made or freed.

#include "Engine/Gr/Gles3/GlBind.h"

#include <stdint.h>
#include <vector>

struct GlContext;
struct GlShaderCache;

struct GlProgramRegistry {
    GlShaderCache* shaderCache;
};

// Makes the context's registry when it has none.
void GlProgramRegistryCreate(GlContext* context);
void GlProgramRegistryDestroy(GlContext* context);

GlShaderCache* GlShaderCacheCreate(GlContext* context);
void GlShaderCacheDestroy(GlShaderCache* cache);

// One shader of a material's data, read out of its entry; constant i is names[i] at the
// registers of registerWords[i] (first in bits 0-15, count in bits 16-31).
struct GlShaderEntry {
    uint32_t tokenCount;
    const uint32_t* tokens;
    uint32_t constantCount;
    const uint32_t* registerWords;
    const char* const* names;
};

// (constant id, register word), by rising id: ids 0-53 are the engine constants, 54 + n
// the material constant n.
struct GlConstantBinding {
    uint32_t id;
    uint32_t registerWord;
};

// An equal entry shares its id and counts one more reference.
uint32_t RegisterShader(GlShaderCache* cache, const GlShaderEntry* shader);
void ReleaseShader(GlShaderCache* cache, uint32_t id);
// The record's reference count; 0 for an id that holds none.
uint32_t GlShaderCacheGetRefCount(GlShaderCache* cache, uint32_t id);

// Translates on the first request, whose masks then hold for the record's life; a failed
// translation gives the default fragment shader.
void GetPixelProgram(GlShaderCache* cache, uint32_t pixelShaderId, uint32_t flipMask, uint32_t projectedMask,
                     GLuint* shader, const std::vector<GlConstantBinding>** bindings);

GLuint GetDefaultFragmentShader(GlShaderCache* cache);
GLuint GetDefaultVertexShader(GlShaderCache* cache);
GLuint GetDefaultProgram(GlShaderCache* cache);

// The id of an engine constant name ("grProjection" 0 to "grBones" 53), -1 for another.
int GlEngineConstantFind(const char* name);

extern const char GL_DEFAULT_FRAGMENT_TEXT[];
extern const char GL_DEFAULT_VERTEX_TEXT[];
