// Observer ranking and player groups. Their tables come with this file's state; until then
// the operations take their messages and keep nothing.

#include "Client/Char/Cli/ChCliApi.h"

void CharCliOnObserveAgent(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnObserveMarker(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnPlayerGroupValue(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnPlayerLink(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}
