#pragma once
// The automated-tournament windows' choices that outlive the windows: the tournament shown last
// and the list page it was on. One per interface context.

#include <stdint.h>

struct AtnContext {
    uint32_t tournament;  // 0 none
    uint32_t page;
};

void AtnContextCreate();
void AtnContextDestroy();
void AtnContextReset();
// The context; stops when there is none.
AtnContext* AtnContextGet();
bool AtnContextExists();
