#pragma once
// The PvP unlock lists of the account client: the committed list the windows read, and the
// staged list the server fills (message 26) before it commits it (27).

#include "Client/Account/Cli/AcctCliContext.h"

// The entry of an unlock, or null; *at gets the sorted insertion position.
AccountPvpEntry* IAcctCliPvpFind(AccountPvpList* list, uint32_t unlockIndex, unsigned* at);
// Message 25: sets the bit and the values (in place when the count is the same). The pool is
// compacted when the values no entry points at outnumber the live ones.
void IAcctCliPvpSet(AccountPvpList* list, uint32_t unlockIndex, unsigned count, const uint32_t* values);
// Message 17: false when the unlock was not set.
bool IAcctCliPvpRemove(AccountPvpList* list, uint32_t unlockIndex);
// Message 26: appended in arrival order.
void IAcctCliPvpStage(AccountPvpList* staged, uint32_t unlockIndex, unsigned count, const uint32_t* values);
// Message 27: the staged list, sorted (a later entry of one unlock replaces an earlier one),
// becomes the committed one; the staged list is left empty.
void IAcctCliPvpCommit(AccountPvpList* committed, AccountPvpList* staged);
void IAcctCliPvpClear(AccountPvpList* list);
// Values no entry points at.
unsigned IAcctCliPvpDeadValues(const AccountPvpList& list);
