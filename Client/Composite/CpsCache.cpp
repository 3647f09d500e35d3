#include "Client/Composite/CpsCache.h"
#include "Client/Composite/CpsTex.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/HashDword.h"
#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Composite/CpsBase.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Gr/GrImage.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Model/ModelBuild.h"
#include "Engine/Model/ModelEvents.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelQuery.h"

namespace {

struct CacheNode : THashKeyDword {
    explicit CacheNode(uint32_t key) : THashKeyDword(key) {}
    uint32_t pending = 0;  // bit 0: a placeholder
    HGrTexture texture = nullptr;
    THashLink m_hashLink;
};

typedef THash<CacheNode, THashKeyDword> CacheTable;

}  // namespace

static CacheTable s_textures(&CacheNode::m_hashLink);
static CacheTable s_skins(&CacheNode::m_hashLink);
static unsigned s_textureCount, s_skinCount;

// Character record flags of a monster's class.
constexpr uint32_t CLASS_FLAG_COMPOSITE_GEOMETRY = 0x4;
constexpr uint32_t CLASS_FLAG_OUTPOST = 0x8000;
constexpr uint32_t MONSTER_OUTPOST_VARIABLE = 0xd0997ae3;
constexpr uint32_t MONSTER_CREATE_FLAG_OUTPOST = 0x4;
constexpr uint32_t MONSTER_RENDER_CATEGORY = 1;
constexpr uint32_t MODEL_BLIT_SKIN = 0;
// Placeholders are made from low-resolution images up to this side.
constexpr uint32_t STAND_IN_SIDE_MAX = 2048;

static void Path(uint32_t fileId, char16_t* path) {
    MakeArchiveFilePath(path, fileId);
}

static HGrTexture FromFile(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    Path(fileId, path);
    return GrTextureCreateFromFile(path, GR_TEXTURE_ENABLE_MODIFICATION);
}

static void Drop(CacheTable* table, CacheNode* node, unsigned* count) {
    table->Unlink(node);
    HandleClose(node->texture);
    delete node;
    --*count;
}

// The low-resolution image blown up to full size under its own levels: a blurred stand-in.
static HGrTexture MakeStandIn(uint32_t fileId) {
    char16_t path[FILE_ID_MAX_PATH];
    Path(fileId + 1, path);
    void** small = nullptr;
    uint32_t* palette = nullptr;
    unsigned format = 0, levels = 0;
    Coord2u dims = {};
    if (!GrImageLoadFile(path, &small, &palette, &format, &dims, &levels) || !small)
        return nullptr;
    HGrTexture texture = nullptr;
    if (dims.x && dims.y && dims.x <= STAND_IN_SIDE_MAX && dims.y <= STAND_IN_SIDE_MAX && levels) {
        // A palette image is widened on the way.
        unsigned bigFormat = palette ? GR_FORMAT_ARGB_8888 : format;
        Coord2u bigDims = {dims.x * 2, dims.y * 2};
        void** big = GrImageCreate(bigFormat, bigDims, levels + 1, nullptr);
        ASSERT(big);
        GrImageScale(big[0], nullptr, bigFormat, bigDims, small[0], palette, format, dims, 1.0f);
        GrImageBlt(big + 1, nullptr, bigFormat, small, palette, format, dims, levels, 0);
        texture = GrTextureCreate(big, bigFormat, bigDims, levels + 1, GR_TEXTURE_ENABLE_MODIFICATION);
        ASSERT(texture);
        GrImageFree(big);
    }
    GrImageFree(small);
    return texture;
}

