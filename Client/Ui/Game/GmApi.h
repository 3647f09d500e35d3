#pragma once
// The game view's entry points the interface calls: the camera's field of view and rotation
// speed (handed on at start-up and from the options, kept until the game view's camera reads
// them), and the references on the skill-icon cache.

void GmApiSetCameraFov(float degrees);
float GmApiGetCameraFov();
void GmApiSetCameraRotationSpeed(float factor);
float GmApiGetCameraRotationSpeed();

// The game frame's reference on the skill-icon cache: the first makes it, the last frees it.
void GmApiIconCacheAcquire();
void GmApiIconCacheRelease();
// The cache must exist.
void GmApiIconCacheTrim();

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

struct PrefMapping;

// How long a text stays on screen: 1 s and 0.075 s per character.
float GmTextDisplaySeconds(const char16_t* text);

enum : uint32_t {
    GM_ITEM_TYPE_FLAG_A = 0x10000,
    GM_ITEM_TYPE_FLAG_B = 0x100000,
    GM_ITEM_TYPE_FLAG_OVERRIDE = 0x4000000,  // always the one text, whatever the type
};
constexpr uint32_t GM_TEXT_NONE = 100298;  // the id of no text
// The text naming an item type under the item's flags.
uint32_t GmItemTypeGetText(uint32_t itemType, uint32_t flags);

// The region a map counts as for the interface (map 38 and locked maps differ from their row).
uint32_t GmMissionGetRegion(uint32_t mapId);

// Who the local player may watch: observers anyone, the dead their own party.
bool GmCanWatchPlayer(uint32_t playerId);
bool GmCanWatchAgent(uint32_t agentId);

// The default view of a map point (the camera's default angle and distance), facing yaw.
void GmApiCameraLookAtPoint(const Vec2& point, float yaw, Vec3* outPosition, Vec3* outTarget);

// A skill's description at no rank: concise for a non-zero value, else the long form (the
// concise-text offer shows both).
const char16_t* GmApiSkillDescription(uint32_t skillId, uint32_t concise);

// Hands a UI message of the interface root on to the skill lists.
void GmApiSkillListMessage(uint32_t value, const void* data);

// The value table of a mapped value preference; null and 0 for a preference without one.
void GmApiGetPrefValueTable(unsigned pref, const PrefMapping** table, unsigned* count);
