#include "Engine/Gr/GrMaterialData.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrMaterialFile.h"

#include <string.h>

#define GRMD_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

namespace {

TArray<GrMaterialData*> s_blocks{16};

uint32_t ReadU32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

uint16_t ReadU16(const uint8_t* p) {
    return (uint16_t)(p[0] | p[1] << 8);
}

// The block a reader sees: a file block is fetched first (waiting for its read).
void GetBlock(GrMaterialData* data, const uint8_t** bytes, uint32_t* count) {
    if (data->m_file && !IGrMaterialFileLoad(data->m_file, true)) {
        data->m_hasBytes = true;
        data->m_bytes.Clear();
    }
    *bytes = data->m_hasBytes ? data->m_bytes.Ptr() : nullptr;
    *count = data->m_hasBytes ? data->m_bytes.Count() : 0;
}

struct Properties {
    uint32_t uvSetCount;
    uint32_t textureCount;
    uint32_t transformCount;
    uint32_t sortOrder;
    uint32_t shaderFlags;
    uint32_t cubeMask;
    uint32_t masks[4];
};

bool ReadProperties(const uint8_t* block, uint32_t bytes, Properties* out) {
    uint32_t payload = 0;
    const uint8_t* chunk = IGrMaterialDataFindChunk(block, bytes, GR_MMAT_CHUNK_GRMT, &payload);
    if (!chunk)
        return false;
    out->uvSetCount = chunk[8];
    out->textureCount = chunk[9];
    out->transformCount = chunk[10];
    if (out->uvSetCount >= 9) {
        LOG_WRITE_THROTTLED(LOG_TYPE_DEBUG, "Material texArrayRange %u invalid.", out->uvSetCount);
        return false;
    }
    if (out->transformCount >= 9) {
        LOG_WRITE_THROTTLED(LOG_TYPE_DEBUG, "Material texTransformRange %u invalid.", out->transformCount);
        return false;
    }
    out->sortOrder = IGrMaterialDataSortOrder(chunk[11]);
    uint32_t props = ReadU16(chunk + 12);
    uint32_t f = 0;
    if (props & 0x1)
        f |= GR_SHADER_BUMP;
    if (props & 0x6)
        f |= GR_SHADER_USES_DIFFUSE;
    if (props & 0x8)
        f |= GR_SHADER_GENERATED_COORDS | GR_SHADER_DATA_COORDS;
    if (props & 0x10)
        f |= GR_SHADER_WIREFRAME;
    if (props & 0x20)
        f |= GR_SHADER_USES_CONSTANT;
    if (props & 0x40)
        f |= GR_SHADER_GENERATED_COORDS;
    if (props & 0x80)
        f |= GR_SHADER_TRANSLUCENT;
    if (props & 0x100)
        f |= GR_SHADER_ORDER_DEPENDENT;
    out->shaderFlags = f;
    out->cubeMask = ReadU16(chunk + 14);
    for (unsigned i = 0; i < 4; ++i)
        out->masks[i] = ReadU32(chunk + 16 + 4 * i);
    return true;
}

// The shader of a serialised block: the block, the caller's transform table, and what the
// checks of a pass request need of the material's textures.
class GrDataShader : public GrShader {
public:
    ~GrDataShader() override {
        IGrIdObjectDestroy(this);
        m_data->DecRef();
    }

    bool GetPass(uint32_t pass, uint32_t* stageCounts, GrStageRecord* records, uint32_t* lastPass) override {
        const uint8_t* block;
        uint32_t bytes;
        GetBlock(m_data, &block, &bytes);
        uint32_t payload = 0;
        const uint8_t* chunk = IGrMaterialDataFindChunk(block, bytes, GR_MMAT_CHUNK_GRSN, &payload);
        if (!chunk)
            return false;
        GrMaterialLayer layers[GR_MMAT_MAX_LAYERS];
        uint32_t count = IGrMaterialDataReadLayers(chunk, payload, layers);
        if (!count)
            return false;
        uint32_t ops[GR_MMAT_MAX_LAYERS], flags[GR_MMAT_MAX_LAYERS];
        for (uint32_t i = 0; i < count; ++i) {
            const GrMaterialLayer& layer = layers[i];
            if (layer.textureIndex >= m_textureCount) {
                LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material layer %u names a texture the material lacks.", i);
                return false;
            }
            if (layer.transformIndex != -1 &&
                (layer.transformIndex < 0 || (uint32_t)layer.transformIndex >= m_transformTable.Count())) {
                LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material layer %u names a transform beyond its table.", i);
                return false;
            }
            // The drivers' generated shaders describe UV sets 0 to 7 only.
            if (layer.uvSet >= (int32_t)GR_MMAT_MAX_UV_SETS) {
                LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material layer %u reads UV set %d.", i, layer.uvSet);
                return false;
            }
            ops[i] = layer.op;
            flags[i] = layer.flags;
        }
        if (!IGrMaterialCheckLayerFlags(count, flags, false)) {
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material layer flags invalid.");
            return false;
        }
        // The records may be left half written: on failure the caller writes the default pass.
        if (!IGrStageGetPass(count, ops, flags, pass, stageCounts, records, lastPass, false)) {
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material layers cannot be folded into passes.");
            return false;
        }
        uint32_t written = stageCounts[pass];
        IGrStageCompleteInputs(records, written);
        for (uint32_t i = 0; i < written; ++i) {
            GrStageRecord& r = records[i];
            if (r.texLayer < 0) {
                r.texArray = GR_STAGE_NO_UV_SET;
                r.texTransform = -1;
                continue;
            }
            const GrMaterialLayer& layer = layers[r.texLayer];
            int32_t transform = layer.transformIndex == -1 ? -1 : (int32_t)m_transformTable[layer.transformIndex];
            r.texLayer = (int32_t)layer.textureIndex;
            IGrStageSetCoords(&r, layer.uvSet, transform);
        }
        return true;
    }

