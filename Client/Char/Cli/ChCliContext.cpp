#include "Client/Char/Cli/ChCliContext.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliMarker.h"
#include "Client/Char/Cli/CharCliPlayer.h"
#include "Client/Char/Cli/CharCliPools.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Agent/AgApi.h"
#include "Net/Msg/MsgModule.h"

#include <algorithm>
#include <math.h>

static const CharCliPathPos NO_POSITION = {INFINITY, INFINITY, 0, 0};

constexpr uint32_t TEXT_PLAYER_NAME = 2729;
constexpr uint32_t TEXT_NO_AGENT = 3;

static std::u16string Coded(const TArray<char16_t>& buffer) {
    return std::u16string(buffer.Ptr(), buffer.Count() ? buffer.Count() - 1 : 0);
}

CharCliContext::CharCliContext() : compassFlag(NO_POSITION), lastReported(NO_POSITION) {
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, TEXT_NO_AGENT);
    noAgentName = Coded(buffer);
}

void ICharCliSetPlayerName(CharCliPlayerRecord* entry, const char16_t* name) {
    entry->name = name;
    entry->named = true;
    // Control words would end the coded text's literal early: the server's name keeps none.
    std::u16string literal;
    for (const char16_t* at = name; *at; ++at)
        if (*at >= STRING_CHAR_FIRST)
            literal += *at;
    TArray<char16_t> buffer;
    TextEncodeString(&buffer, TEXT_PLAYER_NAME, {{TEXT_PARAM_STR1, literal.c_str()}});
    entry->codedName = Coded(buffer);
}

CharCliContext* ICharCliGetContext() {
    return (CharCliContext*)MsgModuleGetState(PROP_SLOT_CHAR);
}

void* CharCliContextCreate() {
    CharCliContext* context = new CharCliContext;
    AgentRegisterDef(TN_AGENTDEF_CHAR, CharCliAgentCreate);
    return context;
}

static void StopMapSounds(CharCliContext* context) {
    for (HSound sound : context->mapSounds) {
        SndStop(sound, 500);
        HandleClose(sound);
    }
    context->mapSounds.clear();
}

void CharCliContextFree(void* object) {
    CharCliContext* context = (CharCliContext*)object;
    if (!context)
        return;
    StopMapSounds(context);
    delete context->acctNameData;
    ICharCliAgentsFree(context);
    delete context;
}

void CharCliContextReset() {
    CharCliContext* context = ICharCliGetContext();
    StopMapSounds(context);
    delete context->acctNameData;
    context->acctNameData = nullptr;
    // The agent records stay: the agent model holds them until their agents go.
    CharCliAgent* first = context->agentsFirst;
    CharCliAgent* last = context->agentsLast;
    CharCliAgent* controlled = context->playerControlledChar;
    context->~CharCliContext();
    new (context) CharCliContext;
    context->agentsFirst = first;
    context->agentsLast = last;
    context->playerControlledChar = controlled;
    CharCliMarkersClear();
    CharCliPlayersClear();
}

void CharCliRegisterSlot() {
    MsgModuleRegisterSlot(PROP_SLOT_CHAR, CharCliContextCreate, CharCliContextFree);
}

// Table entries by server ids

CharCliPlayerRecord* ICharCliPlayerEntry(uint32_t playerId, const char* operation) {
    if (playerId & CHAR_CLASS_BASE_MASK || playerId > MSG_MODULE_MAX_PLAYER_ID) {
        LogWrite(LOG_TYPE_ERROR, "%s: player %u names no player", operation, playerId);
        return nullptr;
    }
    std::vector<CharCliPlayerRecord>& table = ICharCliGetContext()->playerTable;
    if (playerId >= table.size())
        table.resize(playerId + 1);
    return &table[playerId];
}

CharCliAgentInfo* ICharCliAgentInfoEntry(uint32_t agent, const char* operation) {
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "%s: agent %u names no agent", operation, agent);
        return nullptr;
    }
    std::vector<CharCliAgentInfo>& table = ICharCliGetContext()->agentInfoTable;
    if (agent >= table.size())
        table.resize(agent + 1);
    return &table[agent];
}

