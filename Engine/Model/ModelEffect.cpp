#include "Engine/Model/ModelEffect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelTex.h"

#include <string.h>

#include <algorithm>

static ModelEffectTable s_byId, s_byName;

ModelEffectTable* ModelEffectGetTableById() {
    return &s_byId;
}

ModelEffectTable* ModelEffectGetTableByName() {
    return &s_byName;
}

ModelEffectTable* ModelEffectGetTable(const ModelGeometry* g) {
    return (g->m_geometryFlags & MODEL_GEOMETRY_FLAG_PATH) ? &s_byName : &s_byId;
}

void ModelEffectsClear(ModelEffectTable* t) {
    for (HGrTexture texture : t->textures)
        HandleCloseOptional(texture);
    for (HGrTexture texture : t->colorTextures)
        HandleCloseOptional(texture);
    t->textures.clear();
    t->colorTextures.clear();
    t->data = MmetData();
    t->loaded = false;
    t->buffer.clear();
    t->buffer.shrink_to_fit();
}

void ModelEffectsClearAll() {
    ModelEffectsClear(&s_byId);
    ModelEffectsClear(&s_byName);
}

void ModelConvertEffectLayers(MmetData* data) {
    for (MmetEffect& e : data->effects)
        for (size_t l = 0; l < e.ops.size(); ++l) {
            e.ops[l] = ModelConvertTexOp(e.ops[l]);
            e.texFlags[l] = ModelConvertTexFlags(e.texFlags[l]);
        }
}

void ModelEffectsInitialize(ModelEffectTable* t, const char16_t* path) {
    if (!MmetRead(path, &t->buffer, &t->data)) {
        LogWrite(LOG_TYPE_ERROR, "ModelEffectsInitialize() failed on file '%S'", path);
        ModelEffectsClear(t);
        return;
    }
    ModelConvertEffectLayers(&t->data);
    ModelTexReadArtRoot();
    const MmetData& d = t->data;
    for (uint32_t i = 0; i < d.TextureCount(); ++i) {
        char16_t file[MODEL_PATH_MAX];
        if (d.ByFileId())
            MakeArchiveFilePath(file, d.textureIds[i]);
        else
            PathCombine(file, MODEL_PATH_MAX, ModelTexGetArtRoot(), d.textureNames[i].c_str());
        t->textures.push_back(GrTextureCreateFromFile(file, 0));
    }
    for (uint32_t colour : d.colors)
        t->colorTextures.push_back(GrBuildColorTexture(colour));
    t->loaded = true;
}

void ModelEffectsLoad(uint32_t fileId, const char16_t* name) {
    ModelEffectsClearAll();
    if (fileId) {
        char16_t path[FILE_ID_MAX_PATH];
        MakeArchiveFilePath(path, fileId);
        ModelEffectsInitialize(&s_byId, path);
    }
    if (name)
        ModelEffectsInitialize(&s_byName, name);
}

uint32_t ModelEffectPackKey(const uint8_t ids[MODEL_EFFECT_SLOTS]) {
    return (uint32_t)ids[0] | (uint32_t)ids[1] << 8 | (uint32_t)ids[2] << 16 | (uint32_t)ids[3] << 24;
}

uint32_t IModelEffectKey(const CModel* m) {
    return ModelEffectPackKey(m->m_effectIds);
}

bool ModelEffectInsertId(uint8_t ids[MODEL_EFFECT_SLOTS], uint32_t id) {
    if (!id)
        return false;
    uint32_t at = 0;
    while (at < MODEL_EFFECT_SLOTS && ids[at] > id)
        ++at;
    if (at == MODEL_EFFECT_SLOTS || ids[at] == id)
        return false;
    memmove(ids + at + 1, ids + at, MODEL_EFFECT_SLOTS - 1 - at);
    ids[at] = (uint8_t)id;
    return true;
}

