// Attributes and professions of the player's characters. The attribute tables come with this
// file's state; until then the operations take their messages and keep nothing.

#include "Client/Char/Cli/ChCliApi.h"

void CharCliAttribModDone(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliAttribStateCreate(uint32_t v0, uint32_t v1, uint32_t v2) {
    (void)v0;
    (void)v1;
    (void)v2;
}

void CharCliAttribSetPoints(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliAttribSetPointsTotal(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliAttribSet(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
}

void CharCliOnProfessionBits(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnProfessions(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
}

void CharCliAttribLoad(uint32_t agent, uint32_t count, const uint32_t* attribs, const uint32_t* bases,
                       const uint32_t* values) {
    (void)agent;
    (void)count;
    (void)attribs;
    (void)bases;
    (void)values;
}
