#pragma once
// The reconnect record: the current game-server connection kept in file 11 of the data
// archive while the player is in a map, so that a client that lost its link can join the
// same game again within ten minutes. The record's game key is a secret of the session:
// nothing here logs it.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Client/Mission/Cli/MsCliGame.h"

#include <stdint.h>

constexpr uint32_t MISSION_RECONNECT_FILE_ID = 11;
constexpr unsigned MISSION_RECONNECT_BYTES = 73;
constexpr uint32_t MISSION_RECONNECT_MAX_MINUTES = 10;

struct MissionReconnectRecord {
    uint32_t build;
    uint32_t gameType;
    uint32_t mapId;
    uint32_t regionFlag;
    NetAddr address;
    uint32_t replyValue;
    uint32_t entryValue;
    uint8_t gameKey[16];
    uint32_t minutes;  // when it was written
};

// The 73 little-endian bytes, closed by the CRC of the 69 before it.
void MissionReconnectEncode(const MissionReconnectRecord& record, uint8_t out[MISSION_RECONNECT_BYTES]);
// False, with out untouched, for anything but a record of this build written at most ten
// minutes before now (and not after it).
bool MissionReconnectDecode(const void* data, uint32_t bytes, uint32_t build, uint32_t nowMinutes,
                            MissionReconnectRecord* out);

// The stored record when it is valid now; an absent, damaged, foreign or stale one is false.
bool MissionCliLoadReconnect(MissionReconnectRecord* out);
// Writes the current connection when the map's region keeps one and the map was not entered
// the alternate way; otherwise deletes the file.
void MissionCliSaveReconnect();
void MissionCliForgetReconnect();
// Starts and stops keeping the record up to date once a minute.
void MissionCliStartReconnectSaving();
void MissionCliStopReconnectSaving();

// Joins the stored game again: true when the record was valid and the connect started.
int MissionCliReconnect();
// The valid record's address, or 24 zero bytes.
void MissionCliGetReconnectAddress(NetAddr* out);
bool MissionCliIsCurrentGameKey(const uint8_t key[16]);
