#pragma once
// Ground flags: up to AV_FLAGS flag models that the compass window plants at a point of the
// map and takes up again. Each is a ghost effect model that lives until it is removed.

#include "Engine/Map/PathPosition.h"

#include <stdint.h>

struct AvGhost;

constexpr uint32_t AV_FLAGS = 8;

// Replaces flag n's model by one at the position's ground. While the agent interface is
// disabled the old flag goes and none is planted. Flag numbers may come from server
// messages: one of AV_FLAGS or more is logged and dropped.
void AvFlagSet(uint32_t flag, const PathPosition& position);
// Numbers past the flags planted so far are ignored.
void AvFlagClear(uint32_t flag);
// The end callback of flag ghosts: the flag's slot empties, the others keep their numbers.
void AvFlagOnGhostEnd(AvGhost* ghost);
// The ghosts themselves belong to the ghost module, which ends them at its own shutdown.
void AvFlagShutdown();

// For the tests: the slots so far, and the ghost of a slot (null when empty or past them).
unsigned IAvFlagGetSlots();
AvGhost* IAvFlagGet(uint32_t flag);