CharCliMonsterClass* ICharCliMonsterClassEntry(uint32_t classIndex, const char* operation) {
    if (classIndex >= CHAR_MONSTER_CLASS_MAX) {
        LogWrite(LOG_TYPE_ERROR, "%s: monster class %u is beyond the table", operation, classIndex);
        return nullptr;
    }
    std::vector<CharCliMonsterClass>& table = ICharCliGetContext()->monsterClassTable;
    if (classIndex >= table.size())
        table.resize(classIndex + 1);
    return &table[classIndex];
}

CharCliAgent* ICharCliGetAgentRecord(uint32_t agent) {
    uint32_t def;
    void* user;
    if (!AgentGetInfo(agent, &def, &user) || def != TN_AGENTDEF_CHAR)
        return nullptr;
    return (CharCliAgent*)user;
}

CharCliAgentPools* ICharCliPoolsEntry(uint32_t agent, const char* operation) {
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "%s: agent %u names no agent", operation, agent);
        return nullptr;
    }
    std::vector<CharCliAgentPools>& table = ICharCliGetContext()->pools;
    while (table.size() <= agent) {
        CharCliAgentPools record;
        CharCliPoolsInit(&record);
        table.push_back(record);
    }
    return &table[agent];
}

CharCliAgentPools* ICharCliFindPools(uint32_t agent) {
    std::vector<CharCliAgentPools>& table = ICharCliGetContext()->pools;
    return agent < table.size() ? &table[agent] : nullptr;
}

bool ICharCliIsTeamAgent(uint32_t agent) {
    const std::vector<CharCliTeamAgent>& table = ICharCliGetContext()->teamAgents;
    auto found = std::lower_bound(table.begin(), table.end(), agent,
                                  [](const CharCliTeamAgent& entry, uint32_t id) { return entry.agent < id; });
    return found != table.end() && found->agent == agent;
}

// Core accessors

uint32_t CharCliAgentGetControlled() {
    uint32_t playerId = MissionCliGetPlayerId();
    if (!playerId)
        return 0;
    CharCliPlayerRecord* entry = ICharCliPlayerEntry(playerId, "CharCliAgentGetControlled");
    return entry ? entry->agent : 0;
}

// Null, logged, for a class id that names no record: the display getters answer all zero.
static const CharCliDisplay* FindDisplay(uint32_t classId, const char* operation) {
    CharCliContext* context = ICharCliGetContext();
    uint32_t base = classId & CHAR_CLASS_BASE_MASK;
    uint32_t index = classId & ~CHAR_CLASS_BASE_MASK;
    if (base == CHAR_CLASS_MONSTER_BASE) {
        if (index < context->monsterClassTable.size() && context->monsterClassTable[index].exists)
            return &context->monsterClassTable[index].display;
    } else if (base == CHAR_CLASS_PLAYER_BASE) {
        if (index < context->playerTable.size())
            return &context->playerTable[index].display;
    }
    LogWrite(LOG_TYPE_ERROR, "%s: class 0x%08x names no monster class or player", operation, classId);
    return nullptr;
}

static CharCliDisplay DisplayOf(uint32_t classId, const char* operation) {
    const CharCliDisplay* display = FindDisplay(classId, operation);
    return display ? *display : CharCliDisplay{};
}

static uint32_t CurrentClass(const CharCliAgent& record) {
    return record.m_overrideClassId ? record.m_overrideClassId : record.m_classId;
}

CharCliDisplay CharCliGetCharacter(uint32_t classId) {
    return DisplayOf(classId, "CharCliGetCharacter");
}

CharCliDisplay CharCliAgentGetRecord(uint32_t agent) {
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    if (!record) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAgentGetRecord: agent %u is not a character", agent);
        return {};
    }
    return DisplayOf(CurrentClass(*record), "CharCliAgentGetRecord");
}

CharCliDisplay CharCliAgentGetBaseRecord(uint32_t agent) {
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    if (!record) {
        LogWrite(LOG_TYPE_ERROR, "CharCliAgentGetBaseRecord: agent %u is not a character", agent);
        return {};
    }
    return DisplayOf(record->m_classId, "CharCliAgentGetBaseRecord");
}

static const CharCliAgentInfo* FindInfo(uint32_t agent) {
    const std::vector<CharCliAgentInfo>& table = ICharCliGetContext()->agentInfoTable;
    return agent < table.size() ? &table[agent] : nullptr;
}

