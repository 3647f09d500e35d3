#pragma once
// Fragment shaders written from the Direct3D 9 texture-stage states of a fixed-function pass:
// each stage samples its texture and combines colour and alpha with one D3DTOP operation on
// D3DTA arguments. The shaders live in a set reached from the context, keyed by the pass's
// masks and its stage stream, until the program registry is destroyed. A setup that does
// not compile gets the registry's default (magenta) fragment shader. Render thread only;
// generation shares one text buffer, so it is not reentrant.

#include "Engine/Gr/Gles3/GlBind.h"

#include <stddef.h>
#include <stdint.h>
#include <string>

struct GlContext;
struct GlFragmentProgramCache;

constexpr uint32_t GL_TSS_MAX_STAGES = 7;
constexpr uint32_t GL_TSS_STATE_WORDS = 33;  // texture-stage states 0-32 (32: CONSTANT)
constexpr uint32_t GL_TSS_UNSET = 0xFFFFFFFFu;

// flipMask bit t: coordinate t addresses a render-target texture, sampled at (u, 1 - v);
// projectedMask bit t: coordinate t is divided by its w; inputFlags bit 0: the vertex program
// writes a vertex colour (v_output0); programFlags bit 12: every lookup shifts half a texel.
struct TssProgramKey {
    uint32_t flipMask;
    uint32_t projectedMask;
    uint32_t inputFlags;
    uint32_t programFlags;
    uint32_t streamLength;
    const uint32_t* stream;  // streamLength words: per stage a state block, then a sampler block

    uint32_t Hash() const;
    bool operator==(const TssProgramKey& other) const;
};

// The states of up to GL_TSS_MAX_STAGES stages by Direct3D texture-stage state number,
// GL_TSS_UNSET where the stream sets none. stageCount counts the stages that take part.
struct TssStageState {
    uint32_t stages[GL_TSS_MAX_STAGES][GL_TSS_STATE_WORDS];
    uint32_t stageCount;
    uint32_t usedCoords;  // bit t: some counted stage samples coordinate t
};

constexpr uint32_t GL_TSS_INPUT_VERTEX_COLOUR = 0x1;
constexpr uint32_t GL_TSS_PROGRAM_HALF_TEXEL = 0x1000;

// The cached shader of an equal key, else generated, compiled and stored; a failed compile
// (an empty stream among them) stores and returns the default fragment shader.
GLuint GetTssFragmentShader(GlContext* context, uint32_t flipMask, uint32_t projectedMask, uint32_t inputFlags,
                            uint32_t programFlags, uint32_t streamLength, const uint32_t* stream);
// Writes and compiles the key's text: a fragment shader object, or 0.
GLuint GenerateTssFragmentShader(uint32_t flipMask, uint32_t projectedMask, uint32_t inputFlags,
                                 uint32_t programFlags, uint32_t streamLength, const uint32_t* stream);

// The pieces of generation, for tests: the stage table of a stream, and the text of a key's
// flags over a table (false when the table counts no stage, so there is nothing to write).
// A stream's blocks can name states 0-31 only; the CONSTANT colour (state 32) is set in the
// table directly and is otherwise unset.
void TssReadStream(uint32_t streamLength, const uint32_t* stream, TssStageState* state);
bool TssWriteFragmentText(const TssProgramKey& key, const TssStageState& state, std::string* text);

// Deletes the context's set and its shaders (never the default shader, which the registry
// owns). Called from the registry's destruction while the context is current.
void GlFragmentProgramsDestroy(GlContext* context);
// For tests: the number of entries in the context's set.
size_t GlFragmentProgramCount(GlContext* context);
