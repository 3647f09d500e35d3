#include "Engine/Model/ModelMtl.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrMaterialData.h"
#include "Engine/Gr/GrMaterialFile.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtlBlocks.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelTex.h"

#include <string.h>

#include <vector>

namespace {

constexpr uint32_t FLAGS_MODULATE_DIFFUSE = 0x22;
constexpr uint32_t MODE_FLAG_TRADED = 0x2000;
constexpr uint32_t MIP_VIEW_LAYER_FLAG = 0x10000;
constexpr uint32_t IMPOSTOR_MATERIAL_FLAG = 0x10;
constexpr uint32_t NO_MODE_FILE_FLAG = 0x4000;
constexpr uint32_t PASS_STAGE_FLAG = 0x80000;
constexpr uint32_t PROGRAM_SORT = 15;
constexpr uint32_t MODEL_MTL_GLOW_FLAGS = 0x1800000;

// The layers of one material, gathered for a way of building it.
struct Layers {
    uint32_t count = 0;
    HGrTexture textures[MODEL_MTL_LAYERS_MAX + 1] = {};
    uint32_t ops[MODEL_MTL_LAYERS_MAX + 1] = {};
    uint32_t flags[MODEL_MTL_LAYERS_MAX + 1] = {};
    int32_t args[MODEL_MTL_LAYERS_MAX + 1] = {};
    int32_t transforms[MODEL_MTL_LAYERS_MAX + 1] = {};
};

bool ProgramsMetric(uint32_t* metric) {
    *metric = 0;
    const uint32_t device = GrDeviceGetDefaultId();
    uint32_t mode = 0;
    if (device == DDI_INVALID_ID || !IGrDeviceGetMode(device, &mode))
        return false;
    return IGrDeviceGetMetric(device, MODEL_MTL_METRIC_PROGRAMS, metric);
}

// A material the device cannot draw goes; without a device there is nothing to ask.
HGrMaterial Validated(HGrMaterial material) {
    if (!material || GrDeviceGetDefaultId() == DDI_INVALID_ID)
        return material;
    if (GrDeviceValidateMaterial(nullptr, material))
        return material;
    HandleClose(material);
    return nullptr;
}

HGrTexture LayerTexture(ModelGeometry* g, const HGrTexture* blitTexs, uint32_t slotWord, uint32_t pathWord) {
    const uint32_t index = pathWord & MODEL_TEX_PATH_INDEX;
    if (index >= g->texturePaths.count)
        return ModelTexGetMissing();
    const uint32_t slot = slotWord & MODEL_TEX_SLOT;
    if (slot < MODEL_NUM_TEX_BLITIDS && blitTexs[slot])
        return blitTexs[slot];
    return ModelTexGetBase(g, index);
}

HGrMaterial Error() {
    return HandleDuplicate(ModelTexGetDefaults().error);
}

uint32_t SortTranslucent(uint32_t sortOrder) {
    return sortOrder == MODEL_MTL_TRANSLUCENT_SORT ? PROGRAM_SORT : MODEL_MTL_TRANSLUCENT_SORT;
}

struct Stage {
    uint32_t word, layer, colourOp, alphaOp, flags;
};

// The graphics layer takes passes only over texture sets from 0 without a gap; stages of
// other sets (as effect or model data may give) make no material this way.
bool UvSetsFromZero(const Layers& l, const Stage* stages, uint32_t total) {
    uint32_t bits = 0;
    int32_t highest = -1;
    for (uint32_t s = 0; s < total; ++s) {
        const int32_t set = l.args[stages[s].layer];
        if (set < 0 || set == GR_STAGE_NO_UV_SET)
            continue;
        if (set >= 32)
            return false;
        bits |= 1u << set;
        highest = set > highest ? set : highest;
    }
    return highest < 0 || bits == (highest == 31 ? 0xFFFFFFFFu : (1u << (highest + 1)) - 1);
}

HGrMaterial CreateStages(const Layers& l, uint32_t passCount, const uint32_t* bufferOps, const uint32_t* stageCounts,
                         const Stage* stages, uint32_t mtlFlags, uint32_t sortOrder) {
    uint32_t total = 0;
    for (uint32_t p = 0; p < passCount; ++p)
        total += stageCounts[p];
    if (!UvSetsFromZero(l, stages, total))
        return nullptr;
    std::vector<uint32_t> words(total), colourOps(total), alphaOps(total), flags(total);
    std::vector<HGrTexture> textures(total);
    std::vector<int32_t> args(total), transforms(total);
    for (uint32_t s = 0; s < total; ++s) {
        const Stage& st = stages[s];
        words[s] = st.word;
        textures[s] = l.textures[st.layer];
        colourOps[s] = st.colourOp;
        alphaOps[s] = st.alphaOp;
        flags[s] = st.flags;
        args[s] = l.args[st.layer];
        transforms[s] = l.transforms[st.layer];
    }
    return Validated(GrMaterialCreatePasses(passCount, bufferOps, stageCounts, total, words.data(), textures.data(),
                                            colourOps.data(), alphaOps.data(), flags.data(), args.data(),
                                            transforms.data(), mtlFlags, sortOrder));
}

HGrMaterial CreateLayers(const Layers& l, uint32_t mtlFlags, uint32_t sortOrder) {
    return ModelMtlCreateLayers(l.count, l.textures, l.ops, l.flags, l.args, l.transforms, mtlFlags, sortOrder);
}

HGrMaterial CreatePasses(const Layers& l, uint32_t mtlFlags, uint32_t sortOrder, bool translucent,
                         const MmetEffect* record) {
    return ModelMtlCreatePasses(l.count, l.textures, l.ops, l.flags, l.args, l.transforms, mtlFlags, sortOrder,
                                translucent, record && (record->flags & MMET_EFFECT_KEEP_OPAQUE));
}

// The program path: the material blocks on devices that draw them, the glow program on
// those that also run pixel programs of their own, else (or when neither applies or the
// device refuses the result) the multi-pass emulation.
HGrMaterial CreateProgram(const Layers& l, uint32_t mtlFlags, uint32_t sortOrder, const MmetEffect* record,
                          bool translucent) {
    uint32_t metric = 0;
    ProgramsMetric(&metric);
    const bool blendInto = sortOrder != 2 || translucent;
    const int mode = ModelGetMaterialMode();
    uint32_t transforms[MODEL_MTL_LAYERS_MAX + 1];
    for (uint32_t k = 0; k < l.count; ++k)
        transforms[k] = (uint32_t)l.transforms[k];
    if ((metric & MODEL_MTL_METRIC_BLOCKS) && !(metric & MODEL_MTL_METRIC_GLOW)) {
        int32_t block = -1;
        if (l.count == 2)
            block = blendInto ? (mode ? MODEL_MTL_BLOCK_BLEND_MODE : MODEL_MTL_BLOCK_BLEND)
                              : (mode ? MODEL_MTL_BLOCK_OPAQUE_MODE : MODEL_MTL_BLOCK_OPAQUE);
        else if (l.count == 3 && l.ops[2] == GR_TEXOP_MODULATE_2X && mode)
            block = MODEL_MTL_BLOCK_THREE;
        if (block >= 0) {
            uint32_t bytes = 0;
            const uint8_t* data = ModelMtlGetBlock((uint32_t)block, &bytes);
            if (HGrMaterial m = Validated(
                    GrMaterialCreateFromData(bytes, data, l.count, l.textures, l.count, transforms, mtlFlags)))
                return m;
        }
    } else if ((metric & MODEL_MTL_METRIC_BLOCKS) && (metric & MODEL_MTL_METRIC_GLOW) && l.count == 2) {
        const HGrMaterialProgram glow = ModelTexGetGlowProgram();
        const uint32_t textureCount = 2;
        const uint32_t frameBlend = blendInto ? GR_TEXOP_BLEND : GR_TEXOP_LOAD;
        if (glow)
            if (HGrMaterial m = Validated(GrMaterialCreateFromProgram(
                    1, &glow, nullptr, &textureCount, l.textures, l.flags, l.args, l.transforms, &frameBlend,
                    mtlFlags | MODEL_MTL_GLOW_FLAGS, sortOrder)))
                return m;
    }
    return CreatePasses(l, mtlFlags, sortOrder, translucent, record);
}

// The layers of layered material i, on its textures by the layer rule.
void Gather(ModelGeometry* g, const CModelMtls* set, uint32_t first, uint32_t count, Layers* l) {
    const ModelLayeredMtls& m = g->m_layeredMtls;
    l->count = count;
    for (uint32_t k = 0; k < count; ++k) {
        const uint32_t at = first + k;
        l->textures[k] = LayerTexture(g, set->blitTexs, m.shaders[0][at], m.shaders[6][at]);
        l->flags[k] = m.shaders[1][at];
        l->args[k] = (int32_t)m.shaders[2][at];
        l->transforms[k] = (int32_t)m.shaders[4][at];
        l->ops[k] = m.shaders[5][at] < GR_TEXOP_FIRST_EFFECT ? m.shaders[5][at] : GR_TEXOP_LOAD;
    }
}

HGrMaterial PlainLayered(const ModelLayeredMtl& mtl, const Layers& l, const MmetEffect* record, bool translucent) {
    HGrMaterial material = nullptr;
    if (mtl.pixelShaderId == 1 || mtl.pixelShaderId == 2)
        material = CreateProgram(l, mtl.flags, mtl.sortOrder, record, translucent);
    if (!material)
        material = CreateLayers(l, mtl.flags, mtl.sortOrder);
    return material;
}

HGrMaterial TranslucentLayered(const ModelLayeredMtl& mtl, const Layers& l) {
    const int mode = ModelGetMaterialMode();
    if (mtl.pixelShaderId == 1 || mtl.pixelShaderId == 2)
        if (HGrMaterial m = CreateProgram(l, mtl.flags, PROGRAM_SORT, nullptr, true))
            return m;
    bool any22 = false;
    for (uint32_t k = 0; k < l.count; ++k)
        any22 = any22 || (l.flags[k] & FLAGS_MODULATE_DIFFUSE) == FLAGS_MODULATE_DIFFUSE;
    const uint32_t op0 = l.count ? l.ops[0] : 0;
    const bool alphaFirst = op0 == 1 || op0 == 2 || op0 == 7 || op0 == 8;
    bool onePass = l.count && l.count <= 4 && (op0 == 0 || alphaFirst);
    for (uint32_t k = 1; k < l.count; ++k)
        onePass = onePass && (l.ops[k] == 13 || l.ops[k] == 14);
    if (onePass) {
        Stage stages[4];
        uint32_t n = 0;
        stages[n++] = {op0 ? (any22 ? 0x603u : 0x203u) : (any22 ? 0x621u : 0x221u), 0,
                       any22 ? (mode ? 14u : 13u) : 0u, 13, l.flags[0] & ~0x4007Bu};
        for (uint32_t k = 1; k < l.count; ++k)
            if ((l.flags[k] & 0x200022) != 0x200022)
                stages[n++] = {1, k, l.ops[k], 16, l.flags[k] & ~0x4007Bu};
        const uint32_t bufferOp = GR_TEXOP_BLEND;
        const uint32_t sort = mtl.sortOrder == MODEL_MTL_TRANSLUCENT_SORT || alphaFirst ? PROGRAM_SORT
                                                                                        : MODEL_MTL_TRANSLUCENT_SORT;
        if (HGrMaterial m = CreateStages(l, 1, &bufferOp, &n, stages, mtl.flags, sort))
            return m;
    }
    if (l.count == 2 && l.ops[0] == 0 && l.ops[1] == 5 &&
        (l.flags[1] & FLAGS_MODULATE_DIFFUSE) == FLAGS_MODULATE_DIFFUSE) {
        const Stage stages[2] = {{0xC03, 1, mode ? 14u : 13u, 0, l.flags[1] & ~0x7Bu}, {9, 0, 19, 0, l.flags[0] & ~0x7Bu}};
        const uint32_t bufferOp = GR_TEXOP_BLEND, n = 2;
        if (HGrMaterial m = CreateStages(l, 1, &bufferOp, &n, stages, mtl.flags, SortTranslucent(mtl.sortOrder)))
            return m;
    }
    bool allAdd = l.count > 0;
    for (uint32_t k = 0; k < l.count; ++k)
        allAdd = allAdd && l.ops[k] == 3 && !(l.flags[k] & 0x7);
    if (allAdd) {
        Layers added = l;
        for (uint32_t k = 0; k < l.count; ++k) {
            added.ops[k] = 4;
            added.flags[k] |= 0x12;
        }
        if (HGrMaterial m = CreateLayers(added, mtl.flags, SortTranslucent(mtl.sortOrder)))
            return m;
    }
    return PlainLayered(mtl, l, nullptr, false);
}

HGrMaterial ImpostorLayered(const ModelLayeredMtl& mtl, const Layers& base) {
    Layers l = base;
    const uint32_t flags = mtl.flags | IMPOSTOR_MATERIAL_FLAG;
    // The clear layer that marks the sheet's alpha; a material already at the limit has no
    // room for it.
    if (l.count < MODEL_MTL_LAYERS_MAX) {
        const uint32_t k = l.count++;
        l.textures[k] = ModelTexGetDefaults().clear;
        l.ops[k] = GR_TEXOP_ALPHA_TEST;
        l.flags[k] = 0;
        l.args[k] = -1;
        l.transforms[k] = 0;
    }
    if (mtl.pixelShaderId == 1 || mtl.pixelShaderId == 2)
        if (HGrMaterial m = CreateProgram(l, flags, mtl.sortOrder, nullptr, false))
            return m;
    if (l.ops[0]) {
        if (HGrMaterial m = CreateLayers(l, flags, 0))
            return m;
    }
    Layers one;
    one.count = 1;
    one.textures[0] = ModelTexGetWhite();
    one.ops[0] = l.ops[0];
    one.flags[0] = l.flags[0];
    one.args[0] = l.args[0];
    one.transforms[0] = l.transforms[0];
    return CreateLayers(one, flags, 0);
}

// A material without layers draws white in the lit colour, times the model's colour.
HGrMaterial LitWhite(const ModelLayeredMtl& mtl) {
    Layers l;
    l.count = 2;
    l.textures[0] = l.textures[1] = ModelTexGetWhite();
    l.ops[0] = GR_TEXOP_LOAD;
    l.flags[0] = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_DIFFUSE;
    l.ops[1] = GR_TEXOP_MODULATE;
    l.flags[1] = GR_TEXFLAG_MODULATE_ARG | GR_TEXFLAG_ARG_COLOR_CONSTANT;
    return CreateLayers(l, mtl.flags, mtl.sortOrder);
}

void LogNoEffect(uint32_t key, uint32_t type) {
    LogWrite(type, "no effect found for 0x%x", key);
}

// Where a binary material's texture entries and transform entries start.
void BinaryBases(const ModelGeometry* g, uint32_t b, uint32_t* texBase, uint32_t* uvBase) {
    *texBase = *uvBase = 0;
    for (uint32_t i = 0; i < b; ++i) {
        *texBase += g->m_binaryMtls.mtls[i].textureCount;
        *uvBase += g->m_binaryMtls.mtls[i].uvAnimCount;
    }
}

// A binary material from a file: the model's own (folder of the model file) or the one an
// effect entry names (art root). A file that gives no material is logged and draws the error
// material.
HGrMaterial BinaryFromFile(const char16_t* path, const std::vector<HGrTexture>& textures,
                           const std::vector<uint32_t>& transforms, uint32_t flags) {
    HGrMaterial material =
        GrMaterialCreateFromFile(path, (uint32_t)textures.size(), textures.empty() ? nullptr : textures.data(),
                                 (uint32_t)transforms.size(), transforms.empty() ? nullptr : transforms.data(), flags);
    if (!material) {
        LogWrite(LOG_TYPE_ERROR, "Model material '%S' cannot be made; it draws as the error material", path);
        return Error();
    }
    return material;
}

HGrMaterial BinaryMaterial(ModelGeometry* g, CModelMtls* set, uint32_t b, uint32_t key, bool mipView,
                           const MmetEntry** entryOut) {
    const ModelBinaryMtls& bin = g->m_binaryMtls;
    const ModelBinaryMtl& mtl = bin.mtls[b];
    uint32_t texBase, uvBase;
    BinaryBases(g, b, &texBase, &uvBase);
    auto ownTexture = [&](uint32_t i) -> HGrTexture {
        if (i >= mtl.textureCount || texBase + i >= bin.textureCount)
            return ModelTexGetMissing();
        const ModelBinaryTexture& t = bin.textures[texBase + i];
        if (mipView)
            return ModelTexGetMipTinted(g, t.texValue & MODEL_TEX_PATH_INDEX);
        return LayerTexture(g, set->blitTexs, t.texSlot, t.texValue);
    };
    std::vector<uint32_t> transforms;
    for (uint32_t i = 0; i < mtl.uvAnimCount && uvBase + i < bin.uvAnimCount; ++i)
        transforms.push_back(bin.uvAnims[uvBase + i].build);
    const uint32_t flags = mtl.flags | set->flags | (ModelGetMaterialMode() ? 0 : NO_MODE_FILE_FLAG);
    std::vector<HGrTexture> textures;
    *entryOut = nullptr;
    ModelEffectTable* table = ModelEffectGetTable(g);
    if (key && !mipView) {
        const MmetEntry* entry = nullptr;
        char16_t relative[MODEL_PATH_MAX];
        switch (ModelEffectFindEntry(table, key, g, b, &entry, relative, MODEL_PATH_MAX)) {
        case MODEL_EFFECT_ENTRY_FOUND: {
            *entryOut = entry;
            set->effectData = &table->data;
            for (size_t i = 0; i < entry->texTypes.size(); ++i)
                textures.push_back(entry->texTypes[i] == MMET_ENTRY_TEX_TABLE ? table->textures[entry->texIndices[i]]
                                                                            : ownTexture(entry->texIndices[i]));
            char16_t path[MODEL_PATH_MAX];
            if (table->data.ByFileId())
                MakeArchiveFilePath(path, entry->fileId);
            else
                PathCombine(path, MODEL_PATH_MAX, ModelTexGetArtRoot(), entry->path.c_str());
            return BinaryFromFile(path, textures, transforms, flags);
        }
        case MODEL_EFFECT_ENTRY_NOT_RELATIVE: {
            char name[MODEL_PATH_MAX * 3];
            ModelFilePrintName(g->name, name, sizeof(name));
            LogWrite(LOG_TYPE_PERF, "unable to create effect key for model %s", name);
            return Error();
        }
        case MODEL_EFFECT_ENTRY_NO_MATERIAL: {
            const char16_t* file = mtl.fileIndex < g->materialPaths.count ? g->materialPaths.names[mtl.fileIndex] : u"";
            if (table->data.ByFileId()) {
                unsigned stream = 0;
                LogWrite(LOG_TYPE_PERF, "binary material 0x%x lacks effect entry for for 0x%x",
                         ExtractArchiveFileId(file, &stream), key);
            } else {
                LogWrite(LOG_TYPE_PERF, "binary material '%S' lacks effect entry for 0x%x", relative, key);
            }
            return Error();
        }
        case MODEL_EFFECT_ENTRY_NO_RECORD:
            // Without a record the material is its own, as for key 0.
            break;
        }
    }
    for (uint32_t i = 0; i < mtl.textureCount; ++i)
        textures.push_back(ownTexture(i));
    if (mtl.fileIndex >= g->materialPaths.count) {
        LogWrite(LOG_TYPE_ERROR, "Model binary material %u names no material file; it draws as the error material", b);
        return Error();
    }
    char16_t path[MODEL_PATH_MAX];
    ModelTexResolveName(path, MODEL_PATH_MAX, g->name, g->materialPaths.names[mtl.fileIndex]);
    return BinaryFromFile(path, textures, transforms, flags);
}

void AppendRange(CModelMtls* set, const ModelBinaryMtl& mtl, uint32_t constCount) {
    for (uint32_t c = mtl.firstConst; c < mtl.endConst && c < constCount; ++c)
        set->animIndices.push_back(c);
}

void AppendEntryConstants(CModelMtls* set, const MmetEntry* entry, const ModelBinaryMtl& mtl, uint32_t constCount) {
    const uint32_t first = mtl.firstConst < constCount ? mtl.firstConst : 0;
    for (const MmetParam& p : entry->params)
        if (p.type == MMET_PARAM_ANIMATED && (uint64_t)p.value + first < constCount)
            set->animIndices.push_back(p.value + first);
}

}  // namespace

