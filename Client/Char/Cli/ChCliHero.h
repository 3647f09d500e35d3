#pragma once
// Heroes and pets. The hero pool holds every hero the account owns; the activated heroes are
// those present as agents, with their AI mode, flag value and commanded point; the pet table
// holds the pets present as agents. The party, hero-commander and pet-commander windows read
// them and hear of every change.

#include <stdint.h>
#include <string>
#include <vector>

// Hero ids run from 1 to HEROES; HERO_UNUSED names none.
constexpr uint32_t HEROES = 38;
constexpr uint32_t HERO_UNUSED = 0;
constexpr uint32_t CHAR_AI_MODES = 3;
constexpr unsigned CHAR_HERO_WORDS = 8;
constexpr unsigned CHAR_HERO_PARTS = 5;
constexpr unsigned CHAR_HERO_NAME_CHARS = 20;  // with the terminator
constexpr uint32_t CHAR_HERO_FLAG_DISABLED = 0x1;

// A hero of the pool; 39 words.
struct CharCliHeroData {
    uint32_t hero;
    uint32_t agent;  // while activated, else 0
    uint32_t level;
    uint32_t valueA, valueB, valueC, valueD, valueE;
    uint32_t wordCount;
    uint32_t words[CHAR_HERO_WORDS];
    uint32_t flags;
    // 0: the hero's own look; else a character look with the parts and name below.
    uint32_t appearance;
    uint32_t equipment[CHAR_HERO_PARTS];  // model file id, dye byte in bits 16-23
    uint32_t colours[CHAR_HERO_PARTS];
    char16_t name[CHAR_HERO_NAME_CHARS];
};
static_assert(sizeof(CharCliHeroData) == 39 * 4, "39 words");

// A hero present as an agent. A hero without a command has the point {+inf, +inf, 0, 0}.
struct CharHeroEntry {
    uint32_t hero;
    uint32_t agent;
    uint32_t inventoryId;
    uint32_t aiMode;
    float x, y;
    uint32_t plane;
    uint32_t fourth;
    uint32_t flagValue;
};

struct CharPetEntry {
    uint32_t agent;
    uint32_t owner;
    std::u16string name;
    uint32_t value1, value2;
    uint32_t aiMode;
    uint32_t flagValue;
};

struct CharCliHeroTables {
    std::vector<CharCliHeroData> pool;  // by hero id
    std::vector<CharHeroEntry> active;  // by agent
    std::vector<CharPetEntry> pets;     // by agent
    std::u16string nameScratch;         // the last hero name asked for
};

// Payloads; the hero messages carry a pointer to the entry, UI_MSG_PET_REMOVED and
// UI_MSG_PET_RENAMED the pet agent.
struct CharCliUiHeroPoint {
    uint32_t agent;
    float x, y;
    uint32_t plane;
    uint32_t fourth;
};
struct CharCliUiPetValue {
    uint32_t agent;
    uint32_t value;
};

// Accessors. The cookies start at 0.
const CharHeroEntry* CharCliHeroEnum(uint32_t* cookie);
const CharCliHeroData* CharCliHeroEnumData(uint32_t* cookie);
// The activated heroes, and the same count under its other name; the pool's size apart.
uint32_t CharCliHeroGetCount();
uint32_t CharCliHeroGetActiveCount();
uint32_t CharCliHeroGetPoolCount();
const CharCliHeroData* CharCliHeroGetById(uint32_t hero);
const CharHeroEntry* CharCliHeroGetByAgent(uint32_t agent);
uint32_t CharCliHeroIsDisabled(uint32_t hero);
bool CharCliPetEnum(uint32_t* cookie, CharPetEntry* out);
bool CharCliPetGet(uint32_t agent, CharPetEntry* out);
// The coded name of the hero activated as the agent, from the hero constants; null for an
// agent that is no hero or a hero the constants do not name. Valid until the next call.
const char16_t* ICharCliHeroGetName(uint32_t agent);

// The server's messages; duplicates and misses are logged and change nothing, and so are hero
// ids of 0 or above HEROES.
void CharCliHeroSetAiMode(uint32_t agent, uint32_t mode);
void CharCliPetSetAiMode(uint32_t agent, uint32_t mode);
void CharCliHeroSetFlags(uint32_t agent, uint32_t flags);
void CharCliPetSetFlags(uint32_t agent, uint32_t flags);
void CommandMoveToPoint(uint32_t agent, float x, float y, uint32_t plane);
void HeroActivate(uint32_t hero, uint32_t agent, uint32_t inventoryId, uint32_t aiMode);
void HeroDeactivate(uint32_t agent);
// Both forms of the hero record: the word list (count up to 8) or the look (appearance, the
// five equipment and colour words and the name).
void HeroDataAdd(uint32_t hero, uint32_t level, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                 uint32_t wordCount, const uint32_t* words, uint32_t disabled, uint32_t appearance,
                 const uint32_t* equipment, const uint32_t* colours, const char16_t* name);
void HeroDisable(uint32_t hero);
void HeroEnable(uint32_t hero);
void HeroAppearanceSet(uint32_t hero, uint32_t valueD);
// The hero takes the look of the player's own character (appearance 0: its own look back).
void HeroDataUpdate(uint32_t hero, uint32_t appearance);
void PetAdd(uint32_t agent, uint32_t owner, const char16_t* name, uint32_t value1, uint32_t value2, uint32_t aiMode);
void PetRemove(uint32_t agent);
void PetRename(uint32_t agent, const char16_t* name);

// The character client stored the agent's level.
void CharCliHeroSetLevel(uint32_t agent, uint32_t level);
// The per-agent removal: silent for agents that are no hero or pet.
void CharCliHeroRemoveAgent(uint32_t agent);
void PetRemoveEx(uint32_t agent);