HGrTexture CompositeCacheGetTexture(uint32_t fileId, unsigned mode, bool* pending) {
    ASSERT(fileId && !(fileId & COMPOSITE_CACHE_HALF_KEY));
    ASSERT(mode <= COMPOSITE_CACHE_HALF);
    bool half = mode == COMPOSITE_CACHE_LOW || mode == COMPOSITE_CACHE_HALF;
    uint32_t key = half ? fileId | COMPOSITE_CACHE_HALF_KEY : fileId;
    uint32_t readId = mode == COMPOSITE_CACHE_LOW ? fileId + 1 : fileId;
    // Only a placeholder asks the archive again: a hit on a real texture stays a hash find.
    CacheNode* node = HashFindDword(&s_textures, key);
    bool present = node && !(node->pending & 1) ? true : ICompositeFileIsLocal(readId);
    if (node) {
        if (!(node->pending & 1) || half || !present) {
            if (pending)
                *pending = (node->pending & 1) != 0;
            return HandleDuplicate(node->texture);
        }
        // The placeholder's file has arrived.
        Drop(&s_textures, node, &s_textureCount);
    }
    HGrTexture texture = nullptr;
    uint32_t isStandIn = 0;
    if (mode == COMPOSITE_CACHE_FULL_OR_STAND_IN && !present) {
        texture = MakeStandIn(fileId);
        isStandIn = texture ? 1 : 0;
    }
    if (!texture) {
        texture = FromFile(readId);
        ASSERT(texture);
        if (mode == COMPOSITE_CACHE_HALF)
            GrTextureRemoveLevel(texture, 1);
    }
    node = new CacheNode(key);
    node->pending = isStandIn;
    node->texture = texture;
    s_textures.Add(node);
    ++s_textureCount;
    if (pending)
        *pending = isStandIn != 0;
    return HandleDuplicate(texture);
}

void CompositeCacheClear() {
    while (CacheNode* node = s_textures.Head())
        Drop(&s_textures, node, &s_textureCount);
    while (CacheNode* node = s_skins.Head())
        Drop(&s_skins, node, &s_skinCount);
    ICompositeTexClearWork();
}

unsigned ICompositeCacheGetTextureCount() {
    return s_textureCount;
}

unsigned ICompositeCacheGetSkinCount() {
    return s_skinCount;
}

HGrTexture ICompositeCacheGetSkin(uint32_t classId) {
    CacheNode* node = HashFindDword(&s_skins, classId);
    return node ? node->texture : nullptr;
}

uint32_t ICompositeEnumAgentGeometry(uint32_t agent, uint32_t ids[COMPOSITE_MONSTER_GEOMETRY_MAX]) {
    uint32_t count = 0, cookie = 0, id = 0;
    while (CharCliCharacterEnumCompositeData(agent, &cookie, &id)) {
        if (count == COMPOSITE_MONSTER_GEOMETRY_MAX) {
            LogWrite(LOG_TYPE_PERF,
                     "CharCliCharacterEnumCompositeData() returned more than %u composite ids and the model geometry "
                     "was truncated.",
                     COMPOSITE_MONSTER_GEOMETRY_MAX - 1);
            break;
        }
        // Server ids: one that names no archive file is left out.
        if (id && !(id & FILE_ID_RESERVED_BIT))
            ids[count++] = id;
        else
            LogWrite(LOG_TYPE_ERROR, "Monster agent %u lists geometry id %#x: left out", agent, id);
    }
    return count;
}

bool ICompositeSetModelGeometry(HModel model, uint32_t count, const uint32_t* ids) {
    ModelGeometry* geometry = nullptr;
    ModelSkeleton* skeleton = nullptr;
    IModelGetFileData(model, &geometry, &skeleton);
    if (!count || (skeleton->IsValid() && !(skeleton->m_skeletonFlags & MODEL_SKELETON_FLAG_COMPOSITED))) {
        char16_t path[64];
        char name[64];
        ModelGetFileName(model, 64, path);
        ModelFilePrintName(path, name, sizeof(name));
        LogWrite(LOG_TYPE_ERROR, "Composite geometry for %s, which is not a composite skeleton: left out", name);
        return false;
    }
    ModelSetGeometryFileIds(model, count, ids, nullptr);
    return true;
}

// A skeleton alone given the geometry files; null when the file's skeleton does not take them.
static HModel SkeletonWithGeometry(const char16_t* path, const Vec3& position, uint32_t flags, const HGrTexture* blits,
                                   uint32_t count, const uint32_t* ids) {
    HModel model = ModelCreateSkeletonOnly(path, position, flags, blits);
    if (model && !ICompositeSetModelGeometry(model, count, ids)) {
        HandleClose(model);
        model = nullptr;
    }
    return model;
}

static HModel EmptyModel(const Vec3& position) {
    HModel model = ModelCreate(u"", position, 0, nullptr);
    ModelSetCategory(model, MONSTER_RENDER_CATEGORY);
    return model;
}

