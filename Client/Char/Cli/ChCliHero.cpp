#include "Client/Char/Cli/ChCliHero.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Const/Tool/ConstCostume.h"
#include "Client/Const/Tool/ConstHero.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/TextCoded.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>
#include <math.h>
#include <string.h>

static CharCliHeroTables& Tables() {
    return ICharCliGetContext()->heroes;
}

template <class Entry, class Key>
static typename std::vector<Entry>::iterator Lower(std::vector<Entry>& list, uint32_t id, Key key) {
    return std::lower_bound(list.begin(), list.end(), id,
                            [key](const Entry& entry, uint32_t wanted) { return entry.*key < wanted; });
}

static CharCliHeroData* FindHero(uint32_t hero) {
    std::vector<CharCliHeroData>& pool = Tables().pool;
    auto at = Lower(pool, hero, &CharCliHeroData::hero);
    return at != pool.end() && at->hero == hero ? &*at : nullptr;
}

static CharHeroEntry* FindActive(uint32_t agent) {
    std::vector<CharHeroEntry>& active = Tables().active;
    auto at = Lower(active, agent, &CharHeroEntry::agent);
    return at != active.end() && at->agent == agent ? &*at : nullptr;
}

static CharPetEntry* FindPet(uint32_t agent) {
    std::vector<CharPetEntry>& pets = Tables().pets;
    auto at = Lower(pets, agent, &CharPetEntry::agent);
    return at != pets.end() && at->agent == agent ? &*at : nullptr;
}

// Hero ids come from the server: those the pool cannot name are logged and dropped.
static bool ValidHero(const char* operation, uint32_t hero) {
    if (hero != HERO_UNUSED && hero <= HEROES)
        return true;
    LogWrite(LOG_TYPE_ERROR, "%s (hero %u): no such hero", operation, hero);
    return false;
}

static void CopyName(char16_t (&out)[CHAR_HERO_NAME_CHARS], const char16_t* name) {
    unsigned length = 0;
    if (name)
        while (length < CHAR_HERO_NAME_CHARS - 1 && name[length])
            ++length;
    memcpy(out, name ? name : u"", length * sizeof(char16_t));
    memset(out + length, 0, (CHAR_HERO_NAME_CHARS - length) * sizeof(char16_t));
}

// Accessors

const CharHeroEntry* CharCliHeroEnum(uint32_t* cookie) {
    const std::vector<CharHeroEntry>& active = Tables().active;
    return *cookie < active.size() ? &active[(*cookie)++] : nullptr;
}

const CharCliHeroData* CharCliHeroEnumData(uint32_t* cookie) {
    const std::vector<CharCliHeroData>& pool = Tables().pool;
    return *cookie < pool.size() ? &pool[(*cookie)++] : nullptr;
}

uint32_t CharCliHeroGetCount() {
    return (uint32_t)Tables().active.size();
}

uint32_t CharCliHeroGetActiveCount() {
    return CharCliHeroGetCount();
}

uint32_t CharCliHeroGetPoolCount() {
    return (uint32_t)Tables().pool.size();
}

const CharCliHeroData* CharCliHeroGetById(uint32_t hero) {
    return FindHero(hero);
}

const CharHeroEntry* CharCliHeroGetByAgent(uint32_t agent) {
    return FindActive(agent);
}

uint32_t CharCliHeroIsDisabled(uint32_t hero) {
    const CharCliHeroData* data = FindHero(hero);
    return data ? data->flags & CHAR_HERO_FLAG_DISABLED : 0;
}

bool CharCliPetEnum(uint32_t* cookie, CharPetEntry* out) {
    const std::vector<CharPetEntry>& pets = Tables().pets;
    if (*cookie >= pets.size())
        return false;
    *out = pets[(*cookie)++];
    return true;
}

bool CharCliPetGet(uint32_t agent, CharPetEntry* out) {
    const CharPetEntry* pet = FindPet(agent);
    if (!pet)
        return false;
    *out = *pet;
    return true;
}

const char16_t* ICharCliHeroGetName(uint32_t agent) {
    const CharHeroEntry* entry = FindActive(agent);
    if (!entry)
        return nullptr;
    // The pool takes heroes the constants do not name: those have no name of their own.
    const ConstHeroClientData* row = ConstHeroFindData(entry->hero);
    if (!row)
        return nullptr;
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, row->name);
    std::u16string& scratch = Tables().nameScratch;
    scratch.assign(buffer.Ptr(), buffer.Count() ? buffer.Count() - 1 : 0);
    return scratch.c_str();
}

