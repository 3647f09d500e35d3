#pragma once
// Attributes and professions of the agents the game server describes (the player's character
// and heroes). A raise or lowering shows at once as a pending modification and goes to the
// server, which later settles each one in order; the windows see the server's values plus the
// unsettled changes. Beside it the profession table: per agent its two professions, a flag and
// its secondary-profession bits.

#include "Client/Const/Programmer/ConstChar.h"  // CHAR_PROFESSIONS: none known
#include "Client/Const/Tool/ConstAttrib.h"

#include <stdint.h>
#include <vector>

// The highest attribute level; its raise cost is CHAR_ATTRIB_NO_RAISE.
constexpr uint32_t CHAR_ATTRIB_LEVEL_MAX = 12;
constexpr uint32_t CHAR_ATTRIB_NO_RAISE = 0xFFFFFFFF;

struct CharCliAttrib {
    uint32_t attrib;
    uint32_t baseValue;  // level, 0 to 12
    uint32_t value;      // the level with bonuses
    uint32_t refund;     // points lowering one level gives back
    uint32_t raiseCost;  // points raising one level needs
};

struct CharCliAttribMod {
    uint32_t sequence;
    uint32_t attrib;
    int32_t baseDelta;
    int32_t pointsDelta;
};

struct CharCliAttribState {
    uint32_t agent = 0;
    CharCliAttrib attrib[CHAR_ATTRIBS] = {};
    std::vector<CharCliAttribMod> pending;  // oldest first
    std::vector<uint32_t> freeSequences;    // reused last given back first
    uint32_t nextSequence = 0;
    std::vector<uint32_t> attribList;  // the attributes the agent shows, ascending
    int32_t attribPointsAvail = 0;
    uint32_t pointsTotal = 0;
};

struct CharCliProfession {
    uint32_t agent;
    uint32_t primary;
    uint32_t secondary;
    uint32_t secondaryBits;
    uint32_t flags;
};

struct CharCliAttribTables {
    std::vector<CharCliAttribState> states;        // by agent
    std::vector<CharCliProfession> professions;  // by agent
};

// Payloads: the points, the points total and a removed attribute go as {agent, value}.
struct CharCliUiAttribValue {
    uint32_t agent;
    uint32_t value;
};
struct CharCliUiAttrib {
    uint32_t agent;
    const CharCliAttrib* entry;
};
struct CharCliUiProfessions {
    uint32_t agent;
    uint32_t primary;
    uint32_t secondary;
};

// The windows' side. The agent must have an attribute state and the attribute be below
// CHAR_ATTRIBS (the windows ask only about what they were shown).
// Applies the change at once and sends it; false when nothing changed or nothing went out.
bool CharCliAttribIncrease(uint32_t agent, uint32_t attrib);
bool CharCliAttribDecrease(uint32_t agent, uint32_t attrib);
// The next attribute the agent shows from *cookie on, null at the end.
const CharCliAttrib* CharCliAttribEnum(uint32_t agent, uint32_t* cookie);
const CharCliAttrib* CharCliAttribGet(uint32_t agent, uint32_t attrib);
int32_t CharCliAttribGetPointsFree(uint32_t agent);
uint32_t CharCliAttribGetPointsTotal(uint32_t agent);
// Whether the agent has an attribute state at all.
bool CharCliAttribHasState(uint32_t agent);
// CHAR_PROFESSIONS and 0 for an agent without a profession entry.
uint32_t CharCliAgentGetPrimaryProfession(uint32_t agent);
uint32_t CharCliAgentGetSecondaryProfession(uint32_t agent);
uint32_t CharCliAgentGetProfessionMask(uint32_t agent);

// The server's messages. What names an agent without a state, an attribute past the table, a
// level above 12 or a settlement out of order is logged and dropped.
void CharCliAttribModDone(uint32_t agent, uint32_t sequence);
void CharCliAttribStateCreate(uint32_t agent, uint32_t pointsAvail, uint32_t pointsTotal);
void CharCliAttribSetPoints(uint32_t agent, uint32_t points);
void CharCliAttribSetPointsTotal(uint32_t agent, uint32_t pointsTotal);
// count triples: ids, bases, values.
void CharCliAttribLoad(uint32_t agent, uint32_t count, const uint32_t* attribs, const uint32_t* bases,
                       const uint32_t* values);
void CharCliAttribSet(uint32_t agent, uint32_t attrib, uint32_t base, uint32_t value);
void OnProfessionSecondaryBits(uint32_t agent, uint32_t bits);
// Stores the professions; an agent with an attribute state has its attributes checked again.
void CharCliProfessionSet(uint32_t agent, uint32_t primary, uint32_t secondary, uint32_t flag);

// The per-agent removal.
void CharCliAttribRemoveAgent(uint32_t agent);
void CharCliProfessionRemoveAgent(uint32_t agent);
