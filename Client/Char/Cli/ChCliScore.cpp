// Score history. Its table comes with this file's state; until then the operations take their
// messages and keep nothing.

#include "Client/Char/Cli/ChCliApi.h"

void CharCliOnScoreValues(uint32_t count0, const uint32_t* list0) {
    (void)count0;
    (void)list0;
}

void CharCliOnScoreHistoryReset(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnScoreHistoryAdd(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}
