// Heroes and pets: the pool, the activated heroes and the pets, with the server's duplicates,
// misses and foreign hero ids logged and ignored.

#include "Client/Char/Cli/ChCliHero.h"

#include "Client/Char/Cli/CharCliTestWorld.h"
#include "Client/Const/Tool/ConstHero.h"
#include "Engine/Text/TextCoded.h"
#include "Tests/Support/TestLogLines.h"

#include <math.h>

namespace {

constexpr uint32_t HERO = 5;
constexpr uint32_t HERO_AGENT = 40;
constexpr uint32_t PET_AGENT = 41;
constexpr uint32_t OTHER_AGENT = 42;

class ChCliHeroTest : public CharCliTestWorld {
protected:
    ChCliHeroTest()
        : CharCliTestWorld({UI_MSG_HERO_ACTIVATED, UI_MSG_HERO_ADDED, UI_MSG_HERO_AI_MODE, UI_MSG_HERO_DEACTIVATED,
                            UI_MSG_HERO_DISABLED, UI_MSG_HERO_ENABLED, UI_MSG_HERO_APPEARANCE, UI_MSG_HERO_FLAGS,
                            UI_MSG_HERO_MOVE_TO_POINT, UI_MSG_PET_ADDED, UI_MSG_PET_REMOVED, UI_MSG_PET_AI_MODE,
                            UI_MSG_PET_FLAGS, UI_MSG_PET_RENAMED}) {}
    // Message 115 for the hero: level 3, values 1 to 5, two words.
    static void AddHero(uint32_t hero, uint32_t disabled = 0) {
        const uint32_t words[8] = {70, 71};
        CharCliOnHeroData(hero, 3, 1, 2, 3, 4, 2, words, 5, disabled, 0, nullptr, nullptr, nullptr);
    }
    static std::vector<uint32_t> Ids(const std::vector<CharCliUiSeen>& seen) {
        std::vector<uint32_t> ids;
        for (const CharCliUiSeen& event : seen)
            ids.push_back(event.id);
        return ids;
    }
};

TEST_F(ChCliHeroTest, AiModesAndFlagsGoToTheTableThatHoldsTheAgent) {
    AddHero(HERO);
    CharCliOnHeroActivate(HERO, HERO_AGENT, 900, 1);
    CharCliOnPetAdd(PET_AGENT, HERO_AGENT, u"Rex", 8, 9, 0);
    Take();
    struct Case {
        uint32_t message;
        uint32_t agent;
        std::vector<uint32_t> posted;
    };
    const Case cases[] = {
        {98, OTHER_AGENT, {}},
        {98, HERO_AGENT, {UI_MSG_HERO_AI_MODE}},
        {98, PET_AGENT, {UI_MSG_PET_AI_MODE}},
        {99, OTHER_AGENT, {}},
        {99, HERO_AGENT, {UI_MSG_HERO_FLAGS}},
        {99, PET_AGENT, {UI_MSG_PET_FLAGS}},
    };
    for (const Case& c : cases) {
        if (c.message == 98)
            CharCliOnHeroPetValue(c.agent, 2);
        else
            CharCliOnHeroPetLink(c.agent, 0x30);
        std::vector<CharCliUiSeen> seen = Take();
        EXPECT_EQ(Ids(seen), c.posted) << c.message << " " << c.agent;
    }
    const CharHeroEntry* hero = CharCliHeroGetByAgent(HERO_AGENT);
    EXPECT_EQ(hero->aiMode, 2u);
    EXPECT_EQ(hero->flagValue, 0x30u);
    CharPetEntry pet;
    ASSERT_TRUE(CharCliPetGet(PET_AGENT, &pet));
    EXPECT_EQ(pet.aiMode, 2u);
    EXPECT_EQ(pet.flagValue, 0x30u);
    EXPECT_EQ(pet.owner, HERO_AGENT);
    EXPECT_EQ(pet.name, u"Rex");
    EXPECT_FALSE(CharCliPetGet(OTHER_AGENT, &pet));
}

TEST_F(ChCliHeroTest, ActivationMirrorsThePoolAndIsLoggedTwice) {
    AddHero(HERO);
    CharCliOnHeroActivate(HERO, HERO_AGENT, 900, 1);
    const CharHeroEntry* entry = CharCliHeroGetByAgent(HERO_AGENT);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->inventoryId, 900u);
    EXPECT_TRUE(isinf(entry->x) && isinf(entry->y));
    EXPECT_EQ(CharCliHeroGetById(HERO)->agent, HERO_AGENT);
    {
        TestLogLines log;
        CharCliOnHeroActivate(HERO, HERO_AGENT, 901, 2);
        EXPECT_EQ(log.ReadErrors(),
                  (std::vector<std::string>{
                      "HeroActivate (hero 5, agent 40, inventoryId 901, aiMode 2): Hero already activated"}));
        EXPECT_EQ(CharCliHeroGetByAgent(HERO_AGENT)->inventoryId, 900u) << "the first stays";
    }
    EXPECT_EQ(CharCliHeroGetCount(), 1u);
    EXPECT_EQ(CharCliHeroGetActiveCount(), 1u);
    EXPECT_EQ(CharCliHeroGetPoolCount(), 1u);
    CharCliOnHeroMoveTo(HERO_AGENT, {100.5f, -20, 2, 7});
    EXPECT_EQ(CharCliHeroGetByAgent(HERO_AGENT)->x, 100.5f);
    EXPECT_EQ(CharCliHeroGetByAgent(HERO_AGENT)->fourth, 0u);
    CharCliHeroSetLevel(HERO_AGENT, 17);
    EXPECT_EQ(CharCliHeroGetById(HERO)->level, 17u);
    Take();
    CharCliOnHeroDeactivate(HERO_AGENT);
    std::vector<CharCliUiSeen> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, (uint32_t)UI_MSG_HERO_DEACTIVATED);
    EXPECT_EQ(seen[0].words[1], HERO_AGENT) << "a copy of the removed entry";
    EXPECT_EQ(CharCliHeroGetById(HERO)->agent, 0u);
    EXPECT_EQ(CharCliHeroGetCount(), 0u);
}

