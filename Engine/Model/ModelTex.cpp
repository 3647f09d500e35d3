#include "Engine/Model/ModelTex.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrStage.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Engine/Model/ModelEffect.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtl.h"
#include "Engine/Model/ModelMtlBlocks.h"
#include "Engine/Model/ModelMtls.h"

#include <stdlib.h>
#include <string.h>

#include <unordered_map>
#include <vector>

// What a geometry keeps besides its base textures: the blit sources of each slot and the
// mip view's textures.
struct ModelTexGeometry {
    HGrTexture blitSources[MODEL_NUM_TEX_BLITIDS] = {};
    HGrTexture secondSources[MODEL_NUM_TEX_BLITIDS] = {};
    std::vector<HGrTexture> mipTinted;
};
static std::unordered_map<const ModelGeometry*, ModelTexGeometry> s_geometries;

constexpr uint32_t MODEL_TEX_FLAG_BLIT_MATERIALS = 0x80;

static ModelTexDefaults s_defaults;
static HGrMaterialProgram s_glow;
static bool s_texInitialized;

void ModelTexResolveName(char16_t* out, unsigned outChars, const char16_t* modelFile, const char16_t* name) {
    unsigned stream = 0;
    char16_t folder[MODEL_PATH_MAX];
    folder[0] = 0;
    if (!ExtractArchiveFileId(modelFile, &stream))
        PathGetFolder(folder, modelFile, MODEL_PATH_MAX);
    if (!folder[0] || !PathIsRelative(name)) {
        StrCopy(out, name, outChars);
        return;
    }
    char16_t joined[MODEL_PATH_MAX];
    PathCombine(joined, MODEL_PATH_MAX, folder, name);
    if (!PathFromString(out, joined, outChars))
        StrCopy(out, joined, outChars);
    StrToLower(out);
}

static HGrTexture LoadTexture(const char16_t* modelFile, const char16_t* name, bool cube, uint32_t flags) {
    char16_t path[MODEL_PATH_MAX];
    ModelTexResolveName(path, MODEL_PATH_MAX, modelFile, name);
    return cube ? GrTextureCubeCreateFromFile(path, flags) : GrTextureCreateFromFile(path, flags);
}

static HGrTexture* BaseSlots(ModelGeometry* g) {
    if (!g->m_baseTexs && g->texturePaths.count)
        g->m_baseTexs.reset(new HGrTexture[g->texturePaths.count]());
    return g->m_baseTexs.get();
}

// One texture reference of a layer or binary texture entry.
static void AcquireOne(ModelGeometry* g, ModelTexGeometry* t, uint32_t slotWord, uint32_t pathWord, uint32_t flags,
                       bool combineMark, bool blitMaterials, HGrTexture* blitTexs) {
    const uint32_t index = pathWord & MODEL_TEX_PATH_INDEX;
    if (index >= g->texturePaths.count)
        return;
    const bool cube = (pathWord & MODEL_TEX_PATH_CUBE) != 0;
    const uint32_t slot = slotWord & MODEL_TEX_SLOT;
    if (slot >= MODEL_NUM_TEX_BLITIDS) {
        HGrTexture& base = BaseSlots(g)[index];
        if (!base)
            base = LoadTexture(g->name, g->texturePaths.names[index], cube, flags);
        return;
    }
    if (blitTexs[slot])
        return;
    if (!combineMark) {
        if (!t->blitSources[slot]) {
            uint32_t f = flags | (blitMaterials ? MODEL_TEX_FLAG_BLIT_MATERIALS : 0);
            if (!cube)
                f |= GR_TEXTURE_ENABLE_MODIFICATION;
            t->blitSources[slot] = LoadTexture(g->name, g->texturePaths.names[index], cube, f);
        }
        if ((slotWord & MODEL_TEX_SLOT_SECOND_SOURCE) && !t->secondSources[slot] && index + 1 < g->texturePaths.count)
            t->secondSources[slot] = LoadTexture(g->name, g->texturePaths.names[index + 1], false, 0);
    }
    if (t->blitSources[slot])
        blitTexs[slot] = GrTextureDuplicate(t->blitSources[slot]);
}

