// Buffs on and from agents. The buff tables come with this file's state; until then the
// operations take their messages and keep nothing.

#include "Client/Char/Cli/ChCliApi.h"

void BuffSourceAdd(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
    (void)v4;
}

void BuffSourceRemove(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void BuffTargetAdd(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
    (void)v4;
}

void BuffTargetAddEx(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3, uint32_t v4) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
    (void)v4;
}

void BuffTargetExtendTimed(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
}

void BuffTargetRemove(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}
