#pragma once
// The automated tournaments: the tournaments that exist, the entries that tie the player's side
// to them, and per round the parties that take part. A whole-list update arrives as a batch
// built in a second table and then swapped in, so readers never see half a list.

#include "Base/Rtl/Array.h"

#include <stdint.h>
#include <memory>
#include <vector>

// Tournament ids index the table and rounds index a tournament's rounds; the server's larger
// numbers are refused.
constexpr uint32_t MISSION_TOURN_MAX_ID = 4095;
constexpr uint32_t MISSION_TOURN_MAX_ROUND = 255;
// The tournament window names ticket types from a table of this many rows.
constexpr uint32_t MISSION_TOURN_TICKET_TYPES = 32;
// Party records waiting for their round, and entries; further ones are dropped.
constexpr unsigned MISSION_TOURN_MAX_PENDING = 256;
constexpr unsigned MISSION_TOURN_MAX_ENTRIES = 1024;
constexpr uint32_t MISSION_TOURN_REQUEST_MIN_MS = 2000;
constexpr uint32_t MISSION_TOURN_REQUEST_STALE_MS = 60001;

struct TournamentParty {
    uint32_t number = 0;
    char16_t name[32] = {};
    char16_t tag[5] = {};
    int32_t value = 0;
    uint32_t bytes1[4] = {};
    uint32_t words1[2] = {};  // field 10, then field 9
    uint32_t bytes2[4] = {};
    uint32_t words2[2] = {};  // field 16, then field 15
    uint32_t values[3] = {};
    uint32_t position = 0;  // 1-based place in its round
    uint32_t last = 0;
};

struct TournamentRound {
    uint32_t requestedAt = 0;  // TimeGetMs of the last request, 0 never
    uint32_t value = 0;
    std::vector<std::unique_ptr<TournamentParty>> parties;
};

struct TournamentRecord {
    uint32_t id = 0;
    uint32_t type = 0;
    uint32_t nameText = 0;
    uint32_t descriptionText = 0;
    uint32_t firstTime = 0;
    uint32_t lastTime = 0;
    uint32_t startTime = 0;
    uint32_t values1[2] = {};
    uint32_t partyLimit = 0;
    uint32_t value12 = 0;
    uint32_t partyCount = 0;
    uint32_t values16[5] = {};
    uint32_t value19 = 0;
    uint32_t ticketCount = 0;
    uint32_t ticketType = 0;
    uint32_t value22 = 0;
    uint32_t period = 0;
    std::vector<std::unique_ptr<TournamentRound>> rounds;  // by round number
    int32_t clockOffset = 0;  // TimeGetSeconds at arrival minus the server's time
};

struct TournamentEntry {
    uint32_t key = 0;
    uint32_t value = 0;
    uint32_t state = 0;
    char16_t name[32] = {};
};

struct TournamentTable {
    std::vector<std::unique_ptr<TournamentRecord>> byId;
    unsigned count = 0;
};

struct MissionTournState {
    TournamentTable tables[2];
    unsigned front = 0;  // the table readers see
    unsigned back = 0;   // the table messages change; differs from front during a batch
    std::vector<std::unique_ptr<TournamentEntry>> entries;
    std::vector<std::unique_ptr<TournamentParty>> pending;
    bool statusShown = false;  // a tournament notice is on screen
    // The notice runs after every change of the list: it finds each tournament's first entry
    // through this index by id (-1 none), rebuilt only after the entries change, and encodes
    // into buffers it keeps, so an update allocates nothing once warm.
    std::vector<int32_t> firstEntry;
    bool entriesChanged = true;
    TArray<char16_t> noticeName, noticeCategory, noticeText;
};

// UI_MSG_TOURNAMENT_STATUS's payload; all zero hides the notice.
struct MissionUiTournStatus {
    const char16_t* text;  // coded
    uint32_t icon;
    uint32_t id;
    uint32_t seconds;  // until the tournament starts
};

const TournamentRecord* MissionCliTournGetItem(uint32_t id);
// The next tournament at or after *cursor, which moves past it; null at the end.
const TournamentRecord* MissionCliTournNext(uint32_t* cursor);
unsigned MissionCliTournCount();
// value of the first entry with that key, 0 when none.
uint32_t MissionCliFindValue(uint32_t key);
const TournamentParty* MissionCliTournGetParty(uint32_t id, uint32_t round, uint32_t index);
unsigned MissionCliTournGetPartyCount(uint32_t id, uint32_t round);
// Asks for a round's parties; when the last request was under 2 s ago, returns its age in ms
// and sends nothing, else 0.
uint32_t MissionCliTournRequestRound(uint32_t id, uint32_t round);
// Recomputes the notice of the next tournament of the player's side, on the tournament maps
// only; the party client calls it after its battle messages.
void MissionCliTournUpdateStatus();
// Seconds until the tournament starts, 0 once past.
uint32_t MissionCliTournTimeToStart(const TournamentRecord* tourn);

// Message bodies. fields: the record's words after the message id.
int MsCliTournOnBegin();
int MsCliTournOnEnd();
int MsCliTournOnAdd(unsigned msgId, const uint32_t* fields);
int MsCliTournOnRemove(uint32_t id);
int MsCliTournOnEmpty(uint32_t id);
int MsCliTournOnEntryAdd(uint32_t key, uint32_t value, uint32_t state, const char16_t* name);
int MsCliTournOnEntryRemove(uint32_t key, uint32_t value);
int MsCliTournOnEntryChange(uint32_t key, uint32_t value, uint32_t state, const char16_t* name);
// fields as message 376 lays them out after its id.
int MsCliTournOnParty(const uint8_t* fields);
int MsCliTournOnAttach(uint32_t id, uint32_t round, uint32_t value);
void MsCliTournClear(MissionTournState* state);

// Word count of message 369's fields after the id.
constexpr unsigned MISSION_TOURN_FIELDS = 23;