// AI modes and flag values go to whichever table holds the agent.

void CharCliHeroSetAiMode(uint32_t agent, uint32_t mode) {
    if (CharHeroEntry* entry = FindActive(agent)) {
        entry->aiMode = mode;
        FrameBroadcastMessage(UI_MSG_HERO_AI_MODE, (uintptr_t)entry, 0);
    }
}

void CharCliPetSetAiMode(uint32_t agent, uint32_t mode) {
    if (CharPetEntry* pet = FindPet(agent)) {
        pet->aiMode = mode;
        CharCliUiPetValue payload = {agent, mode};
        FrameBroadcastMessage(UI_MSG_PET_AI_MODE, (uintptr_t)&payload, 0);
    }
}

void CharCliHeroSetFlags(uint32_t agent, uint32_t flags) {
    if (CharHeroEntry* entry = FindActive(agent)) {
        entry->flagValue = flags;
        FrameBroadcastMessage(UI_MSG_HERO_FLAGS, (uintptr_t)entry, 0);
    }
}

void CharCliPetSetFlags(uint32_t agent, uint32_t flags) {
    if (CharPetEntry* pet = FindPet(agent)) {
        pet->flagValue = flags;
        CharCliUiPetValue payload = {agent, flags};
        FrameBroadcastMessage(UI_MSG_PET_FLAGS, (uintptr_t)&payload, 0);
    }
}

void CommandMoveToPoint(uint32_t agent, float x, float y, uint32_t plane) {
    CharHeroEntry* entry = FindActive(agent);
    if (!entry) {
        LogWrite(LOG_TYPE_ERROR, "CommandMoveToPoint (agent %d, point %f, %f): Hero not activated", agent, (double)x,
                 (double)y);
        return;
    }
    entry->x = x;
    entry->y = y;
    entry->plane = plane;
    entry->fourth = 0;
    CharCliUiHeroPoint payload = {agent, x, y, plane, 0};
    FrameBroadcastMessage(UI_MSG_HERO_MOVE_TO_POINT, (uintptr_t)&payload, 0);
}

// Activation

void HeroActivate(uint32_t hero, uint32_t agent, uint32_t inventoryId, uint32_t aiMode) {
    if (!ValidHero("HeroActivate", hero))
        return;
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "HeroActivate (hero %u, agent %u): names no agent", hero, agent);
        return;
    }
    if (FindActive(agent)) {
        LogWrite(LOG_TYPE_ERROR, "HeroActivate (hero %d, agent %d, inventoryId %d, aiMode %d): Hero already activated",
                 hero, agent, inventoryId, aiMode);
        return;
    }
    CharCliHeroData* data = FindHero(hero);
    if (!data) {
        LogWrite(LOG_TYPE_ERROR, "HeroActivate (hero %d, agent %d): Hero not in hero pool", hero, agent);
        return;
    }
    data->agent = agent;
    std::vector<CharHeroEntry>& active = Tables().active;
    CharHeroEntry entry = {hero, agent, inventoryId, aiMode, INFINITY, INFINITY, 0, 0, 0};
    auto at = active.insert(Lower(active, agent, &CharHeroEntry::agent), entry);
    FrameBroadcastMessage(UI_MSG_HERO_ACTIVATED, (uintptr_t)&*at, 0);
}

// False when the agent is no activated hero.
static bool Deactivate(uint32_t agent) {
    std::vector<CharHeroEntry>& active = Tables().active;
    auto at = Lower(active, agent, &CharHeroEntry::agent);
    if (at == active.end() || at->agent != agent)
        return false;
    // The pool entry's agent mirrors the activation. Activations come only with a pooled hero,
    // so a missing one is logged and the activation still ends.
    if (CharCliHeroData* data = FindHero(at->hero))
        data->agent = 0;
    else
        LogWrite(LOG_TYPE_ERROR, "HeroDeactivate (agent %d): hero %d not in hero pool", agent, at->hero);
    CharHeroEntry copy = *at;
    active.erase(at);
    FrameBroadcastMessage(UI_MSG_HERO_DEACTIVATED, (uintptr_t)&copy, 0);
    return true;
}

void HeroDeactivate(uint32_t agent) {
    if (!Deactivate(agent))
        LogWrite(LOG_TYPE_ERROR, "HeroDeactivate (agent %d): Hero not activated", agent);
}

void CharCliHeroRemoveAgent(uint32_t agent) {
    Deactivate(agent);
}

// The pool

