// The bodies of the character messages whose state a sub-module owns: each finds the sub-module
// and passes the fields on; a few also select an agent, set preferences or keep the players'
// group links.

#include "Client/AgentView/AvSelectTarget.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliPools.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <algorithm>

// The sealed-deck preferences a deck reset starts over: the seed, the count, the five choices.
constexpr unsigned PREF_VALUE_SEALED_SEED = 33;
constexpr unsigned PREF_VALUE_SEALED_COUNT = 34;
constexpr unsigned PREF_FLAG_SEALED_C0 = 73;
constexpr unsigned SEALED_CHOICES = 5;
constexpr uint32_t SEALED_DECK_COUNT = 20;

void CharCliOnHeroPetValue(uint32_t agent, uint32_t value) {
    CharCliHeroSetAiMode(agent, value);
    CharCliPetSetAiMode(agent, value);
}

void CharCliOnHeroPetLink(uint32_t agent, uint32_t flags) {
    CharCliHeroSetFlags(agent, flags);
    CharCliPetSetFlags(agent, flags);
}

void CharCliOnHeroMoveTo(uint32_t agent, const CharCliPathPos& pos) {
    CommandMoveToPoint(agent, pos.x, pos.y, pos.plane);
}

void CharCliOnHeroActivate(uint32_t hero, uint32_t agent, uint32_t inventoryId, uint32_t aiMode) {
    HeroActivate(hero, agent, inventoryId, aiMode);
}

void CharCliOnHeroData(uint32_t hero, uint32_t level, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t count,
                       const uint32_t* list, uint32_t e, uint32_t disabled, uint32_t appearance,
                       const uint32_t* equipment, const uint32_t* colours, const char16_t* name) {
    HeroDataAdd(hero, level, a, b, c, d, e, count, list, disabled, appearance, equipment, colours, name);
}

void CharCliOnHeroDeactivate(uint32_t agent) {
    HeroDeactivate(agent);
}

void CharCliOnHeroDisable(uint32_t hero) {
    HeroDisable(hero);
}

void CharCliOnHeroEnable(uint32_t hero) {
    HeroEnable(hero);
}

void CharCliOnHeroAppearance(uint32_t hero, uint32_t appearance) {
    HeroAppearanceSet(hero, appearance);
}

void CharCliOnPetAdd(uint32_t agent, uint32_t owner, const char16_t* name, uint32_t value1, uint32_t value2,
                     uint32_t aiMode) {
    PetAdd(agent, owner, name, value1, value2, aiMode);
}

void CharCliOnPetRemove(uint32_t agent) {
    PetRemove(agent);
}

void CharCliOnPetRename(uint32_t agent, const char16_t* name) {
    PetRename(agent, name);
}

void CharCliOnMorale(uint32_t agent, uint32_t value) {
    CharCliMoraleSet(agent, value);
}

void CharCliOnObserveAgent(uint32_t agent, uint32_t select) {
    CharCliObserveAgent(agent);
    if (select)
        AvSelectAgent(agent);
}

void CharCliOnObserveMarker(uint32_t marker, uint32_t) {
    CharCliObserveMarker(marker);
    AvSelectAgent(0);
}

void CharCliOnPlayerGroupValue(uint32_t playerId, uint32_t value) {
    CharCliPlayerGroupSet(playerId, value);
}

void CharCliOnPlayerLink(uint32_t playerId, uint32_t owner) {
    CharCliPlayerGroupMove(playerId, owner);
}

void CharCliOnProfessionBits(uint32_t agent, uint32_t bits) {
    OnProfessionSecondaryBits(agent, bits);
}

void CharCliOnProfessions(uint32_t agent, uint32_t primary, uint32_t secondary, uint32_t flag) {
    CharCliProfessionSet(agent, primary, secondary, flag ? 1 : 0);
}

void CharCliOnSkillDeckReset(uint32_t agent, uint32_t value) {
    PrefSetValue(PREF_VALUE_SEALED_SEED, value);
    PrefSetValue(PREF_VALUE_SEALED_COUNT, SEALED_DECK_COUNT);
    for (unsigned i = 0; i < SEALED_CHOICES; ++i)
        PrefSetFlag(PREF_FLAG_SEALED_C0 + i, true);
    FrameBroadcastMessage(UI_MSG_SKILL_DECK_RESET, value, 0);
    FrameBroadcastMessage(UI_MSG_SKILL_BAR_CHANGED, (uintptr_t)&agent, 0);
}

// Everything the character client keeps under the agent's id goes, so a later agent given the
// same id starts clean.
void CharCliOnAgentRemoved(uint32_t agent) {
    CharCliAttribRemoveAgent(agent);
    CharCliBuffRemoveAgent(agent);
    CharCliHeroRemoveAgent(agent);
    PetRemoveEx(agent);
    CharCliProfessionRemoveAgent(agent);
    CharCliMoraleRemoveAgent(agent);
    CharCliPoolsForget(agent);
    CharCliSkillBarRemove(agent);
    std::vector<CharCliAgentValue>& values = ICharCliGetContext()->effectValues;
    for (size_t i = values.size(); i-- > 0;) {
        if (values[i].agent != agent)
            continue;
        values[i] = values.back();
        values.pop_back();
    }
}
