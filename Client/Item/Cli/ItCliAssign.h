#pragma once
// The assignment of an item on the ground to one agent for a while: one timer per assigned
// item, kept in the context's timer table by item id, whose one event ends the assignment.

#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/ItemTimer.h"

class ItemCliAssignTimer : public ItemTimer {
public:
    explicit ItemCliAssignTimer(uint32_t itemId) : m_itemId(itemId) {}
    // Leaves the timer table.
    ~ItemCliAssignTimer() override;

    uint32_t m_itemId;
    uint32_t m_assignee = 0;

protected:
    void OnEvent(uint32_t first, uint32_t second) override;
};

// Cancels an earlier assignment, then assigns the item to the agent for delayMs (0: the
// assignment ends at once).
void IItemCliAssign(ItemCliContext* context, ItemClient::CItem* item, uint32_t agent, uint32_t delayMs);
// Only for an assigned item: its timer goes, its view shows no assignee, the bit clears.
void IItemCliCancelAssign(ItemCliContext* context, ItemClient::CItem* item);
ItemCliAssignTimer* IItemCliFindTimer(ItemCliContext* context, uint32_t itemId);
void IItemCliDestroyAllTimers(ItemCliContext* context);