void ModelTexturesAcquire(ModelGeometry* g, bool blitMaterials, HGrTexture* blitTexs, uint32_t flags) {
    ModelTexGeometry& t = s_geometries[g];
    const bool combineMark = (flags & MODEL_INSTANCE_FLAG_COMBINE_MARK) != 0;
    const ModelLayeredMtls& layered = g->m_layeredMtls;
    uint32_t layer = 0;
    for (uint32_t m = 0; m < layered.mtlCount && layered.shaders[0]; ++m) {
        const uint32_t texFlags = (layered.mtls[m].flags2 & MODEL_MTL_FLAG2_SINGLE_LEVEL) ? (uint32_t)GR_TEXTURE_ONE_LEVEL : 0u;
        for (uint32_t l = 0; l < layered.mtls[m].shaderCount && layer < layered.shaderCount; ++l, ++layer)
            AcquireOne(g, &t, layered.shaders[0][layer], layered.shaders[6][layer], texFlags, combineMark, blitMaterials,
                       blitTexs);
    }
    const ModelBinaryMtls& binary = g->m_binaryMtls;
    for (uint32_t i = 0; i < binary.textureCount; ++i)
        AcquireOne(g, &t, binary.textures[i].texSlot, binary.textures[i].texValue, 0, combineMark, blitMaterials,
                   blitTexs);
}

HGrTexture ModelTexGetBase(ModelGeometry* g, uint32_t pathIndex) {
    if (pathIndex >= g->texturePaths.count)
        return ModelTexGetMissing();
    HGrTexture& slot = BaseSlots(g)[pathIndex];
    // A layer the acquisition passed over (a blit slot of a combined model) loads here.
    if (!slot)
        slot = LoadTexture(g->name, g->texturePaths.names[pathIndex], false, 0);
    if (!slot)
        slot = HandleDuplicate(ModelTexGetMissing());
    return slot;
}

HGrTexture ModelTexGetBlitSource(const ModelGeometry* g, uint32_t slot, bool second) {
    ASSERT(slot < MODEL_NUM_TEX_BLITIDS);
    auto it = s_geometries.find(g);
    if (it == s_geometries.end())
        return nullptr;
    return second ? it->second.secondSources[slot] : it->second.blitSources[slot];
}

HGrTexture ModelTexGetMipTinted(ModelGeometry* g, uint32_t pathIndex) {
    if (pathIndex >= g->texturePaths.count)
        return ModelTexGetMissing();
    ModelTexGeometry& t = s_geometries[g];
    if (t.mipTinted.size() < g->texturePaths.count)
        t.mipTinted.resize(g->texturePaths.count);
    if (!t.mipTinted[pathIndex])
        t.mipTinted[pathIndex] = ModelTexLoadMipTinted(g->name, g->texturePaths.names[pathIndex]);
    return t.mipTinted[pathIndex];
}

void ModelTexReleaseGeometry(ModelGeometry* g) {
    if (g->m_baseTexs)
        for (uint32_t i = 0; i < g->texturePaths.count; ++i)
            HandleCloseOptional(g->m_baseTexs[i]);
    g->m_baseTexs.reset();
    auto it = s_geometries.find(g);
    if (it == s_geometries.end())
        return;
    for (uint32_t s = 0; s < MODEL_NUM_TEX_BLITIDS; ++s) {
        HandleCloseOptional(it->second.blitSources[s]);
        HandleCloseOptional(it->second.secondSources[s]);
    }
    for (HGrTexture t : it->second.mipTinted)
        HandleCloseOptional(t);
    s_geometries.erase(it);
}

static bool IsPowerOfTwo(uint32_t v) {
    return v && !(v & (v - 1));
}

uint32_t ModelTexTintLevels(void** levels, uint32_t levelCount, uint32_t width, uint32_t height, uint32_t blockBytes) {
    static const uint16_t PAIRS[3][2] = {{0xF800, 0xF000}, {0x07E0, 0x07D0}, {0x001F, 0x001E}};
    uint32_t walked = 1;
    for (uint32_t level = 1; level < levelCount && width >= 2 && height >= 2; ++level, ++walked) {
        width /= 2;
        height /= 2;
        if (width * height <= 15)
            continue;
        const uint16_t* pair = PAIRS[level < 3 ? level - 1 : 2];
        const size_t blocks = (size_t)((width + 3) / 4) * ((height + 3) / 4);
        uint8_t* b = (uint8_t*)levels[level];
        for (size_t i = 0; i < blocks; ++i, b += blockBytes) {
            uint8_t* colours = blockBytes == 8 ? b : b + 8;
            uint16_t c0, c1;
            memcpy(&c0, colours, 2);
            memcpy(&c1, colours + 2, 2);
            // A DXT1 block keeps its mode: four colours when the first is the greater.
            const bool largerFirst = blockBytes != 8 || c0 > c1;
            const uint16_t out[2] = {largerFirst ? pair[0] : pair[1], largerFirst ? pair[1] : pair[0]};
            memcpy(colours, out, 4);
        }
    }
    return walked;
}

