#pragma once
// The account tests' one start-up registration: the account slot and tables, and the item
// slot the PvP unlock descriptions are composed in.

#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/Item/Cli/ItCliApi.h"

inline bool AccountCliTestRegister() {
    static const bool s_registered = (ItemCliRegisterSlot(), AccountCliRegisterSlot(), AccountCliRegisterMessages(), true);
    return s_registered;
}