TEST_F(ChCliHeroTest, HeroMessagesTheTablesCannotTakeAreLoggedAndDropped) {
    AddHero(HERO);
    CharCliOnHeroActivate(HERO, HERO_AGENT, 900, 1);
    Take();
    const uint32_t words[8] = {};
    struct Case {
        const char* what;
        std::function<void()> send;
    };
    const Case cases[] = {
        {"114 for a hero not pooled", [] { CharCliOnHeroActivate(HERO + 1, OTHER_AGENT, 1, 0); }},
        {"114 for hero 0", [] { CharCliOnHeroActivate(0, OTHER_AGENT, 1, 0); }},
        {"114 for hero 39", [] { CharCliOnHeroActivate(HEROES + 1, OTHER_AGENT, 1, 0); }},
        {"115 for hero 0", [&] { CharCliOnHeroData(0, 1, 0, 0, 0, 0, 0, words, 0, 0, 0, nullptr, nullptr, nullptr); }},
        {"116 for hero 39",
         [&] { CharCliOnHeroData(HEROES + 1, 1, 0, 0, 0, 0, 0, nullptr, 0, 0, 1, words, words, u"x"); }},
        {"115 with nine words", [&] { CharCliOnHeroData(7, 1, 0, 0, 0, 0, 9, words, 0, 0, 0, nullptr, nullptr, nullptr); }},
        {"115 for a pooled hero", [] { AddHero(HERO); }},
        {"117 for an agent that is no hero", [] { CharCliOnHeroDeactivate(OTHER_AGENT); }},
        {"118 for a hero not pooled", [] { CharCliOnHeroDisable(HERO + 1); }},
        {"119 for a hero not pooled", [] { CharCliOnHeroEnable(HERO + 1); }},
        {"121 for a hero not pooled", [] { CharCliOnHeroAppearance(HERO + 1, 3); }},
        {"102 for an agent that is no hero", [] { CharCliOnHeroMoveTo(OTHER_AGENT, {1, 2, 0, 0}); }},
        {"179 for an agent that is no pet", [] { CharCliOnPetRemove(OTHER_AGENT); }},
        {"180 for an agent that is no pet", [] { CharCliOnPetRename(OTHER_AGENT, u"x"); }},
    };
    for (const Case& c : cases) {
        TestLogLines log;
        c.send();
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.what;
        EXPECT_TRUE(Take().empty()) << c.what;
        EXPECT_EQ(CharCliHeroGetPoolCount(), 1u) << c.what;
        EXPECT_EQ(CharCliHeroGetCount(), 1u) << c.what;
        EXPECT_EQ(CharCliHeroGetById(HERO)->agent, HERO_AGENT) << c.what;
    }
}

