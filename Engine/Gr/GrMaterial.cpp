#include "Engine/Gr/GrMaterial.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#define GRMAT_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

GrTextureSet::GrTextureSet(uint32_t count, CIGrTexture* const* textures) : m_loaded(0), m_cubeMask(0) {
    ASSERT(!count || textures);
    m_texture.SetCount(count);
    m_textureIds.SetCount(count);
    for (uint32_t layer = 0; layer < count; ++layer) {
        GRMAT_CHECK(textures[layer], "m_texture[layer]");
        m_texture[layer] = textures[layer];
        textures[layer]->IncRef();
        m_textureIds[layer] = IGrTextureGetId(textures[layer]);
        if (layer < 32 && IGrTextureGetType(textures[layer]) == DDI_TEXTURE_CUBE)
            m_cubeMask |= 1u << layer;
    }
    IGrIdObjectAssignId(this, DDI_ID_MATERIAL);
}

GrTextureSet::~GrTextureSet() {
    // The id goes first, so no driver reads the set while its textures go.
    IGrIdObjectDestroy(this);
    for (unsigned layer = 0; layer < m_texture.Count(); ++layer)
        m_texture[layer]->DecRef();
}

GrShader::GrShader(uint32_t flags, uint32_t renderTargetMask, uint32_t uvSetCount, uint32_t transformCount)
    : m_flags(flags),
      m_renderTargetMask(renderTargetMask),
      m_uvSetCount(uvSetCount),
      m_transformCount(transformCount),
      m_transforms(nullptr) {
    IGrIdObjectAssignId(this, DDI_ID_SHADER);
}

uint32_t GrShader::GetValue(uint32_t) {
    return 0xFFFFFFFF;
}

bool GrShader::IsBinary() {
    return false;
}

const void* GrShader::GetChunk(uint32_t) {
    return nullptr;
}

void IGrShaderGetDefaultPass(GrStageRecord* records) {
    records[0] = {GR_STAGE_ARG_DIFFUSE, 0, 16, 0, -1, -1, -1, -1, -1};
    records[1] = {0, 0, 24, 0, -1, -1, -1, -1, -1};
}

const uint32_t* IGrMaterialGetTextures(uint32_t textureSetId, uint32_t* count, const uint32_t** textureIds) {
    GrTextureSet* set = static_cast<GrTextureSet*>(IGrIdGetObject(DDI_ID_MATERIAL, textureSetId));
    *count = set->m_textureIds.Count();
    *textureIds = set->m_textureIds.Ptr();
    return set->m_textureIds.Ptr();
}

uint32_t IGrShaderGetPassData(uint32_t shaderId, uint32_t pass, uint32_t* stageCounts, GrStageRecord* records,
                              uint32_t* shaderFlags, uint32_t* renderTargetMask, uint32_t* lastPass) {
    GrShader* shader = static_cast<GrShader*>(IGrIdGetObject(DDI_ID_SHADER, shaderId));
    *shaderFlags = shader->m_flags;
    *renderTargetMask = shader->m_renderTargetMask;
    if (shader->GetPass(pass, stageCounts, records, lastPass))
        return 1;
    IGrShaderGetDefaultPass(records);
    stageCounts[pass] = GR_SHADER_DEFAULT_PASS_RECORDS;
    // The default pass is the only one, so a driver never asks beyond it.
    *lastPass = 1;
    return 0;
}

const void* IGrShaderGetProgramData(uint32_t shaderId, uint32_t code, uint32_t* shaderFlags,
                                    uint32_t* renderTargetMask, uint32_t* transformCount,
                                    const uint32_t** transforms) {
    GrShader* shader = static_cast<GrShader*>(IGrIdGetObject(DDI_ID_SHADER, shaderId));
    GRMAT_CHECK(shader->IsBinary(), "shader->IsBinary()");
    *shaderFlags = shader->m_flags;
    *renderTargetMask = shader->m_renderTargetMask;
    *transformCount = shader->m_transformCount;
    *transforms = shader->m_transforms;
    return shader->GetChunk(code);
}

uint32_t IGrShaderIsBinary(uint32_t shaderId) {
    GrShader* shader = static_cast<GrShader*>(IGrIdGetObject(DDI_ID_SHADER, shaderId));
    return shader->IsBinary() ? 1 : 0;
}
