// Heroes and pets. The hero pool comes with this file's state; until then the operations take
// their messages and keep nothing.

#include "Client/Char/Cli/ChCliApi.h"

void CharCliOnHeroPetValue(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnHeroPetLink(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnHeroMoveTo(uint32_t v0, const CharCliPathPos& pos1) {
    (void)v0;
    (void)pos1;
}

void CharCliOnHeroActivate(uint32_t v0, uint32_t v1, uint32_t v2, uint32_t v3) {
    (void)v0;
    (void)v1;
    (void)v2;
    (void)v3;
}

void CharCliOnHeroDeactivate(uint32_t v0) {
    (void)v0;
}

void CharCliOnHeroDisable(uint32_t v0) {
    (void)v0;
}

void CharCliOnHeroEnable(uint32_t v0) {
    (void)v0;
}

void CharCliOnHeroAppearance(uint32_t v0, uint32_t v1) {
    (void)v0;
    (void)v1;
}

void CharCliOnPetAdd(uint32_t v0, uint32_t v1, const char16_t* text2, uint32_t v3, uint32_t v4, uint32_t v5) {
    (void)v0;
    (void)v1;
    (void)text2;
    (void)v3;
    (void)v4;
    (void)v5;
}

void CharCliOnPetRemove(uint32_t v0) {
    (void)v0;
}

void CharCliOnPetRename(uint32_t v0, const char16_t* text1) {
    (void)v0;
    (void)text1;
}

void CharCliOnHeroData(uint32_t hero, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e, uint32_t count,
                       const uint32_t* list, uint32_t f, uint32_t g, uint32_t value, const uint32_t* first,
                       const uint32_t* second, const char16_t* name) {
    (void)hero, (void)a, (void)b, (void)c, (void)d, (void)e, (void)count, (void)list;
    (void)f, (void)g, (void)value, (void)first, (void)second, (void)name;
}

void HeroDisable(uint32_t hero) {
    (void)hero;
}

void HeroDataUpdate(uint32_t hero, uint32_t appearance) {
    (void)hero;
    (void)appearance;
}

// A hero's level follows its agent's level-up; with no hero pooled there is none to tell.
void CharCliHeroSetLevel(uint32_t agent, uint32_t level) {
    (void)agent;
    (void)level;
}
