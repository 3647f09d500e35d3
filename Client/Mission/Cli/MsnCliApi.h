#pragma once
// The mission client's session state as the interface reads it: the player's flags, the
// district, the languages the game server is told, the travel target. The mission client's
// messages and travel fill it in.

#include <stdint.h>

enum : uint32_t {
    PLAYER_FLAG_CONNECTED = 0x1,
    PLAYER_FLAG_GAME_MASTER = 0x2,
    PLAYER_FLAG_OBSERVER = 0x8,
};

bool MissionCliIsGameMaster();
bool MissionCliIsObserver();
// The local player's id on the game server, 0 before one is given.
uint32_t MissionCliGetPlayerId();
// The current map's kind (0 outpost, 1 game map) and id.
uint32_t MissionCliGetMap();
uint32_t MissionCliGetMapId();
bool MissionCliIsConnected();
uint32_t MissionCliGetDistrictLanguage();
// The log-in's home region is one of the two restricted regions (5 and 6).
bool MissionCliIsRestrictedRegion();
// Languages above 10 change nothing.
void MissionCliSetTextLanguage(uint32_t language);
void MissionCliSetAudioLanguage(uint32_t language);
uint32_t MissionCliGetTextLanguage();
uint32_t MissionCliGetAudioLanguage();
// Forgets where the player asked to travel.
void MissionCliClearTravelTarget();
void MissionCliLeaveGameServer();

// The session's own setters (the client's message handlers, and tests).
void IMissionCliSetPlayerFlags(uint32_t flags);
void IMissionCliSetPlayerId(uint32_t playerId);
void IMissionCliSetDistrictLanguage(uint32_t language);
void IMissionCliSetMap(uint32_t kind, uint32_t mapId);
void IMissionCliReset();
