#pragma once
// The composite models' entry points: started when the game starts, emptied when it quits.
// Handles are those of CpsBase ("comp"); a null handle stands for the controlled player's
// composite wherever one is allowed. Everything runs on the interactive context's thread.

#include "Client/Composite/CpsBase.h"

#include <stdint.h>

// Reads the composite data file (Client/Composite/CpsData.h).
void CompositeInit();
// Empties the texture caches and lets go of the controlled player's composite.
void CompositeShutdown();
// Once per drawn frame: the composites with pending work are brought up to date.
void CompositeUpdate();

// slot and item come from the server: a slot above 8 or an item the item client does not
// know is logged and dropped. colourOverride 0: the item's own colour.
void CompositeSetItem(HComposite composite, uint32_t slot, uint32_t itemId, uint32_t colourOverride);
// New handles; the link model is 0 when none shows the slot (second picks link 1 of an item
// shown on both links 0 and 1).
HModel CompositeGetModel(HComposite composite);
HModel CompositeGetLinkModel(HComposite composite, uint32_t slot, bool second);
uint32_t CompositeGetSlotItem(HComposite composite, uint32_t slot);
uint32_t CompositeGetItemClassFlags(HComposite composite, uint32_t slot);
// The controlled player's composite (null: none); the old one is released.
void CompositeSetPlayer(HComposite composite);
// When the agent's class lists composite geometry, the model takes those geometry ids (at
// most eight).
void CompositeSetAgentGeometry(HComposite composite, uint32_t agent);
