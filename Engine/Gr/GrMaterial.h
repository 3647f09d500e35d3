#pragma once
// Materials: how the surface of a submodel is drawn. The drivers see a material as a texture
// set (driver id kind 0), a shader (kind 7) describing its passes and stages, two flag words
// and a sort order. Materials are immutable and shared: every part lives in a cache of its
// own keyed by content, so equal requests give one material and one set of driver ids.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrDebug.h"  // GR_MATERIAL_DISABLE_CULLING, GR_MATERIAL_SORT_TRIS, GR_SHADER_TRANSLUCENT
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

typedef HandleRec* HGrMaterial;

constexpr uint32_t GR_MATERIAL_ACCESS_KEY = HandleKey("grmt");

// Material flags (the caller's word); the others are the drivers' business.
enum : uint32_t {
    GR_MATERIAL_WAIT_FOR_TEXTURES = 0x2,
    GR_MATERIAL_SORT_TRIS_MIN = 0x20000,
    GR_MATERIAL_SORT_TRIS_AVERAGE = 0x40000,
    GR_MATERIAL_SORT_TRIS_MAX = 0x80000,
    GR_MATERIAL_REVERSE_CULLING = 0x200000,
    GR_MATERIAL_DATA_INVALID_FLAGS = 0x718418,  // never on materials from serialised blocks
};

// Shader flags: what the drivers learn of a shader beyond its passes.
enum : uint32_t {
    GR_SHADER_CULL_DEFAULT = 0x4,
    GR_SHADER_CULL_REVERSED = 0x8,
    GR_SHADER_CULL_NONE = 0x10,
    GR_SHADER_SORT_ORDER_1 = 0x2000,
    GR_SHADER_BUMP = 0x4000,
    GR_SHADER_USES_CONSTANT = 0x20000,
    GR_SHADER_USES_DXTL = 0x40000,
    GR_SHADER_USES_DIFFUSE = 0x80000,
    GR_SHADER_GENERATED_COORDS = 0x100000,
    GR_SHADER_DATA_COORDS = 0x200000,
    GR_SHADER_ORDER_DEPENDENT = 0x400000,
    GR_SHADER_BLENDS_DESTINATION = 0x8000000,
    GR_SHADER_PROGRAM = 0x10000000,
    GR_SHADER_VERTEX_PROGRAM = 0x20000000,
    GR_SHADER_WIREFRAME = 0x40000000,
    GR_SHADER_STORED_MASK = 0xB381B9FE,
};

constexpr uint32_t GR_SORT_DEFAULT = 0;  // the front end chooses; never kept
constexpr uint32_t GR_MATERIAL_SORTS = 17;

// The textures of a material in layer order, each held by one reference.
class GrTextureSet : public CGrIdObject {
public:
    // Every texture is required; the set takes a driver id.
    GrTextureSet(uint32_t count, CIGrTexture* const* textures);
    ~GrTextureSet() override;

    uint32_t m_loaded;  // once every texture was found ready
    TArray<CIGrTexture*> m_texture;
    TArray<uint32_t> m_textureIds;
    unsigned m_switchCount;  // of the texture module when the ids were read
    uint32_t m_cubeMask;     // bit i: texture i is a cube texture
    uint32_t m_hash;
    bool m_cached;
};

// The description of a material's passes; the variants (layers, explicit passes, programs,
// serialised blocks) fill in GetPass.
class GrShader : public CGrIdObject {
public:
    // Takes a driver id at once.
    GrShader(uint32_t flags, uint32_t renderTargetMask, uint32_t uvSetCount, uint32_t transformCount);
    ~GrShader() override;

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
    // The transform table of a serialised-block shader (the driver reads its entries), else none.
    const uint32_t* m_transforms;
    uint32_t m_transformTableCount;
    // The cache's: the content that decides equality, by variant.
    uint32_t m_hash;
    uint32_t m_kind;
    TArray<uint32_t> m_key;
    bool m_cached;

protected:
    // The cached variants take their id when they enter their cache.
    GrShader();
};

class GrMaterial : public CRefObject {
public:
    GrMaterial(GrTextureSet* textureSet, uint32_t flags, GrShader* shader, uint32_t sortOrder);
    ~GrMaterial() override;

    GrTextureSet* m_textureSet;  // reference held
    uint32_t m_flags;
    uint32_t m_compiled;
    GrShader* m_shader;  // reference held
    uint32_t m_sortOrder;
    uint32_t m_drawable;
    uint32_t m_hash;
    bool m_cached;
};

