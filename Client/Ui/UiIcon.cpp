#include "Client/Ui/UiIcon.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Exe/ExeArchive.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Const/Tool/ConstItemPvp.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrTextureFile.h"
#include "Engine/Gr/GrTextureMod.h"

#include <list>
#include <unordered_map>

namespace {

constexpr uint32_t FALLBACK_COLOUR = 0xffffffff;
constexpr uint32_t SKILL_TEXTURE_FLAGS = 80;
constexpr uint32_t SKILL_ROW_MARKER = 1u << 2;  // in the low byte of the data row's flags
constexpr uint32_t OVERLAY_FRAME = 0, OVERLAY_EMPTY = 1, OVERLAY_ROW_MARKER = 2, OVERLAY_MARKER_3 = 3,
                   OVERLAY_MARKER_4 = 4;
constexpr uint32_t OVERLAY_COUNT = 5;
constexpr uint32_t MODE_FRAME = 2, MODE_MARKER = 3;

// A bounded cache of icon textures by key, the least recently used first in line to go. The
// cache keeps one reference per entry; the getters hand out duplicates.
class IconCache {
public:
    using Make = HGrTexture (*)(uint32_t key, uint32_t subKey);
    IconCache(uint32_t maxCount, Make make) : m_max(maxCount), m_make(make) { ASSERT(maxCount); }

    HGrTexture Get(uint32_t key, uint32_t subKey) {
        uint64_t k = Key(key, subKey);
        auto found = m_index.find(k);
        if (found == m_index.end()) {
            if (m_lru.size() >= m_max)
                FreeEntry(m_lru.begin());
            m_lru.push_back({k, m_make(key, subKey)});
            found = m_index.emplace(k, std::prev(m_lru.end())).first;
        } else {
            m_lru.splice(m_lru.end(), m_lru, found->second);  // now the most recent
        }
        return found->second->texture;
    }
    void Release(uint32_t key, uint32_t subKey) {
        auto found = m_index.find(Key(key, subKey));
        if (found != m_index.end())
            FreeEntry(found->second);
    }
    void Clear() {
        while (!m_lru.empty())
            FreeEntry(m_lru.begin());
    }
    bool Has(uint32_t key, uint32_t subKey) const { return m_index.count(Key(key, subKey)) != 0; }
    uint32_t Count() const { return (uint32_t)m_lru.size(); }
    uint32_t Max() const { return m_max; }

private:
    struct Entry {
        uint64_t key;
        HGrTexture texture;
    };
    static uint64_t Key(uint32_t key, uint32_t subKey) { return (uint64_t)key << 32 | subKey; }
    void FreeEntry(std::list<Entry>::iterator entry) {
        if (entry->texture)
            HandleClose(entry->texture);
        m_index.erase(entry->key);
        m_lru.erase(entry);
    }

    uint32_t m_max;
    Make m_make;
    std::list<Entry> m_lru;
    std::unordered_map<uint64_t, std::list<Entry>::iterator> m_index;
};

HGrTexture Fallback() {
    return GrBuildColorTexture(FALLBACK_COLOUR);
}

HGrTexture MakeItem(uint32_t itemId, uint32_t) {
    return CompositeLoadItemUiTexture(itemId);
}

HGrTexture MakePvpItem(uint32_t index, uint32_t dye) {
    const ConstItemPvpItem* row = ConstItemPvpGetItem(index);
    return CompositeLoadDyedUiTexture(row->model, row->flags, dye, row->icon);
}

HGrTexture MakeUnlock(uint32_t index, uint32_t) {
    const ConstItemPvpUnlock* row = ConstItemPvpGetUnlock(index);
    return CompositeLoadFileUiTexture(row->model, row->iconFlags);
}

HGrTexture MakeSkill(uint32_t skill, uint32_t) {
    char16_t path[FILE_ID_MAX_PATH];
    ArchivePathFromId(path, UiGetSkillIconFileId(skill, false), 0);
    return GrTextureCreateFromFile(path, SKILL_TEXTURE_FLAGS);
}

IconCache s_items(89, MakeItem);
IconCache s_pvpItems(89, MakePvpItem);
IconCache s_unlocks(89, MakeUnlock);
IconCache s_skills(64, MakeSkill);
HFrameImageList s_overlaysSkills;
HGrTexture s_lockedSkill;

IconCache& CacheOf(UiIconCacheKind kind) {
    switch (kind) {
    case UI_ICON_CACHE_ITEM: return s_items;
    case UI_ICON_CACHE_PVP_ITEM: return s_pvpItems;
    case UI_ICON_CACHE_UNLOCK: return s_unlocks;
    default: return s_skills;
    }
}

}  // namespace

