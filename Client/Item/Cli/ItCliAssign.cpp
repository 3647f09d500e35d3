#include "Client/Item/Cli/ItCliAssign.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/AgentView/AvApi.h"

using namespace ItemClient;

ItemCliAssignTimer::~ItemCliAssignTimer() {
    ItemCliContext* context = IItemCliGetContext();
    auto it = context->timerTable.find(m_itemId);
    if (it != context->timerTable.end() && it->second == this)
        context->timerTable.erase(it);
}

void ItemCliAssignTimer::OnEvent(uint32_t first, uint32_t) {
    ItemCliContext* context = IItemCliGetContext();
    CItem* item = context->itemTable.Get(m_itemId);
    ASSERT_MSG(item, "item");
    ASSERT_MSG(item->IsAssigned(), "item->IsAssigned()");
    if (item->agentId)
        AvItemSetAssigned(item->agentId, 0);
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_ASSIGNED;
    Remove(first);
    Destroy();
}

ItemCliAssignTimer* IItemCliFindTimer(ItemCliContext* context, uint32_t itemId) {
    auto it = context->timerTable.find(itemId);
    return it == context->timerTable.end() ? nullptr : it->second;
}

void IItemCliCancelAssign(ItemCliContext* context, CItem* item) {
    if (!item->IsAssigned())
        return;
    if (ItemCliAssignTimer* timer = IItemCliFindTimer(context, item->itemId))
        timer->Destroy();
    if (item->agentId)
        AvItemSetAssigned(item->agentId, 0);
    item->internalFlags &= ~ITEM_FLAG_INTERNAL_ASSIGNED;
}

void IItemCliAssign(ItemCliContext* context, CItem* item, uint32_t agent, uint32_t delayMs) {
    IItemCliCancelAssign(context, item);
    item->internalFlags |= ITEM_FLAG_INTERNAL_ASSIGNED;
    ItemCliAssignTimer* timer = IItemCliFindTimer(context, item->itemId);
    if (!timer) {
        timer = new ItemCliAssignTimer(item->itemId);
        context->timerTable[item->itemId] = timer;
    }
    timer->m_assignee = agent;
    timer->Add(0, delayMs, 0);
}

void IItemCliDestroyAllTimers(ItemCliContext* context) {
    while (!context->timerTable.empty())
        context->timerTable.begin()->second->Destroy();
}

uint32_t ItemCliGetAssignee(uint32_t itemId) {
    ItemCliContext* context = IItemCliGetContext();
    CItem* item = context->itemTable.Get(itemId);
    if (!item || !item->IsAssigned())
        return 0;
    ItemCliAssignTimer* timer = IItemCliFindTimer(context, itemId);
    return timer ? timer->m_assignee : 0;
}
