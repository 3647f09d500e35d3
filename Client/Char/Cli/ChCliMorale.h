#pragma once
// The morale the game server reports for each agent, for the effects window.

#include <stdint.h>
#include <unordered_map>

typedef std::unordered_map<uint32_t, uint32_t> CharCliMoraleTable;  // agent -> morale

struct CharCliUiMorale {
    uint32_t agent;
    uint32_t morale;
};

// Message 156: stores the value and tells the window.
void CharCliMoraleSet(uint32_t agent, uint32_t morale);
// 0 for an agent never reported; nothing is created.
uint32_t CharCliGetMorale(uint32_t agent);
// The agent's id may be given to another agent: its morale goes with it.
void CharCliMoraleRemoveAgent(uint32_t agent);
void CharCliMoraleClear();
