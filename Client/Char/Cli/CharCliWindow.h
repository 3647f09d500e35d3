#pragma once
// Game-server messages that only ask a window to open or leave one value for a window to read.

#include <stdint.h>

struct CharCliWindowState {
    uint32_t partyFlags = 0;
    uint32_t stateValue = 0;
    uint32_t stateValue2 = 0;
};

uint32_t CharCliGetPartyFlags();
uint32_t CharCliGetStateValue();
uint32_t CharCliGetStateValue2();
