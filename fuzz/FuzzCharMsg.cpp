// The character client's server messages of any shape (all of its receive table), mixed with
// the windows' questions and requests: the id-indexed tables stay within their caps, the sorted
// lists stay sorted, and nothing stops the program.

#include "Client/AgentView/AvCharData.h"
#include "Client/AgentView/AvMannequin.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliSkill.h"
#include "Client/Char/Cli/CharCliAction.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Client/Pref/PrApi.h"
#include "Engine/Agent/AgApi.h"
#include "fuzz/FuzzStateModule.h"

#include <algorithm>
#include <math.h>
#include <vector>

// The compiled-in skill rows lack costs and types: the bars' bodies read these.
static const std::vector<ConstSkillData>& FuzzSkillRows() {
    static const std::vector<ConstSkillData> s_rows = [] {
        std::vector<ConstSkillData> rows(SKILLS);
        for (unsigned skill = 0; skill < SKILLS; ++skill) {
            rows[skill] = *ConstSkillGetData(skill);
            rows[skill].adrenaline = (uint16_t)(skill % 5 * 25);
            rows[skill].type = skill % 21;
        }
        return rows;
    }();
    return s_rows;
}

static void Register() {
    MissionCliRegisterSlot();
    CharCliRegisterSlot();
    CharCliRegisterMessages();
    CharCliSkillSetTable(FuzzSkillRows().data(), (unsigned)FuzzSkillRows().size());
    PrefInit();  // no archive: the defaults, for the deck reset's preferences
}

// Selector: bits 0-2 the question or request, the rest its argument.
static void Between(uint8_t selector) {
    uint32_t argument = selector >> 3;
    switch (selector & 7) {
        case 0: {
            CharCliAgentGetRecord(argument);
            CharCliAgentGetName(argument);
            CharCliAgentGetScaleWord(argument);
            CharCliAgentGetDisplayValue(argument);
            // The windows ask only about agents that exist.
            if (AgentIsValid(argument))
                CharCliAgentGetAllegiance(argument);
            break;
        }
        case 1: {
            uint32_t cookie = 0, id;
            while (CharCliCharacterEnumCompositeData(argument, &cookie, &id)) {
            }
            break;
        }
        case 2:
            IMissionCliGetContext()->playerId = argument;
            CharCliAgentGetControlled();
            break;
        case 3:
            CharCliGetCharacter(CHAR_CLASS_MONSTER_BASE + argument);
            CharCliGetCharacter(CHAR_CLASS_PLAYER_BASE + argument);
            break;
        case 4:
            IMissionCliGetContext()->map = (int32_t)(argument % 3);
            CharCliHeroSetLook(argument % 38 + 1, argument);
            break;
        case 5: {
            const uint32_t items[2] = {argument, argument + 1};
            CharCliSendTransaction(1, argument, 2, items, nullptr, argument, 1, items, nullptr);
            // The quest windows read every quest the log lists and pick one.
            uint32_t cookie = 0, quest;
            while ((quest = CharCliQuestEnum(&cookie)) != CHAR_QUEST_ENUM_END) {
                CharCliQuestInfo info;
                FuzzModuleCheck(CharCliQuestGetInfo(quest, &info));
                CharCliQuestState state;
                CharCliQuestGetState(quest, &state);
            }
            CharCliQuestGetActive(nullptr, nullptr, nullptr);
            if (argument & 1)
                CharCliQuestSetActive(argument >> 1);
            else
                CharCliQuestClearActive();
            CharCliQuestSendMsg17(argument >> 1);
            // The score chart reads a column of every team.
            uint32_t teamCookie = 0;
            CharCliScoreEnum(&teamCookie);
            std::vector<uint32_t> column;
            for (uint32_t team = 0; team < ICharCliGetContext()->score.teams.size(); ++team)
                CharCliScoreGetColumn(team, argument % CHAR_SCORE_COLUMNS, &column);
            break;
        }
        case 6: {
            CharCliAgentGetEquipSlot(argument, argument % 5);
            CharCliAgentIsMinion(argument);
            // The skill windows ask about a bar's owner; agent 0 only on the synthetic client.
            uint32_t owner = argument % 4;
            if (owner || ICharCliGetContext()->clientFlags & CHAR_CLIENT_FLAG_SYNTH) {
                uint32_t key = argument % 8, skill, copy;
                CharCliSkillBarGetSkill(owner, key, &skill, &copy);
                CharCliSkillBarGetRecharge(owner, key);
                CharCliSkillBarGetAdrenaline(owner, key);
                CharCliSkillBarTestFlag(owner, key);
                CharCliSkillBarIsPending(owner, key);
                CharCliSkillBarIsActiveSlot(owner, key);
                CharCliSkillBarSwap(owner, key, (argument + 3) % 8);
                const uint32_t skills[3] = {argument, argument, 5};
                CharCliSkillBarSetAll(owner, argument % 4, skills);
            }
            uint32_t cookie = 0, skill, copies;
            while (CharCliSkillInventoryEnum(&cookie, &skill, &copies))
                FuzzModuleCheck(skill && skill < SKILLS && copies);
            // The attribute window raises and lowers what it was shown.
            uint32_t attribCookie = 0;
            for (const CharCliAttribState& state : ICharCliGetContext()->attribs.states) {
                uint32_t attrib = state.attribList.empty() ? argument % CHAR_ATTRIBS
                                                           : state.attribList[argument % state.attribList.size()];
                uint32_t agent = state.agent;
                if (argument & 1)
                    CharCliAttribIncrease(agent, attrib);
                else
                    CharCliAttribDecrease(agent, attrib);
                while (CharCliAttribEnum(agent, &attribCookie)) {
                }
                break;
            }
            CharCliObserverUpdate();
            break;
        }
        default:
            if (argument == 31) {
                CharCliContextReset();
            } else if (argument < 16 && !AgentIsValid(argument + 1)) {
                // A character agent for the status, stat and name bodies to reach: players
                // on odd arguments (the own one for 1), monster classes on even ones.
                const float rect[4] = {0, 0, 10000, 10000};
                AgentSetWorldDims(rect);
                AgentCreateInfo info = {};
                info.agent = argument + 1;
                info.classData = argument & 1 ? CHAR_CLASS_PLAYER_BASE + argument : CHAR_CLASS_MONSTER_BASE + argument;
                info.agentDef = TN_AGENTDEF_CHAR;
                info.position = {{1000, 1000}, 0, nullptr};
                info.direction = {1, 0};
                info.facing = 1;
                info.maxSpeed = 100;
                info.moveSpeed = 1;
                info.boundingRadius = 10;
                info.teamRadius = 5;
                info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
                IAgentCreate(info);
            } else if (argument >= 16) {
                AgentDestroyAll(true);
            }
            break;
    }
}