bool ModelEffectRemoveId(uint8_t ids[MODEL_EFFECT_SLOTS], uint32_t id) {
    if (!id)
        return false;
    for (uint32_t at = 0; at < MODEL_EFFECT_SLOTS; ++at)
        if (ids[at] == id) {
            memmove(ids + at, ids + at + 1, MODEL_EFFECT_SLOTS - 1 - at);
            ids[MODEL_EFFECT_SLOTS - 1] = 0;
            return true;
        }
    return false;
}

static void Rebuild(CModel* m) {
    ModelMtlsGet(m->m_geom, IModelEffectKey(m), m->m_blitTexs, m->m_skel->texAnimCount, &m->m_flags,
                 &m->m_iOpaqueMtls);
    IModelEffectApplyConstants(m, m->m_iOpaqueMtls);
}

void IModelAddEffect(CModel* m, uint32_t id) {
    ASSERT(id <= MODEL_EFFECT_ID_MAX);  // "id<=255"
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_BUILT) || !m->m_geom || !ModelEffectInsertId(m->m_effectIds, id))
        return;
    Rebuild(m);
    if (m->m_flags & MODEL_INSTANCE_FLAG_MATERIAL_MODE_2)
        IModelMtlColourFromParam(m);
    if ((m->m_flags & MODEL_INSTANCE_FLAG_EFFECT_TEX_TRANSFORM) &&
        !(m->m_geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_PROJECTION_TRANSFORM))
        IModelEffectSetTexTransform(m);
    IModelMtlsApply(m);
}

void IModelRemoveEffect(CModel* m, uint32_t id) {
    ASSERT(id <= MODEL_EFFECT_ID_MAX);  // "id<=255"
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_BUILT) || !m->m_geom || !ModelEffectRemoveId(m->m_effectIds, id))
        return;
    Rebuild(m);
    IModelMtlsApply(m);
}

void ModelAddEffect(HModel model, uint32_t id) {
    IModelAddEffect(IModelGet(model), id);
}

void ModelRemoveEffect(HModel model, uint32_t id) {
    IModelRemoveEffect(IModelGet(model), id);
}

bool ModelEffectAppendLayers(const ModelEffectTable* t, uint32_t key, uint32_t* count, HGrTexture* textures,
                             uint32_t* ops, uint32_t* flags, int32_t* args, int32_t* transforms,
                             uint32_t texTransformIndex, uint32_t* outFlags, const MmetEffect** record) {
    ASSERT(t);  // "effectTable"
    if (!t->loaded)
        return false;
    const MmetEffect* e = t->data.FindEffect(key);
    if (!e)
        return false;
    for (size_t l = 0; l < e->ops.size() && *count < MODEL_MTL_LAYERS_MAX; ++l) {
        const uint32_t at = (*count)++;
        // The reader has checked every index against its table.
        switch (e->texTypes[l]) {
        case MMET_LAYER_TEX_COLOR:
            textures[at] = t->colorTextures[e->texIndices[l]];
            break;
        case MMET_LAYER_TEX_TABLE:
            textures[at] = t->textures[e->texIndices[l]];
            break;
        default:
            // A layer without a texture of its own draws white, which changes nothing its op
            // multiplies; the graphics layer takes no layer without a texture.
            textures[at] = ModelTexGetWhite();
            break;
        }
        ops[at] = e->ops[l];
        flags[at] = e->texFlags[l];
        args[at] = e->args[l];
        transforms[at] = (e->flags & MMET_EFFECT_TEX_TRANSFORM) ? (int32_t)texTransformIndex : 0;
    }
    if (e->flags & MMET_EFFECT_KEEP_OPAQUE)
        *outFlags |= MODEL_INSTANCE_FLAG_MATERIAL_MODE_2;
    if (e->flags & MMET_EFFECT_TEX_TRANSFORM)
        *outFlags |= MODEL_INSTANCE_FLAG_EFFECT_TEX_TRANSFORM;
    if (record)
        *record = e;
    return true;
}

