#pragma once
// How both drivers' stage shaders build and read their passes: the passes of the stage
// records are translated (DxStageTranslatePass) pass after pass into the shader's word
// stream until one is the last, and a pass's words give the draw its setup and the vertex
// shader choice alike in both. Each driver builds one pass and applies its blocks its own
// way (into device states, or into sampler states and a fragment program).

#include "Base/Rtl/Array.h"
#include "Engine/Gr/Dx9/Dx9StageTranslate.h"  // the words of a translated pass
#include "Engine/Gr/GrPassSetup.h"

#include <stdint.h>

// The pass count, or 0 when a pass cannot be built or none of the first maxPasses is the
// last; once the last is built the stream is trimmed to its words.
uint32_t GrStageBuildPasses(bool (*build)(void* shader, uint32_t pass, bool* last), void* shader, uint32_t maxPasses,
                            TArray<uint32_t>* stream);

// The setup of a translated pass of k records (its words as DxStageTranslatePass wrote
// them): no constant bindings, a sampler and a coordinate set for each stage record.
void GrStagePassSetup(const uint32_t* words, uint32_t k, DxPassSetup* out);
// Its vertex shader is generated for its shader flags and coordinate sets.
void GrStagePassInfo(const uint32_t* words, uint32_t k, DxPassInfo* out);

inline void GrStagePassSetup(const uint32_t* words, uint32_t k, DxPassSetup* out) {
    const uint32_t* coords = words + DX_PASS_WORD_COORDS;
    out->bindings = nullptr;
    out->bindingCount = 0;
    out->samplerCount = k - 1;
    out->samplerLayers = coords + k;
    out->texCoordCount = k - 1;
    out->texCoords = coords;
    out->transforms = coords + 2 * k;
    out->passFlags = words[DX_PASS_WORD_FLAGS];
}

inline void GrStagePassInfo(const uint32_t* words, uint32_t k, DxPassInfo* out) {
    out->vertexShaderId = -1;
    out->shaderFlags = words[DX_PASS_WORD_SHADER_FLAGS];
    out->texCoordCount = k - 1;
    out->texCoords = words + DX_PASS_WORD_COORDS;
}
