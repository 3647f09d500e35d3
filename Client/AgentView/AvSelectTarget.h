#pragma once
// The agent the player has selected as the target. At its start here: the selection itself,
// set by the state modules and the game view, read by whoever ranks or acts on it.

#include <stdint.h>

// 0 selects nothing.
void AvSelectAgent(uint32_t agent);
// 0 when nothing is selected.
uint32_t AvSelectGetManualTarget();
