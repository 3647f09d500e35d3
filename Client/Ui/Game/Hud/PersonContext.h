#pragma once
// Person notifications (a friend or guild member arriving or leaving): the notices still to
// show and the player named last. One per interface context.

#include <stdint.h>

struct PersonContext {
    uint32_t pending;
    uint32_t lastPlayer;  // 0 none
};

void PersonContextCreate();
void PersonContextDestroy();
void PersonContextReset();
// The context; stops when there is none.
PersonContext* PersonContextGet();
bool PersonContextExists();
