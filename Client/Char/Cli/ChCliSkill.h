#pragma once
// The character client's copy of the skill bars (eight hot keys per agent that has one) and of
// the character's skill inventory, kept in the character context. Memory-only.

#include <stdint.h>
#include <vector>

struct ConstSkillData;

constexpr uint32_t CHAR_SKILL_NO_HOTKEY = 8;  // as the active hot key: none
// A recharge end of 0 means none; this one, disabled without end.
constexpr uint32_t CHAR_SKILL_RECHARGE_DISABLED = 0xFFFFFFFF;
// What CharCliSkillBarGetRecharge answers for a disabled slot.
constexpr uint32_t CHAR_SKILL_RECHARGE_DISABLED_MS = 2147483647;
// Copies of one skill the inventory counts: a removal announces each, so the server's count is
// bounded here.
constexpr uint32_t CHAR_SKILL_COPIES_MAX = 1024;
// A bar's pending copies stand for skills on its eight hot keys; the server never needs more.
constexpr unsigned CHAR_SKILL_PENDING_MAX = 256;

// One hot key, copied and swapped whole.
struct CharCliSkillSlot {
    uint32_t adrenaline;
    uint32_t adrenalineShown;  // what the windows show, caught up by the deferred display step
    uint32_t rechargeEnd;      // TimeGetMs time; 0 none, CHAR_SKILL_RECHARGE_DISABLED
    uint32_t skill;            // 0 empty
    uint32_t copy;
};

// A (skill, copy) the server holds pending, counted.
struct CharCliSkillPending {
    uint32_t skill;
    uint32_t copy;
    uint32_t refCount;
};

struct CharCliHotKeyState {
    uint32_t agent = 0;
    CharCliSkillSlot hotKey[8] = {};
    uint32_t flagBits = 0;                     // bit i: hot key i
    std::vector<CharCliSkillPending> pending;  // sorted by (skill, copy)
    uint32_t activeHotKey = CHAR_SKILL_NO_HOTKEY;
};

struct CharCliSkillCount {
    uint32_t skill;
    uint32_t copies;  // 2 or more once stored by 221; 220 stores any non-zero count
};

struct CharCliSkillState {
    std::vector<CharCliHotKeyState> bars;     // sorted by agent
    std::vector<uint32_t> adrenalineUpdates;  // agents whose display is due, first in first out
    std::vector<uint32_t> bits2;              // stored only
    std::vector<uint32_t> owned;              // bit n: skill n
    std::vector<CharCliSkillCount> counts;    // sorted by skill
};

// The agent's bar, null without one.
CharCliHotKeyState* ICharCliSkillFindBar(uint32_t agent);

// The skill rows this module reads (adrenaline costs, effects): the compiled-in table, or one a
// tool or a test gives in its place while the compiled-in rows lack those values. rows[i] is the
// row of skill i; null puts the compiled-in table back. The rows must outlive their use.
void CharCliSkillSetTable(const ConstSkillData* rows, unsigned count);
// The row of a skill from the table above; null when it names none.
const ConstSkillData* ICharCliSkillRow(uint32_t skill);
