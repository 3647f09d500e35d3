#include "Client/Item/Cli/ItCliMarket.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Time.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Ui/UiMsg.h"

using namespace ItemClient;

void IItemCliMarketAddPending(ItemCliContext* context, uint32_t key, uint32_t value1, uint32_t value2, uint32_t age) {
    if (context->marketPending.size() >= ITEM_MARKET_MAX_PENDING) {
        if (!context->marketFull)
            LogWrite(LOG_TYPE_ERROR, "Market entries beyond %u dropped", ITEM_MARKET_MAX_PENDING);
        context->marketFull = true;
        return;
    }
    context->marketPending.push_back({key, value1, value2, TimeGetSeconds() - age});
}

void IItemCliMarketName(ItemCliContext* context, uint32_t list, uint32_t value) {
    MarketList*& at = context->marketLists[list];
    if (!at)
        at = new MarketList;
    at->entries.clear();
    at->entries.swap(context->marketPending);
    context->marketFull = false;
    at->value = value;
    IItemCliBroadcast(UI_MSG_MARKET_UPDATE, {list});
}

void IItemCliMarketDropItem(ItemCliContext* context, uint32_t itemId) {
    for (uint32_t list = 0; list < ITEM_MARKET_LISTS; ++list) {
        MarketList* at = context->marketLists[list];
        if (!at)
            continue;
        for (auto it = at->entries.begin(); it != at->entries.end(); ++it) {
            if (it->key == itemId) {
                at->entries.erase(it);
                IItemCliBroadcast(UI_MSG_MARKET_UPDATE, {list});
                break;
            }
        }
    }
}

void IItemCliMarketReset(ItemCliContext* context) {
    for (uint32_t list = 0; list < ITEM_MARKET_LISTS; ++list) {
        if (MarketList* at = context->marketLists[list]) {
            delete at;
            context->marketLists[list] = nullptr;
            IItemCliBroadcast(UI_MSG_MARKET_UPDATE, {list});
        }
    }
    context->marketPending.clear();
    context->marketPending.shrink_to_fit();
    context->marketFull = false;
}
