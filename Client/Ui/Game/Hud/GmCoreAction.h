#pragma once
// The core actions on agents at their least: which world action a click on an agent means.
// Foes are attacked; everything else is approached. Performing an action, and the silent
// ones the game view leaves without a key image, come with the agent interaction module.

#include <stdint.h>

enum : uint32_t {
    GM_CORE_ACTION_APPROACH = 0,
    GM_CORE_ACTION_ATTACK = 1,
    GM_CORE_ACTION_NONE = 6,
    WORLD_ACTIONS = 6,
};

uint32_t GmCoreActionGet(uint32_t agent);
// An action below WORLD_ACTIONS on a valid agent; false (logged) otherwise.
bool GmCoreActionPerform(uint32_t action, uint32_t agent, bool singleClick);
// Actions that go without a key image over their agent; none until the interaction module
// names them.
bool GmCoreActionIsSilent(uint32_t action);
