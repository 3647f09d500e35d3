// Morale of agents. The morale table comes with this file's state; until then the operation
// takes its message and keeps nothing.

#include "Client/Char/Cli/ChCliApi.h"

void CharCliOnMorale(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}