HGrMaterial ModelMtlCreateLayers(uint32_t count, const HGrTexture* textures, const uint32_t* ops,
                                 const uint32_t* flags, const int32_t* args, const int32_t* transforms,
                                 uint32_t materialFlags, uint32_t sortOrder) {
    if (!count || count > MODEL_MTL_LAYERS_MAX + 1)
        return nullptr;
    uint32_t f[MODEL_MTL_LAYERS_MAX + 1];
    memcpy(f, flags, count * sizeof(uint32_t));
    if (ModelGetMaterialMode()) {
        bool changed = false;
        for (uint32_t k = 0; k < count; ++k)
            if ((f[k] & FLAGS_MODULATE_DIFFUSE) == FLAGS_MODULATE_DIFFUSE) {
                f[k] = (f[k] & ~GR_TEXFLAG_MODULATE_ARG) | GR_TEXFLAG_MODULATE_2X_ARG;
                changed = true;
            }
        if (changed)
            materialFlags |= MODE_FLAG_TRADED;
    }
    if (!IGrMaterialCheckLayerFlags(count, f, false))
        memset(f, 0, sizeof(f));
    return GrMaterialCreate(count, textures, ops, f, args, transforms, materialFlags, sortOrder);
}

HGrMaterial ModelMtlCreatePasses(uint32_t count, const HGrTexture* textures, const uint32_t* ops,
                                 const uint32_t* flags, const int32_t* args, const int32_t* transforms,
                                 uint32_t materialFlags, uint32_t sortOrder, bool translucent, bool keepOpaque) {
    if (count < 2)
        return nullptr;
    Layers l;
    l.count = count < MODEL_MTL_LAYERS_MAX ? count : MODEL_MTL_LAYERS_MAX;
    memcpy(l.textures, textures, l.count * sizeof(HGrTexture));
    memcpy(l.ops, ops, l.count * sizeof(uint32_t));
    memcpy(l.flags, flags, l.count * sizeof(uint32_t));
    if (args)
        memcpy(l.args, args, l.count * sizeof(int32_t));
    if (transforms)
        memcpy(l.transforms, transforms, l.count * sizeof(int32_t));
    const int mode = ModelGetMaterialMode();
    const uint32_t b = sortOrder != 2 || translucent ? GR_TEXOP_BLEND : GR_TEXOP_LOAD;
    auto bufferOp = [](uint32_t op) { return op == GR_TEXOP_ADD ? GR_TEXOP_ADD_WEIGHTED : op; };
    auto alphaOf = [](uint32_t op) { return op == GR_TEXOP_BLEND ? 21u : 16u; };
    const bool e = keepOpaque;
    Stage stages[5];
    uint32_t bufferOps[3], stageCounts[3], passes = 0;
    if (count == 2) {
        bufferOps[0] = b;
        stageCounts[0] = 1;
        stages[0] = {0x603, 1, 14, 14, l.flags[1]};
        passes = 1;
    } else {
        bufferOps[0] = b;
        stageCounts[0] = 1;
        stages[0] = {0xC03, 1, mode ? 14u : 13u, 14, l.flags[1]};
        const uint32_t f1 = l.flags[1] | PASS_STAGE_FLAG;
        if (count == 3) {
            bufferOps[1] = bufferOp(l.ops[2]);
            stageCounts[1] = 2;
            stages[1] = {e ? 0x303u : 3u, 2, e ? 13u : 0u, alphaOf(l.ops[2]), l.flags[2] | PASS_STAGE_FLAG};
            stages[2] = {2, 1, 16, 14, f1};
            passes = 2;
        } else {
            bufferOps[1] = bufferOp(l.ops[2]);
            stageCounts[1] = 2;
            stages[1] = {3, 2, 0, alphaOf(l.ops[2]), l.flags[2] | PASS_STAGE_FLAG};
            stages[2] = {2, 1, 16, 14, f1};
            bufferOps[2] = bufferOp(l.ops[3]);
            stageCounts[2] = 2;
            stages[3] = {e ? 0x303u : 3u, 3, e ? 13u : 0u, alphaOf(l.ops[3]), l.flags[3] | PASS_STAGE_FLAG};
            stages[4] = {2, 1, 16, 14, f1};
            passes = 3;
        }
    }
    return CreateStages(l, passes, bufferOps, stageCounts, stages, materialFlags, sortOrder);
}

