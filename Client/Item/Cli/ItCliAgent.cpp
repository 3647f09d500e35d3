#include "Client/Item/Cli/ItCliAgent.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvApi.h"
#include "Client/Item/Cli/ItCliAssign.h"
#include "Engine/Agent/AgApi.h"

using namespace ItemClient;

namespace {
struct ItemAgent {
    uint32_t agentId;
    uint32_t itemId;
};
}  // namespace

static void Notify(const AgentNotice& notice) {
    ItemAgent* record = (ItemAgent*)notice.userObject;
    if (!record)
        return;
    ItemCliContext* context = IItemCliGetContext();
    switch (notice.kind) {
        case AGENT_NOTIFY_CREATED: {
            record->agentId = notice.agent;
            CItem* item = context->itemTable.Get(record->itemId);
            // The server names the item; one the client was never told of gets no view.
            if (!item) {
                LogWrite(LOG_TYPE_ERROR, "Item agent %u for unknown item %u: no view", notice.agent, record->itemId);
                return;
            }
            item->agentId = notice.agent;
            AvCreateItemView(notice.agent, item->itemId);
            if (item->IsAssigned()) {
                ItemCliAssignTimer* timer = IItemCliFindTimer(context, item->itemId);
                ASSERT_MSG(timer, "ptr");
                AvItemSetAssigned(notice.agent, timer->m_assignee);
            }
            break;
        }
        case AGENT_NOTIFY_DESTROYED: {
            CItem* item = context->itemTable.Get(record->itemId);
            if (item && item->agentId == notice.agent) {
                item->agentId = 0;
                AvRemoveItemView(notice.agent);
            } else {
                LogWrite(LOG_TYPE_ERROR, "Item agent %u destroyed after its item %u", notice.agent, record->itemId);
                // Whatever view the agent had for the item goes with the agent.
                AvRemoveItemView(notice.agent);
            }
            delete record;
            break;
        }
        default:
            break;
    }
}

static void Factory(uint32_t, uint32_t classData, uint32_t reserved, AgentNotifyFunc* func, void** userObject,
                    float visibilityRadius[2], uint32_t visibilityDefMask[2]) {
    visibilityRadius[0] = visibilityRadius[1] = 0;
    visibilityDefMask[0] = visibilityDefMask[1] = 0;
    *func = Notify;
    if (reserved) {
        LogWrite(LOG_TYPE_ERROR, "Item agent with server data %u: no item", reserved);
        *userObject = nullptr;
        return;
    }
    *userObject = new ItemAgent{0, classData};
}

void IItemCliAgentRegister() {
    AgentRegisterDef(TN_AGENTDEF_ITEM, Factory);
}

uint32_t ItemCliAgentGetItem(uint32_t agent) {
    uint32_t def = 0;
    void* user = nullptr;
    bool result = AgentGetInfo(agent, &def, &user);
    ASSERT_MSG(result, "result");
    ASSERT_MSG(def == TN_AGENTDEF_ITEM, "def == TN_AGENTDEF_ITEM");
    // An agent the server created with server data has no item record.
    if (!user)
        return 0;
    return ((ItemAgent*)user)->itemId;
}
