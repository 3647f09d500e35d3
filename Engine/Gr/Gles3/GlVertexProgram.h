#pragma once
// The vertex shaders of the OpenGL ES driver's draws, kept in the program registry under a
// key: either the translation of a registered material vertex shader, or a shader generated
// from the draw's fixed-function state (Engine/Gr/Dx9/Dx9VsGen.h) and translated. A generated
// shader the device refuses is generated again with fewer lights, then without haze. Render
// thread only; the context must be current.

#include "Engine/Gr/Gles3/GlBind.h"
#include "Engine/Gr/Gles3/GlProgramRegistry.h"

#include <stddef.h>
#include <stdint.h>
#include <vector>

constexpr uint32_t GL_GENERATED_VERTEX_SHADER = 0xFFFFFFFFu;
constexpr uint32_t GL_VERTEX_TEXGEN_SLOTS = 8;

// state and the descriptors are 0 for a material vertex shader; fvf is part of every key,
// since attribute locations follow it.
struct VertexProgramKey {
    uint32_t state;
    uint32_t fvf;
    uint32_t vertexShaderId;  // GL_GENERATED_VERTEX_SHADER for a generated shader
    uint32_t texGenCount;
    uint32_t texGen[GL_VERTEX_TEXGEN_SLOTS];  // slots from texGenCount on are 0

    uint32_t Hash() const;
    bool operator==(const VertexProgramKey& other) const;
};

// The shader of the key, made on the first request. A generated shader refused even without
// lights and haze, and a material shader that does not translate, give the default vertex
// shader with no bindings. Bindings: for a generated shader (engine constant id, register word) in
// order of first use, for a material shader the registry's list. boneCount is the size of the
// bone palette of skinned formats, the same for every draw of the context.
void GetVertexProgram(GlShaderCache* cache, uint32_t vertexShaderId, uint32_t state, uint32_t fvf,
                      uint32_t texGenCount, const uint32_t* texGen, uint32_t boneCount, GLuint* shader,
                      const std::vector<GlConstantBinding>** bindings);

// For tests: refuse(user, tokens, count) is asked about every generated program before it is
// translated; true refuses it as the device refusing to compile it would. Null removes it.
using GlVertexProgramRefuse = bool (*)(void* user, const uint32_t* tokens, size_t count);
void GlVertexProgramSetRefuse(GlShaderCache* cache, GlVertexProgramRefuse refuse, void* user);
// For tests: the number of entries in the registry's vertex program set.
size_t GlVertexProgramCount(GlShaderCache* cache);

// The registry's side: the set of entries, destroyed with the registry; the entries made from
// a material vertex shader go when its record does.
struct GlVertexProgramSet;
GlVertexProgramSet* IGlVertexProgramSetCreate();
void IGlVertexProgramSetDestroy(GlVertexProgramSet* set, GLuint defaultShader);
void IGlVertexProgramsFreeShader(GlVertexProgramSet* set, uint32_t vertexShaderId, GLuint defaultShader);
