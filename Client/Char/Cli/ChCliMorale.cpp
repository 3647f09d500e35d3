#include "Client/Char/Cli/ChCliMorale.h"

#include "Base/Rtl/Log.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Net/Msg/MsgModule.h"

void CharCliMoraleSet(uint32_t agent, uint32_t morale) {
    if (!agent || agent > MSG_MODULE_MAX_AGENT_ID) {
        LogWrite(LOG_TYPE_ERROR, "CharCliMoraleSet (agent %u): names no agent", agent);
        return;
    }
    ICharCliGetContext()->morale[agent] = morale;
    CharCliUiMorale payload = {agent, morale};
    FrameBroadcastMessage(UI_MSG_AGENT_MORALE, (uintptr_t)&payload, 0);
}

uint32_t CharCliGetMorale(uint32_t agent) {
    const CharCliMoraleTable& table = ICharCliGetContext()->morale;
    auto at = table.find(agent);
    return at != table.end() ? at->second : 0;
}

void CharCliMoraleRemoveAgent(uint32_t agent) {
    ICharCliGetContext()->morale.erase(agent);
}

void CharCliMoraleClear() {
    ICharCliGetContext()->morale.clear();
}