HGrTexture ModelTexLoadMipTinted(const char16_t* modelFile, const char16_t* name) {
    if (!name || !name[0])
        return HandleDuplicate(ModelTexGetWhite());
    char16_t path[MODEL_PATH_MAX];
    ModelTexResolveName(path, MODEL_PATH_MAX, modelFile, name);
    void** levels = nullptr;
    unsigned format = 0, levelCount = 0;
    Coord2u dims = {0, 0};
    if (!GrImageLoadFile(path, &levels, nullptr, &format, &dims, &levelCount) || !levels) {
        LogWrite(LOG_TYPE_ERROR, "MdlTex: can't load texture '%S'", path);
        return HandleDuplicate(ModelTexGetWhite());
    }
    if (!IsPowerOfTwo(dims.x) || !IsPowerOfTwo(dims.y)) {
        LogWrite(LOG_TYPE_ERROR, "MdlTex: Invalid texture dimensions for '%S'", path);
        GrImageFree(levels);
        return HandleDuplicate(ModelTexGetWhite());
    }
    if (format != GR_FORMAT_DXT1 && format != GR_FORMAT_DXT3 && format != GR_FORMAT_DXT5) {
        GrImageFree(levels);
        return HandleDuplicate(ModelTexGetWhite());
    }
    const uint32_t walked = ModelTexTintLevels(levels, levelCount, dims.x, dims.y, format == GR_FORMAT_DXT1 ? 8 : 16);
    HGrTexture texture = GrTextureCreate(levels, format, dims, walked, GR_TEXTURE_TRANSFER_OWNERSHIP);
    return texture ? texture : HandleDuplicate(ModelTexGetWhite());
}

static char16_t s_artRoot[MODEL_PATH_MAX] = u"C:\\art\\";

void ModelTexReadArtRoot() {
    const char* value = getenv("ArtRoot");
    const char* root = value ? value : "C:\\art\\";
    unsigned i = 0;
    for (; root[i] && i + 1 < MODEL_PATH_MAX; ++i)
        s_artRoot[i] = (char16_t)(uint8_t)root[i];
    s_artRoot[i] = 0;
}

const char16_t* ModelTexGetArtRoot() {
    return s_artRoot;
}

static void InitializeDefaults() {
    ASSERT(!s_texInitialized);  // "!s_texInitialized"
    ModelTexDefaults& d = s_defaults;
    d.clear = GrBuildColorTexture(0x00000000);
    if (!d.missing)
        d.missing = GrBuildColorTexture(MODEL_TEX_MISSING_COLOR);
    if (!d.white)
        d.white = GrBuildColorTexture(0xFFFFFFFF);
    d.translucentRed = GrBuildColorTexture(0x60FF0000);
    d.translucentGreen = GrBuildColorTexture(0x6000FF00);
    d.translucentBlue = GrBuildColorTexture(0x600000FF);
    d.red = GrBuildColorTexture(0xFFFF0000);
    d.green = GrBuildColorTexture(0xFF00FF00);
    auto one = [](HGrTexture texture, uint32_t op, uint32_t flags, uint32_t mtlFlags) {
        return ModelMtlCreateLayers(1, &texture, &op, &flags, nullptr, nullptr, mtlFlags, 0);
    };
    d.solidRed = one(d.red, GR_TEXOP_LOAD, 0, 128);
    d.solidGreen = one(d.green, GR_TEXOP_LOAD, 0, 128);
    d.solidWhite = one(d.white, GR_TEXOP_LOAD, 0, 128);
    d.solidWhiteFlagged = one(d.white, GR_TEXOP_LOAD, 0x400000, 128);
    d.error = one(d.white, GR_TEXOP_LOAD, 0x400062, 128);
    d.translucentRedMtl = one(d.translucentRed, GR_TEXOP_BLEND, 0, 128);
    d.translucentGreenMtl = one(d.translucentGreen, GR_TEXOP_BLEND, 0, 128);
    d.translucentBlueMtl = one(d.translucentBlue, GR_TEXOP_BLEND, 0, 128);
    d.debugWhite = one(d.white, GR_TEXOP_BLEND, 0x1A, 0);
    uint32_t bytes = 0;
    const uint8_t* program = ModelMtlGetGlowProgram(&bytes);
    s_glow = GrMaterialProgramCreate(DDI_ID_PIXEL_PROGRAM, bytes, program, MODEL_MTL_GLOW_CONSTANT_COUNT,
                                     MODEL_MTL_GLOW_CONSTANTS);
    s_texInitialized = true;
}

