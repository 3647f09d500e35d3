// The shop replies from outside: arbitrary catalog and checkout records through the checks,
// and those that pass through the cart: its prices, sale rules and lines. Nothing stops, every
// price the cart keeps is finite, and a refused record is a failed reply.
// Input: a kind byte (bit 0: checkout), a byte of promotion flags' choice, then the record.

#include "Base/Rtl/Prop.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreShopCart.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static PropContext* s_context;

// The context ends before the I/O layer's exit check, which wants no idle work left registered.
static void Finish() {
    PropContextSet(nullptr);
    PropContextDestroy(s_context);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The store locale reads the thread's text language.
    if (!s_context) {
        s_context = PropContextCreate(0);
        PropContextSet(s_context);
        atexit(Finish);
    }
    if (size < 2)
        return 0;
    const bool checkout = data[0] & 1;
    const uint32_t flags[] = {0, 0x4, 0x8, 0x10, 0x800, 0x1000, 0x2000, 0x3814};
    StoreShopCart cart;
    StoreShopCartInit(&cart);
    StoreShopCartSetPromotionFlags(&cart, flags[data[1] % 8]);
    const uint8_t* record = data + 2;
    uint32_t bytes = (uint32_t)(size - 2);
    if (checkout) {
        StoreCheckoutReply reply;
        bool good = StoreShopReadCheckout(record, bytes, &reply);
        Check(good ? reply.currency < NET_SHOP_CURRENCIES : reply.error != 0);
        if (good && !reply.error)
            StoreShopCartNotePurchase(&cart, reply);
        return 0;
    }
    StoreCatalogReply reply;
    bool good = StoreShopReadCatalog(record, bytes, &reply);
    if (!good) {
        Check(reply.error != 0);
        return 0;
    }
    Check(reply.currency < NET_SHOP_CURRENCIES && reply.itemCount <= NET_SHOP_ITEMS);
    if (reply.error)
        return 0;
    StoreShopCartSetPrices(&cart, reply);
    // Lines from the codes' low bytes, as a page adding what the catalog offers would.
    for (uint32_t i = 0; i < reply.itemCount && i < 40; ++i) {
        uint32_t row = reply.productCode[i] % STORE_ROW_NONE;
        if (StoreShopCartGetAddStatus(&cart, row) == STORE_ADD_OK)
            StoreShopCartAdd(&cart, row);
    }
    for (uint32_t row = 0; row < STORE_ROW_NONE; ++row) {
        float prices[NET_SHOP_CURRENCIES];
        StoreGetItemPrices(row, prices);
        for (float price : prices)
            Check(isfinite(price));
        StorePriceRecord sale = StoreShopCartGetSalePrice(&cart, row);
        Check(isfinite(sale.regularPrice));
        if (StoreItemIsAvailable(&cart, row))
            Check(prices[cart.currency == 0 ? 1 : cart.currency] > 0);
        StoreShopCartIsOnSale(&cart, row, true);
    }
    if (cart.entries.Count())
        StoreShopCartRemove(&cart, cart.entries[0].row->index);
    StoreShopCartClear(&cart);
    Check(cart.entries.Count() == 0);
    return 0;
}
