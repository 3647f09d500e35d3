#include "Client/Ui/Game/GmApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliQuest.h"
#include "Client/Const/Tool/ConstMission.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Client/Pref/PrConst.h"
#include "Client/Ui/UiServices.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/Skill/GmSkDescription.h"
#include "Client/Ui/Game/Skill/SkillIconCache.h"
#include "Client/Ui/Game/Skill/SkillList.h"
#include "Base/Rtl/Log.h"

// The icons the trim keeps.
constexpr unsigned GM_ICON_CACHE_TRIM = 100;

static float s_cameraFov = 75.0f;
static float s_cameraRotationSpeed = 1.0f;

void GmApiSetCameraFov(float degrees) {
    s_cameraFov = degrees;
    GmCamSetFov(degrees);
}

float GmApiGetCameraFov() {
    return s_cameraFov;
}

void GmApiSetCameraRotationSpeed(float factor) {
    s_cameraRotationSpeed = factor;
    GmCamSetRotationSpeed(factor);
}

float GmApiGetCameraRotationSpeed() {
    return s_cameraRotationSpeed;
}

void GmApiIconCacheAcquire() {
    SkillIconCacheAddRef();
}

void GmApiIconCacheRelease() {
    SkillIconCacheRelease();
}

void GmApiIconCacheTrim() {
    ASSERT(SkillIconCacheExists());
    SkillIconCacheTrim(GM_ICON_CACHE_TRIM);
}

float GmTextDisplaySeconds(const char16_t* text) {
    ASSERT(text);
    return 1.0f + 0.075f * (float)StrLen(text);
}

uint32_t GmItemTypeGetText(uint32_t itemType, uint32_t flags) {
    if (flags & GM_ITEM_TYPE_FLAG_OVERRIDE)
        return 39906;
    bool a = (flags & GM_ITEM_TYPE_FLAG_A) != 0;
    bool b = (flags & GM_ITEM_TYPE_FLAG_B) != 0;
    // {with flag A, else with flag B}; the kinds that name themselves only under B have no A text.
    auto pick = [&](uint32_t withA, uint32_t withB) {
        return a ? withA : b ? withB : GM_TEXT_NONE;
    };
    switch (itemType) {
    case 0: case 4: case 7: case 13: case 16: case 19: return a ? 53717 : 8629;
    case 2: return pick(8624, 8636);
    case 5: return pick(8625, 8637);
    case 15: return pick(8626, 8638);
    case 26: return pick(8627, 8639);
    case 27: return pick(8628, 8640);
    case 32: return pick(21694, 21697);
    case 35: return pick(39535, 39539);
    case 36: return pick(39536, 39540);
    case 12: return b ? 39659 : GM_TEXT_NONE;
    case 22: return b ? 39660 : GM_TEXT_NONE;
    case 24: return b ? 39661 : GM_TEXT_NONE;
    default: return GM_TEXT_NONE;
    }
}

// Map 38 changes its region once the three maps that open it are done.
constexpr uint32_t GM_MAP_SPLIT_REGION = 38;
constexpr uint32_t GM_QUEST_BIT_NONE = 1453;

static bool BitSet(const uint32_t* words, uint32_t count, unsigned bit) {
    // A set of fewer than 4 words is one the server has not filled: it counts as empty.
    if (!words || count < 4 || bit / 32 >= count)
        return false;
    return (words[bit / 32] >> (bit % 32)) & 1;
}

static bool MissionBitsAll(const uint32_t* words, uint32_t count) {
    return BitSet(words, count, 116) && BitSet(words, count, 117) && BitSet(words, count, 118);
}

uint32_t GmMissionGetRegion(uint32_t mapId) {
    if (mapId == GM_MAP_SPLIT_REGION) {
        uint32_t count = 0;
        const uint32_t* bits = CharCliGetMissionBits(&count);
        if (MissionBitsAll(bits, count))
            return 5;
        bits = CharCliGetMissionBitsAlt(&count);
        return MissionBitsAll(bits, count) ? 5 : 10;
    }
    // Map ids reach here from server messages: one that names no map has no region to show.
    const ConstMissionClientData* row = ConstMissionFindClientData(mapId);
    if (!row) {
        LogWrite(LOG_TYPE_ERROR, "GmMissionGetRegion: no map %u", mapId);
        return 0;
    }
    if ((row->type == 4 || row->type == 5) && (row->flags & MISSION_FLAG_PARTY_WARNING) &&
        CharCliAccountLocationGetState(mapId) == 0 && row->questBit != GM_QUEST_BIT_NONE) {
        const std::vector<uint32_t>& quests = CharCliGetQuestBits();
        if (!(row->questBit / 32 < quests.size() && ((quests[row->questBit / 32] >> (row->questBit % 32)) & 1)))
            return 10;
    }
    return row->region;
}

static bool ControlledIsDead() {
    uint32_t agent = CharCliAgentGetControlled();
    return agent && (AvCharGetStatusFlags(agent) & CHAR_STATUS_DEAD);
}

bool GmCanWatchPlayer(uint32_t playerId) {
    if (!playerId)
        return false;
    if (MissionCliIsObserver())
        return true;
    uint32_t local = MissionCliGetPlayerId();
    if (!local)
        return false;
    if (playerId == local)
        return true;
    return ControlledIsDead() && PartyCliHasMember(PartyCliGetPlayerPartyId(), playerId);
}

bool GmCanWatchAgent(uint32_t agentId) {
    if (!agentId)
        return false;
    if (uint32_t player = AvCharGetPlayerId(agentId))
        return GmCanWatchPlayer(player);
    if (MissionCliIsObserver())
        return true;
    uint32_t controlled = CharCliAgentGetControlled();
    if (!controlled)
        return false;
    if (agentId == controlled)
        return true;
    return ControlledIsDead() && PartyCliFindHero(PartyCliGetPlayerPartyId(), agentId);
}

void GmApiCameraLookAtPoint(const Vec2& point, float yaw, Vec3* outPosition, Vec3* outTarget) {
    GmCamGetDefaultView(point, yaw, outPosition, outTarget);
}

void GmApiGetPrefValueTable(unsigned pref, const PrefMapping** table, unsigned* count) {
    UiPrefGetAllowedValues(pref, table, count);
}

void GmApiSkillListMessage(uint32_t value, const void* data) { SkillListOnUiMessage(value, data); }

const char16_t* GmApiSkillDescription(uint32_t skillId, uint32_t concise) {
    return GmSkDescriptionText(skillId, 0, concise ? GM_SK_FORM_CONCISE : GM_SK_FORM_LONG, 0);
}
