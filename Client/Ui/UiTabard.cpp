#include "Client/Ui/UiTabard.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/HashTable.h"
#include "Client/Composite/CpsTex.h"
#include "Client/Composite/CpsTexture.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMouse.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"
#include "Engine/Gr/GrTransform.h"

#include <string.h>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t KEY_SEED = 0x325D1EAE;
constexpr uint32_t CONTENT_LAYER = 5;
constexpr uint32_t MATERIAL_FLAGS = 0x20003E0;
constexpr uint32_t TEXTURE_FLAGS = 0x800;
constexpr uint32_t OVERLAY_TEXTURE_FLAGS = 16;
constexpr uint32_t TEXTURE_TRANSFORM_STACK = 3;
constexpr float MAX_WIDTH = 64;

struct Record {
    UiTabardKey key;
    uint32_t refCount = 0;
    HGrMaterial material = nullptr;
    uint32_t id = 0;
    bool overlay = false;
};

// Records by key hash (a short list each) and by id; id 0 is never a record's.
struct Cache {
    std::unordered_multimap<uint32_t, Record*> byHash;
    std::vector<Record*> byId{nullptr};
    std::vector<uint32_t> freeIds;
};

Cache s_cache;
std::unordered_map<uint32_t, uint32_t> s_controls;  // frame id -> record id

Record* Get(uint32_t id) {
    ASSERT_MSG(id && id < s_cache.byId.size() && s_cache.byId[id], "m_idMgr.Validate(tabardId)");
    return s_cache.byId[id];
}

HGrMaterial MakeMaterial(Record& record) {
    const UiTabardKey& key = record.key;
    uint32_t resolution = (key.flags & UI_TABARD_KEY_LOW_RES) ? 0 : 1;
    HGrTexture textures[2] = {CompositeCreateTabardTexture(resolution), nullptr};
    if (!textures[0])
        return nullptr;
    CompositeMakeTexture(textures[0], resolution, (key.flags & UI_TABARD_KEY_DEFAULT) ? nullptr : key.description,
                         key.teamColour);
    GrTextureUnpack(textures[0], 1);
    uint32_t layers = 1;
    HGrMaterial material = nullptr;
    if (key.flags & UI_TABARD_KEY_OVERLAY) {
        char16_t path[FILE_ID_MAX_PATH];
        ArchivePathFromId(path, UI_TABARD_OVERLAY_FILE, 0);
        textures[1] = GrTextureCreateFromFile(path, OVERLAY_TEXTURE_FLAGS);
        layers = 2;
        const uint32_t bufferOp = 7, stageCount = 2;
        const uint32_t args[2] = {3, 3};
        const uint32_t colourOps[2] = {0, 13}, alphaOps[2] = {0, 13};
        const uint32_t flags[2] = {TEXTURE_FLAGS, TEXTURE_FLAGS};
        const int32_t uv[2] = {0, 0}, transforms[2] = {0, 0};
        material = GrMaterialCreatePasses(1, &bufferOp, &stageCount, 2, args, textures, colourOps, alphaOps, flags,
                                          uv, transforms, MATERIAL_FLAGS, 0);
        record.overlay = material != nullptr;
    }
    if (!material) {
        const uint32_t ops[2] = {7, 13};
        const uint32_t flags[2] = {TEXTURE_FLAGS, TEXTURE_FLAGS};
        const int32_t transforms[2] = {0, 0};  // the model's texture transform 0 turns the picture
        material = GrMaterialCreate(layers, textures, ops, flags, nullptr, transforms, MATERIAL_FLAGS, 0);
    }
    for (HGrTexture texture : textures)
        if (texture)
            HandleClose(texture);  // the material holds its own
    return material;
}

void Show(uint32_t frameId, const UiTabardSource& source) {
    UiTabardKey key{};
    key.teamColour = source.teamColour;
    if (FrameTestStyles(frameId, UI_TABARD_STYLE_LOW_RES))
        key.flags |= UI_TABARD_KEY_LOW_RES;
    if (FrameTestStyles(frameId, UI_TABARD_STYLE_OVERLAY))
        key.flags |= UI_TABARD_KEY_OVERLAY;
    if (source.description)
        memcpy(key.description, source.description, sizeof(key.description));
    else
        key.flags |= UI_TABARD_KEY_DEFAULT;
    uint32_t id = UiTabardAcquire(key);
    uint32_t& shown = s_controls[frameId];
    if (shown)
        UiTabardRelease(shown);
    shown = id;
    FrameInvalidate(frameId);
}

void ShowOwnGuild(uint32_t frameId) {
    if (const uint32_t* guild = GuildCliGetGuild(0))
        Show(frameId, UiTabardSource{0, guild});
}

