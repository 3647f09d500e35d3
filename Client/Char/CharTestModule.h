#pragma once
// The character client's and mission client's slots and the character tables, registered once
// per test program.

#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"

inline bool CharTestRegisterModule() {
    static const bool s_registered = (CharCliRegisterSlot(), CharCliRegisterMessages(), MissionCliRegisterSlot(), true);
    return s_registered;
}

// The item client's slot, for the tests that read the player's inventory.
inline bool CharTestRegisterItemSlot() {
    static const bool s_registered = (ItemCliRegisterSlot(), true);
    return s_registered;
}
