// The item views' share of the item client's calls. The flight of a picked-up item toward its
// picker and the drop cue on the dropping agent's view come with those views' animations;
// until then a picked-up item leaves the world at once and the drop cue is logged.

#include "Client/AgentView/AvItemCalls.h"

#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvManager.h"

void AvItemPickedUp(uint32_t agent, uint32_t) {
    if (CAgentView* view = ManagerFindItem(agent))
        AvManagerRemoveView(view);
}

void AvItemReload(uint32_t agent) {
    // The item view draws from the item's record each frame, so a found view is up to date.
    (void)ManagerFindItem(agent);
}

void AvAgentDropsItem(uint32_t value, uint32_t agent) {
    if (!ManagerFindAgent(agent))
        return;
    LogWrite(LOG_TYPE_DEBUG, "Agent %u drops item cue %u", agent, value);
}
