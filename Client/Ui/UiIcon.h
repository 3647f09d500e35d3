#pragma once
// Icons of items, PvP items, PvP unlocks and skills: four bounded caches of icon textures, so
// each picture is loaded once while in use and the least recently used goes when a cache is
// full, and the skill pictures put with their frame and markers into 56 x 56 image lists.
//
// The PvP item cache keys on the (index, dye) pair itself, so each pair has its own icon;
// ids from the servers outside their tables get the one-colour fallback texture, logged.

#include "Engine/Frame/FrImgList.h"
#include "Engine/Gr/GrTexture.h"

#include <stdint.h>

// New references: the caller closes them.
HGrTexture UiIconGetItem(uint32_t itemId);
HGrTexture UiIconGetPvpItem(uint32_t pvpIndex, uint32_t dye);
HGrTexture UiIconGetUnlock(uint32_t unlockIndex);
HGrTexture UiIconGetSkill(uint32_t skillId);

// Frees the item cache's entry for the id, if any; the notifying form then broadcasts
// UI_MSG_ICON_FREED {item id} in every case.
void UiIconRelease(uint32_t itemId);
void UiIconReleaseNotify(uint32_t itemId);
void UiIconShutdown();

enum : uint32_t {
    UI_ICON_SKILL_DISABLED = 1,
    UI_ICON_SKILL_LOCKED = 4,
    UI_ICON_SKILL_MARKER_3 = 8,
    UI_ICON_SKILL_MARKER_4 = 16,
};
constexpr uint32_t UI_ICON_SIZE = 56;
constexpr uint32_t UI_ICON_OVERLAY_FILE = 104946;
constexpr uint32_t UI_ICON_LOCKED_FILE = 122685;

// count images of 56 x 56; flag bit 0 picks the compressed layout.
HFrameImageList UiIconCreateImageList(uint32_t count, uint32_t flags);
void UiIconCreateSkillOverlays();
// skillId 0: the empty-slot picture.
void UiIconSetSkillImage(HFrameImageList list, uint32_t index, uint32_t skillId, uint32_t flags);
void UiIconSetFileImage(HFrameImageList list, uint32_t index, const char16_t* path);

// What the tests read of the caches.
enum UiIconCacheKind : uint32_t {
    UI_ICON_CACHE_ITEM = 0,
    UI_ICON_CACHE_PVP_ITEM = 1,
    UI_ICON_CACHE_UNLOCK = 2,
    UI_ICON_CACHE_SKILL = 3,
};
uint32_t UiIconCacheCount(UiIconCacheKind kind);
uint32_t UiIconCacheMax(UiIconCacheKind kind);
bool UiIconCacheHas(UiIconCacheKind kind, uint32_t key, uint32_t subKey = 0);