void ModelMtlBuildSet(CModelMtls* set, uint32_t texAnimCount) {
    ModelGeometry* g = set->geometry;
    const uint32_t key = set->key;
    const ModelLayeredMtls& layered = g->m_layeredMtls;
    const ModelBinaryMtls& binary = g->m_binaryMtls;
    ModelEffectTable* table = ModelEffectGetTable(g);
    const ModelTexDefaults& defaults = ModelTexGetDefaults();
    uint32_t first = 0;
    for (uint32_t i = 0; i < layered.mtlCount; ++i) {
        const ModelLayeredMtl& mtl = layered.mtls[i];
        const uint32_t count = mtl.shaderCount;
        HGrMaterial& out = set->mtls[i];
        if (key == MODEL_MTL_KEY_COMPLEXITY_VIEW) {
            out = HandleDuplicate(defaults.debugWhite);
        } else if (!count) {
            out = LitWhite(mtl);
        } else if (count > MODEL_MTL_LAYERS_MAX || !layered.shaders[0] ||
                   (uint64_t)first + count > layered.shaderCount) {
            LogWrite(LOG_TYPE_ERROR, "Model layered material %u has %u layers; it draws as the error material", i, count);
            out = Error();
        } else {
            Layers l;
            Gather(g, set, first, count, &l);
            switch (key) {
            case MODEL_MTL_KEY_TRANSLUCENT:
                out = TranslucentLayered(mtl, l);
                break;
            case MODEL_MTL_KEY_IMPOSTOR:
                out = ImpostorLayered(mtl, l);
                break;
            case MODEL_MTL_KEY_MIP_VIEW:
                for (uint32_t k = 0; k < count; ++k) {
                    l.textures[k] = ModelTexGetMipTinted(g, layered.shaders[6][first + k] & MODEL_TEX_PATH_INDEX);
                    l.flags[k] |= MIP_VIEW_LAYER_FLAG;
                }
                out = CreateLayers(l, mtl.flags, mtl.sortOrder);
                break;
            default: {
                const MmetEffect* record = nullptr;
                bool failed = false;
                if (key && mtl.sortOrder != MODEL_MTL_TRANSLUCENT_SORT && l.ops[0] != GR_TEXOP_ADD) {
                    if (!ModelEffectAppendLayers(table, key, &l.count, l.textures, l.ops, l.flags, l.args,
                                                 l.transforms, texAnimCount, &set->outFlags, &record)) {
                        LogNoEffect(key, LOG_TYPE_PERF);
                        failed = true;
                    } else {
                        set->effectData = &table->data;
                    }
                }
                out = failed ? Error() : PlainLayered(mtl, l, record, false);
                break;
            }
            }
            if (!out) {
                LogWrite(LOG_TYPE_ERROR, "Model layered material %u cannot be made; it draws as the error material", i);
                out = Error();
            }
        }
        first += count;
    }
    for (uint32_t b = 0; b < binary.mtlCount; ++b) {
        const uint32_t index = layered.mtlCount + b;
        const ModelBinaryMtl& mtl = binary.mtls[b];
        set->animStart[index] = (uint32_t)set->animIndices.size();
        if (key == MODEL_MTL_KEY_COMPLEXITY_VIEW) {
            set->mtls[index] = HandleDuplicate(defaults.debugWhite);
        } else {
            const MmetEntry* entry = nullptr;
            const bool mip = key == MODEL_MTL_KEY_MIP_VIEW;
            set->mtls[index] = BinaryMaterial(g, set, b, key, mip, &entry);
            set->effectEntries[index] = entry;
            if (mip) {
                AppendRange(set, mtl, binary.constCount);
            } else if (key != MODEL_MTL_KEY_IMPOSTOR) {
                if (key != MODEL_MTL_KEY_TRANSLUCENT) {
                    const MmetEffect* record = key && table->loaded ? table->data.FindEffect(key) : nullptr;
                    if (record && (record->flags & MMET_EFFECT_KEEP_OPAQUE))
                        set->outFlags |= MODEL_INSTANCE_FLAG_MATERIAL_MODE_2;
                }
                if (entry)
                    AppendEntryConstants(set, entry, mtl, binary.constCount);
                else if (key != MODEL_MTL_KEY_TRANSLUCENT)
                    AppendRange(set, mtl, binary.constCount);
            }
        }
        set->animEnd[index] = (uint32_t)set->animIndices.size();
    }
    if (key == MODEL_MTL_KEY_TRANSLUCENT)
        set->outFlags |= MODEL_MTLS_OUT_TRANSLUCENT;
}

