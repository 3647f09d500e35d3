#pragma once
// The OpenGL ES program registry of a context (GlShaderCache): the shaders that material data
// carries, registered under small ids and translated to GLSL on first use, each pixel
// shader's constant binding list, the vertex programs (GlVertexProgram.h), and the default
// objects drawn with when anything fails (a magenta fragment shader, a position-only vertex
// shader and the program of the two).
// Render thread only; the context must be current whenever GL objects are made or freed.

#include "Engine/Gr/Gles3/GlBind.h"
#include "Engine/Gr/GrShaderEntry.h"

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

// One shader of a material's data, read out of its entry (Engine/Gr/GrShaderEntry.h).
using GlShaderEntry = GrShaderEntry;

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

// For the vertex programs (GlVertexProgram.h): the record of a registered id (null for a
// free id), a record's binding list, and the registry's vertex program set.
const GrShaderRecord* IGlShaderCacheRecord(GlShaderCache* cache, uint32_t id);
void IGlShaderCacheBuildBindings(const GrShaderRecord* record, std::vector<GlConstantBinding>* bindings);
struct GlVertexProgramSet;
GlVertexProgramSet* IGlShaderCacheVertexPrograms(GlShaderCache* cache);

// The id of an engine constant name ("grProjection" 0 to "grBones" 53), -1 for another;
// the names are the Direct3D 9 driver's (Dx9EngineConstantId).
int GlEngineConstantFind(const char* name);
// The name of engine constant id 0-53; null for another id.
const char* GlEngineConstantName(uint32_t id);

extern const char GL_DEFAULT_FRAGMENT_TEXT[];
extern const char GL_DEFAULT_VERTEX_TEXT[];