    uint32_t GetValue(uint32_t index) override { return index < 4 ? m_data->m_masks[index] : 0xFFFFFFFF; }
    bool IsBinary() override { return true; }
    const void* GetChunk(uint32_t code) override {
        const uint8_t* block;
        uint32_t bytes, payload;
        GetBlock(m_data, &block, &bytes);
        return IGrMaterialDataFindChunk(block, bytes, code, &payload);
    }

    GrMaterialData* m_data;  // reference held
    TArray<uint32_t> m_transformTable;
    uint32_t m_textureCount;
};

GrMaterialData* FindBlock(uint32_t bytes, const void* data) {
    GrKey key;
    IGrKeyAdd(&key, bytes);
    uint32_t hash = key.hash;
    const uint8_t* p = (const uint8_t*)data;
    for (uint32_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 16777619u;
    for (unsigned i = 0; i < s_blocks.Count(); ++i) {
        GrMaterialData* d = s_blocks[i];
        if (d->m_hash == hash && d->m_bytes.Count() == bytes && !memcmp(d->m_bytes.Ptr(), data, bytes)) {
            d->IncRef();
            return d;
        }
    }
    GrMaterialData* d = new GrMaterialData;
    d->m_bytes.Add(p, bytes);
    d->m_hasBytes = true;
    d->m_hash = hash;
    d->m_cached = true;
    s_blocks.Add(d);
    d->IncRef();
    return d;
}

}  // namespace

GrMaterialData::GrMaterialData()
    : m_hasBytes(false), m_file(nullptr), m_source(nullptr), m_masks{}, m_hash(0), m_cached(false) {}

GrMaterialData::~GrMaterialData() {
    if (m_cached)
        for (unsigned i = 0; i < s_blocks.Count(); ++i)
            if (s_blocks[i] == this) {
                s_blocks.DeleteUnordered(i);
                break;
            }
    if (m_source)
        IGrMaterialFileDestroy(m_source);
}

const uint8_t* IGrMaterialDataFindChunk(const uint8_t* block, uint32_t blockBytes, uint32_t id,
                                        uint32_t* payloadBytes) {
    if (!block || blockBytes < 16)
        return nullptr;
    uint64_t offset = GR_MMAT_HEADER_BYTES;
    const char* code = (const char*)&id;  // the four characters, little-endian
    for (;;) {
        if (offset == blockBytes)
            return nullptr;
        if (offset + 8 > blockBytes) {
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material block ends inside a chunk header (finding %.4s).", code);
            return nullptr;
        }
        const uint8_t* chunk = block + offset;
        uint32_t size = ReadU32(chunk + 4);
        uint64_t end = offset + 8 + (uint64_t)size;
        if (end > blockBytes) {
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material block has a chunk past its end (finding %.4s).", code);
            return nullptr;
        }
        if (ReadU32(chunk) == id) {
            // A properties or layer chunk too short for its fields is as good as none.
            if ((id == GR_MMAT_CHUNK_GRMT && size + 8 < GR_MMAT_GRMT_BYTES) ||
                (id == GR_MMAT_CHUNK_GRSN && size + 8 < GR_MMAT_GRSN_BYTES)) {
                LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material block's %.4s chunk is too short.", code);
                return nullptr;
            }
            *payloadBytes = size;
            return chunk;
        }
        offset = end;
    }
}

uint32_t IGrMaterialDataConvertOp(uint32_t stored) {
    static const uint8_t s_ops[16] = {0, 1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 12, 13, 14, 15, 6};
    return stored < 16 ? s_ops[stored] : (uint32_t)GR_TEXOP_LOAD;
}

uint32_t IGrMaterialDataConvertFlags(uint32_t stored) {
    uint32_t f = stored & 0x3;
    if (stored & 0x200000)
        f |= GR_TEXFLAG_MODULATE_2X_ARG;
    f |= (stored & 0x7FFC) << 1;
    if (stored & 0x10000)
        f |= 0x20000;
    if (stored & 0x20000)
        f |= 0x40000;
    if (stored & 0x100000)
        f |= 0x200000;
    uint32_t opBits = f & GR_TEXFLAG_OP_ARG_MASK;
    if (opBits & (opBits - 1))
        f &= ~GR_TEXFLAG_OP_ARG_MASK;
    if ((f & GR_TEXFLAG_ARG_COLOR_MASK) == GR_TEXFLAG_ARG_COLOR_MASK)
        f &= ~GR_TEXFLAG_ARG_COLOR_MASK;
    if ((f & GR_TEXFLAG_ARG_ALPHA_MASK) == GR_TEXFLAG_ARG_ALPHA_MASK)
        f &= ~GR_TEXFLAG_ARG_ALPHA_MASK;
    bool anyArg = (f & (GR_TEXFLAG_ARG_COLOR_MASK | GR_TEXFLAG_ARG_ALPHA_MASK)) != 0;
    if (f & GR_TEXFLAG_OP_ARG_MASK) {
        if (!anyArg)
            f &= ~GR_TEXFLAG_OP_ARG_MASK;
    } else {
        f &= ~0x7Fu;
    }
    return f;
}

uint32_t IGrMaterialDataReadLayers(const uint8_t* chunk, uint32_t payloadBytes,
                                   GrMaterialLayer layers[GR_MMAT_MAX_LAYERS]) {
    uint64_t chunkBytes = 8 + (uint64_t)payloadBytes;
    uint32_t count = ReadU32(chunk + 8);
    if (!count) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material has no layers.");
        return 0;
    }
    if (count > GR_MMAT_MAX_LAYERS) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material has more than %u layers.", GR_MMAT_MAX_LAYERS);
        return 0;
    }
    const uint8_t* arrays[5];
    for (unsigned a = 0; a < 5; ++a) {
        uint64_t field = 12 + 4 * a;
        // The offset counts from the field itself.
        int64_t start = (int64_t)field + (int64_t)(int32_t)ReadU32(chunk + field);
        if (start < 0 || (uint64_t)start + 4ull * count > chunkBytes) {
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material layer array %u lies outside its chunk.", a);
            return 0;
        }
        arrays[a] = chunk + start;
    }
    for (uint32_t i = 0; i < count; ++i) {
        GrMaterialLayer& layer = layers[i];
        layer.op = IGrMaterialDataConvertOp(ReadU32(arrays[0] + 4 * i));
        int32_t uv = (int32_t)ReadU32(arrays[1] + 4 * i);
        layer.uvSet = uv < -3 ? -2 : uv;
        layer.transformIndex = (int32_t)ReadU32(arrays[2] + 4 * i);
        layer.flags = IGrMaterialDataConvertFlags(ReadU32(arrays[3] + 4 * i));
        layer.textureIndex = ReadU32(arrays[4] + 4 * i);
    }
    return count;
}

