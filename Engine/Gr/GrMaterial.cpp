#include "Engine/Gr/GrMaterial.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Prop.h"

#include <string.h>

#define GRMAT_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

namespace {

// Live objects by content; the caches hold no references.
TArray<GrTextureSet*> s_textureSets{16};
TArray<GrShader*> s_shaders{16};
TArray<GrMaterial*> s_materials{16};

template <class T>
void CacheRemove(TArray<T*>* cache, T* object) {
    for (unsigned i = 0; i < cache->Count(); ++i)
        if ((*cache)[i] == object) {
            cache->DeleteUnordered(i);
            return;
        }
}

// Shaders whose records are built once, at creation: explicit passes and programs.
class GrRecordShader : public GrShader {
public:
    bool GetPass(uint32_t pass, uint32_t* stageCounts, GrStageRecord* records, uint32_t* lastPass) override {
        if (pass >= m_recordsPerPass.Count() || m_recordsPerPass[pass] > stageCounts[pass])
            return false;
        memcpy(records, m_records.Ptr() + m_firstRecord[pass], m_recordsPerPass[pass] * sizeof(GrStageRecord));
        stageCounts[pass] = m_recordsPerPass[pass];
        *lastPass = pass + 1 == m_recordsPerPass.Count();
        return true;
    }

    void AddPass(uint32_t records) {
        m_firstRecord.Add(m_records.Count() - records);
        m_recordsPerPass.Add(records);
    }

    TArray<uint32_t> m_recordsPerPass;
    TArray<uint32_t> m_firstRecord;
    TArray<GrStageRecord> m_records{16};
};

class GrPassShader : public GrRecordShader {};

class GrProgramShader : public GrRecordShader {
public:
    ~GrProgramShader() override {
        IGrIdObjectDestroy(this);
        for (unsigned i = 0; i < m_programs.Count(); ++i)
            if (m_programs[i])
                m_programs[i]->DecRef();
    }
    TArray<GrMaterialProgram*> m_programs;  // pixel then vertex programs, references held
};

class GrLayerShader : public GrShader {
public:
    bool GetPass(uint32_t pass, uint32_t* stageCounts, GrStageRecord* records, uint32_t* lastPass) override {
        uint32_t count = m_ops.Count();
        if (!IGrStageGetPass(count, m_ops.Ptr(), m_layerFlags.Ptr(), pass, stageCounts, records, lastPass, true))
            return false;
        uint32_t written = stageCounts[pass];
        IGrStageCompleteInputs(records, written);
        for (uint32_t i = 0; i < written; ++i) {
            GrStageRecord& r = records[i];
            if (r.texLayer < 0) {
                r.texArray = GR_STAGE_NO_UV_SET;
                r.texTransform = -1;
                continue;
            }
            GRMAT_CHECK((uint32_t)r.texLayer < m_texArray.Count(), "curr->texLayer < m_data->normal.texArray.Count()");
            GRMAT_CHECK((uint32_t)r.texLayer < m_texTransform.Count(),
                        "curr->texLayer < m_data->normal.texTransform.Count()");
            IGrStageSetCoords(&r, m_texArray[r.texLayer], m_texTransform[r.texLayer]);
        }
        return true;
    }

