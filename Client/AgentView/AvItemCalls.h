#pragma once
// The item client's calls on the item views beside creation and removal (Client/AgentView/AvApi.h).

#include <stdint.h>

// The picker takes the item: with a character view the item stays frozen until the pick-up
// is shown, else it goes at once. Nothing without an item view.
void AvItemPickedUp(uint32_t agent, uint32_t picker);
// The item changed (model, colours): the view loads its model again. Nothing without one.
void AvItemReload(uint32_t agent);
// The dropper announces the item agent before its view exists: a gadget's item stays hidden
// until the gadget's activation reveals it. Nothing when the dropper has no view.
void AvAgentDropsItem(uint32_t itemAgent, uint32_t dropper);