uint32_t ModelMtlComplexityColour(uint32_t n) {
    if (n > 15)
        n = 15;
    uint32_t r, gr, b;
    if (n <= 5) {
        r = 255 - 51 * n;
        gr = 255;
        b = 255 - 51 * n;
    } else if (n <= 10) {
        r = 51 * (n - 5);
        gr = 255;
        b = 0;
    } else {
        r = 255;
        gr = 255 - 51 * (n - 10);
        b = 0;
    }
    return 0xFF000000u | (r & 0xFF) << 16 | (gr & 0xFF) << 8 | (b & 0xFF);
}

// The geoset and cloth submodels, which the colour of the views and parameter 0 reaches.
static void ColourSolid(CModel* m, uint32_t colour) {
    if (!m->m_grModel)
        return;
    const ModelGeometry* g = m->m_geom;
    for (uint32_t i = 0; i < g->m_geoCount; ++i)
        GrModelSetSubmodelColor(m->m_grModel, i, colour);
    for (uint32_t i = 0; i < m->m_iCloths.Count(); ++i)
        GrModelSetSubmodelColor(m->m_grModel, g->m_geoCount + m->m_clouds.Count() + i, colour);
}

void IModelMtlColourByComplexity(CModel* m) {
    const ModelGeometry* g = m->m_geom;
    const uint64_t n = (uint64_t)g->m_geoCount + g->cloudCount + g->m_clothCount + g->m_lightningSystemCount +
                       g->m_streakCount;
    ColourSolid(m, ModelMtlComplexityColour(n > 15 ? 15 : (uint32_t)n));
}