HModel CompositeCacheCreateMonsterModel(uint32_t agent, uint32_t classId, const Vec3& position) {
    // Byte 0 a hue shift, bytes 1 and 2 saturation and value steps (signed), byte 3 the scale.
    uint32_t appearance = CharCliAgentGetScaleWord(agent);
    bool recolour = (appearance & 0xFFFFFF) != 0;
    CharCliDisplay record = CharCliGetCharacter(classId);
    uint32_t modelFileId = record.words[0], skinFileId = record.words[1];
    // Class records come from the server: one without a usable model file shows nothing.
    if (!modelFileId || (modelFileId & FILE_ID_RESERVED_BIT)) {
        LogWrite(LOG_TYPE_ERROR, "Monster class %#x has no model file: the agent %u is shown without a model", classId,
                 agent);
        return EmptyModel(position);
    }
    if (skinFileId & FILE_ID_RESERVED_BIT)
        skinFileId = 0;
    CacheNode* cached = HashFindDword(&s_skins, classId);
    HGrTexture blits[MODEL_NUM_TEX_BLITIDS] = {};
    if (cached)
        blits[MODEL_BLIT_SKIN] = HandleDuplicate(cached->texture);
    else if (skinFileId)
        blits[MODEL_BLIT_SKIN] = FromFile(skinFileId);

    uint32_t classFlags = CharCliAgentGetRecord(agent).words[4];
    uint32_t flags = (classFlags & CLASS_FLAG_OUTPOST) && MissionCliGetMap() == 0 ? MONSTER_CREATE_FLAG_OUTPOST : 0;
    char16_t path[FILE_ID_MAX_PATH];
    Path(modelFileId, path);
    HModel model = nullptr;
    if (classFlags & CLASS_FLAG_COMPOSITE_GEOMETRY) {
        uint32_t ids[COMPOSITE_MONSTER_GEOMETRY_MAX];
        if (uint32_t count = ICompositeEnumAgentGeometry(agent, ids))
            model = SkeletonWithGeometry(path, position, flags, blits, count, ids);
    }
    if (!model)
        model = ModelCreate(path, position, flags, blits);
    if (classFlags & CLASS_FLAG_OUTPOST)
        ModelSetSoundVar(model, MONSTER_OUTPOST_VARIABLE, 1);
    ModelSetCategory(model, MONSTER_RENDER_CATEGORY);
    HandleCloseOptional(blits[MODEL_BLIT_SKIN]);

    if (!cached && (recolour || skinFileId)) {
        HGrTexture skin = nullptr;
        ModelGetBlitTexture(model, MODEL_BLIT_SKIN, &skin, nullptr);
        if (recolour && !skin) {
            LogWrite(LOG_TYPE_ERROR,
                     "Monster class %u specifies a hue shift but model does not use MODEL_TEX_BLITID_SKIN.  FileId=%x.",
                     classId, modelFileId);
        } else if (recolour) {
            GrTextureAdjustColor(skin, 0.0f, 1.0f, (float)(int8_t)appearance * 0.0628f,
                                 1 + (float)(int8_t)(appearance >> 8) * 0.01f,
                                 1 + (float)(int8_t)(appearance >> 16) * 0.01f);
        }
        if (skin) {
            CacheNode* node = new CacheNode(classId);
            node->texture = skin;
            s_skins.Add(node);
            ++s_skinCount;
        }
    }
    return model;
}

HModel CompositeCreateModelFromFile(uint32_t modelFileId, uint32_t geometryFileId, const Vec3& position) {
    // The file ids reach here from server records.
    if (!modelFileId || (modelFileId & FILE_ID_RESERVED_BIT)) {
        LogWrite(LOG_TYPE_ERROR, "Monster model file %#x is not an archive file: shown without a model", modelFileId);
        return EmptyModel(position);
    }
    char16_t path[FILE_ID_MAX_PATH];
    Path(modelFileId, path);
    HModel model = nullptr;
    if (geometryFileId && !(geometryFileId & FILE_ID_RESERVED_BIT))
        model = SkeletonWithGeometry(path, position, 0, nullptr, 1, &geometryFileId);
    if (!model)
        model = ModelCreate(path, position, 0, nullptr);
    ModelSetCategory(model, MONSTER_RENDER_CATEGORY);
    return model;
}
