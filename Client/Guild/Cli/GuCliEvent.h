#pragma once
// The own guild's history: events in arrival order, each knowing its index.

#include "Client/Guild/Cli/GuCliContext.h"

#include <stdint.h>

// The event at an index, null beyond the history.
const GuildEvent* GuildCliGetEvent(uint32_t index);
uint32_t GuildCliGetEventCount();

// Server message 287: UI_MSG_GUILD_HISTORY_EVENT {event}.
int IGuildCliOnEvent(const void* record);
void IGuildCliEventsClear(GuildCliContext* context);
