#include "Engine/Gr/GrStagePasses.h"

#include "Engine/Gr/Dx9/Dx9StageTranslate.h"  // the words of a translated pass

uint32_t GrStageBuildPasses(bool (*build)(void* shader, uint32_t pass, bool* last), void* shader, uint32_t maxPasses,
                            TArray<uint32_t>* stream) {
    for (uint32_t pass = 0; pass < maxPasses; ++pass) {
        bool last = false;
        if (!build(shader, pass, &last))
            return 0;
        if (last) {
            stream->SetCapacity(stream->Count());
            return pass + 1;
        }
    }
    return 0;
}

void GrStagePassSetup(const uint32_t* words, uint32_t k, DxPassSetup* out) {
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

void GrStagePassInfo(const uint32_t* words, uint32_t k, DxPassInfo* out) {
    out->vertexShaderId = -1;
    out->shaderFlags = words[DX_PASS_WORD_SHADER_FLAGS];
    out->texCoordCount = k - 1;
    out->texCoords = words + DX_PASS_WORD_COORDS;
}
