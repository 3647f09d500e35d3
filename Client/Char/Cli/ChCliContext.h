#pragma once
// The character client's state in property-context slot 11: the players, monster classes and
// agents the game server has named, with the display record they share, and the values the
// server's character messages leave for the windows. Memory-only: every table owns its
// buffers, so nothing here has a wire or file layout.

#include "Client/Char/CharMsg.h"
#include "Client/Char/CharPool.h"
#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Char/Cli/ChCliAttrib.h"
#include "Client/Char/Cli/ChCliBuff.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Char/Cli/ChCliMorale.h"
#include "Client/Char/Cli/ChCliObserver.h"
#include "Client/Char/Cli/ChCliQuest.h"
#include "Client/Char/Cli/ChCliScore.h"
#include "Client/Char/Cli/CharCliAgent.h"
#include "Client/Char/Cli/CharCliMap.h"
#include "Client/Char/Cli/CharCliStat.h"
#include "Client/Char/Cli/CharCliVendor.h"
#include "Client/Char/Cli/CharCliWindow.h"
#include "Engine/Sound/SndMain.h"

#include <stdint.h>
#include <string>
#include <vector>

constexpr uint32_t CHAR_CLASS_MONSTER_BASE = 0x20000000;
constexpr uint32_t CHAR_CLASS_PLAYER_BASE = 0x30000000;
constexpr uint32_t CHAR_CLASS_BASE_MASK = 0xF0000000;
constexpr uint32_t TN_AGENTDEF_CHAR = 1;
constexpr uint32_t TN_AGENTDEF_GADGET = 2;
constexpr unsigned CHAR_EQUIP_SLOTS = 5;
// Monster class numbers come from server messages; the table never grows past this.
constexpr uint32_t CHAR_MONSTER_CLASS_MAX = 0x10000;
// Team tokens with a fixed meaning.
constexpr uint32_t CHAR_TEAM_ANIMAL = 0x616E696D;
constexpr uint32_t CHAR_TEAM_NONCOMBAT = 0x6E6F6E63;
constexpr uint32_t CHAR_TEAM_NONE = 0x6E6F6E6E;

// Display flags (word 4).
constexpr uint32_t CHAR_DISPLAY_COMPOSITE = 0x4;
constexpr uint32_t CHAR_DISPLAY_IN_GAME = 0x8;
constexpr uint32_t CHAR_DISPLAY_ALLY_A = 0x10;
constexpr uint32_t CHAR_DISPLAY_ALLY_B = 0x20;
constexpr uint32_t CHAR_DISPLAY_RELATION_5 = 0x100;
constexpr uint32_t CHAR_DISPLAY_RELATION_6 = 0x200;
constexpr uint32_t CHAR_DISPLAY_PVP = 0x800;

// What monster classes and players show: class values, scale (top 8 bits, percent),
// appearance, flags, professions, display value.
struct CharCliDisplay {
    uint32_t words[8];
};
static_assert(sizeof(CharCliDisplay) == 32, "eight words");

struct CharCliPlayerRecord {
    uint32_t agent = 0;
    CharCliDisplay display = {};
    std::u16string name;       // as the server sent it
    std::u16string codedName;  // the player-name text with the name as its argument
    bool named = false;
    uint32_t groupOwner = 0;
    uint32_t titleValue = 0;
    uint32_t flags = 0;
    uint32_t groupValue = 0;
    std::vector<uint32_t> groupMembers;
};

struct CharCliMonsterClass {
    CharCliDisplay display = {};
    std::u16string name;
    bool exists = false;
    std::vector<uint32_t> compositeIds;
};

struct CharCliAgentInfo {
    uint32_t compositeRecord = 0;
    uint32_t equipSlot[CHAR_EQUIP_SLOTS] = {};
    uint32_t equipSlotExtra[CHAR_EQUIP_SLOTS] = {};
    uint32_t displayValue = 0;
    uint32_t scaleWord = 0;
    std::u16string name;
    bool named = false;
};

// Health, energy and the third pool of an agent, with its status word; indexed by agent id.
struct CharCliAgentPools {
    CharPool pool[3];
    uint32_t status;
};

struct CharCliTeamAgent {
    uint32_t agent;
    uint32_t teamKey;
    uint32_t classId;
};

constexpr unsigned CHAR_BIT_SETS = 5;

struct CharCliAgentValue {
    uint32_t agent;
    uint32_t value;
};

