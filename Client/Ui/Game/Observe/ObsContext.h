#pragma once
// The observing windows' choices that outlive the windows: the list of games shown last and
// the game picked in it. One per interface context.

#include <stdint.h>

struct ObsContext {
    uint32_t list;
    uint32_t game;  // 0 none
};

void ObsContextCreate();
void ObsContextDestroy();
void ObsContextReset();
// The context; stops when there is none.
ObsContext* ObsContextGet();
bool ObsContextExists();
