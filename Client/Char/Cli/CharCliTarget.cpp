// The target-type test.

#include "Client/Char/Cli/CharCliTarget.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Char/Cli/ChCliHero.h"
#include "Client/Party/Cli/PyCliParty.h"
#include "Engine/Agent/AgApi.h"

namespace {

bool IsCharacter(uint32_t agent) {
    uint32_t agentDef = 0;
    void* user = nullptr;
    return agent && AgentGetInfo(agent, &agentDef, &user) && agentDef == TN_AGENTDEF_CHAR;
}

bool InOwnParty(const CharCliAgent* record) {
    if (record->IsPlayer())
        return PartyCliFindMemberByPlayer(0, record->m_classId & ~CHAR_CLASS_BASE_MASK) != nullptr;
    return PartyCliFindMemberByAgent(0, record->m_agent) != nullptr;
}

}  // namespace

uint32_t CharCliTestTarget(uint32_t targetType, uint32_t target) {
    ASSERT_MSG(target, "targetAgent");
    if (!IsCharacter(target))
        return 0;
    const uint32_t controlled = CharCliAgentGetControlled();
    ASSERT_MSG(controlled, "controlledAgent");
    if (!IsCharacter(controlled))
        return 0;
    // Creates the target's appearance entry when missing, as the allegiance read does.
    const uint32_t relation = CharCliAgentGetAllegiance(target);
    const CharCliAgent* record = ICharCliGetAgentRecord(target);
    if (!record)
        return 0;
    const uint32_t status = record->m_status;
    const bool alive = !(status & CHAR_STATUS_DEAD);
    const bool self = record == ICharCliGetContext()->playerControlledChar;
    const bool friendly = relation != 3;
    const bool player = record->IsPlayer();
    const uint32_t flags = CharCliGetCharacter(record->m_classId).words[4];
    switch (targetType) {
    case 0: return alive && self;
    case 1: return alive;
    case 2: return alive && !self;
    case 3: return friendly && alive;
    case 4: return friendly && alive && !self;
    case 5:
    case 16: return !friendly && alive;
    case 6: return !alive && !self && InOwnParty(record);
    case 7: {
        CharPetEntry pet;
        return CharCliPetGet(target, &pet) && pet.owner == controlled && !alive;
    }
    case 8:
    case 10: return 0;
    case 9: return alive && (flags & 0x200);
    // Defined for dead targets; a living one never fits.
    case 11: return !alive && !(status & 0x4) && (flags & 0x8);
    case 12: return alive && player;
    case 13: return alive && player && !self;
    case 14: return friendly && alive && (flags & 0x100);
    case 15: return friendly && !alive && !self;
    case 18: return friendly && alive && (flags & 0x4000);
    case 19: return alive && (flags & 0x4000);
    default: ASSERT_SWITCH(targetType);
    }
}