    TArray<uint32_t> m_ops;
    TArray<int32_t> m_texArray;
    TArray<int32_t> m_texTransform;
    TArray<uint32_t> m_layerFlags;
};

uint32_t ResolveSortOrder(uint32_t sortOrder, uint32_t shaderFlags, uint32_t materialFlags) {
    GRMAT_CHECK(sortOrder < GR_MATERIAL_SORTS, "sortOrder < GR_SORTS");
    bool translucent = (shaderFlags & GR_SHADER_TRANSLUCENT) != 0;
    if (sortOrder == GR_SORT_DEFAULT) {
        if (materialFlags & 0x100000)
            return 12;
        if (materialFlags & 0x200000)
            return 13;
        if (materialFlags & 0x400000)
            return 14;
        return translucent ? 11 : 2;
    }
    if (!translucent) {
        static const bool s_opaque[GR_MATERIAL_SORTS] = {0, 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0};
        if (!s_opaque[sortOrder]) {
            LogWrite(LOG_TYPE_ERROR, "Sort order %u not valid for opaque material", sortOrder);
            return 2;
        }
    } else if (sortOrder >= 1 && sortOrder <= 3) {
        LogWrite(LOG_TYPE_ERROR, "Sort order %u not valid for translucent material", sortOrder);
        return 11;
    }
    return sortOrder;
}

// Takes over one reference on each of set and shader.
GrMaterial* FinishMaterial(GrTextureSet* set, GrShader* shader, uint32_t materialFlags, uint32_t sortOrder) {
    uint32_t order = ResolveSortOrder(sortOrder, shader->m_flags, materialFlags);
    if (!(shader->m_flags & GR_SHADER_ORDER_DEPENDENT))
        materialFlags &= ~GR_MATERIAL_SORT_TRIS;
    GrMaterial* material = IGrMaterialFind(set, materialFlags, shader, order);
    set->DecRef();
    shader->DecRef();
    return material;
}

void ResolveTextures(uint32_t count, const HGrTexture* handles, TArray<CIGrTexture*>* out) {
    for (uint32_t i = 0; i < count; ++i) {
        CIGrTexture* tex = static_cast<CIGrTexture*>(HandleGetObject(handles[i], GR_TEXTURE_ACCESS_KEY));
        GRMAT_CHECK(tex, "tex");
        out->Add(tex);
    }
}

// Counts and bits every record-built shader derives from its stage records.
void DeriveRecordCounts(GrRecordShader* shader, bool checkUvSets) {
    uint32_t uvBits = 0;
    int32_t maxUv = -1, maxTransform = -1;
    for (unsigned i = 0; i < shader->m_records.Count(); ++i) {
        const GrStageRecord& r = shader->m_records[i];
        if (r.argMask == 0x7FFFFFFF)
            continue;
        if (r.texArray >= 0 && r.texArray != GR_STAGE_NO_UV_SET) {
            if (r.texArray > maxUv)
                maxUv = r.texArray;
            if (r.texArray < 32)
                uvBits |= 1u << r.texArray;
        }
        if (r.texArray == -2 || r.texArray == -3)
            shader->m_flags |= GR_SHADER_GENERATED_COORDS;
        if (r.texTransform >= 0 && r.texTransform != 0x7FFFFFFF && r.texTransform > maxTransform)
            maxTransform = r.texTransform;
        if (r.texFlags & GR_TEXFLAG_WIREFRAME)
            shader->m_flags |= GR_SHADER_WIREFRAME;
    }
    shader->m_uvSetCount = (uint32_t)(maxUv + 1);
    shader->m_transformCount = (uint32_t)(maxTransform + 1);
    if (checkUvSets) {
        uint32_t m_texArrayRange = shader->m_uvSetCount;
        uint32_t texArrayBits = uvBits;
        GRMAT_CHECK(m_texArrayRange >= 32 || (1u << m_texArrayRange) - 1 == texArrayBits,
                    "(1u << m_texArrayRange) - 1 == texArrayBits");
    }
}

GrLayerShader* BuildLayerShader(uint32_t layerCount, const uint32_t* texOp, const uint32_t* texFlags,
                                const int32_t* texArray, const int32_t* texTransform, uint32_t shaderFlags) {
    GrLayerShader* shader = new GrLayerShader;
    shader->m_flags = shaderFlags & GR_SHADER_STORED_MASK;
    int32_t maxUv = -1, maxTransform = -1;
    bool allCutout = true;
    for (uint32_t i = 0; i < layerCount; ++i) {
        uint32_t op = texOp[i];
        uint32_t flags = texFlags ? texFlags[i] : 0;
        // A cut-out alpha means something only where the layer's alpha selects.
        bool alphaOp = op == 1 || op == 2 || op == 4 || op == 5 || op == 7 || op == 8;
        if (!alphaOp)
            flags &= ~GR_TEXFLAG_CUTOUT_ALPHA;
        int32_t uv = texArray ? texArray[i] : 0;
        int32_t transform = (texTransform && (flags & GR_TEXFLAG_TRANSFORM)) ? texTransform[i] : -1;
        if (!(flags & GR_TEXFLAG_TRANSFORM))
            transform = -1;
        shader->m_ops.Add(op);
        shader->m_layerFlags.Add(flags);
        shader->m_texArray.Add(uv);
        shader->m_texTransform.Add(transform);
        if (uv > maxUv)
            maxUv = uv;
        if (transform > maxTransform)
            maxTransform = transform;
        if (uv == -2 || uv == -3)
            shader->m_flags |= GR_SHADER_GENERATED_COORDS;
        if (flags & GR_TEXFLAG_DXTL)
            shader->m_flags |= GR_SHADER_USES_DXTL;
        else if (flags & (GR_TEXFLAG_ARG_COLOR_CONSTANT | GR_TEXFLAG_ARG_ALPHA_CONSTANT))
            shader->m_flags |= GR_SHADER_USES_CONSTANT;
        if (flags & (GR_TEXFLAG_ARG_COLOR_DIFFUSE | GR_TEXFLAG_ARG_ALPHA_DIFFUSE))
            shader->m_flags |= GR_SHADER_USES_DIFFUSE;
        if (flags & GR_TEXFLAG_WIREFRAME)
            shader->m_flags |= GR_SHADER_WIREFRAME;
        if (!(flags & GR_TEXFLAG_CUTOUT_ALPHA))
            allCutout = false;
    }
    shader->m_uvSetCount = (uint32_t)(maxUv + 1);
    shader->m_transformCount = (uint32_t)(maxTransform + 1);
    uint32_t first = texOp[0], top = texOp[layerCount - 1];
    if (first != GR_TEXOP_LOAD)
        shader->m_flags |= GR_SHADER_BLENDS_DESTINATION;
    if (!CheckLoadOp(first) && top != 1 && top != 2 && !allCutout) {
        shader->m_flags |= GR_SHADER_TRANSLUCENT;
        bool sameCommutative = first == GR_TEXOP_ADD || first == GR_TEXOP_MODULATE;
        for (uint32_t i = 1; i < layerCount && sameCommutative; ++i)
            sameCommutative = texOp[i] == first;
        if (!sameCommutative)
            shader->m_flags |= GR_SHADER_ORDER_DEPENDENT;
    }
    return shader;
}

GrShader* LayerShaderFind(GrLayerShader* shader) {
    GrKey key;
    IGrKeyAdd(&key, shader->m_flags & GR_SHADER_STORED_MASK);
    IGrKeyAdd(&key, shader->m_ops.Ptr(), shader->m_ops.Count());
    IGrKeyAdd(&key, (const uint32_t*)shader->m_texArray.Ptr(), shader->m_texArray.Count());
    IGrKeyAdd(&key, (const uint32_t*)shader->m_texTransform.Ptr(), shader->m_texTransform.Count());
    IGrKeyAdd(&key, shader->m_layerFlags.Ptr(), shader->m_layerFlags.Count());
    return IGrShaderFind(shader, &key, GR_SHADER_KIND_LAYERS);
}

GrShader* RecordShaderFind(GrRecordShader* shader, uint32_t kind, const GrMaterialProgram* const* programs,
                           unsigned programCount) {
    GrKey key;
    IGrKeyAdd(&key, shader->m_flags & GR_SHADER_STORED_MASK);
    IGrKeyAdd(&key, shader->m_recordsPerPass.Ptr(), shader->m_recordsPerPass.Count());
    IGrKeyAdd(&key, (const uint32_t*)shader->m_records.Ptr(), shader->m_records.Count() * 9);
    for (unsigned i = 0; i < programCount; ++i)
        IGrKeyAddPointer(&key, programs[i]);
    return IGrShaderFind(shader, &key, kind);
}

}  // namespace