const ModelTexDefaults& ModelTexGetDefaults() {
    if (!s_texInitialized)
        InitializeDefaults();
    return s_defaults;
}

bool ModelTexIsInitialized() {
    return s_texInitialized;
}

// The white and missing textures are also wanted before any set is (base textures that
// fail, the mip view), so they come alone when asked for first.
HGrTexture ModelTexGetWhite() {
    if (!s_defaults.white)
        s_defaults.white = GrBuildColorTexture(0xFFFFFFFF);
    return s_defaults.white;
}

HGrMaterialProgram ModelTexGetGlowProgram() {
    ModelTexGetDefaults();
    return s_glow;
}

HGrTexture ModelTexGetMissing() {
    if (!s_defaults.missing)
        s_defaults.missing = GrBuildColorTexture(MODEL_TEX_MISSING_COLOR);
    return s_defaults.missing;
}

void ModelTexShutdown() {
    ModelMtlsFlushIdle();
    ModelEffectsClearAll();
    ModelTexDefaults& d = s_defaults;
    for (HGrTexture* t : {&d.clear, &d.missing, &d.white, &d.translucentRed, &d.translucentGreen, &d.translucentBlue,
                          &d.red, &d.green})
        HandleCloseOptional(*t);
    for (HGrMaterial* m : {&d.solidRed, &d.solidGreen, &d.solidWhite, &d.solidWhiteFlagged, &d.error,
                           &d.translucentRedMtl, &d.translucentGreenMtl, &d.translucentBlueMtl, &d.debugWhite})
        HandleCloseOptional(*m);
    d = ModelTexDefaults();
    HandleCloseOptional(s_glow);
    s_glow = nullptr;
    s_texInitialized = false;
}

void IModelSetBlitTexture(CModel* m, uint32_t blitTexId, HGrTexture texture) {
    ASSERT(blitTexId < MODEL_NUM_TEX_BLITIDS);  // "blitTexId<MODEL_NUM_TEX_BLITIDS"
    if (m->m_iOpaqueMtls) {
        m->m_flags &= ~m->m_iOpaqueMtls->outFlags;
        ModelMtlsRelease(m->m_iOpaqueMtls);
    }
    if (m->m_iTranslucentMtls)
        ModelMtlsRelease(m->m_iTranslucentMtls);
    m->m_iOpaqueMtls = m->m_iTranslucentMtls = nullptr;
    HandleCloseOptional(m->m_blitTexs[blitTexId]);
    m->m_blitTexs[blitTexId] = texture ? HandleDuplicate(texture) : nullptr;
    if (!m->m_geom || !(m->m_flags & MODEL_INSTANCE_FLAG_BUILT))
        return;
    ModelTexturesAcquire(m->m_geom, (m->m_flags & MODEL_INSTANCE_FLAG_BLIT_MATERIALS) != 0, m->m_blitTexs, m->m_flags);
    ModelMtlsGet(m->m_geom, IModelEffectKey(m), m->m_blitTexs, m->m_skel->texAnimCount, &m->m_flags, &m->m_iOpaqueMtls);
    uint32_t none = 0;
    ModelMtlsGet(m->m_geom, MODEL_MTL_KEY_TRANSLUCENT, m->m_blitTexs, m->m_skel->texAnimCount, &none,
                 &m->m_iTranslucentMtls);
    IModelMtlsApply(m);
}

void ModelSetBlitTexture(HModel model, uint32_t blitTexId, HGrTexture texture) {
    IModelSetBlitTexture(IModelGet(model), blitTexId, texture);
}

static int s_fullTextures;

void ModelForceFullTextures(bool on) {
    s_fullTextures += on ? 1 : -1;
}

int ModelGetFullTexturesCount() {
    return s_fullTextures;
}
