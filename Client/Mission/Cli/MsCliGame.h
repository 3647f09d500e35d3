#pragma once
// The road from one map to the next: the travel request to the authentication server, the
// connect to the game server that hosts the map, the map entry with the ready request, and the
// reset of the game's modules when the game link closes. The network client reports the
// results of its transactions; whoever receives them hands them here.

#include "Base/Os/Linux/Exe/Nt/Addr.h"

#include <stdint.h>

enum : uint32_t {
    MISSION_STATE_ALT_ENTRY = 0x1,
    MISSION_STATE_CONNECT_CANCELLED = 0x2,
    MISSION_STATE_TRAVEL_CANCELLED = 0x4,
    MISSION_STATE_RECONNECT_SAVING = 0x8,
    MISSION_STATE_DEFERRED_CONNECT = 0x10,
    MISSION_STATE_CONNECTING = 0x20,
    MISSION_STATE_CONNECT_DONE = 0x40,
    MISSION_STATE_MAP_ENTRY = 0x80,
    MISSION_STATE_TRAVELLING = 0x200,
};

enum : uint32_t {
    TRAVEL_KIND_ENTER = 1,
    TRAVEL_KIND_JOIN = 2,
    TRAVEL_KIND_REDIRECT = 3,
};

struct MissionTravelRequest {
    uint32_t kind;
    uint32_t gameType;
    uint32_t mapId;
    uint8_t joinKey[16];
    int32_t region;
    uint32_t district;
    int32_t language;
    uint32_t withRecord;
};

struct MissionJoinParams {
    uint32_t gameType;
    uint32_t mapId;
    uint32_t regionFlag;
    NetAddr address;
    uint32_t replyValue;
    uint32_t guildValue;
    uint32_t entryValue;
};
static_assert(sizeof(NetAddr) == 24);

// UI_MSG_GAME_LOADING_INFO's payload.
struct MissionUiLoadingInfo {
    uint32_t mapId;
    uint32_t stays;
    uint32_t finalValue;
};

// UI_MSG_GAME_JOIN_INFO's payload.
struct MissionUiJoinInfo {
    uint32_t result;
    uint32_t address[6];
    uint32_t extra;
};

// UI_MSG_MISSION_MAP_FILE's payload. The window that loads the map sets *handled.
struct MissionUiMapFile {
    const char16_t* path;
    uint32_t mapId;
    uint32_t map;
    float x, y;
    float facing;  // radians
    uint32_t spawnValue;
    uint32_t* handled;
};

// The region flag of a map's region: 1 for regions 2, 14 and 18.
uint32_t MissionCliRegionFlag(uint32_t region);

// The default game of the account; record: whether the caller brings its record (only its
// presence is kept, for the connect that follows).
// The reconnect record's operations are in MsCliGameReconnect.h.
void MissionCliEnterGame(const void* record);
void MissionCliJoinGame(uint32_t gameType, const uint8_t key[16]);
// A game type whose low five bits pass 16 is logged and not sent.
void MissionCliRedirect(uint32_t gameType, uint32_t mapId, int32_t region, uint32_t district, int32_t language);
// The pending request again, with its stored values.
void MissionCliRetryTravel();
void MissionCliConnectGame(uint32_t gameType, uint32_t mapId, uint32_t regionFlag, const NetAddr* address,
                           uint32_t replyValue, uint32_t entryValue, uint32_t finalValue);
// Cancels the travel and then the connect in progress, each once.
void MissionCliCancelTravel();
// Cancels the connect in progress and ends the game link.
void MissionCliDisconnect();
// The ready request, once both the connect result and the map entry have come.
void MissionCliSendReady();
void MissionCliRequestCreateCharacter(const char16_t* name, const uint8_t value8[8], uint32_t value);
bool MissionCliIsTravelPending();
// A game connect is in progress (the travel before it not counted).
bool MissionCliIsConnecting();
bool MissionCliIsFlag0();
// Copies join.address (24 bytes).
void MissionCliGetGameInfo(NetAddr* out);

// Installs and removes the handler that takes the network client's results below from the
// current event context. Detaching while connected runs the leave sequence.
void MissionCliAttach();
void MissionCliDetach();

// The network client's results: travel (its 84-byte record), game connect (48 bytes) and the
// game link's end (its reason). A record of the wrong size is logged and dropped.
void MissionCliOnTravelResult(const void* record, unsigned bytes);
void MissionCliOnConnectResult(const void* record, unsigned bytes);
void MissionCliOnLinkClosed(uint32_t reason);
// Resets every game module on leaving the game server; the player is no longer connected.
void MissionCliLeaveGame();

// Message bodies.
int MsCliGameOnAltEntry();
void MsCliGameOnMapEntry();
int MsCliGameOnServerSwitch(const NetAddr* address, uint32_t gameType, uint32_t region, uint32_t mapId,
                            uint32_t regionFlag, uint32_t replyValue);
int MsCliGameOnMapLoaded();
// Messages 405 and 420: tells the windows of the map's file; a file no window took is given
// back to the server (140), one taken after 405 is confirmed with the session's character (144).
void MsCliGameAnnounceMapFile(uint32_t fileId, uint32_t xBits, uint32_t yBits, uint32_t facing, uint32_t spawnValue,
                              bool fromMapFile);