ModelEffectEntryResult ModelEffectFindEntry(const ModelEffectTable* t, uint32_t key, const ModelGeometry* g,
                                            uint32_t binaryMtl, const MmetEntry** entry, char16_t* relative,
                                            unsigned relativeChars) {
    *entry = nullptr;
    if (relativeChars)
        relative[0] = 0;
    uint32_t effect = 0;
    if (!t || !t->loaded || !t->data.FindEffect(key, &effect))
        return MODEL_EFFECT_ENTRY_NO_RECORD;
    const MmetData& d = t->data;
    const uint32_t fileIndex = g->m_binaryMtls.mtls[binaryMtl].fileIndex;
    const char16_t* name = fileIndex < g->materialPaths.count ? g->materialPaths.names[fileIndex] : u"";
    size_t found = 0;
    if (d.ByFileId()) {
        unsigned stream = 0;
        const uint32_t id = ExtractArchiveFileId(name, &stream);
        auto it = std::lower_bound(d.materialIds.begin(), d.materialIds.end(), id);
        if (!id || it == d.materialIds.end() || *it != id)
            return MODEL_EFFECT_ENTRY_NO_MATERIAL;
        found = it - d.materialIds.begin();
    } else {
        char16_t full[MODEL_PATH_MAX], rel[MODEL_PATH_MAX];
        ModelTexResolveName(full, MODEL_PATH_MAX, g->name, name);
        if (!PathMakeRelative(rel, 0, ModelTexGetArtRoot(), 0, full, MODEL_PATH_MAX))
            return MODEL_EFFECT_ENTRY_NOT_RELATIVE;
        StrToLower(rel);
        // The names are listed without a leading ".\".
        if (rel[0] == u'.' && (rel[1] == u'\\' || rel[1] == u'/'))
            memmove(rel, rel + 2, (StrLen(rel) - 1) * sizeof(char16_t));
        if (relativeChars)
            StrCopy(relative, rel, relativeChars);
        auto it = std::lower_bound(d.materialNames.begin(), d.materialNames.end(), rel,
                                   [](const std::u16string& a, const char16_t* b) { return StrCmpI(a.c_str(), b) < 0; });
        // Names equal but for letter case are different files.
        if (it == d.materialNames.end() || StrCmp(it->c_str(), rel) != 0)
            return MODEL_EFFECT_ENTRY_NO_MATERIAL;
        found = it - d.materialNames.begin();
    }
    const MmetEntry& e = d.entries[(size_t)effect * d.MaterialCount() + found];
    if (!e.HasMaterial(d.ByFileId()))
        return MODEL_EFFECT_ENTRY_NO_MATERIAL;
    *entry = &e;
    return MODEL_EFFECT_ENTRY_FOUND;
}

void IModelEffectApplyConstants(CModel* m, const CModelMtls* set) {
    if (!m->m_grModel || !set || !set->effectData)
        return;
    const MmetData& d = *set->effectData;
    for (uint32_t s = 0; s < m->m_submodelMtls.Count(); ++s) {
        const uint32_t mtl = m->m_submodelMtls[s];
        if (mtl >= set->mtlCount || !set->effectEntries[mtl])
            continue;
        for (const MmetParam& p : set->effectEntries[mtl]->params) {
            if (p.type != MMET_PARAM_CONSTANT)
                continue;
            const uint32_t constant = GrMaterialConstantGet(d.constantNames[p.nameIndex].c_str());
            GrModelSetSubmodelConstant(m->m_grModel, s, constant, &d.constantValues[4 * (size_t)p.value]);
        }
    }
}

void IModelEffectSetTexTransform(CModel* m) {
    if (!m->m_grModel)
        return;
    uint32_t n = m->m_skel->texAnimCount;
    if (m->m_geom->m_geometryFlags & MODEL_GEOMETRY_FLAG_RESERVE_TEX_IDENTITY_TRANSFORM)
        ++n;
    GrTransformPush(GR_TRANSFORM_TEXTURE);
    GrTransformLoadIdentity(GR_TRANSFORM_TEXTURE);
    GrTransformTranslate(GR_TRANSFORM_TEXTURE, {0.5f, 0.5f, 0});
    GrTransformScale(GR_TRANSFORM_TEXTURE, {0.5f, -0.5f, 1});
    GrModelSetTextureTransform(m->m_grModel, n);
    GrTransformPop(GR_TRANSFORM_TEXTURE, 1);
}