const char16_t* CharCliAgentGetName(uint32_t agent) {
    CharCliContext* context = ICharCliGetContext();
    if (agent && agent == CharCliAgentGetControlled() && context->ownNameKnown)
        return context->ownName.c_str();
    if (const CharCliAgentInfo* info = FindInfo(agent); info && info->named)
        return info->name.c_str();
    if (const char16_t* hero = ICharCliHeroGetName(agent))
        return hero;
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    if (!record)
        return AgentIsValid(agent) ? nullptr : context->noAgentName.c_str();
    uint32_t base = record->m_classId & CHAR_CLASS_BASE_MASK;
    uint32_t index = record->m_classId & ~CHAR_CLASS_BASE_MASK;
    if (base == CHAR_CLASS_MONSTER_BASE && index < context->monsterClassTable.size() &&
        context->monsterClassTable[index].exists)
        return context->monsterClassTable[index].name.c_str();
    if (base == CHAR_CLASS_PLAYER_BASE && index < context->playerTable.size() && context->playerTable[index].named)
        return context->playerTable[index].codedName.c_str();
    return nullptr;
}

uint32_t CharCliAgentGetScaleWord(uint32_t agent) {
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    if (!record)
        return 0;
    if ((record->m_classId & CHAR_CLASS_BASE_MASK) == CHAR_CLASS_MONSTER_BASE) {
        const CharCliAgentInfo* info = FindInfo(agent);
        if (info && info->scaleWord >> 24)
            return info->scaleWord;
    }
    return DisplayOf(record->m_classId, "CharCliAgentGetScaleWord").words[2];
}

uint32_t CharCliAgentGetDisplayValue(uint32_t agent) {
    const CharCliAgentInfo* info = FindInfo(agent);
    if (info && info->displayValue)
        return info->displayValue;
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    return record ? DisplayOf(CurrentClass(*record), "CharCliAgentGetDisplayValue").words[7] : 0;
}

uint32_t CharCliAgentGetCompositeRecord(uint32_t agent) {
    const CharCliAgentInfo* info = FindInfo(agent);
    return info ? info->compositeRecord : 0;
}

uint32_t CharCliAgentGetEquipSlot(uint32_t agent, uint32_t id) {
    ASSERT_MSG(id < CHAR_EQUIP_SLOTS, "id < 5");
    const CharCliAgentInfo* info = FindInfo(agent);
    return info ? info->equipSlot[id] : 0;
}

uint32_t CharCliAgentGetEquipSlotExtra(uint32_t agent, uint32_t id) {
    ASSERT_MSG(id < CHAR_EQUIP_SLOTS, "id < 5");
    const CharCliAgentInfo* info = FindInfo(agent);
    return info ? info->equipSlotExtra[id] : 0;
}

uint32_t CharCliAgentGetBundleItem(uint32_t agent) {
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    return record && record->m_weaponType == CHAR_WEAPON_BUNDLE ? record->m_items[0] : 0;
}

uint32_t CharCliGetCharacterEx(uint32_t agent, uint32_t prop) {
    static const uint8_t s_item[CHAR_AGENT_ITEMS] = {0, 1, 2, 4, 6, 3, 5, 7, 8};
    if (prop >= CHAR_AGENT_ITEMS)
        ASSERT_SWITCH(prop);
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    ASSERT_MSG(record, "targetDef == TN_AGENTDEF_CHAR");
    return record->m_items[s_item[prop]];
}

bool CharCliCharacterEnumCompositeData(uint32_t agent, uint32_t* cookie, uint32_t* outId) {
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    if (!record)
        return false;
    uint32_t classId = CurrentClass(*record);
    if ((classId & CHAR_CLASS_BASE_MASK) != CHAR_CLASS_MONSTER_BASE)
        return false;
    CharCliContext* context = ICharCliGetContext();
    uint32_t index = classId & ~CHAR_CLASS_BASE_MASK;
    if (index >= context->monsterClassTable.size())
        return false;
    const std::vector<uint32_t>& ids = context->monsterClassTable[index].compositeIds;
    while (*cookie < ids.size()) {
        uint32_t at = (*cookie)++;
        if (at < 32 && record->m_compositeMask & (1u << at))
            continue;
        *outId = ids[at];
        return true;
    }
    return false;
}