// Creation. Each returns a new handle with one reference on a shared material; the
// arguments are the caller's and stop the program when they are wrong.
HGrMaterial GrMaterialCreate(uint32_t layerCount, const HGrTexture* texture, const uint32_t* texOp,
                             const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                             uint32_t materialFlags, uint32_t sortOrder);
HGrMaterial GrMaterialCreatePasses(uint32_t passCount, const uint32_t* bufferOp, const uint32_t* stageCount,
                                   uint32_t stageTotalCount, const uint32_t* argMask, const HGrTexture* texture,
                                   const uint32_t* texColorOp, const uint32_t* texAlphaOp, const uint32_t* texFlags,
                                   const int32_t* texArray, const int32_t* texTransform, uint32_t materialFlags,
                                   uint32_t sortOrder);
HGrMaterial GrMaterialCreateFromProgram(uint32_t passCount, const HGrMaterialProgram* pixelProgram,
                                        const HGrMaterialProgram* vertexProgram, const uint32_t* textureCount,
                                        const HGrTexture* texture, const uint32_t* texFlags, const int32_t* texArray,
                                        const int32_t* texTransform, const uint32_t* frameBlend,
                                        uint32_t materialFlags, uint32_t sortOrder);
// The same as GrMaterialCreate on texture objects, without handle, checks or trimming.
GrMaterial* IGrMaterialCreate(uint32_t layerCount, CIGrTexture* const* texture, const uint32_t* texOp,
                              const uint32_t* texFlags, const int32_t* texArray, const int32_t* texTransform,
                              uint32_t materialFlags, uint32_t sortOrder);

GrMaterial* IGrMaterialGet(HGrMaterial material);
HGrMaterial IGrMaterialCreateHandle(GrMaterial* material);  // takes its own reference
// 0 while undrawable; with GR_MATERIAL_WAIT_FOR_TEXTURES also while uncompiled or a texture
// is not ready.
uint32_t GrMaterialIsReady(HGrMaterial material);
uint32_t IGrMaterialIsReady(GrMaterial* material);  // the same on the object

// Queries of the device and debug drawing; each compiles the material first when needed.
void IGrMaterialGetDrawInfo(GrMaterial* material, uint32_t* shaderId, uint32_t* shaderFlags,
                            uint32_t* textureSetId, uint32_t* materialFlags, uint32_t* sortOrder);
uint32_t IGrMaterialGetUvSetCount(GrMaterial* material);
uint32_t IGrMaterialGetShaderValue(GrMaterial* material);  // the texture-transform count
uint32_t IGrMaterialIsDrawable(GrMaterial* material);
void IGrMaterialMarkTexturesUsed(GrMaterial* material, uint32_t deviceId, uint32_t selector, int depth);

// Shared with the serialised-block materials.
// Cache keys: the words that decide equality, and their hash.
struct GrKey {
    TArray<uint32_t> words{16};
    uint32_t hash = 2166136261u;
};
void IGrKeyAdd(GrKey* key, uint32_t word);
void IGrKeyAdd(GrKey* key, const uint32_t* words, uint32_t count);  // the count, then the words
void IGrKeyAddPointer(GrKey* key, const void* pointer);
enum : uint32_t {
    GR_SHADER_KIND_LAYERS = 1,
    GR_SHADER_KIND_PASSES = 2,
    GR_SHADER_KIND_PROGRAMS = 3,
    GR_SHADER_KIND_DATA = 4,
};
// The cached shader equal to fresh by key (fresh is destroyed), or fresh, given its id as it
// enters the cache; one reference either way.
GrShader* IGrShaderFind(GrShader* fresh, GrKey* key, uint32_t kind);
// The shader bits of material flags; data: the few a serialised block takes.
uint32_t IGrMaterialTranslateFlags(uint32_t materialFlags, uint32_t sortOrder, bool program, bool data);
// The per-layer flag checks of layer materials; strict stops on a failure, else returns false.
bool IGrMaterialCheckLayerFlags(uint32_t layerCount, const uint32_t* texFlags, bool strict);
GrTextureSet* IGrTextureSetFind(uint32_t count, CIGrTexture* const* textures);  // one reference
void IGrTextureSetRefresh(GrTextureSet* set);
uint32_t IGrTextureSetRenderTargetMask(uint32_t count, CIGrTexture* const* textures);
// Finds the material equal to {set, flags, shader, order} or makes it; one reference.
GrMaterial* IGrMaterialFind(GrTextureSet* set, uint32_t flags, GrShader* shader, uint32_t sortOrder);
// Serialised-block materials: reads the block's properties into the material.
void IGrMaterialCompile(GrMaterial* material);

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
