#pragma once
// Materials as the drivers see them: a texture set (driver id kind 0) and a shader (kind 7)
// that describes the passes and stages. So far the two objects and the driver services that
// read them; the material handles, their creation functions and caches come with the
// materials themselves.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// The textures of a material in layer order, each held by one reference.
class GrTextureSet : public CGrIdObject {
public:
    // Every texture is required; the set takes a driver id.
    GrTextureSet(uint32_t count, CIGrTexture* const* textures);
    ~GrTextureSet() override;

    uint32_t m_loaded;
    TArray<CIGrTexture*> m_texture;
    TArray<uint32_t> m_textureIds;
    uint32_t m_cubeMask;  // bit i: texture i is a cube texture
};

// The description of a material's passes; the variants (layers, explicit passes, programs,
// serialised blocks) fill in GetPass.
class GrShader : public CGrIdObject {
public:
    // Takes a driver id.
    GrShader(uint32_t flags, uint32_t renderTargetMask, uint32_t uvSetCount, uint32_t transformCount);

    // stageCounts[pass]: in, the most records the driver takes in one pass (its stages and
    // the end record); out, the records written. False when the shader cannot describe it.
    virtual bool GetPass(uint32_t pass, uint32_t* stageCounts, GrStageRecord* records, uint32_t* lastPass) = 0;
    // A texture-use mask; every texture for all but serialised-block shaders.
    virtual uint32_t GetValue(uint32_t index);
    virtual bool IsBinary();
    // The chunk of a serialised block by its four-character code, null when there is none.
    virtual const void* GetChunk(uint32_t code);

    uint32_t m_flags;
    uint32_t m_renderTargetMask;
    uint32_t m_uvSetCount;
    uint32_t m_transformCount;
    const uint32_t* m_transforms;  // the transform table of a serialised-block shader, else null
};

// The pass a driver draws when the shader cannot describe one: the vertex colour with the
// alpha kept, and the end record.
constexpr uint32_t GR_SHADER_DEFAULT_PASS_RECORDS = 2;
void IGrShaderGetDefaultPass(GrStageRecord* records);

// Driver services.
// The texture driver ids of a set in layer order; also returned.
const uint32_t* IGrMaterialGetTextures(uint32_t textureSetId, uint32_t* count, const uint32_t** textureIds);
// 1 when the shader describes the pass; else the default pass, stageCounts[pass] 2, and 0.
uint32_t IGrShaderGetPassData(uint32_t shaderId, uint32_t pass, uint32_t* stageCounts, GrStageRecord* records,
                              uint32_t* shaderFlags, uint32_t* renderTargetMask, uint32_t* lastPass);
// Only for a shader built from a serialised block; the chunk of that code, or null.
const void* IGrShaderGetProgramData(uint32_t shaderId, uint32_t code, uint32_t* shaderFlags,
                                    uint32_t* renderTargetMask, uint32_t* transformCount,
                                    const uint32_t** transforms);
uint32_t IGrShaderIsBinary(uint32_t shaderId);
