#pragma once
// The named values the game server configures the client with. Readers ask the number table by
// name with a default, so a name the server never sent reads as the default. Names are matched
// exactly, letter case included.

#include "Client/Mission/Cli/MsCliContext.h"

#include <stdint.h>

// Names are kept to this many bytes of UTF-8, cut on a character boundary.
constexpr unsigned MISSION_CONFIG_NAME_MAX_BYTES = 127;
constexpr unsigned MISSION_CONFIG_TEXT_CHARS = 256;
// Each table holds at most this many names; further new names are dropped.
constexpr unsigned MISSION_CONFIG_MAX_NAMES = 4096;

uint32_t MissionCliConfigGetInt(const char* name, uint32_t fallback);
// 1 when the number, or the default taken as 0 or 1, is not 0.
bool MissionCliConfigGetBool(const char* name, uint32_t fallback);
// The shared lookup: the entry of that name, or null.
const MissionCliConfigEntry* MissionCliConfigFind(const MissionCliConfigTable* table, const char* name);

// The server's three configuration messages, names as they arrive.
int MissionCliConfigOnFirstNumber(const char16_t* name, uint32_t value);
int MissionCliConfigOnText(const char16_t* name, const char16_t* value);
int MissionCliConfigOnNumber(const char16_t* name, uint32_t value);
// The server's name as a stored name: UTF-8, cut on a character boundary at the limit.
std::string MissionCliConfigName(const char16_t* name);

// The number table's side without a message, for tests.
void IMissionCliConfigSetInt(const char* name, uint32_t value);
// Every table emptied.
void IMissionCliConfigClear();
