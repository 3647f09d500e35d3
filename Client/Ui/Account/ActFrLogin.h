#pragma once
// The log-in screen's part that the preferences need before the screen exists: the values
// of LastLoginMethod (0 none recorded, 1 account name and password, 2 platform account).

#include "Client/Pref/PrConst.h"

void ActFrLoginGetLoginMethodValues(const PrefMapping** table, unsigned* count);
