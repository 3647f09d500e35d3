#pragma once
// The games a player may watch, each with its two sides: the server sends one record per game
// and a closing record, which makes the new list visible at once.

#include <stdint.h>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

constexpr uint32_t MISSION_OBSERVE_LIST_MS = 15000;
// Games one list may hold; the server's further records are dropped.
constexpr unsigned MISSION_OBSERVE_MAX_GAMES = 1024;
constexpr unsigned MISSION_OBSERVE_NAME_CHARS = 48;

struct MissionObserveSide {
    uint32_t value;  // the group's second byte
    uint32_t flag0;  // bit 0 of its first byte
    uint32_t flag1;  // bit 1 of its first byte
    uint32_t bytes[5];
    uint32_t value16;
    uint32_t last;
    const char16_t* name;
};

// What readers see, from gameKey on.
struct MissionObserveInfo {
    uint32_t gameKey;
    uint32_t values16[2];
    uint32_t values8[3];
    uint32_t sideCount;
    MissionObserveSide sides[2];
};

struct MissionObserveGame {
    MissionObserveInfo info = {};
    std::u16string names;  // the sides' names, each terminated
};

struct MissionObserveTable {
    std::vector<std::unique_ptr<MissionObserveGame>> visible;
    std::unordered_map<uint32_t, MissionObserveGame*> byKey;
    std::vector<std::unique_ptr<MissionObserveGame>> incoming;
};

unsigned MissionCliObserveCount();
const MissionObserveInfo* MissionCliObserveGetGame(unsigned index);
const MissionObserveInfo* MissionCliFindEntry(uint32_t gameKey);
// Asks to watch a visible game; a key the list does not hold is logged and not sent.
void MissionCliObserveGame(uint32_t gameKey);
// At most one request every 15 s; in between the window is told of the list it has.
void MissionCliObserveRequestList();

// Message bodies. groups points at sideCount groups of the record, each of 9 words and a name.
int MsCliObserveOnGame(const uint32_t* head, uint32_t sideCount, const uint8_t* groups);
int MsCliObserveOnListEnd();
void MsCliObserveClear(MissionObserveTable* table);