void IModelMtlColourFromParam(CModel* m) {
    float rgb[3];
    memcpy(rgb, m->m_materialParams[0], sizeof(rgb));
    auto byte = [](float v) -> uint32_t {
        const float s = v * 255;
        return s <= 0 ? 0 : s >= 255 ? 255 : (uint32_t)s;
    };
    ColourSolid(m, 0xFF000000u | byte(rgb[0]) << 16 | byte(rgb[1]) << 8 | byte(rgb[2]));
}

static bool UsesTranslucent(const CModel* m, uint32_t alpha) {
    return alpha < 255 && !(m->m_flags & MODEL_INSTANCE_FLAG_MATERIAL_MODE_2) && m->m_iTranslucentMtls;
}

static void ApplySubmodel(CModel* m, uint32_t s, const CModelMtls* set) {
    const uint32_t index = m->m_submodelMtls[s];
    ASSERT(index < set->mtlCount && set->mtls[index]);  // "mtls[mtlIndex]"
    GrModelSetMaterial(m->m_grModel, s, set->mtls[index]);
}

void IModelMtlsApply(CModel* m) {
    if (!m->m_grModel || !m->m_iOpaqueMtls)
        return;
    const ModelGeometry* g = m->m_geom;
    const uint32_t cloths = g->m_geoCount + m->m_clouds.Count();
    const bool translucent = UsesTranslucent(m, m->m_drawAlpha);
    for (uint32_t s = 0; s < m->m_submodelMtls.Count(); ++s) {
        const bool solid = s < g->m_geoCount || (s >= cloths && s < cloths + m->m_iCloths.Count());
        ApplySubmodel(m, s, solid && translucent ? m->m_iTranslucentMtls : m->m_iOpaqueMtls);
    }
}

