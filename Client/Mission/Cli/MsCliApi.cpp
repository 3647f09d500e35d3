#include "Client/Mission/Cli/MsCliApi.h"

#include "Client/Const/Tool/ConstMission.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Mission/Cli/MsCliMan.h"
#include "Net/Msg/MsgModule.h"
#include "Base/Rtl/Time.h"
#include "Net/Cli/GcApi.h"

#include <string.h>

// Languages the game server knows.
constexpr uint32_t MISSION_LANGUAGE_LAST = 10;

static MissionCliContext* Ctx() {
    return IMissionCliGetContext();
}

bool MissionCliIsGameMaster() {
    return (Ctx()->playerFlags & PLAYER_FLAG_GAME_MASTER) != 0;
}

bool MissionCliIsObserver() {
    return (Ctx()->playerFlags & PLAYER_FLAG_OBSERVER) != 0;
}

bool MissionCliIsFlag2() {
    return (Ctx()->playerFlags & PLAYER_FLAG_SERVER_1) != 0;
}

uint32_t MissionCliGetPlayerId() {
    return Ctx()->playerId;
}

void IMissionCliSetPlayerId(uint32_t playerId) {
    Ctx()->playerId = playerId;
}

uint32_t MissionCliGetMap() {
    return (uint32_t)Ctx()->map;
}

uint32_t MissionCliGetMapId() {
    return Ctx()->mapId;
}

uint32_t MissionCliGetLastPlayedMapId() {
    return Ctx()->lastPlayedMapId;
}

int32_t MissionCliGetDistrictNumber() {
    return Ctx()->districtNumber;
}

void IMissionCliSetMap(uint32_t kind, uint32_t mapId) {
    Ctx()->map = (int32_t)kind;
    Ctx()->mapId = mapId;
}

bool MissionCliIsConnected() {
    return (Ctx()->playerFlags & PLAYER_FLAG_CONNECTED) != 0;
}

uint32_t MissionCliGetDistrictLanguage() {
    return Ctx()->districtLanguage;
}

uint32_t MissionCliGetStatusValue() {
    return Ctx()->statusValue;
}

const char16_t* MissionCliGetCharacterName() {
    return Ctx()->characterName;
}

static const ConstMissionClientData* MapRow() {
    return ConstMissionGetClientData(Ctx()->mapId);
}

uint32_t MissionCliGetMapType() {
    return MapRow()->world;
}

static uint32_t s_regionOverride = UINT32_MAX;

uint32_t MissionCliGetMapRegion() {
    if (s_regionOverride != UINT32_MAX)
        return s_regionOverride;
    return MissionCliMapRegion(MapRow());
}

void IMissionCliSetMapRegion(uint32_t region) {
    s_regionOverride = region;
}

uint32_t MissionCliGetMapFlags() {
    return MapRow()->flags;
}

bool MissionCliIsMapChapter5() {
    return MapRow()->chapter == 5;
}

bool MissionCliTestChatMap() {
    uint32_t type = MissionCliGetMapType();
    if (type == 4 || (int32_t)NetGameClientGetRegion() == -2)
        return true;
    return Ctx()->map == MISSION_MAP_GAME && ((MissionCliGetMapFlags() & 0x40000) || type == 6);
}

uint64_t MissionCliGetServerTime() {
    return TimeGet64() + (uint64_t)Ctx()->serverTimeOffset;
}

void MissionCliSetGameKey(const uint8_t key[16]) {
    memcpy(Ctx()->gameKey, key, sizeof(Ctx()->gameKey));
}

const uint8_t* MissionCliGetGameKey() {
    return Ctx()->gameKey;
}

static void CopyText(char16_t* dest, const char16_t* src, unsigned chars) {
    unsigned i = 0;
    for (; i + 1 < chars && src[i]; ++i)
        dest[i] = src[i];
    dest[i] = 0;
}

void MissionCliSetCharacterName(const char16_t* name) {
    CopyText(Ctx()->characterName, name, MISSION_CHARACTER_NAME_CHARS);
}

