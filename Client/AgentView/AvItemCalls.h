#pragma once
// The item client's calls on the item views beside creation and removal (Client/AgentView/AvApi.h).

#include <stdint.h>

// The item is picked up by picker: the view leaves the world. Nothing without an item view.
void AvItemPickedUp(uint32_t agent, uint32_t picker);
// The item changed (model, colours): the view re-reads it. Nothing without an item view.
void AvItemReload(uint32_t agent);
// A value the server hands to an agent's character or gadget view about an item it drops.
// Nothing without such a view.
void AvAgentDropsItem(uint32_t value, uint32_t agent);
