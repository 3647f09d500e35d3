#pragma once
// The guild windows' choices that outlive the windows: the tab shown last and the roster's
// first visible row. One per interface context.

#include <stdint.h>

struct GuildUiContext {
    uint32_t tab;
    uint32_t rosterTop;
};

void GuildUiContextCreate();
void GuildUiContextDestroy();
void GuildUiContextReset();
// The context; stops when there is none.
GuildUiContext* GuildUiContextGet();
bool GuildUiContextExists();