uint32_t IGrMaterialDataSortOrder(uint32_t sortCode) {
    static const uint8_t s_orders[12] = {1, 2, 3, 4, 7, 5, 6, 10, 11, 15, 16, 9};
    return sortCode < 12 ? s_orders[sortCode] : 2;
}

GrMaterial* IGrMaterialCreateOnData(GrMaterialData* data, uint32_t textureCount, const HGrTexture* texture,
                                    uint32_t texTransformCount, const uint32_t* texTransform,
                                    uint32_t materialFlags) {
    TArray<CIGrTexture*> textures;
    for (uint32_t i = 0; i < textureCount; ++i) {
        CIGrTexture* tex = static_cast<CIGrTexture*>(HandleGetObject(texture[i], GR_TEXTURE_ACCESS_KEY));
        GRMD_CHECK(tex, "tex");
        textures.Add(tex);
    }
    uint32_t invalidFlags = GR_MATERIAL_DATA_INVALID_FLAGS;
    GRMD_CHECK(!(materialFlags & invalidFlags), "!(materialFlags & invalidFlags)");
    GrDataShader* shader = new GrDataShader;
    shader->m_data = data;
    data->IncRef();
    shader->m_flags =
        IGrMaterialTranslateFlags(materialFlags & 0xFFFFFF, 2, false, true) & GR_SHADER_STORED_MASK;
    shader->m_renderTargetMask = IGrTextureSetRenderTargetMask(textureCount, textures.Ptr());
    shader->m_textureCount = textureCount;
    uint32_t largest = 0;
    for (uint32_t i = 0; i < texTransformCount; ++i) {
        shader->m_transformTable.Add(texTransform[i]);
        if (texTransform[i] + 1 > largest)
            largest = texTransform[i] + 1;
    }
    shader->m_transformCount = largest;
    shader->m_transforms = shader->m_transformTable.Ptr();
    shader->m_transformTableCount = shader->m_transformTable.Count();
    // Equal blocks and flags share a shader only with the same transform table and textures'
    // kinds, which its passes and drivers read.
    GrKey key;
    IGrKeyAdd(&key, shader->m_flags);
    IGrKeyAddPointer(&key, data);
    IGrKeyAdd(&key, shader->m_renderTargetMask);
    IGrKeyAdd(&key, textureCount);
    IGrKeyAdd(&key, shader->m_transformTable.Ptr(), shader->m_transformTable.Count());
    GrShader* found = IGrShaderFind(shader, &key, GR_SHADER_KIND_DATA);
    GrTextureSet* set = IGrTextureSetFind(textureCount, textures.Ptr());
    GrMaterial* material = IGrMaterialFind(set, materialFlags, found, 2);
    set->DecRef();
    found->DecRef();
    return material;
}

