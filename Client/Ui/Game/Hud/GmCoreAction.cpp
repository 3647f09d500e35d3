#include "Client/Ui/Game/Hud/GmCoreAction.h"

#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"

namespace {
constexpr uint8_t ALLEGIANCE_FOE = 3;
}  // namespace

uint32_t GmCoreActionGet(uint32_t agent) {
    if (!AvValidate(agent))
        return GM_CORE_ACTION_NONE;
    return AvCharGetAllegiance(agent) == ALLEGIANCE_FOE ? GM_CORE_ACTION_ATTACK : GM_CORE_ACTION_APPROACH;
}

bool GmCoreActionPerform(uint32_t action, uint32_t agent, bool singleClick) {
    (void)singleClick;
    if (action >= WORLD_ACTIONS || !AvValidate(agent)) {
        LogWrite(LOG_TYPE_ERROR, "Core action %u on agent %u: no such action or agent", action, agent);
        return false;
    }
    return true;
}

bool GmCoreActionIsSilent(uint32_t action) {
    (void)action;
    return false;
}