GrTextureSet::GrTextureSet(uint32_t count, CIGrTexture* const* textures)
    : m_loaded(0), m_switchCount(IGrTextureGetSwitchCount()), m_cubeMask(0), m_hash(0), m_cached(false) {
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
    if (m_cached)
        CacheRemove(&s_textureSets, this);
    for (unsigned layer = 0; layer < m_texture.Count(); ++layer)
        m_texture[layer]->DecRef();
}

GrShader::GrShader()
    : m_flags(0),
      m_renderTargetMask(0),
      m_uvSetCount(0),
      m_transformCount(0),
      m_transforms(nullptr),
      m_transformTableCount(0),
      m_hash(0),
      m_kind(0),
      m_cached(false) {}

GrShader::GrShader(uint32_t flags, uint32_t renderTargetMask, uint32_t uvSetCount, uint32_t transformCount)
    : m_flags(flags),
      m_renderTargetMask(renderTargetMask),
      m_uvSetCount(uvSetCount),
      m_transformCount(transformCount),
      m_transforms(nullptr),
      m_transformTableCount(0),
      m_hash(0),
      m_kind(0),
      m_cached(false) {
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

GrShader::~GrShader() {
    IGrIdObjectDestroy(this);
    if (m_cached)
        CacheRemove(&s_shaders, this);
}

void IGrKeyAdd(GrKey* key, uint32_t word) {
    key->words.Add(word);
    key->hash = (key->hash ^ word) * 16777619u;
}

void IGrKeyAdd(GrKey* key, const uint32_t* words, uint32_t count) {
    IGrKeyAdd(key, count);
    for (uint32_t i = 0; i < count; ++i)
        IGrKeyAdd(key, words[i]);
}

void IGrKeyAddPointer(GrKey* key, const void* pointer) {
    uint64_t value = (uint64_t)(uintptr_t)pointer;
    IGrKeyAdd(key, (uint32_t)value);
    IGrKeyAdd(key, (uint32_t)(value >> 32));
}

GrShader* IGrShaderFind(GrShader* fresh, GrKey* key, uint32_t kind) {
    for (unsigned i = 0; i < s_shaders.Count(); ++i) {
        GrShader* s = s_shaders[i];
        if (s->m_hash == key->hash && s->m_kind == kind && s->m_key.Count() == key->words.Count() &&
            !memcmp(s->m_key.Ptr(), key->words.Ptr(), key->words.Bytes())) {
            delete fresh;
            s->IncRef();
            return s;
        }
    }
    fresh->m_hash = key->hash;
    fresh->m_kind = kind;
    fresh->m_key = std::move(key->words);
    fresh->m_cached = true;
    IGrIdObjectAssignId(fresh, DDI_ID_SHADER);
    s_shaders.Add(fresh);
    fresh->IncRef();
    return fresh;
}

GrMaterial::GrMaterial(GrTextureSet* textureSet, uint32_t flags, GrShader* shader, uint32_t sortOrder)
    : m_textureSet(textureSet),
      m_flags(flags),
      m_compiled(!shader->IsBinary()),
      m_shader(shader),
      m_sortOrder(sortOrder),
      m_drawable(1),
      m_hash(0),
      m_cached(false) {
    textureSet->IncRef();
    shader->IncRef();
}

GrMaterial::~GrMaterial() {
    if (m_cached)
        CacheRemove(&s_materials, this);
    m_shader->DecRef();
    m_textureSet->DecRef();
}

uint32_t IGrMaterialTranslateFlags(uint32_t m, uint32_t sortOrder, bool program, bool data) {
    uint32_t s = 0;
    if (m & 0x1)
        s |= 0x2;
    if (m & 0x20)
        s |= 0x80;
    if (m & 0x40)
        s |= 0x100;
    if (m & GR_MATERIAL_DISABLE_CULLING)
        s |= GR_SHADER_CULL_NONE;
    else if (m & GR_MATERIAL_REVERSE_CULLING)
        s |= GR_SHADER_CULL_REVERSED;
    else
        s |= GR_SHADER_CULL_DEFAULT;
    if (sortOrder == 1)
        s |= GR_SHADER_SORT_ORDER_1;
    if (data) {
        if (m & 0x4000)
            s |= 0x1000;
        return s;
    }
    if (m & 0x8)
        s |= 0x20;
    if (m & 0x10)
        s |= 0x40;
    if (m & 0x400)
        s |= 0x800 | GR_SHADER_VERTEX_PROGRAM;
    if (m & 0x8000)
        s |= 0x8000 | GR_SHADER_VERTEX_PROGRAM;
    if ((m & 0x10000) && !(m & 0x700000))
        s |= 0x10000;
    if (m & 0x100000)
        s |= 0x800000;
    if ((m & 0x200000) && !(m & 0x100000))
        s |= 0x1000000;
    if ((m & 0x400000) && !(m & 0x300000))
        s |= 0x2000000;
    if (program && (m & 0x800000))
        s |= GR_SHADER_USES_CONSTANT;
    if (program && (m & 0x1000000))
        s |= GR_SHADER_USES_DIFFUSE;
    if (m & 0x2000000)
        s |= 0x80000000;
    return s;
}

#define LAYER_CHECK(expr)                                   \
    do {                                                    \
        if (!(expr)) {                                      \
            if (strict)                                     \
                AssertFail(#expr, ASSERT_FILE, __LINE__);   \
            return false;                                   \
        }                                                   \
    } while (0)

bool IGrMaterialCheckLayerFlags(uint32_t layerCount, const uint32_t* texFlags, bool strict) {
    bool anyDxtl = false, anyConstant = false;
    for (uint32_t layer = 0; layer < layerCount; ++layer) {
        uint32_t flags = texFlags ? texFlags[layer] : 0;
        uint32_t colorArg = flags & GR_TEXFLAG_ARG_COLOR_MASK, alphaArg = flags & GR_TEXFLAG_ARG_ALPHA_MASK;
        LAYER_CHECK(!(flags & GR_TEXFLAG_TEXTURE_IDENTITY) || (flags & GR_TEXFLAG_OP_ARG_MASK));
        LAYER_CHECK(!(flags & GR_TEXFLAG_OP_ARG_MASK) || (flags & GR_TEXFLAG_ARG_COLOR_MASK) ||
                    (flags & GR_TEXFLAG_ARG_ALPHA_MASK));
        LAYER_CHECK(!(colorArg || alphaArg) || (flags & GR_TEXFLAG_OP_ARG_MASK));
        LAYER_CHECK(!(flags & GR_TEXFLAG_ARG_COLOR_MASK) ||
                    ((flags & GR_TEXFLAG_ARG_COLOR_MASK) == MathLowBitValue(flags & GR_TEXFLAG_ARG_COLOR_MASK)));
        LAYER_CHECK(!(flags & GR_TEXFLAG_ARG_ALPHA_MASK) ||
                    ((flags & GR_TEXFLAG_ARG_ALPHA_MASK) == MathLowBitValue(flags & GR_TEXFLAG_ARG_ALPHA_MASK)));
        LAYER_CHECK(!(flags & GR_TEXFLAG_DXTL) || !(flags & GR_TEXFLAG_OP_ARG_MASK));
        uint32_t opArg = flags & GR_TEXFLAG_OP_ARG_MASK;
        LAYER_CHECK(!opArg || opArg == (opArg & (0u - opArg)));
        anyDxtl |= (flags & GR_TEXFLAG_DXTL) != 0;
        anyConstant |= (flags & (GR_TEXFLAG_ARG_COLOR_CONSTANT | GR_TEXFLAG_ARG_ALPHA_CONSTANT)) != 0;
    }
    LAYER_CHECK(!anyDxtl || !anyConstant);
    return true;
}

uint32_t IGrTextureSetRenderTargetMask(uint32_t count, CIGrTexture* const* textures) {
    uint32_t mask = 0;
    for (uint32_t i = 0; i < count && i < 32; ++i)
        if (IGrObjectGetData(textures[i])->GetFlags() & DDI_TEXTURE_RENDER_TARGET)
            mask |= 1u << i;
    return mask;
}

GrTextureSet* IGrTextureSetFind(uint32_t count, CIGrTexture* const* textures) {
    GrKey key;
    for (uint32_t i = 0; i < count; ++i)
        IGrKeyAddPointer(&key, textures[i]);
    for (unsigned i = 0; i < s_textureSets.Count(); ++i) {
        GrTextureSet* set = s_textureSets[i];
        // An empty set has no array to compare.
        if (set->m_hash == key.hash && set->m_texture.Count() == count &&
            (!count || !memcmp(set->m_texture.Ptr(), textures, count * sizeof(CIGrTexture*)))) {
            set->IncRef();
            return set;
        }
    }
    GrTextureSet* set = new GrTextureSet(count, textures);
    set->m_hash = key.hash;
    set->m_cached = true;
    s_textureSets.Add(set);
    set->IncRef();
    return set;
}

void IGrTextureSetRefresh(GrTextureSet* set) {
    unsigned switchCount = IGrTextureGetSwitchCount();
    if (set->m_switchCount == switchCount)
        return;
    for (unsigned layer = set->m_texture.Count(); layer-- > 0;)
        set->m_textureIds[layer] = IGrTextureGetId(set->m_texture[layer]);
    set->m_switchCount = switchCount;
}

GrMaterial* IGrMaterialFind(GrTextureSet* set, uint32_t flags, GrShader* shader, uint32_t sortOrder) {
    bool binary = shader->IsBinary();
    GrKey key;
    IGrKeyAddPointer(&key, set);
    IGrKeyAddPointer(&key, shader);
    IGrKeyAdd(&key, flags);
    IGrKeyAdd(&key, binary ? 0 : sortOrder);
    for (unsigned i = 0; i < s_materials.Count(); ++i) {
        GrMaterial* m = s_materials[i];
        if (m->m_hash == key.hash && m->m_textureSet == set && m->m_shader == shader && m->m_flags == flags &&
            (binary || m->m_sortOrder == sortOrder)) {
            m->IncRef();
            return m;
        }
    }
    GrMaterial* material = new GrMaterial(set, flags, shader, sortOrder);
    material->m_hash = key.hash;
    material->m_cached = true;
    s_materials.Add(material);
    material->IncRef();
    return material;
}

GrMaterial* IGrMaterialCreate(uint32_t layerCount, CIGrTexture* const* texture, const uint32_t* texOp,
                              const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                              uint32_t materialFlags, uint32_t sortOrder) {
    uint32_t renderTargets = IGrTextureSetRenderTargetMask(layerCount, texture);
    GrTextureSet* set = IGrTextureSetFind(layerCount, texture);
    uint32_t shaderFlags = IGrMaterialTranslateFlags(materialFlags, sortOrder, false, false);
    IGrMaterialCheckLayerFlags(layerCount, texFlags, true);
    GrLayerShader* fresh = BuildLayerShader(layerCount, texOp, texFlags, texArray, texTransform, shaderFlags);
    fresh->m_renderTargetMask = renderTargets;
    GrShader* shader = LayerShaderFind(fresh);
    return FinishMaterial(set, shader, materialFlags, sortOrder);
}

HGrMaterial IGrMaterialCreateHandle(GrMaterial* material) {
    ASSERT(PropIsInteractive());
    return HandleCreate(material, "HGrMaterial", GR_MATERIAL_ACCESS_KEY);
}

// The handle takes over the creation's reference.
static HGrMaterial HandOut(GrMaterial* material) {
    HGrMaterial handle = IGrMaterialCreateHandle(material);
    material->DecRef();
    return handle;
}

HGrMaterial GrMaterialCreate(uint32_t layerCount, const HGrTexture* texture, const uint32_t* texOp,
                             const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                             uint32_t materialFlags, uint32_t sortOrder) {
    ASSERT(layerCount);
    ASSERT(texture);
    ASSERT(texOp);
    GRMAT_CHECK(sortOrder < GR_MATERIAL_SORTS, "sortOrder < GR_SORTS");
    // The topmost loading layer hides everything below it.
    uint32_t first = 0;
    for (uint32_t layer = layerCount - 1; layer >= 1 && layerCount >= 2; --layer) {
        GRMAT_CHECK(texOp[layer] < GR_TEXOP_FIRST_EFFECT, "texOp[layer] < GR_TEXOP_FIRST_EFFECT");
        if (texOp[layer] == GR_TEXOP_LOAD) {
            first = layer;
            break;
        }
    }
    uint32_t count = layerCount - first;
    TArray<CIGrTexture*> textures;
    ResolveTextures(count, texture + first, &textures);
    GrMaterial* material = IGrMaterialCreate(count, textures.Ptr(), texOp + first, texFlags ? texFlags + first : nullptr,
                                             texArray ? texArray + first : nullptr,
                                             texTransform ? texTransform + first : nullptr, materialFlags, sortOrder);
    return HandOut(material);
}

HGrMaterial GrMaterialCreatePasses(uint32_t passCount, const uint32_t* bufferOp, const uint32_t* stageCount,
                                   uint32_t stageTotalCount, const uint32_t* argMask, const HGrTexture* texture,
                                   const uint32_t* texColorOp, const uint32_t* texAlphaOp, const uint32_t* texFlags,
                                   const int32_t* texArray, const int32_t* texTransform, uint32_t materialFlags,
                                   uint32_t sortOrder) {
    ASSERT(passCount);
    ASSERT(bufferOp);
    ASSERT(stageCount);
    ASSERT(stageTotalCount);
    ASSERT(texture);
    ASSERT(texColorOp);
    ASSERT(texAlphaOp);
    GRMAT_CHECK(sortOrder < GR_MATERIAL_SORTS, "sortOrder < GR_SORTS");
    uint32_t total = 0;
    for (uint32_t p = 0; p < passCount; ++p)
        total += stageCount[p];
    ASSERT(total == stageTotalCount);

    TArray<CIGrTexture*> textures;
    TArray<int32_t> textureIndex;
    for (uint32_t s = 0; s < stageTotalCount; ++s) {
        if (!texture[s]) {
            textureIndex.Add(-1);
            continue;
        }
        CIGrTexture* tex = static_cast<CIGrTexture*>(HandleGetObject(texture[s], GR_TEXTURE_ACCESS_KEY));
        GRMAT_CHECK(tex, "tex");
        textureIndex.Add((int32_t)textures.Add(tex));
    }
    GrPassShader* shader = new GrPassShader;
    shader->m_flags = IGrMaterialTranslateFlags(materialFlags, sortOrder, false, false) & GR_SHADER_STORED_MASK;
    shader->m_renderTargetMask = IGrTextureSetRenderTargetMask(textures.Count(), textures.Ptr());
    uint32_t stage = 0;
    for (uint32_t p = 0; p < passCount; ++p) {
        uint32_t marks = 0;
        for (uint32_t i = 0; i < stageCount[p]; ++i, ++stage) {
            GRMAT_CHECK(texColorOp[stage] < GR_TEXOPS, "texColorOp[stage] < GR_TEXOPS");
            GRMAT_CHECK(texAlphaOp[stage] < GR_TEXOPS, "texAlphaOp[stage] < GR_TEXOPS");
            uint32_t flags = (texFlags ? texFlags[stage] : 0) | marks;
            int32_t uv = texArray ? texArray[stage] : 0;
            int32_t transform = (texTransform && (flags & GR_TEXFLAG_TRANSFORM)) ? texTransform[stage] : -1;
            GrStageRecord r = {argMask[stage], texColorOp[stage], texAlphaOp[stage], flags, textureIndex[stage],
                               uv, transform, -1, -1};
            IGrStageSetCoords(&r, uv, transform);
            if (r.colorOp == GR_TEXOP_BUMP_ENV || r.alphaOp == GR_TEXOP_BUMP_ENV) {
                r.texFlags |= GR_TEXFLAG_BUMP_STAGE;
                shader->m_flags |= GR_SHADER_BUMP;
            }
            if (r.argMask & 0x30C)
                shader->m_flags |= GR_SHADER_USES_CONSTANT;
            if (r.argMask & 0xC30)
                shader->m_flags |= GR_SHADER_USES_DIFFUSE;
            marks |= flags & (GR_TEXFLAG_CARRY_MARK | GR_TEXFLAG_WIREFRAME);
            shader->m_records.Add(r);
        }
        uint32_t op = bufferOp[p];
        static const uint8_t s_reversedStored[6] = {1, 2, 4, 5, 7, 8};
        if (op >= 17 && op <= 22)
            op = s_reversedStored[op - 17];
        shader->m_records.Add({0x7FFFFFFF, op, GR_TEXOPS, marks, -1, 0x7FFFFFFF, 0x7FFFFFFF, -1, -1});
        shader->AddPass(stageCount[p] + 1);
    }
    DeriveRecordCounts(shader, true);

    // Translucency and order dependence from the passes' blends.
    bool replaces = false, translucent = false, orderDependent = false, cutout = false;
    uint32_t previousOp = GR_TEXOPS;
    for (unsigned i = 0; i < shader->m_records.Count(); ++i) {
        const GrStageRecord& r = shader->m_records[i];
        if (r.argMask != 0x7FFFFFFF) {
            if (r.alphaOp != GR_TEXOP_FIRST_EFFECT)
                cutout = (r.texFlags & GR_TEXFLAG_CUTOUT_ALPHA) != 0;
            continue;
        }
        uint32_t op = r.colorOp;
        if (op == GR_TEXOP_LOAD) {
            replaces = true;
            translucent = false;
            break;
        }
        if (op != 1 && op != 2 && op != 16 && op != 17 && op != 18 && !cutout)
            translucent = true;
        cutout = false;
    }
    for (uint32_t p = 0; p < passCount; ++p)
        if (bufferOp[p] == GR_TEXOP_LOAD)
            replaces = true;
    if (translucent) {
        for (uint32_t p = 0; p < passCount && !orderDependent; ++p) {
            uint32_t op = shader->m_records[shader->m_firstRecord[p] + shader->m_recordsPerPass[p] - 1].colorOp;
            if ((op != GR_TEXOP_ADD && op != GR_TEXOP_MODULATE) || (p > 0 && op != previousOp))
                orderDependent = true;
            previousOp = op;
        }
        shader->m_flags |= GR_SHADER_TRANSLUCENT | (orderDependent ? (uint32_t)GR_SHADER_ORDER_DEPENDENT : 0u);
    }
    if (!replaces)
        shader->m_flags |= GR_SHADER_BLENDS_DESTINATION;

    GrTextureSet* set = IGrTextureSetFind(textures.Count(), textures.Ptr());
    GrShader* found = RecordShaderFind(shader, GR_SHADER_KIND_PASSES, nullptr, 0);
    return HandOut(FinishMaterial(set, found, materialFlags, sortOrder));
}

HGrMaterial GrMaterialCreateFromProgram(uint32_t passCount, const HGrMaterialProgram* pixelProgram,
                                        const HGrMaterialProgram* vertexProgram, const uint32_t* textureCount,
                                        const HGrTexture* texture, const uint32_t* texFlags, const int32_t* texArray,
                                        const int32_t* texTransform, const uint32_t* frameBlend,
                                        uint32_t materialFlags, uint32_t sortOrder) {
    ASSERT(passCount);
    ASSERT(pixelProgram);
    ASSERT(textureCount);
    ASSERT(texture);
    ASSERT(frameBlend);
    GRMAT_CHECK(sortOrder < GR_MATERIAL_SORTS, "sortOrder < GR_SORTS");
    uint32_t total = 0;
    for (uint32_t p = 0; p < passCount; ++p)
        total += textureCount[p];
    TArray<CIGrTexture*> textures;
    ResolveTextures(total, texture, &textures);

    GrProgramShader* shader = new GrProgramShader;
    shader->m_flags = IGrMaterialTranslateFlags(materialFlags, sortOrder, true, false) | GR_SHADER_PROGRAM |
                      (vertexProgram ? (uint32_t)GR_SHADER_VERTEX_PROGRAM : 0u);
    shader->m_renderTargetMask = IGrTextureSetRenderTargetMask(total, textures.Ptr());
    for (uint32_t p = 0; p < passCount; ++p) {
        GrMaterialProgram* pixel = IGrMaterialProgramGet(pixelProgram[p]);
        pixel->IncRef();
        shader->m_programs.Add(pixel);
    }
    for (uint32_t p = 0; vertexProgram && p < passCount; ++p) {
        GrMaterialProgram* vertex = vertexProgram[p] ? IGrMaterialProgramGet(vertexProgram[p]) : nullptr;
        if (vertex)
            vertex->IncRef();
        shader->m_programs.Add(vertex);
    }
    uint32_t index = 0;
    for (uint32_t p = 0; p < passCount; ++p) {
        for (uint32_t i = 0; i < textureCount[p]; ++i, ++index) {
            uint32_t flags = texFlags ? texFlags[index] : 0;
            int32_t uv = texArray ? texArray[index] : 0;
            int32_t transform = (texTransform && (flags & GR_TEXFLAG_TRANSFORM)) ? texTransform[index] : -1;
            GrStageRecord r = {0x3, GR_TEXOP_LOAD, GR_TEXOP_FIRST_EFFECT, flags, (int32_t)index, uv, transform, -1, -1};
            if (uv < 0)
                r.texFlags |= DDI_TEXFLAG_PROCEDURAL_3D;
            if (r.texFlags & GR_TEXFLAG_BUMP_STAGE)
                shader->m_flags |= GR_SHADER_BUMP;
            shader->m_records.Add(r);
        }
        GRMAT_CHECK(frameBlend[p] < GR_TEXOPS, "stage->colorOp < GR_TEXOPS");
        GrMaterialProgram* vertex = vertexProgram ? shader->m_programs[passCount + p] : nullptr;
        shader->m_records.Add({0x7FFFFFFF, frameBlend[p], GR_TEXOPS, 0, -1, 0x7FFFFFFF, 0x7FFFFFFF,
                               (int32_t)shader->m_programs[p]->m_id, vertex ? (int32_t)vertex->m_id : -1});
        shader->AddPass(textureCount[p] + 1);
    }
    DeriveRecordCounts(shader, false);
    if (!CheckLoadOp(frameBlend[0])) {
        shader->m_flags |= GR_SHADER_TRANSLUCENT;
        for (uint32_t p = 0; p < passCount; ++p)
            if (frameBlend[p] != GR_TEXOP_ADD && frameBlend[p] != GR_TEXOP_MODULATE)
                shader->m_flags |= GR_SHADER_ORDER_DEPENDENT;
    }
    GrTextureSet* set = IGrTextureSetFind(total, textures.Ptr());
    GrShader* found = RecordShaderFind(shader, GR_SHADER_KIND_PROGRAMS,
                                       (const GrMaterialProgram* const*)shader->m_programs.Ptr(),
                                       shader->m_programs.Count());
    return HandOut(FinishMaterial(set, found, materialFlags, sortOrder));
}

GrMaterial* IGrMaterialGet(HGrMaterial material) {
    GrMaterial* ptr = static_cast<GrMaterial*>(HandleGetObject(material, GR_MATERIAL_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

static void EnsureCompiled(GrMaterial* material) {
    if (!material->m_compiled)
        IGrMaterialCompile(material);
}

uint32_t GrMaterialIsReady(HGrMaterial handle) {
    return IGrMaterialIsReady(IGrMaterialGet(handle));
}

uint32_t IGrMaterialIsReady(GrMaterial* material) {
    // A material on a block still on its way is neither compiled nor drawable.
    if (!IGrMaterialIsDrawable(material))
        return 0;
    if (!(material->m_flags & GR_MATERIAL_WAIT_FOR_TEXTURES))
        return 1;
    if (!material->m_compiled)
        return 0;
    GrTextureSet* set = material->m_textureSet;
    if (!set->m_loaded) {
        for (unsigned i = 0; i < set->m_texture.Count(); ++i)
            if (!IGrTextureIsReady(set->m_texture[i]))
                return 0;
        set->m_loaded = 1;
    }
    return 1;
}

void IGrMaterialGetDrawInfo(GrMaterial* material, uint32_t* shaderId, uint32_t* shaderFlags,
                            uint32_t* textureSetId, uint32_t* materialFlags, uint32_t* sortOrder) {
    EnsureCompiled(material);
    GRMAT_CHECK(material->m_sortOrder != GR_SORT_DEFAULT, "m_sortOrder != GR_SORT_DEFAULT");
    GRMAT_CHECK(material->m_shader, "m_shader");
    *shaderId = material->m_shader->m_id;
    *shaderFlags = material->m_shader->m_flags;
    *textureSetId = material->m_textureSet->m_id;
    *materialFlags = material->m_flags;
    *sortOrder = material->m_sortOrder;
}

uint32_t IGrMaterialGetUvSetCount(GrMaterial* material) {
    EnsureCompiled(material);
    return material->m_shader->m_uvSetCount;
}

uint32_t IGrMaterialGetShaderValue(GrMaterial* material) {
    EnsureCompiled(material);
    return material->m_shader->m_transformCount;
}

uint32_t IGrMaterialIsDrawable(GrMaterial* material) {
    EnsureCompiled(material);
    return material->m_drawable;
}

void IGrMaterialMarkTexturesUsed(GrMaterial* material, uint32_t deviceId, uint32_t selector, int depth) {
    GrTextureSet* set = material->m_textureSet;
    IGrTextureSetRefresh(set);
    uint32_t mask = material->m_shader->GetValue(selector);
    IGrIdMarkTexturesUsed(deviceId, set->m_textureIds.Count(), set->m_textureIds.Ptr(), mask, depth);
}

void IGrShaderGetDefaultPass(GrStageRecord* records) {
    records[0] = {GR_STAGE_ARG_DIFFUSE, 0, 16, 0, -1, -1, -1, -1, -1};
    records[1] = {0, 0, 24, 0, -1, -1, -1, -1, -1};
}

const uint32_t* IGrMaterialGetTextures(uint32_t textureSetId, uint32_t* count, const uint32_t** textureIds) {
    GrTextureSet* set = static_cast<GrTextureSet*>(IGrIdGetObject(DDI_ID_MATERIAL, textureSetId));
    IGrTextureSetRefresh(set);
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
    *transformCount = shader->m_transformTableCount;
    *transforms = shader->m_transforms;
    return shader->GetChunk(code);
}

uint32_t IGrShaderIsBinary(uint32_t shaderId) {
    GrShader* shader = static_cast<GrShader*>(IGrIdGetObject(DDI_ID_SHADER, shaderId));
    return shader->IsBinary() ? 1 : 0;
}