void IModelMtlsOnAlpha(CModel* m, uint32_t oldAlpha, uint32_t newAlpha) {
    if (oldAlpha == newAlpha || (oldAlpha != 255 && newAlpha != 255) || !m->m_grModel || !m->m_iOpaqueMtls)
        return;
    const ModelGeometry* g = m->m_geom;
    const CModelMtls* set = UsesTranslucent(m, newAlpha) ? m->m_iTranslucentMtls : m->m_iOpaqueMtls;
    const uint32_t cloths = g->m_geoCount + m->m_clouds.Count();
    for (uint32_t s = 0; s < g->m_geoCount && s < m->m_submodelMtls.Count(); ++s)
        ApplySubmodel(m, s, set);
    for (uint32_t c = 0; c < m->m_iCloths.Count() && cloths + c < m->m_submodelMtls.Count(); ++c)
        ApplySubmodel(m, cloths + c, set);
}

void IModelSetMaterialParam(CModel* m, uint32_t index, const uint32_t words[4]) {
    switch (index) {
    case 0:
    case 1:
    case 2:
        memcpy(m->m_materialParams[index], words, 4 * sizeof(uint32_t));
        break;
    case 3:
        memcpy(m->m_colour, words, 3 * sizeof(uint32_t));
        memcpy(&m->m_colourScale, words + 3, sizeof(uint32_t));
        break;
    default:
        ASSERT(!"No valid case for switch variable 'param'");
        return;
    }
    if (!(m->m_flags & MODEL_INSTANCE_FLAG_BUILT))
        return;
    if (index == 0 && (m->m_flags & MODEL_INSTANCE_FLAG_MATERIAL_MODE_2))
        IModelMtlColourFromParam(m);
    else if (index == 3)
        m->m_flags |= MODEL_INSTANCE_FLAG_ALPHA_DIRTY;
}