TEST_F(ChCliHeroTest, PoolEntriesKeepTheirFormsValues) {
    AddHero(HERO, 1);
    const CharCliHeroData* data = CharCliHeroGetById(HERO);
    EXPECT_EQ(data->flags, 1u);
    EXPECT_EQ(CharCliHeroIsDisabled(HERO), 1u);
    EXPECT_EQ(data->wordCount, 2u);
    EXPECT_EQ(data->words[1], 71u);
    EXPECT_EQ(data->valueE, 5u);
    EXPECT_EQ(data->appearance, 0u);
    EXPECT_EQ(data->name[0], 0) << "no look, no name";
    Take();
    CharCliOnHeroEnable(HERO);
    EXPECT_EQ(CharCliHeroIsDisabled(HERO), 0u);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_HERO_ENABLED, {HERO, 0}}}));
    CharCliOnHeroAppearance(HERO, 44);
    EXPECT_EQ(data->valueD, 44u);

    const uint32_t equipment[5] = {1, 2, 3, 4, 5};
    const uint32_t colours[5] = {6, 7, 8, 9, 10};
    CharCliOnHeroData(HERO + 1, 9, 0, 0, 0, 0, 0, nullptr, 0, 0, 0x77, equipment, colours,
                      u"A name much longer than nineteen");
    const CharCliHeroData* look = CharCliHeroGetById(HERO + 1);
    EXPECT_EQ(std::u16string(look->name), u"A name much longer ");
    EXPECT_EQ(look->equipment[4], 5u);
    EXPECT_EQ(look->colours[0], 6u);
    EXPECT_EQ(CharCliHeroIsDisabled(HERO + 1), 0u);
    uint32_t cookie = 0;
    EXPECT_EQ(CharCliHeroEnumData(&cookie)->hero, HERO);
    EXPECT_EQ(CharCliHeroEnumData(&cookie)->hero, HERO + 1);
    EXPECT_EQ(CharCliHeroEnumData(&cookie), nullptr);

    // Back to the hero's own look: the parts go, the name stays.
    HeroDataUpdate(HERO + 1, 0);
    EXPECT_EQ(look->appearance, 0u);
    EXPECT_EQ(look->equipment[4], 0u);
    EXPECT_EQ(look->colours[0], 0u);
    EXPECT_EQ(std::u16string(look->name), u"A name much longer ");
    // Without the player's inventory the look stops at the appearance word.
    HeroDataUpdate(HERO + 1, 9);
    EXPECT_EQ(look->appearance, 9u);
    EXPECT_EQ(std::u16string(look->name), u"A name much longer ");
    TestLogLines log;
    HeroDataUpdate(HERO + 2, 9);
    EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"HeroEnable (hero 7): Hero not in hero pool"}));
}

TEST_F(ChCliHeroTest, PetsLeaveOnceAndTheAgentsRemovalTakesEverything) {
    AddHero(HERO);
    CharCliOnHeroActivate(HERO, HERO_AGENT, 900, 1);
    CharCliOnPetAdd(PET_AGENT, HERO_AGENT, u"Rex", 8, 9, 1);
    CharCliOnPetRename(PET_AGENT, u"Fang");
    CharPetEntry pet;
    uint32_t cookie = 0;
    ASSERT_TRUE(CharCliPetEnum(&cookie, &pet));
    EXPECT_EQ(pet.name, u"Fang");
    EXPECT_FALSE(CharCliPetEnum(&cookie, &pet));
    Take();
    CharCliOnAgentRemoved(PET_AGENT);
    CharCliOnAgentRemoved(PET_AGENT);
    CharCliOnAgentRemoved(OTHER_AGENT);
    EXPECT_EQ(Take(), (std::vector<CharCliUiSeen>{{UI_MSG_PET_REMOVED, {PET_AGENT}}}));
    CharCliOnAgentRemoved(HERO_AGENT);
    std::vector<CharCliUiSeen> seen = Take();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, (uint32_t)UI_MSG_HERO_DEACTIVATED);
    EXPECT_EQ(CharCliHeroGetById(HERO)->agent, 0u);
    {
        TestLogLines log;
        CharCliOnPetAdd(PET_AGENT, 0, u"Again", 0, 0, 0);
        CharCliOnPetAdd(PET_AGENT, 0, u"Twice", 0, 0, 0);
        EXPECT_EQ(log.ReadErrors(), (std::vector<std::string>{"PetAdd (agent 41, aiMode 0): Pet already added"}));
    }
}

TEST_F(ChCliHeroTest, AnActivatedHeroIsNamedByItsConstants) {
    AddHero(HERO);
    AddHero(HEROES);  // the constants name heroes below 38 only
    CreateAgent(HERO_AGENT, CHAR_CLASS_MONSTER_BASE + 3, 100, 100);
    CreateAgent(OTHER_AGENT, CHAR_CLASS_MONSTER_BASE + 3, 100, 100);
    CharCliOnHeroActivate(HERO, HERO_AGENT, 1, 0);
    CharCliOnHeroActivate(HEROES, OTHER_AGENT, 2, 0);
    TArray<char16_t> coded;
    TextEncodeString(&coded, ConstHeroGetData(HERO)->name);
    const char16_t* name = CharCliAgentGetName(HERO_AGENT);
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(std::u16string(name), std::u16string(coded.Ptr(), coded.Count() - 1));
    EXPECT_EQ(CharCliAgentGetName(OTHER_AGENT), nullptr) << "its class names nothing either";
}

}  // namespace