void HeroDataAdd(uint32_t hero, uint32_t level, uint32_t a, uint32_t b, uint32_t c, uint32_t d, uint32_t e,
                 uint32_t wordCount, const uint32_t* words, uint32_t disabled, uint32_t appearance,
                 const uint32_t* equipment, const uint32_t* colours, const char16_t* name) {
    if (!ValidHero("HeroDataAdd", hero))
        return;
    if (wordCount > CHAR_HERO_WORDS) {
        LogWrite(LOG_TYPE_ERROR, "HeroDataAdd (hero %u): %u words, at most %u", hero, wordCount, CHAR_HERO_WORDS);
        return;
    }
    if (FindHero(hero)) {
        LogWrite(LOG_TYPE_ERROR, "HeroDataAdd (hero %d, level %d): Hero already added", hero, level);
        return;
    }
    CharCliHeroData data = {};
    data.hero = hero;
    data.level = level;
    data.valueA = a;
    data.valueB = b;
    data.valueC = c;
    data.valueD = d;
    data.valueE = e;
    data.wordCount = wordCount;
    if (wordCount)
        memcpy(data.words, words, wordCount * sizeof(uint32_t));
    data.flags = disabled ? CHAR_HERO_FLAG_DISABLED : 0;
    data.appearance = appearance;
    for (unsigned i = 0; i < CHAR_HERO_PARTS; ++i) {
        data.equipment[i] = equipment ? equipment[i] : 0;
        data.colours[i] = colours ? colours[i] : 0;
    }
    if (appearance)
        CopyName(data.name, name);
    std::vector<CharCliHeroData>& pool = Tables().pool;
    auto at = pool.insert(Lower(pool, hero, &CharCliHeroData::hero), data);
    FrameBroadcastMessage(UI_MSG_HERO_ADDED, (uintptr_t)&*at, 0);
}

static CharCliHeroData* PooledHero(uint32_t hero, const char* operation) {
    CharCliHeroData* data = FindHero(hero);
    if (!data)
        LogWrite(LOG_TYPE_ERROR, "%s (hero %d): Hero not in hero pool", operation, hero);
    return data;
}

void HeroDisable(uint32_t hero) {
    if (CharCliHeroData* data = PooledHero(hero, "HeroDisable")) {
        data->flags |= CHAR_HERO_FLAG_DISABLED;
        FrameBroadcastMessage(UI_MSG_HERO_DISABLED, (uintptr_t)data, 0);
    }
}

void HeroEnable(uint32_t hero) {
    if (CharCliHeroData* data = PooledHero(hero, "HeroEnable")) {
        data->flags &= ~CHAR_HERO_FLAG_DISABLED;
        FrameBroadcastMessage(UI_MSG_HERO_ENABLED, (uintptr_t)data, 0);
    }
}

void HeroAppearanceSet(uint32_t hero, uint32_t valueD) {
    if (CharCliHeroData* data = PooledHero(hero, "HeroEnable")) {
        data->valueD = valueD;
        FrameBroadcastMessage(UI_MSG_HERO_APPEARANCE, (uintptr_t)data, 0);
    }
}

// Equip slots 2 to 6 give the five parts of a look; 7 and 8 hold the costume body and hat,
// shown by these display flags.
constexpr uint32_t HERO_LOOK_FIRST_SLOT = 2;
constexpr uint32_t HERO_LOOK_COSTUME_SLOT = 7;
constexpr uint32_t HERO_LOOK_HAT_SLOT = 8;
constexpr uint32_t HERO_LOOK_SHOW_COSTUME = 0x10;
constexpr uint32_t HERO_LOOK_SHOW_HAT = 0x40;
// Costume sets are found by the first profession's files.
constexpr unsigned HERO_COSTUME_SEARCH_PROFESSION = 1;

// The model word of an item's file: the file id with the item's dye byte above it.
static uint32_t ModelWord(uint32_t fileId, const ItemCliData& data) {
    return fileId | (uint32_t)data.generalByte << 16;
}