uint32_t CharCliAgentGetAllegiance(uint32_t agent) {
    CharCliContext* context = ICharCliGetContext();
    if (agent && agent <= MSG_MODULE_MAX_AGENT_ID && agent >= context->agentInfoTable.size())
        context->agentInfoTable.resize(agent + 1);
    uint32_t team = AgentGetTeamToken(agent);
    if (team != context->playerTeamToken) {
        if (team == CHAR_TEAM_ANIMAL)
            return 2;
        if (team == CHAR_TEAM_NONCOMBAT || team == CHAR_TEAM_NONE)
            return 6;
        return 3;
    }
    CharCliAgent* record = ICharCliGetAgentRecord(agent);
    if (record && (record->m_classId & CHAR_CLASS_BASE_MASK) != CHAR_CLASS_PLAYER_BASE) {
        uint32_t flags = DisplayOf(record->m_classId, "CharCliAgentGetAllegiance").words[4];
        if (!(flags & (CHAR_DISPLAY_ALLY_A | CHAR_DISPLAY_ALLY_B))) {
            if (flags & CHAR_DISPLAY_RELATION_6)
                return 6;
            return flags & CHAR_DISPLAY_RELATION_5 ? 5 : 4;
        }
    }
    return 1;
}

bool CharCliAgentIsMinion(uint32_t agent) {
    const std::vector<CharCliTeamAgent>& table = ICharCliGetContext()->teamAgents;
    auto found = std::lower_bound(table.begin(), table.end(), agent,
                                  [](const CharCliTeamAgent& entry, uint32_t id) { return entry.agent < id; });
    return found != table.end() && found->agent == agent;
}

void CharCliGetCompassFlag(CharCliPathPos* out) {
    *out = ICharCliGetContext()->compassFlag;
}

bool CharCliEnumEntries(uint32_t* cookie, uint32_t* outAgent) {
    const std::vector<uint32_t>& list = ICharCliGetContext()->henchmanList;
    if (*cookie >= list.size())
        return false;
    *outAgent = list[(*cookie)++];
    return true;
}

// Character bit sets

static const uint32_t* BitSet(const std::vector<uint32_t>& set, uint32_t* count) {
    *count = (uint32_t)set.size();
    return set.data();
}

const uint32_t* CharCliGetMissionBits(uint32_t* count) {
    return BitSet(ICharCliGetContext()->bitSets[0], count);
}

const uint32_t* CharCliGetMissionBonusBits(uint32_t* count) {
    return BitSet(ICharCliGetContext()->bitSets[1], count);
}

const uint32_t* CharCliGetMissionBitsAlt(uint32_t* count) {
    return BitSet(ICharCliGetContext()->bitSets[2], count);
}

const uint32_t* CharCliGetMissionBonusBitsAlt(uint32_t* count) {
    return BitSet(ICharCliGetContext()->bitSets[3], count);
}

const uint32_t* CharCliGetUnlockBits(uint32_t* count) {
    return BitSet(ICharCliGetContext()->bitSets[4], count);
}

const uint32_t* CharCliGetCompletionBits(uint32_t* count) {
    return BitSet(ICharCliGetContext()->completionBits, count);
}

static uint32_t TestBit(const std::vector<uint32_t>& set, uint32_t bit) {
    uint32_t word = bit / 32;
    return word < set.size() ? (set[word] >> (bit % 32)) & 1 : 0;
}

uint32_t CharCliLocationGetState(uint32_t bit) {
    const CharCliContext* context = ICharCliGetContext();
    return TestBit(context->bitSets[3], bit) | TestBit(context->bitSets[2], bit) << 1;
}

uint32_t CharCliAccountLocationGetState(uint32_t bit) {
    const CharCliContext* context = ICharCliGetContext();
    return TestBit(context->bitSets[1], bit) | TestBit(context->bitSets[0], bit) << 1;
}

uint32_t CharCliAgentGetEffectValue(uint32_t agent) {
    for (const CharCliAgentValue& entry : ICharCliGetContext()->effectValues)
        if (entry.agent == agent)
            return entry.value;
    return 0;
}