static void Check() {
    CharCliContext* context = ICharCliGetContext();
    FuzzModuleCheck(context->playerTable.size() <= MSG_MODULE_MAX_PLAYER_ID + 1);
    FuzzModuleCheck(context->agentInfoTable.size() <= MSG_MODULE_MAX_AGENT_ID + 1);
    FuzzModuleCheck(context->monsterClassTable.size() <= CHAR_MONSTER_CLASS_MAX);
    FuzzModuleCheck(std::is_sorted(context->henchmanList.begin(), context->henchmanList.end()));
    FuzzModuleCheck(std::adjacent_find(context->teamAgents.begin(), context->teamAgents.end(),
                                       [](const CharCliTeamAgent& a, const CharCliTeamAgent& b) {
                                           return a.agent >= b.agent;
                                       }) == context->teamAgents.end());
    // The pools take only finite server values.
    FuzzModuleCheck(context->pools.size() <= MSG_MODULE_MAX_AGENT_ID + 1);
    for (const CharCliAgentPools& pools : context->pools)
        for (const CharPool& pool : pools.pool)
            FuzzModuleCheck(isfinite(pool.value) && isfinite(pool.rate));
    // The controlled character is one of the live records.
    bool found = !context->playerControlledChar;
    for (CharCliAgent* record = context->agentsFirst; record; record = record->m_next)
        found |= record == context->playerControlledChar;
    FuzzModuleCheck(found);
    // The bars sorted by agent, their pending copies sorted and capped, the counts sorted and
    // never 0, all within the skill table.
    const CharCliSkillState& skills = context->skills;
    FuzzModuleCheck(std::adjacent_find(skills.bars.begin(), skills.bars.end(),
                                       [](const CharCliHotKeyState& a, const CharCliHotKeyState& b) {
                                           return a.agent >= b.agent;
                                       }) == skills.bars.end());
    for (const CharCliHotKeyState& bar : skills.bars) {
        FuzzModuleCheck(bar.pending.size() <= CHAR_SKILL_PENDING_MAX);
        FuzzModuleCheck(bar.activeHotKey <= CHAR_SKILL_NO_HOTKEY && bar.flagBits <= 0xFF);
        for (size_t i = 0; i < bar.pending.size(); ++i) {
            FuzzModuleCheck(bar.pending[i].refCount && bar.pending[i].skill < SKILLS);
            if (i)
                FuzzModuleCheck(bar.pending[i - 1].skill < bar.pending[i].skill ||
                                (bar.pending[i - 1].skill == bar.pending[i].skill &&
                                 bar.pending[i - 1].copy < bar.pending[i].copy));
        }
        for (const CharCliSkillSlot& slot : bar.hotKey)
            FuzzModuleCheck(slot.skill < SKILLS);
    }
    for (size_t i = 0; i < skills.counts.size(); ++i) {
        FuzzModuleCheck(skills.counts[i].copies && skills.counts[i].copies <= CHAR_SKILL_COPIES_MAX);
        FuzzModuleCheck(skills.counts[i].skill && skills.counts[i].skill < SKILLS);
        if (i)
            FuzzModuleCheck(skills.counts[i - 1].skill < skills.counts[i].skill);
    }
    FuzzModuleCheck(skills.owned.size() <= 128 && skills.bits2.size() <= 128);
    // The quest log and the mission's lists sorted by quest and within their caps.
    const CharCliQuestLog& quests = context->quests;
    auto byQuest = [](const auto& a, const auto& b) { return a.quest >= b.quest; };
    FuzzModuleCheck(quests.challengeSortArray.size() <= CHAR_QUEST_LOG_MAX);
    FuzzModuleCheck(std::adjacent_find(quests.challengeSortArray.begin(), quests.challengeSortArray.end(), byQuest) ==
                    quests.challengeSortArray.end());
    FuzzModuleCheck(quests.bits.size() <= CHAR_QUEST_BITS_MAX / 32);
    FuzzModuleCheck(quests.tracker.size() <= CHAR_QUEST_TRACKER_MAX && quests.medals.size() <= CHAR_MEDAL_MAX);
    FuzzModuleCheck(quests.missionQuests.size() <= CHAR_MISSION_QUEST_MAX);
    FuzzModuleCheck(std::adjacent_find(quests.missionQuests.begin(), quests.missionQuests.end(), byQuest) ==
                    quests.missionQuests.end());
    // The score history within its caps.
    const CharCliScoreHistory& score = context->score;
    FuzzModuleCheck(score.buffer.size() <= CHAR_SCORE_BUFFER_MAX_WORDS && score.teams.size() <= 32);
    FuzzModuleCheck(score.timeSliceCount <= CHAR_SCORE_MAX_SLICES);
    for (const auto& team : score.teams)
        FuzzModuleCheck(team.size() <= CHAR_SCORE_MAX_SLICES);
    // The sub-modules' tables stay sorted, within their caps, and their values within range.
    auto byAgent = [](const auto& a, const auto& b) { return a.agent < b.agent; };
    FuzzModuleCheck(std::is_sorted(context->attribs.states.begin(), context->attribs.states.end(), byAgent));
    for (const CharCliAttribState& state : context->attribs.states) {
        FuzzModuleCheck(state.attribPointsAvail >= 0);
        FuzzModuleCheck(std::is_sorted(state.attribList.begin(), state.attribList.end()));
        for (const CharCliAttrib& entry : state.attrib)
            FuzzModuleCheck(entry.baseValue <= CHAR_ATTRIB_LEVEL_MAX);
    }
    FuzzModuleCheck(std::is_sorted(context->attribs.professions.begin(), context->attribs.professions.end(), byAgent));
    FuzzModuleCheck(std::is_sorted(context->buffs.begin(), context->buffs.end(), byAgent));
    auto byId = [](const auto& a, const auto& b) { return a.buffId < b.buffId; };
    for (const BuffState& state : context->buffs) {
        FuzzModuleCheck(state.sources.size() <= CHAR_BUFFS_MAX && state.targets.size() <= CHAR_BUFFS_MAX);
        FuzzModuleCheck(std::is_sorted(state.sources.begin(), state.sources.end(), byId));
        FuzzModuleCheck(std::is_sorted(state.targets.begin(), state.targets.end(), byId));
    }
    const CharCliHeroTables& heroes = context->heroes;
    FuzzModuleCheck(std::is_sorted(heroes.pool.begin(), heroes.pool.end(),
                                   [](const auto& a, const auto& b) { return a.hero < b.hero; }));
    for (const CharCliHeroData& hero : heroes.pool)
        FuzzModuleCheck(hero.hero && hero.hero <= HEROES && hero.wordCount <= CHAR_HERO_WORDS);
    FuzzModuleCheck(std::is_sorted(heroes.active.begin(), heroes.active.end(), byAgent));
    FuzzModuleCheck(std::is_sorted(heroes.pets.begin(), heroes.pets.end(), byAgent));
    for (const CharCliPlayerRecord& player : context->playerTable)
        for (uint32_t member : player.groupMembers)
            FuzzModuleCheck(member < context->playerTable.size() && context->playerTable[member].groupOwner);
    if (context->acctNameData)
        FuzzModuleCheck(context->acctNameData->name == context->acctNameData->buffer.c_str());
    // The joined server texts stay within their bound and end with their terminator.
    for (const std::vector<char16_t>* text : {&context->messageText, &context->dialogText}) {
        FuzzModuleCheck(text->size() <= CHAR_TEXT_BUFFER_MAX);
        FuzzModuleCheck(text->empty() || text->back() == 0);
    }
}

// The agents go with their records, and the views' data the bodies left with them.
static void Finish() {
    AgentDestroyAll(true);
    AvMannequinShutdown();
    CharDataShutdown();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The mannequins' messages make player figures, whose textures need the interface's context.
    static const FuzzModule module = {Register, Between, Check, Finish, true};
    return FuzzModuleRun(module, data, size);
}