void HeroDataUpdate(uint32_t hero, uint32_t appearance) {
    CharCliHeroData* data = PooledHero(hero, "HeroEnable");
    if (!data)
        return;
    data->appearance = appearance;
    if (!appearance) {
        memset(data->equipment, 0, sizeof(data->equipment));
        memset(data->colours, 0, sizeof(data->colours));
        return;
    }
    uint32_t display = CharCliGetEquipDisplayFlags();
    uint32_t inventory = PropGetSlot(PROP_SLOT_ITEM) ? ItemCliGetPlayerInventory() : 0;
    if (!inventory)
        return;
    auto equipped = [inventory](uint32_t slot) {
        uint32_t shown;
        return ItemCliInventoryGetEquipSlot(inventory, slot, &shown);
    };
    for (uint32_t i = 0; i < CHAR_HERO_PARTS; ++i) {
        uint32_t item = equipped(HERO_LOOK_FIRST_SLOT + i);
        const ItemCliData* record = item ? &ItemCliGetData(item) : nullptr;
        data->equipment[i] = record ? ModelWord(record->fileId, *record) : 0;
        data->colours[i] = record ? record->generalWord : 0;
    }
    // The costume parts follow the player's own primary profession; without one there are none.
    uint32_t profession = CharCliAgentGetPrimaryProfession(CharCliAgentGetControlled());
    if (profession && profession < CHAR_PROFESSIONS) {
        uint32_t costume = display & HERO_LOOK_SHOW_COSTUME ? equipped(HERO_LOOK_COSTUME_SLOT) : 0;
        unsigned body = costume ? ConstCostumeFindBodySet(ItemCliGetData(costume).fileId, HERO_COSTUME_SEARCH_PROFESSION)
                                : 0;
        if (body) {
            const ItemCliData& item = ItemCliGetData(costume);
            // Parts 0, 1, 3 and 4 take the set's files of slots 3, 1, 0 and 2.
            const struct {
                unsigned part, slot;
            } parts[] = {{0, 3}, {1, 1}, {3, 0}, {4, 2}};
            for (const auto& part : parts) {
                data->equipment[part.part] = ModelWord(ConstCostumeGetBodyFile(body, part.slot, profession), item);
                data->colours[part.part] = item.generalWord;
            }
        }
        uint32_t hat = display & HERO_LOOK_SHOW_HAT ? equipped(HERO_LOOK_HAT_SLOT) : 0;
        unsigned hatSet = hat ? ConstCostumeFindHatSet(ItemCliGetData(hat).fileId, HERO_COSTUME_SEARCH_PROFESSION) : 0;
        if (hatSet) {
            const ItemCliData& item = ItemCliGetData(hat);
            data->equipment[2] = ModelWord(ConstCostumeGetHatFile(hatSet, profession), item);
            data->colours[2] = item.generalWord;
        }
    }
    CopyName(data->name, CharCliPlayerGetAccountName(MissionCliGetPlayerId()));
}

void CharCliHeroSetLevel(uint32_t agent, uint32_t level) {
    const CharHeroEntry* entry = FindActive(agent);
    if (!entry)
        return;
    if (CharCliHeroData* data = FindHero(entry->hero))
        data->level = level;
}

// Pets

void PetAdd(uint32_t agent, uint32_t owner, const char16_t* name, uint32_t value1, uint32_t value2, uint32_t aiMode) {
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "PetAdd (agent %u): names no agent", agent);
        return;
    }
    if (FindPet(agent)) {
        LogWrite(LOG_TYPE_ERROR, "PetAdd (agent %d, aiMode %d): Pet already added", agent, aiMode);
        return;
    }
    std::vector<CharPetEntry>& pets = Tables().pets;
    CharPetEntry pet = {agent, owner, name ? name : u"", value1, value2, aiMode, 0};
    pets.insert(Lower(pets, agent, &CharPetEntry::agent), std::move(pet));
    CharCliUiPetValue payload = {agent, aiMode};
    FrameBroadcastMessage(UI_MSG_PET_ADDED, (uintptr_t)&payload, 0);
}

static bool RemovePet(uint32_t agent) {
    std::vector<CharPetEntry>& pets = Tables().pets;
    auto at = Lower(pets, agent, &CharPetEntry::agent);
    if (at == pets.end() || at->agent != agent)
        return false;
    pets.erase(at);
    FrameBroadcastMessage(UI_MSG_PET_REMOVED, agent, 0);
    return true;
}

void PetRemove(uint32_t agent) {
    if (!RemovePet(agent))
        LogWrite(LOG_TYPE_ERROR, "PetRemove (agent %d): Pet not added", agent);
}

void PetRemoveEx(uint32_t agent) {
    RemovePet(agent);
}

void PetRename(uint32_t agent, const char16_t* name) {
    CharPetEntry* pet = FindPet(agent);
    if (!pet) {
        LogWrite(LOG_TYPE_ERROR, "PetRename (agent %d): Pet data not reported", agent);
        return;
    }
    pet->name = name ? name : u"";
    FrameBroadcastMessage(UI_MSG_PET_RENAMED, agent, 0);
}
