#pragma once
// The player's quest log (the quests the server gave, one active quest, the bits of closed
// quests) with the lists of the current mission: tracker lines, mission quests, the medals of a
// result. The windows read them through the getters; the ids and texts come from the server,
// so every table has a cap and a message naming a quest the log lacks is logged and dropped.

#include "Client/Char/CharMsg.h"

#include <stdint.h>
#include <string>
#include <vector>

constexpr uint32_t CHAR_CHALLENGE_FLAG_DESC_FILLED = 0x1;  // both description texts arrived
constexpr uint32_t CHAR_CHALLENGE_FLAG_MARKER = 0x2;       // a marker message set the marker
constexpr uint32_t CHAR_QUEST_MAP_NONE = 880;
// The player cleared the active quest; 0 means none was ever set.
constexpr uint32_t CHAR_QUEST_ACTIVE_CLEARED = 0xFFFFFFFF;
constexpr uint32_t CHAR_QUEST_ENUM_END = 0xFFFFFFFF;
// Caps on what the server can make the client hold.
constexpr uint32_t CHAR_QUEST_BITS_MAX = 65536;  // 2,048 words
constexpr uint32_t CHAR_QUEST_LOG_MAX = 1024;
constexpr uint32_t CHAR_QUEST_TRACKER_MAX = 256;
constexpr uint32_t CHAR_MISSION_QUEST_MAX = 256;
constexpr uint32_t CHAR_MEDAL_MAX = 64;
constexpr uint32_t CHAR_MISSION_QUEST_DONE = 0x2;
constexpr uint32_t COMPLETION_FLAG_PRIMARY = 1;
constexpr uint32_t COMPLETION_FLAG_SECONDARY = 2;

struct CharChallenge {
    uint32_t quest = 0;
    uint32_t flags = 0;
    std::u16string name;
    std::u16string text2;
    std::u16string text3;
    uint32_t value = 0;
    CharCliPathPos marker;
    uint32_t mapId = CHAR_QUEST_MAP_NONE;
    std::u16string desc1;
    std::u16string desc2;
};

struct CharCliQuestTrackerEntry {
    uint32_t value;
    std::u16string text;
};

struct CharCliMissionQuest {
    uint32_t quest;
    std::u16string text;
    uint32_t value;  // CHAR_MISSION_QUEST_DONE when done
};

struct CharCliMedal {
    uint32_t words[8];  // the first four from the server
};

struct CharCliQuestLog {
    std::vector<uint32_t> bits;  // bit n: quest n closed
    uint32_t active = 0;
    std::vector<CharChallenge> challengeSortArray;  // by quest id
    std::vector<CharCliQuestTrackerEntry> tracker;  // arrival order
    std::vector<CharCliMissionQuest> missionQuests;  // by quest id
    std::vector<CharCliMedal> medals;
};

// Payloads, valid during the broadcast.
struct CharCliUiQuest {  // seven words
    uint32_t quest;
    CharCliPathPos marker;
    uint32_t mapId;
    uint32_t flags;
};
struct CharCliBonusEntry {
    uint32_t kind;  // 4
    uint32_t x, y, z;
};
struct CharCliUiBonus {
    uint32_t zero;
    uint32_t count;  // 0 or 1
    const CharCliBonusEntry* entry;
};
struct CharCliUiMissionComplete {
    CharCliUiBonus bonus;
    uint32_t gainedSecond;  // COMPLETION_FLAG_* of the second flags word
    uint32_t gainedFirst;   // of the first
    CharCliBonusEntry entry;
};
struct CharCliUiMedal {
    const char16_t* text;
    uint32_t count;
    const CharCliMedal* medals;
    uint32_t medal;
};
struct CharCliUiMoraleBoost {
    uint32_t value;
    float boost;
};
struct CharCliUiTracker {
    const char16_t* text;
    uint32_t value;
};
struct CharCliUiMissionQuest {
    uint32_t quest;
    const char16_t* text;
    uint32_t value;
};
struct CharCliUiScoreSummary {
    uint32_t a;
    const char16_t* text1;
    uint32_t b;
    const char16_t* text2;
    uint32_t c;
};

struct CharCliQuestInfo {
    const char16_t* name;
    const char16_t* text2;
    uint32_t flags;
};
struct CharCliQuestState {
    const char16_t* desc1;
    const char16_t* desc2;
    const char16_t* text3;
    uint32_t value;
};
struct CharCliQuestText {
    const char16_t* text;
    uint32_t value;
};

// The quest id at *cookie and the cookie moved on; CHAR_QUEST_ENUM_END past the last.
uint32_t CharCliQuestEnum(uint32_t* cookie);
// False (logged) for a quest the log lacks.
bool CharCliQuestGetInfo(uint32_t quest, CharCliQuestInfo* out);
// False until the descriptions arrived, and for a quest the log lacks.
bool CharCliQuestGetState(uint32_t quest, CharCliQuestState* out);
// Each out may be null. Without an active quest in the log: 0, no marker, no map, false.
bool CharCliQuestGetActive(uint32_t* quest, CharCliPathPos* marker, uint32_t* mapId);
const std::vector<uint32_t>& CharCliGetQuestBits();
bool CharCliQuestTrackerEnum(uint32_t* cookie, CharCliQuestText* out);
uint32_t CharCliQuestTaskEnum(uint32_t* cookie);
bool CharCliQuestTaskGet(uint32_t quest, CharCliQuestText* out);
// Message 171: the mission's tracker lines and quests go.
void CharCliQuestMissionListsClear();

// Requests 17 to 20. The quest must be in the log (else logged, false); setting a quest active
// shows its marker when it has one and tells the server whether it has none.
bool CharCliQuestSendMsg17(uint32_t quest);
bool CharCliQuestSendMsg18(uint32_t quest);
bool CharCliQuestClearActive();
bool CharCliQuestSetActive(uint32_t quest);