struct CharCliAccountName {
    const char16_t* name;  // always the buffer below
    uint32_t values[6];
    uint32_t zero;
    std::u16string buffer;
};

struct CharCliContext {
    CharCliAccountName* acctNameData = nullptr;
    std::vector<CharCliTeamAgent> teamAgents;  // sorted by agent
    CharCliPathPos compassFlag;
    std::vector<uint32_t> henchmanList;  // sorted
    std::vector<HSound> mapSounds;
    std::u16string ownName;
    bool ownNameKnown = false;
    uint32_t playerTeamToken = 0;
    CharCliPathPos lastReported;
    std::vector<CharCliAgentInfo> agentInfoTable;
    std::vector<CharCliMonsterClass> monsterClassTable;
    std::vector<CharCliPlayerRecord> playerTable;
    // The character agents' records, in creation order; the agent model holds them as user
    // objects and deletes them on their destroy notices.
    CharCliAgent* agentsFirst = nullptr;
    CharCliAgent* agentsLast = nullptr;
    CharCliAgent* playerControlledChar = nullptr;
    uint32_t localPlayerId = 0;
    std::vector<CharCliAgentPools> pools;
    std::u16string noAgentName;  // coded text for an agent that does not exist
    // The five character bit sets (32-bit words; bit n is bit n % 32 of word n / 32) and the
    // completion bits.
    std::vector<uint32_t> bitSets[CHAR_BIT_SETS];
    std::vector<uint32_t> completionBits;
    std::vector<CharCliAgentValue> effectValues;
    // The sub-modules' state: attributes and professions, buffs, heroes and pets, morale, the
    // observer ranking.
    CharCliAttribTables attribs;
    std::vector<BuffState> buffs;  // by agent
    CharCliHeroTables heroes;
    CharCliMoraleTable morale;
    CharCliObserver observer;
    uint32_t clientFlags = 0;
    // The own character's name plate shows no guild tag (CharCliOwnTag).
    bool ownTagHidden = false;
    // Which statistics the character window shows (low 8 bits) and which costume parts show.
    uint32_t equipDisplayFlags = 0;
    // Parameters of the next combined action (filled by action types 23 to 27), the source of
    // the next health change (action type 10) and the last agent of action type 64.
    uint32_t pendingAction[5] = {};
    uint32_t pendingSource = 0;
    uint32_t lastAction64Agent = 0;
    CharCliSkillState skills;
    // Coded text joined from fragments, with its terminator (empty: none): the message text of
    // the chat messages and the dialog text of the next interaction's end.
    std::vector<char16_t> messageText;
    std::vector<char16_t> dialogText;
    CharCliScoreHistory score;
    CharCliQuestLog quests;
    CharCliStatState stats;
    CharCliMapState map;
    CharCliWindowState window;
    CharCliVendorState vendor;

    CharCliContext();
};

// The current context's state; a context without the slot stops the program.
CharCliContext* ICharCliGetContext();
void CharCliRegisterSlot();
void* CharCliContextCreate();
void CharCliContextFree(void* context);
void CharCliContextReset();

// The player's entry, grown to hold the id; null (logged as the operation) for an id at or
// past the cap or with base bits.
CharCliPlayerRecord* ICharCliPlayerEntry(uint32_t playerId, const char* operation);
// The agent's info entry, grown to hold it; null (logged) past the cap or for agent 0.
CharCliAgentInfo* ICharCliAgentInfoEntry(uint32_t agent, const char* operation);
// The monster class, grown to hold it; null (logged) past the cap.
CharCliMonsterClass* ICharCliMonsterClassEntry(uint32_t classIndex, const char* operation);
// Stores the player's name as sent and as coded text.
void ICharCliSetPlayerName(CharCliPlayerRecord* entry, const char16_t* name);
// The character agent record of a character agent, null otherwise.
CharCliAgent* ICharCliGetAgentRecord(uint32_t agent);
// The agent's pool record, grown to hold it; null (logged) past the cap or for agent 0.
CharCliAgentPools* ICharCliPoolsEntry(uint32_t agent, const char* operation);
// The record when the table holds the agent, else null; nothing grows.
CharCliAgentPools* ICharCliFindPools(uint32_t agent);
// The agent is on the sorted team-agent (minion) list.
bool ICharCliIsTeamAgent(uint32_t agent);
