#pragma once
// The named numbers the game server configures the client with. Readers ask by name with a
// default, so a key the server never sent reads as the default.

#include <stdint.h>

uint32_t MissionCliConfigGetInt(const char* name, uint32_t fallback);
// 1 when the number (or the default as 0 or 1) is not 0.
bool MissionCliConfigGetBool(const char* name, bool fallback);

// The number table's side, filled by the server's configuration message.
void IMissionCliConfigSetInt(const char* name, uint32_t value);
void IMissionCliConfigClear();