HGrMaterial GrMaterialCreateFromData(uint32_t bytes, const void* data, uint32_t textureCount,
                                     const HGrTexture* texture, uint32_t texTransformCount,
                                     const uint32_t* texTransform, uint32_t materialFlags) {
    GRMD_CHECK(bytes && data, "bytes && data");
    GRMD_CHECK(!textureCount || texture, "!textureCount || texture");
    GRMD_CHECK(!texTransformCount || texTransform, "!texTransformCount || texTransform");
    GrMaterialData* block = FindBlock(bytes, data);
    GrMaterial* material =
        IGrMaterialCreateOnData(block, textureCount, texture, texTransformCount, texTransform, materialFlags);
    block->DecRef();
    IGrMaterialCompile(material);
    HGrMaterial handle = IGrMaterialCreateHandle(material);
    material->DecRef();
    return handle;
}

void IGrMaterialCompile(GrMaterial* material) {
    GrShader* shaderBase = material->m_shader;
    GRMD_CHECK(shaderBase->IsBinary(), "m_shader->IsBinary()");
    GrDataShader* shader = static_cast<GrDataShader*>(shaderBase);
    GrMaterialData* data = shader->m_data;
    const uint8_t* block;
    uint32_t bytes;
    GetBlock(data, &block, &bytes);
    if (data->m_file) {
        // Still on its way: undrawable until it arrives, then compiled.
        material->m_drawable = 0;
        return;
    }
    material->m_drawable = 1;
    GrMaterialFile* source = data->m_source;
    char16_t name[280] = u"";
    if (source)
        IGrMaterialFileGetPrintableName(source, name, 280);
    Properties props;
    if (!ReadProperties(block, bytes, &props)) {
        material->m_drawable = 0;
        material->m_compiled = 1;
        return;
    }
    shader->m_flags |= props.shaderFlags;
    shader->m_uvSetCount = props.uvSetCount;
    memcpy(data->m_masks, props.masks, sizeof(props.masks));
    GrTextureSet* set = material->m_textureSet;
    uint32_t textures = set->m_texture.Count();
    if (props.textureCount != textures) {
        LOG_WRITE_THROTTLED(LOG_TYPE_DEBUG, "Material expected %u textures but got %u.", props.textureCount,
                            textures);
        if (textures < props.textureCount) {
            material->m_drawable = 0;
            material->m_compiled = 1;
            return;
        }
    }
    if (props.cubeMask != (set->m_cubeMask & 0xFFFF)) {
        if (source)
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Material '%S' texture types 0x%x don't match collage 0x%x!", name,
                                props.cubeMask, set->m_cubeMask);
        else
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Embedded material texture types 0x%x don't match collage 0x%x!",
                                props.cubeMask, set->m_cubeMask);
    }
    uint32_t given = shader->m_transformTable.Count();
    if (props.transformCount != given) {
        LOG_WRITE_THROTTLED(LOG_TYPE_DEBUG, "Material %S expected %u texture transform indices but got %u.", name,
                            props.transformCount, given);
        if (given < props.transformCount) {
            material->m_drawable = 0;
            material->m_compiled = 1;
            return;
        }
    }
    material->m_sortOrder = props.sortOrder;
    material->m_compiled = 1;
}

unsigned IGrMaterialDataGetCount() {
    return s_blocks.Count();
}
