// The character client's server messages of any shape (all of its receive table), mixed with
// the windows' questions and requests: the id-indexed tables stay within their caps, the sorted
// lists stay sorted, and nothing stops the program.

#include "Client/AgentView/AvCharData.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/CharCliText.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Mission/Cli/MsCliContext.h"
#include "Engine/Agent/AgApi.h"
#include "fuzz/FuzzStateModule.h"

#include <algorithm>
#include <math.h>

static void Register() {
    MissionCliRegisterSlot();
    CharCliRegisterSlot();
    CharCliRegisterMessages();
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
            break;
        }
        case 6:
            CharCliAgentGetEquipSlot(argument, argument % 5);
            CharCliAgentIsMinion(argument);
            break;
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
    CharDataShutdown();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const FuzzModule module = {Register, Between, Check, Finish};
    return FuzzModuleRun(module, data, size);
}
