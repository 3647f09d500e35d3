#pragma once
// The in-game interface context: the few choices that outlive the windows that make them
// (hero commander slots, the map window's zoom, party-search and party-battle choices, a
// deck-builder value per character). One per interface context of the root; reset for each
// new game after log-in. It also creates, resets and destroys the contexts of the
// tournament, guild, help-guide, observing and person-notification windows, in that order.

#include "Base/Rtl/Array.h"

#include <stdint.h>

constexpr unsigned GM_DECK_VALUES = 8;         // the controlled character, then 7 heroes
constexpr unsigned GM_HERO_COMMANDERS = 7;
constexpr float GM_MAP_ZOOM_DEFAULT = 1.0f;
constexpr uint32_t GM_PARTY_BATTLE_KIND_DEFAULT = 11;

struct GmHeroCommander {
    uint32_t rosterIndex;
    uint32_t slotIndex;
    uint32_t heroId;
};

struct GmContext {
    uint32_t deckValue[GM_DECK_VALUES];
    TArray<GmHeroCommander> heroCommanders{21};
    uint32_t heroCommanderSlot[GM_HERO_COMMANDERS];  // agent ids
    float mapZoom;
    uint32_t partyBattleKind;
    TArray<char16_t> outpostBattleText{128};  // always a terminated string
    TArray<char16_t> gameBattleText{128};
    uint32_t partySearchTab;
};

void GmContextCreate();
void GmContextDestroy();
void GmContextReset();
// Stops when there is none.
GmContext* GmContextGet();
bool GmContextExists();

// The sub-contexts in the order they are created, reset and destroyed.
struct GmSubContext {
    const char* name;
    void (*create)();
    void (*destroy)();
    void (*reset)();
    bool (*exists)();
};
const GmSubContext* GmContextGetSubContexts(unsigned* count);
