#pragma once
// The mission client: where the player is (map kind, map, district, the local player's id and
// flags) for every other module, fed by the game server's map messages. Its state lives in
// property-context slot 17 (MsCliContext.h); its message tables are registered at start-up.

#include "Net/Msg/MsgChannel.h"

#include <stdint.h>

enum : uint32_t {
    PLAYER_FLAG_SERVER_0 = 0x1,
    PLAYER_FLAG_CONNECTED = 0x2,
    PLAYER_FLAG_SERVER_1 = 0x4,
    PLAYER_FLAG_GAME_MASTER = 0x8,
    PLAYER_FLAG_OBSERVER = 0x10,
    // The bits message 366 rewrites.
    PLAYER_FLAG_SERVER_BITS = PLAYER_FLAG_SERVER_0 | PLAYER_FLAG_SERVER_1 | PLAYER_FLAG_GAME_MASTER,
};

// Requests to the game server.
enum : uint32_t {
    MISSION_CS_FIRST = 136,
    MISSION_CS_MAP_DOWNLOADED = 136,
    MISSION_CS_READY_ALT = 137,
    MISSION_CS_UNLOADED = 138,
    MISSION_CS_CREATE_CHARACTER = 139,
    MISSION_CS_MAP_FILE_UNTAKEN = 140,
    MISSION_CS_FEAT_BOARD = 141,
    MISSION_CS_OBSERVE = 142,
    MISSION_CS_OBSERVE_LIST = 143,
    MISSION_CS_MAP_FILE_TAKEN = 144,
    MISSION_CS_READY = 145,
    MISSION_CS_MAP_MASK = 146,
    MISSION_CS_NEXT_MAP = 147,
    MISSION_CS_TEXT_LANGUAGE = 148,
    MISSION_CS_AUDIO_LANGUAGE = 149,
    MISSION_CS_TOURNAMENT_ROUND = 150,
    MISSION_CS_COUNT = 15,
};

// Messages of the game server.
enum : uint32_t {
    MISSION_SC_FIRST = 366,
    MISSION_SC_MAP_READY = 366,
    MISSION_SC_AGENT_LABEL = 378,
    MISSION_SC_NOTICE = 379,
    MISSION_SC_CHARACTER_NAME = 381,
    MISSION_SC_CONFIG_FIRST_NUMBER = 387,
    MISSION_SC_CONFIG_TEXT = 388,
    MISSION_SC_CONFIG_NUMBER = 389,
    MISSION_SC_STATUS_NUMBER = 391,
    MISSION_SC_CHAR_CREATE_INFO = 392,
    MISSION_SC_UNLOAD = 394,
    MISSION_SC_CHAR_CREATE_RESULT = 395,
    MISSION_SC_CREDITS = 396,
    MISSION_SC_ENVIRONMENT_FADE = 399,
    MISSION_SC_TEAM_NOTICE = 400,
    MISSION_SC_ERROR_REDIRECT = 401,
    MISSION_SC_MODE = 404,
    MISSION_SC_MAP_FILE = 405,
    MISSION_SC_MAP_ENTRY = 409,
    MISSION_SC_SERVER_VALUES = 410,
    MISSION_SC_SOUND = 411,
    MISSION_SC_INFO = 412,
    MISSION_SC_MAP_ENTRY_FILE = 420,
    MISSION_SC_SERVER_SWITCH = 421,
    MISSION_SC_SCORE_LINE = 422,
    MISSION_SC_SCORE_REMOVED = 423,
    MISSION_SC_SCORE_RESUME = 424,
    MISSION_SC_SCORE_STOP = 425,
    MISSION_SC_FIREWORKS = 426,
    MISSION_SC_STATUS_VALUE = 427,
    MISSION_SC_TEAM_ACCOUNT = 428,
    MISSION_SC_TEAM_ADDED = 429,
    MISSION_SC_TEAM_GUILD = 430,
    MISSION_SC_TEXT_APPEND = 431,
    MISSION_SC_DISTRICT = 432,
    MISSION_SC_SERVER_INFO = 433,
    MISSION_SC_LAST = 433,
    MISSION_SC_COUNT = 68,
};

constexpr uint32_t MISSION_GAME_TYPES = 17;
constexpr uint32_t MISSION_LABEL_GREEN = 0xff00ff00;
constexpr uint32_t MISSION_LABEL_RED = 0xffff0000;

// UI_MSG_AGENT_LABEL's payload.
struct MissionUiAgentLabel {
    const char16_t* text;
    const char16_t* secondText;  // null when none
    uint32_t zero;
    float duration;  // -1: as long as the label lasts
    uint32_t colour;
};

// UI_MSG_MISSION_SERVER_INFO's payload.
struct MissionUiServerInfo {
    uint32_t value16;
    uint32_t value8;
    uint32_t value32;
};

// Start-up: the slot before the application context, the tables before any game link.
void MissionCliRegisterSlot();
void MissionCliRegisterMessages();
const MsgSendDef* MissionCliGetSendTable(unsigned* count);
const MsgRecvDef* MissionCliGetRecvTable(unsigned* count);

bool MissionCliIsGameMaster();
bool MissionCliIsObserver();
bool MissionCliIsFlag2();
// The local player's id on the game server, 0 before one is given.
uint32_t MissionCliGetPlayerId();
// The current map's kind (0 outpost, 1 game map, 2 none yet) and id (880 none).
uint32_t MissionCliGetMap();
uint32_t MissionCliGetMapId();
uint32_t MissionCliGetLastPlayedMapId();
int32_t MissionCliGetDistrictNumber();
bool MissionCliIsConnected();
uint32_t MissionCliGetDistrictLanguage();
uint32_t MissionCliGetStatusValue();
const char16_t* MissionCliGetCharacterName();
// The current map's mission row, while a map is entered (before one, the row lookup stops).
uint32_t MissionCliGetMapType();
uint32_t MissionCliGetMapRegion();
uint32_t MissionCliGetMapFlags();
bool MissionCliIsMapChapter5();
// Chat goes on the map's own channel: a type-4 map, the session region -2, or a game map of
// type 6 or with flag 0x40000.
bool MissionCliTestChatMap();
// The server's time in the 100 ns units of TimeGet64, from the offset the map messages give.
uint64_t MissionCliGetServerTime();
void MissionCliSetGameKey(const uint8_t key[16]);
const uint8_t* MissionCliGetGameKey();
// At most 20 characters, always terminated.
void MissionCliSetCharacterName(const char16_t* name);
// The log-in's text, at most 64 characters.
void MissionCliSetText(const char16_t* text);
const char16_t* MissionCliGetText();
// The log-in's home region is one of the two restricted regions (5 and 6).
bool MissionCliIsRestrictedRegion();
// The game type of a map from the (region flag, region) table; MISSION_GAME_TYPES when none.
uint32_t MissionCliGetGameType(uint32_t mapId, uint32_t regionFlag);
// The game server's region of a map: the fourth word of its mission row.
uint32_t MissionCliMapRegion(const struct ConstMissionClientData* row);
// The table itself, by flag and region.
uint32_t MissionGameTypeFind(uint32_t flag, uint32_t region);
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
// Tests: the current map's region as if its row said so (UINT32_MAX: the row's own); the
// generated map rows of a test build carry region 0 alone. IMissionCliReset clears it.
void IMissionCliSetMapRegion(uint32_t region);
// Back to a fresh context's values, configuration and last played map included.
void IMissionCliReset();
