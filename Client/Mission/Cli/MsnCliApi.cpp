#include "Client/Mission/Cli/MsnCliApi.h"

#include "Net/Cli/GcApi.h"

// Languages the game server knows.
constexpr uint32_t MISSION_LANGUAGE_LAST = 10;

static uint32_t s_playerFlags;
static uint32_t s_playerId;
static uint32_t s_districtLanguage;
static uint32_t s_textLanguage;
static uint32_t s_audioLanguage;
static bool s_travelTarget;
static uint32_t s_mapKind;
static uint32_t s_mapId;

bool MissionCliIsGameMaster() {
    return (s_playerFlags & PLAYER_FLAG_GAME_MASTER) != 0;
}

bool MissionCliIsObserver() {
    return (s_playerFlags & PLAYER_FLAG_OBSERVER) != 0;
}

uint32_t MissionCliGetPlayerId() {
    return s_playerId;
}

void IMissionCliSetPlayerId(uint32_t playerId) {
    s_playerId = playerId;
}

uint32_t MissionCliGetMap() {
    return s_mapKind;
}

uint32_t MissionCliGetMapId() {
    return s_mapId;
}

void IMissionCliSetMap(uint32_t kind, uint32_t mapId) {
    s_mapKind = kind;
    s_mapId = mapId;
}

bool MissionCliIsConnected() {
    return (s_playerFlags & PLAYER_FLAG_CONNECTED) != 0;
}

uint32_t MissionCliGetDistrictLanguage() {
    return s_districtLanguage;
}

bool MissionCliIsRestrictedRegion() {
    uint32_t region = NetGameClientGetHomeRegion();
    return region == 5 || region == 6;
}

void MissionCliSetTextLanguage(uint32_t language) {
    if (language <= MISSION_LANGUAGE_LAST)
        s_textLanguage = language;
}

void MissionCliSetAudioLanguage(uint32_t language) {
    if (language <= MISSION_LANGUAGE_LAST)
        s_audioLanguage = language;
}

uint32_t MissionCliGetTextLanguage() {
    return s_textLanguage;
}

uint32_t MissionCliGetAudioLanguage() {
    return s_audioLanguage;
}

void MissionCliClearTravelTarget() {
    s_travelTarget = false;
}

void MissionCliLeaveGameServer() {
    s_playerFlags &= ~PLAYER_FLAG_CONNECTED;
}

void IMissionCliSetPlayerFlags(uint32_t flags) {
    s_playerFlags = flags;
}

void IMissionCliSetDistrictLanguage(uint32_t language) {
    s_districtLanguage = language;
}

void IMissionCliReset() {
    s_playerFlags = s_playerId = s_districtLanguage = s_textLanguage = s_audioLanguage = 0;
    s_mapKind = s_mapId = 0;
    s_travelTarget = false;
}
