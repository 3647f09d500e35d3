#pragma once
// The mission client's state in property-context slot 17: where the player is, the text the
// server assembles in pieces, the server's configuration tables, the teams and score lines of
// the current game, tournaments, feat boards, the mission clock, progress bars and the games
// open to observers.

#include "Client/Mission/Cli/MsCliClock.h"
#include "Client/Mission/Cli/MsCliFeat.h"
#include "Client/Mission/Cli/MsCliGame.h"
#include "Client/Mission/Cli/MsCliMan.h"
#include "Client/Mission/Cli/MsCliObserve.h"
#include "Client/Mission/Cli/MsCliProgress.h"
#include "Client/Mission/Cli/MsCliTourn.h"
#include "Client/Mission/MsnScore.h"
#include "Client/Mission/MsnTeam.h"

#include <stdint.h>
#include <string>
#include <unordered_map>
#include <vector>

constexpr int32_t MISSION_MAP_OUTPOST = 0;
constexpr int32_t MISSION_MAP_GAME = 1;
constexpr int32_t MISSION_MAPS = 2;
constexpr uint32_t MISSION_NO_MAP_ID = 880;
constexpr uint32_t MISSION_NO_LANGUAGE = 18;
constexpr unsigned MISSION_CHARACTER_NAME_CHARS = 20;
constexpr unsigned MISSION_TEXT_CHARS = 64;
// The assembled text keeps at most this many units; the server's further pieces are dropped.
constexpr unsigned MISSION_TEXT_BUFFER_MAX = 4096;

struct MissionCliConfigEntry {
    std::string name;
    uint32_t value = 0;
    std::u16string text;
};

// Entries by the hash of their name, each slot in insertion order; a name is stored once.
struct MissionCliConfigTable {
    std::unordered_map<uint32_t, std::vector<MissionCliConfigEntry>> slots;
    unsigned count = 0;
};

struct MissionCliContext {
    int32_t map = MISSION_MAPS;
    uint32_t mapId = MISSION_NO_MAP_ID;
    int32_t lastPlayedMap = MISSION_MAPS;
    uint32_t lastPlayedMapId = MISSION_NO_MAP_ID;
    int32_t districtNumber = -1;
    uint32_t districtLanguage = MISSION_NO_LANGUAGE;
    uint32_t playerId = 0;
    uint32_t playerFlags = 0;
    uint8_t gameKey[16] = {};
    char16_t characterName[MISSION_CHARACTER_NAME_CHARS] = {};
    char16_t text[MISSION_TEXT_CHARS] = {};
    int64_t serverTimeOffset = 0;
    uint32_t statusNumber = 0;
    uint32_t statusValue = 0;
    uint32_t lastMissionEventRequest = 0;
    std::u16string textBuffer;
    uint32_t textLanguage = 0;
    uint32_t audioLanguage = 0;
    bool travelTarget = false;

    MissionCliConfigTable firstNumbers;  // kept, never read
    MissionCliConfigTable numbers;
    MissionCliConfigTable texts;  // kept, never read

    MsnTeamTable teams;
    MsnScoreTable scores;

    MissionTournState tourn;
    MissionFeatTable feats;
    std::unique_ptr<MissionClock> clock;
    MissionProgressTable progress;
    MissionObserveTable observe;

    uint32_t stateFlags = 0;
    MissionTravelRequest travelRequest = {};
    MissionJoinParams join = {};
    MissionJoinParams deferredJoin = {};
    ManifestRecord manifest;
    ManifestDownload download;
};

void* IMissionCliContextCreate();
void IMissionCliContextFree(void* context);
// The current property context's record. Programs and tests that never register the mission
// slot share one process-wide record, so the accessors answer everywhere.
MissionCliContext* IMissionCliGetContext();
// Leaving a game server: everything of the map and the game goes; the last played map, the
// player id, the game key, the log-in text and the configuration stay.
void MissionCliContextReset();
