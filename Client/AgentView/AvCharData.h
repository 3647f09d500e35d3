#pragma once
// Character data: every character agent's level, professions, guild, team colour, energy,
// health and status as the server last reported them, kept whether or not the agent has a
// view, so the interface always has an answer. The stat arithmetic here is shared by the
// records and by the character views' shown copies.

#include <stdint.h>

constexpr unsigned AV_CHAR_STAT_ENERGY = 0;
constexpr unsigned AV_CHAR_STAT_HEALTH = 1;
constexpr unsigned AV_CHAR_STATS = 2;
constexpr uint32_t CHAR_STATUS_DEAD = 0x10;
// The status bits the interface is told about.
constexpr uint32_t CHAR_STATUS_REPORTED = 0x80008892;
constexpr uint8_t AV_CHAR_LEVEL_UNKNOWN = 0xFF;

struct AvCharStat {
    float baseRate = 0;   // change of base per second
    float valueRate = 0;  // change of value per second
    float base = 1;       // fraction as the server set it
    float value = 1;      // fraction after instant changes
    uint32_t maximum = 0;  // points at a fraction of 1
};

namespace IAgentView {
struct CCharData {
    uint16_t guild = 0;
    uint8_t professions[2] = {0, 0};
    uint8_t level = AV_CHAR_LEVEL_UNKNOWN;
    uint8_t teamColour = 0;
    uint8_t specialIdle = 0;
    AvCharStat stats[AV_CHAR_STATS];
    uint32_t status = 0;

    bool TestStatus(uint32_t bits) const { return (status & bits) != 0; }
};
}  // namespace IAgentView

// The record AvGetStats fills: the shown fraction, the maximum, the value rate, the base and the
// status.
struct AvStatReport {
    float fill;
    uint32_t maximum;
    float valueRate;
    float base;
    uint32_t status;
};

// UI_MSG_AGENT_STATE_CHANGED.
struct AvCharStateMsg {
    uintptr_t agent;
    uintptr_t status;   // masked by CHAR_STATUS_REPORTED
    uintptr_t changed;  // the reported bits that changed
};
// UI_MSG_AGENT_PROFESSION.
struct AvCharProfessionMsg {
    uintptr_t agent;
    uintptr_t primary;
    uintptr_t secondary;
};

// The agent's record, made on first use; null for an id the table cannot hold (logged).
IAgentView::CCharData* CharDataGet(uint32_t agent);
// The record when one was made, without making one.
IAgentView::CCharData* CharDataFind(uint32_t agent);
void CharDataReset(uint32_t agent);
// Every record's stats advanced by their rates.
void CharDataAdvanceAll(float dt);
void CharDataShutdown();

// from + delta, not above 1 nor below min(from, 0); *applied the change made.
float StatAdd(float from, float delta, float* applied);
void StatAdvance(AvCharStat* stat, float dt);
// A new maximum keeps the missing points; 0 resets the stat.
void StatSetMaximum(AvCharStat* stat, uint32_t maximum);
// min(base, value) within 0..1.
float StatShown(const AvCharStat& stat);

// The record-only variants of the character views' setters.
void CharDataChangeStat(uint32_t agent, unsigned stat, float delta, uint32_t flags);
void CharDataChangeHealth(uint32_t agent, float delta, uint32_t flags);
void CharDataChangeEnergy(uint32_t agent, unsigned stat, float delta);
void CharDataSetStatBase(uint32_t agent, unsigned stat, float base, float baseRate);
void CharDataSetStatValue(uint32_t agent, unsigned stat, float value);
void CharDataSetStatMaximum(uint32_t agent, unsigned stat, uint32_t maximum);
void CharDataSetStatRate(uint32_t agent, unsigned stat, float valueRate);
// With report, the interface hears of the change.
void CharDataSetStatus(uint32_t agent, uint32_t status, bool report);
void CharDataUpdateStatus(uint32_t agent, uint32_t status, bool report);
void CharDataSetLevel(uint32_t agent, uint8_t level);
void CharDataSetProfessions(uint32_t agent, uint8_t primary, uint8_t secondary);
void CharDataSetGuild(uint32_t agent, uint16_t guild);
void CharDataSetTeamColour(uint32_t agent, uint8_t colour);
void CharDataSetSpecialIdle(uint32_t agent, uint8_t index);

// Getters without a view: 255, 0 and 0 without a record.
uint8_t CharDataGetLevel(uint32_t agent);
uint8_t CharDataGetProfession(uint32_t agent, unsigned index);
uint32_t CharDataGetStatus(uint32_t agent);
void CharDataGetStat(uint32_t agent, unsigned stat, AvStatReport* report);
// A record exists and its level is known.
bool CharDataIsKnown(uint32_t agent);
