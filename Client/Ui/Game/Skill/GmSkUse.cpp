#include "Client/Ui/Game/Skill/GmSkUse.h"

#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvSelectTarget.h"
#include "Client/Char/Cli/ChCliApi.h"

bool GmSkUseSlot(unsigned slot) {
    if (slot >= GM_SK_BAR_SLOTS) {
        LogWrite(LOG_TYPE_ERROR, "Skill bar: no slot %u to use", slot);
        return false;
    }
    const uint32_t agent = CharCliAgentGetControlled();
    if (!agent)
        return false;
    if (uint32_t target = AvSelectGetManualTarget())
        return CharCliSkillBarUseOnTarget(agent, slot, target);
    return CharCliSkillBarUseNoTarget(agent, slot);
}