void MissionCliSetText(const char16_t* text) {
    CopyText(Ctx()->text, text, MISSION_TEXT_CHARS);
}

const char16_t* MissionCliGetText() {
    return Ctx()->text;
}

bool MissionCliIsRestrictedRegion() {
    uint32_t region = NetGameClientGetHomeRegion();
    return region == 5 || region == 6;
}

namespace {
struct GameTypeRow {
    uint8_t flag;
    uint8_t region;
    uint8_t gameType;
};
}  // namespace

// Searched in order; region 13 with flag 0 occurs twice and the first row wins.
static const GameTypeRow s_gameTypes[] = {
    {0, 1, 5},   {0, 0, 5},   {0, 6, 5},   {0, 7, 5},  {0, 15, 5}, {0, 19, 15}, {0, 13, 0}, {0, 5, 3},
    {0, 8, 3},   {0, 9, 3},   {0, 10, 3},  {0, 11, 3}, {0, 13, 3}, {0, 4, 2},   {0, 12, 7}, {1, 20, 16},
    {1, 16, 6},  {1, 1, 6},   {1, 0, 6},   {1, 6, 6},  {1, 7, 6},  {1, 5, 4},   {1, 8, 4},  {1, 9, 4},
    {1, 11, 4},  {1, 2, 1},   {1, 14, 1},  {1, 18, 1}, {1, 3, 10}, {1, 12, 8},
};
static_assert(sizeof(s_gameTypes) / sizeof(s_gameTypes[0]) == 30);

uint32_t MissionGameTypeFind(uint32_t flag, uint32_t region) {
    for (const GameTypeRow& row : s_gameTypes) {
        if (row.flag == flag && row.region == region)
            return row.gameType;
    }
    return MISSION_GAME_TYPES;
}

uint32_t MissionCliGetGameType(uint32_t mapId, uint32_t regionFlag) {
    const ConstMissionClientData* row = ConstMissionFindClientData(mapId);
    return row ? MissionGameTypeFind(regionFlag, MissionCliMapRegion(row)) : MISSION_GAME_TYPES;
}

uint32_t MissionCliMapRegion(const ConstMissionClientData* row) {
    return row->type;
}

// The game server hears of the change; every map's manifest is to be asked about again.
static void SetLanguage(uint32_t language, uint32_t requestId) {
    if (MissionCliIsConnected()) {
        uint32_t request[] = {requestId, language};
        MsgModuleSend(sizeof(request), request);
    }
    MissionCliManifestClearMask();
}

void MissionCliSetTextLanguage(uint32_t language) {
    if (language > MISSION_LANGUAGE_LAST)
        return;
    Ctx()->textLanguage = language;
    SetLanguage(language, MISSION_CS_TEXT_LANGUAGE);
}

void MissionCliSetAudioLanguage(uint32_t language) {
    if (language > MISSION_LANGUAGE_LAST)
        return;
    Ctx()->audioLanguage = language;
    SetLanguage(language, MISSION_CS_AUDIO_LANGUAGE);
}

uint32_t MissionCliGetTextLanguage() {
    return Ctx()->textLanguage;
}

uint32_t MissionCliGetAudioLanguage() {
    return Ctx()->audioLanguage;
}

void MissionCliClearTravelTarget() {
    Ctx()->travelTarget = false;
}

void MissionCliLeaveGameServer() {
    Ctx()->playerFlags &= ~PLAYER_FLAG_CONNECTED;
}

void IMissionCliSetPlayerFlags(uint32_t flags) {
    Ctx()->playerFlags = flags;
}

void IMissionCliSetDistrictLanguage(uint32_t language) {
    Ctx()->districtLanguage = language;
}

void IMissionCliReset() {
    MissionCliContext* context = Ctx();
    MsnTeamClear(&context->teams);
    MsnScoreClear(&context->scores);
    *context = MissionCliContext();
    s_regionOverride = UINT32_MAX;
}
