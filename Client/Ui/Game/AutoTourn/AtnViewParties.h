#pragma once
// The tournament parties view's part that the preferences need before the window exists:
// the two view modes kept in AutoTournPartySort.

#include "Client/Pref/PrConst.h"

void AtnViewPartiesGetSortValues(const PrefMapping** table, unsigned* count);