void Draw(uint32_t frameId, const FrameBuildContentMsg& msg) {
    auto found = s_controls.find(frameId);
    if (found == s_controls.end() || !found->second || !(msg.layers & (1u << CONTENT_LAYER)))
        return;
    HGrMaterial material = UiTabardGetMaterial(found->second);
    if (!material)
        return;
    float rect[4];
    UiTabardPictureRect(msg.width, msg.height, rect);
    HGrModel model = nullptr;
    FrameSetContentTexture(frameId, rect, material, Vec2{1, 1}, Vec2{0, 0}, CONTENT_LAYER, &model);
    HandleClose(material);
    if (!model)
        return;
    // The texture is landscape; the control shows it upright.
    GrTransformLoadIdentity(TEXTURE_TRANSFORM_STACK);
    GrTransformMultiplyRows(TEXTURE_TRANSFORM_STACK, GrVec4{0, -1, 0, 0}, GrVec4{1, 0, 0, 0}, GrVec4{0, 0, 1, 0});
    GrModelSetTextureTransform(model, 0);
    HandleClose(model);
}

}  // namespace

uint32_t UiTabardKeyHash(const UiTabardKey& key) {
    return HashTableBytes(KEY_SEED, &key, sizeof(key));
}

uint32_t UiTabardAcquire(const UiTabardKey& key) {
    uint32_t hash = UiTabardKeyHash(key);
    auto range = s_cache.byHash.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (memcmp(&it->second->key, &key, sizeof(key)) == 0) {
            ++it->second->refCount;
            return it->second->id;
        }
    Record* record = new Record;
    record->key = key;
    s_cache.byHash.emplace(hash, record);
    if (!s_cache.freeIds.empty()) {
        record->id = s_cache.freeIds.back();
        s_cache.freeIds.pop_back();
        s_cache.byId[record->id] = record;
    } else {
        record->id = (uint32_t)s_cache.byId.size();
        s_cache.byId.push_back(record);
    }
    record->refCount = 1;
    return record->id;
}

void UiTabardRelease(uint32_t tabardId) {
    Record* record = Get(tabardId);
    ASSERT(record->refCount);
    if (--record->refCount)
        return;
    s_cache.byId[tabardId] = nullptr;
    s_cache.freeIds.push_back(tabardId);
    if (record->material)
        HandleClose(record->material);
    auto range = s_cache.byHash.equal_range(UiTabardKeyHash(record->key));
    for (auto it = range.first; it != range.second; ++it)
        if (it->second == record) {
            s_cache.byHash.erase(it);
            break;
        }
    delete record;
}

HGrMaterial UiTabardGetMaterial(uint32_t tabardId) {
    Record* record = Get(tabardId);
    if (!record->material) {
        record->material = MakeMaterial(*record);
        ASSERT(record->material);
    }
    return HandleDuplicate(record->material);
}

uint32_t UiTabardGetRefCount(uint32_t tabardId) {
    return Get(tabardId)->refCount;
}

uint32_t UiTabardGetRecordCount() {
    return (uint32_t)s_cache.byHash.size();
}

bool UiTabardHasOverlay(uint32_t tabardId) {
    return Get(tabardId)->overlay;
}

void UiTabardPictureRect(float w, float h, float rect[4]) {
    float pw, ph;
    if (h > 0 && w / h > 0.5f) {
        pw = h / 2;
        ph = h;
    } else {
        pw = w;
        ph = 2 * w;
    }
    rect[0] = (w - pw) / 2;
    rect[1] = (h - ph) / 2;
    rect[2] = rect[0] + pw;
    rect[3] = rect[1] + ph;
}

void UiTabardDesiredSize(float availableW, float availableH, float* w, float* h) {
    float width = availableW < MAX_WIDTH ? availableW : MAX_WIDTH;
    float height = 2 * width;
    if (availableH < height) {
        height = availableH;
        width = height / 2;
    }
    *w = width;
    *h = height;
}

uint32_t UiTabardGetControlId(uint32_t frameId) {
    auto found = s_controls.find(frameId);
    return found == s_controls.end() ? 0 : found->second;
}

uint32_t UiTabardProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case 5:
    case 6:
        return 0;  // class registration
    case FRAME_MSG_CREATE: {
        s_controls[hdr.frameId] = 0;
        FrameSetMouseFlags(hdr.frameId, 0, FRAME_MOUSE_FLAGS_ALL);
        if (FrameTestStyles(hdr.frameId, UI_TABARD_STYLE_OWN_GUILD)) {
            FrameRegisterMessage(hdr.frameId, UI_MSG_GUILD_TABARD_CHANGED);
            ShowOwnGuild(hdr.frameId);
        } else if (const UiTabardSource* source = wparam ? *(const UiTabardSource* const*)wparam : nullptr) {
            Show(hdr.frameId, *source);
        }
        break;
    }
    case FRAME_MSG_DESTROY: {
        auto found = s_controls.find(hdr.frameId);
        if (found != s_controls.end()) {
            if (found->second)
                UiTabardRelease(found->second);
            s_controls.erase(found);
        }
        break;
    }
    case UI_TABARD_MSG_SHOW:
        if (wparam)
            Show(hdr.frameId, *(const UiTabardSource*)wparam);
        return 0;
    case UI_MSG_GUILD_TABARD_CHANGED:
        ShowOwnGuild(hdr.frameId);
        return 0;
    case FRAME_MSG_BUILD_CONTENT:
        if (wparam)
            Draw(hdr.frameId, *(const FrameBuildContentMsg*)wparam);
        break;
    default:
        break;
    }
    return FrameDefProc(hdr, wparam, lparam);
}