void ModelSetMaterialParam(HModel model, uint32_t index, const uint32_t words[4]) {
    IModelSetMaterialParam(IModelGet(model), index, words);
}

bool IModelSetMaterialDebugMode(CModel* m, uint32_t mode) {
    if (mode > 2)
        return false;
    if (mode == 2)
        m->m_flags &= ~MODEL_INSTANCE_FLAG_MATERIAL_MODE_2;
    if (m->m_geom && (m->m_flags & MODEL_INSTANCE_FLAG_BUILT)) {
        const uint32_t key = mode == 0 ? IModelEffectKey(m) : mode == 1 ? MODEL_MTL_KEY_MIP_VIEW
                                                                        : MODEL_MTL_KEY_COMPLEXITY_VIEW;
        ModelMtlsGet(m->m_geom, key, m->m_blitTexs, m->m_skel->texAnimCount, &m->m_flags, &m->m_iOpaqueMtls);
        if (mode == 2)
            IModelMtlColourByComplexity(m);
    }
    m->m_materialDebugMode = mode;
    IModelMtlsApply(m);
    if (m->m_materialDebugMode == 2)
        m->m_flags |= MODEL_INSTANCE_FLAG_MATERIAL_MODE_2;
    return true;
}

bool ModelSetMaterialDebugMode(HModel model, uint32_t mode) {
    return IModelSetMaterialDebugMode(IModelGet(model), mode);
}

bool IModelMtlsReady(const CModel* m) {
    if (ModelGetFullTexturesCount())
        return true;
    if (!m->m_iOpaqueMtls)
        return false;
    for (uint32_t s = 0; s < m->m_geom->m_geoCount && s < m->m_submodelMtls.Count(); ++s) {
        const uint32_t index = m->m_submodelMtls[s];
        ASSERT(index < m->m_iOpaqueMtls->mtlCount && m->m_iOpaqueMtls->mtls[index]);  // "mtls[mtlIndex]"
        if (!GrMaterialIsReady(m->m_iOpaqueMtls->mtls[index]))
            return false;
    }
    return true;
}