HGrTexture UiIconGetItem(uint32_t itemId) {
    ASSERT(itemId);
    return HandleDuplicate(s_items.Get(itemId, 0));
}

HGrTexture UiIconGetPvpItem(uint32_t pvpIndex, uint32_t dye) {
    // The index comes from the servers; the table's getter would stop on one outside it.
    if (!pvpIndex || !ConstItemPvpFindItem(pvpIndex)) {
        LogWrite(LOG_TYPE_ERROR, "UiIconGetPvpItem: PvP item %u is not in the table", pvpIndex);
        return Fallback();
    }
    return HandleDuplicate(s_pvpItems.Get(pvpIndex, dye));
}

HGrTexture UiIconGetUnlock(uint32_t unlockIndex) {
    if (!unlockIndex || !ConstItemPvpFindUnlock(unlockIndex)) {
        LogWrite(LOG_TYPE_ERROR, "UiIconGetUnlock: unlock %u is not in the table", unlockIndex);
        return Fallback();
    }
    return HandleDuplicate(s_unlocks.Get(unlockIndex, 0));
}

HGrTexture UiIconGetSkill(uint32_t skillId) {
    if (!ConstSkillFindData(skillId)) {
        LogWrite(LOG_TYPE_ERROR, "UiIconGetSkill: skill %u is not in the table", skillId);
        return Fallback();
    }
    return HandleDuplicate(s_skills.Get(skillId, 0));
}

void UiIconRelease(uint32_t itemId) {
    s_items.Release(itemId, 0);
}

void UiIconReleaseNotify(uint32_t itemId) {
    UiIconRelease(itemId);
    FrameBroadcastMessage(UI_MSG_ICON_FREED, itemId, 0);
}

void UiIconShutdown() {
    if (s_overlaysSkills) {
        HandleClose(s_overlaysSkills);
        s_overlaysSkills = nullptr;
    }
    if (s_lockedSkill) {
        HandleClose(s_lockedSkill);
        s_lockedSkill = nullptr;
    }
    for (IconCache* cache : {&s_items, &s_pvpItems, &s_unlocks, &s_skills})
        cache->Clear();
}

HFrameImageList UiIconCreateImageList(uint32_t count, uint32_t flags) {
    bool compressed = flags & 1;
    HFrameImageList list = FrameImageListCreate(compressed ? 15 : 21, compressed ? 7 : 0, compressed ? 18 : 0x100000,
                                                Coord2u{UI_ICON_SIZE, UI_ICON_SIZE});
    if (!list)
        return nullptr;
    for (uint32_t i = 0; i < count; ++i)
        FrameImageListAllocIndex(list);
    FrameImageListAddImage(list, 0, 7, compressed ? 18 : 0);
    FrameImageListSetMaterialParams(list, 2, 0);
    return list;
}

void UiIconCreateSkillOverlays() {
    ASSERT(!s_overlaysSkills);
    char16_t path[FILE_ID_MAX_PATH];
    ArchivePathFromId(path, UI_ICON_OVERLAY_FILE, 0);
    s_overlaysSkills = FrameImageListLoad(0, 7, 18, Coord2u{UI_ICON_SIZE, UI_ICON_SIZE}, Coord2u{256, 128}, path,
                                          OVERLAY_COUNT);
}

