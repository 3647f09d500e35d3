#pragma once
// The six market lists the server fills: entries arrive one by one as pending entries, then a
// message names the list they form.

#include "Client/Item/Cli/ItCliContext.h"

// The server sends entries without a count: past this many pending entries the rest are
// dropped (logged once until a list takes them).
constexpr unsigned ITEM_MARKET_MAX_PENDING = 1024;

void IItemCliMarketAddPending(ItemCliContext* context, uint32_t key, uint32_t value1, uint32_t value2, uint32_t age);
// The list index must be below ITEM_MARKET_LISTS.
void IItemCliMarketName(ItemCliContext* context, uint32_t list, uint32_t value);
// The first entry of the item in each list goes, each list announced.
void IItemCliMarketDropItem(ItemCliContext* context, uint32_t itemId);
void IItemCliMarketReset(ItemCliContext* context);