static void Overlay(HFrameImageList list, uint32_t index, uint32_t overlay, uint32_t mode) {
    if (s_overlaysSkills)
        FrameImageListCopyImage(list, index, s_overlaysSkills, overlay, mode);
}

// The picture into the image's own layer; disabled, a greyed copy of it. The overlays sit on
// the list's second layer, and composing the image replaces rather than blends its layers,
// so the greying is done to the picture before it goes in rather than to the whole image
// after: read back, the frame's clear middle would stand for the picture.
static void CopyPicture(HFrameImageList list, uint32_t index, HGrTexture source, const Coord2u& from, bool disabled) {
    if (!disabled) {
        FrameImageListCopyTexture(list, index, source, from, 0, 0);
        return;
    }
    HGrTexture grey = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{64, 64}, 0, 0);
    const uint32_t rect[4] = {from.x, from.y, from.x + UI_ICON_SIZE, from.y + UI_ICON_SIZE};
    GrTextureBlt(grey, Coord2u{0, 0}, source, rect, 0, 0);
    GrTextureAdjustColor(grey, 0, 1, 0, 0.25f, 1);
    FrameImageListCopyTexture(list, index, grey, Coord2u{0, 0}, 0, 0);
    HandleClose(grey);
}

void UiIconSetSkillImage(HFrameImageList list, uint32_t index, uint32_t skillId, uint32_t flags) {
    const ConstSkillData* row = skillId ? ConstSkillFindData(skillId) : nullptr;
    bool disabled = (flags & UI_ICON_SKILL_DISABLED) != 0;
    if (flags & UI_ICON_SKILL_LOCKED) {
        if (!s_lockedSkill) {
            char16_t path[FILE_ID_MAX_PATH];
            ArchivePathFromId(path, UI_ICON_LOCKED_FILE, 0);
            s_lockedSkill = GrTextureCreateFromFile(path, 0);
        }
        CopyPicture(list, index, s_lockedSkill, Coord2u{0, 0}, disabled);
        Overlay(list, index, OVERLAY_FRAME, MODE_FRAME);
    } else if (skillId) {
        HGrTexture icon = UiIconGetSkill(skillId);
        CopyPicture(list, index, icon, Coord2u{4, 4}, disabled);
        HandleClose(icon);
        Overlay(list, index, OVERLAY_FRAME, MODE_FRAME);
        if (row && (row->flags & SKILL_ROW_MARKER))
            Overlay(list, index, OVERLAY_ROW_MARKER, MODE_MARKER);
    } else {
        Overlay(list, index, OVERLAY_EMPTY, MODE_FRAME);
    }
    if (flags & UI_ICON_SKILL_MARKER_4)
        Overlay(list, index, OVERLAY_MARKER_4, MODE_MARKER);
    if (flags & UI_ICON_SKILL_MARKER_3)
        Overlay(list, index, OVERLAY_MARKER_3, MODE_MARKER);
}

void UiIconSetFileImage(HFrameImageList list, uint32_t index, const char16_t* path) {
    ASSERT_MSG(path && path[0], "filename && filename[0]");
    HGrTexture texture = GrTextureCreateFromFile(path, SKILL_TEXTURE_FLAGS);
    FrameImageListCopyTexture(list, index, texture, Coord2u{0, 0}, 0, 0);
    HandleClose(texture);
    Overlay(list, index, OVERLAY_FRAME, MODE_FRAME);
}

uint32_t UiIconCacheCount(UiIconCacheKind kind) {
    return CacheOf(kind).Count();
}

uint32_t UiIconCacheMax(UiIconCacheKind kind) {
    return CacheOf(kind).Max();
}

bool UiIconCacheHas(UiIconCacheKind kind, uint32_t key, uint32_t subKey) {
    return CacheOf(kind).Has(key, subKey);
}
