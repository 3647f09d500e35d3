#include "Client/Ui/Store/StoreShopCart.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <math.h>
#include <string.h>

namespace {

const uint8_t PRODUCT_CODES[STORE_ROW_NONE] = {
    1,  1,  1,  1,  1,  1,  15, 2,  2,  2,  2,  2,  2,  16, 13, 17, 23, 21, 32, 3,  4,  5,  6,  7,  8,
    9,  10, 11, 12, 14, 22, 18, 18, 18, 18, 18, 18, 19, 19, 19, 19, 19, 19, 20, 20, 20, 20, 20, 20, 24,
    25, 26, 27, 28, 29, 30, 33, 35, 38, 39, 36, 37, 41, 40, 42, 43, 44, 45, 46, 47, 48, 50, 49, 51, 52,
    53, 54, 55, 56, 57, 59, 61, 62, 64, 58, 60, 63, 65, 66, 67, 68, 69, 70, 71, 72, 73, 75, 74, 76, 77,
};
constexpr uint32_t PRODUCT_CODE_OTHER = 31;

// Always searched in this order.
const uint32_t CAMPAIGN_ROWS[] = {14, 7, 8, 9, 10, 11, 12, 31, 32, 33, 34, 35, 36};

float s_prices[STORE_ROW_NONE][NET_SHOP_CURRENCIES];

void Broadcast(uint32_t msg, uintptr_t wparam) {
    FrameBroadcastMessage(msg, wparam, 0);
}

uint32_t FirstCampaignInCart(const StoreShopCart* cart) {
    for (uint32_t row : CAMPAIGN_ROWS)
        if (StoreShopCartFind(cart, row) >= 0)
            return row;
    return STORE_ROW_NONE;
}

unsigned LineIndex(const StoreShopCart* cart, uint32_t rowId) {
    int32_t index = StoreShopCartFind(cart, rowId);
    ASSERT_MSG(index >= 0, "index != (unsigned)-1");
    return (unsigned)index;
}

bool HalfPriceRow(uint32_t row) {
    return (row >= 7 && row <= 12) || row == 14 || row == 17 || (row >= 31 && row <= 36) || row == 63;
}

// Currency 0 has no column of its own in the availability test.
uint32_t TestedCurrency(uint32_t currency) {
    return currency == 0 ? 1 : currency;
}

}  // namespace

void StoreShopCartInit(StoreShopCart* cart) {
    cart->entries.Clear();
    cart->currency = 0;
    cart->state = STORE_CART_STATE_NEW;
    cart->promotionFlags = 0;
    cart->firstCampaign = STORE_ROW_NONE;
    cart->purchaseDone = 0;
}

void StoreShopCartSetPromotionFlags(StoreShopCart* cart, uint32_t flags) {
    cart->promotionFlags = flags;
}

void StoreShopCartSetPrices(StoreShopCart* cart, const StoreCatalogReply& reply) {
    ASSERT(reply.currency < NET_SHOP_CURRENCIES && reply.itemCount <= NET_SHOP_ITEMS);
    cart->currency = reply.currency;
    memset(s_prices, 0, sizeof(s_prices));
    for (uint32_t i = 0; i < reply.itemCount; ++i) {
        for (uint32_t row = 0; row < STORE_ROW_NONE; ++row) {
            if (PRODUCT_CODES[row] != reply.productCode[i])
                continue;
            for (uint32_t k = 0; k < NET_SHOP_CURRENCIES; ++k) {
                float price = reply.price[k][i];
                s_prices[row][k] = isfinite(price) ? price : 0;
            }
        }
    }
    cart->state = STORE_CART_STATE_PRICED;
}

void StoreShopCartNotePurchase(StoreShopCart* cart, const StoreCheckoutReply& reply) {
    if (reply.amount[2] > 0)
        cart->purchaseDone = 1;
}

int32_t StoreShopCartFind(const StoreShopCart* cart, uint32_t rowId) {
    for (unsigned i = 0; i < cart->entries.Count(); ++i)
        if (cart->entries[i].row->index == rowId)
            return (int32_t)i;
    return -1;
}

uint32_t StoreShopCartGetQuantity(const StoreShopCart* cart, uint32_t rowId) {
    int32_t index = StoreShopCartFind(cart, rowId);
    return index < 0 ? 0 : cart->entries[(unsigned)index].quantity;
}

bool StoreShopCartIsReady(const StoreShopCart* cart) {
    if (!cart->entries.Count())
        return false;
    for (unsigned i = 0; i < cart->entries.Count(); ++i)
        if (!cart->entries[i].quantity)
            return false;
    return true;
}

void StoreShopCartAdd(StoreShopCart* cart, uint32_t rowId) {
    int32_t index = StoreShopCartFind(cart, rowId);
    if (index >= 0) {
        StoreCartLine& line = cart->entries[(unsigned)index];
        ++line.quantity;
        StoreCartUpdate update = {rowId, line.quantity};
        Broadcast(STORE_MSG_UPDATE_IN_CART, (uintptr_t)&update);
        return;
    }
    cart->entries.Add(StoreCartLine{ConstStoreGetItem(rowId), 1});
    if (StoreItemIsCampaign(rowId))
        cart->firstCampaign = cart->firstCampaign == STORE_ROW_NONE ? rowId : FirstCampaignInCart(cart);
    Broadcast(STORE_MSG_ADD_TO_CART, rowId);
}

void StoreShopCartRemove(StoreShopCart* cart, uint32_t rowId) {
    unsigned index = LineIndex(cart, rowId);
    cart->entries.DeleteUnordered(index);
    if (cart->firstCampaign == rowId)
        cart->firstCampaign = FirstCampaignInCart(cart);
    Broadcast(STORE_MSG_REMOVE_FROM_CART, rowId);
}

void StoreShopCartSetQuantity(StoreShopCart* cart, uint32_t rowId, uint32_t quantity) {
    unsigned index = LineIndex(cart, rowId);
    uint32_t addable = StoreShopCartGetAddable(cart, rowId, false);
    cart->entries[index].quantity = quantity < addable ? quantity : addable;
    StoreCartUpdate update = {rowId, cart->entries[index].quantity};
    Broadcast(STORE_MSG_UPDATE_IN_CART, (uintptr_t)&update);
}

void StoreShopCartClear(StoreShopCart* cart) {
    // Receivers may read the cart while they hear of each line, so the lines go afterwards.
    for (unsigned i = 0; i < cart->entries.Count(); ++i)
        Broadcast(STORE_MSG_REMOVE_FROM_CART, cart->entries[i].row->index);
    cart->entries.Clear();
    Broadcast(STORE_MSG_REMOVE_FROM_CART, (uintptr_t)-1);
    if (cart->firstCampaign != STORE_ROW_NONE) {
        cart->firstCampaign = STORE_ROW_NONE;
        if (!cart->purchaseDone)
            cart->state = STORE_CART_STATE_RESET;
    }
}

uint32_t StoreShopCartGetAddable(const StoreShopCart* cart, uint32_t rowId, bool countCart) {
    if (!StoreItemIsSellable(rowId))
        return 0;
    uint32_t most = ConstStoreGetItem(rowId)->limit;
    uint32_t held = countCart ? StoreShopCartGetQuantity(cart, rowId) : 0;
    return held < most ? most - held : 0;
}

uint32_t StoreShopCartGetAddStatus(const StoreShopCart* cart, uint32_t rowId) {
    uint32_t units = 0;
    for (unsigned i = 0; i < cart->entries.Count(); ++i)
        units += cart->entries[i].quantity;
    if (units >= STORE_CART_MAX_UNITS)
        return STORE_ADD_CART_FULL;
    return StoreShopCartGetAddable(cart, rowId, true) ? STORE_ADD_OK : STORE_ADD_NOT_ADDABLE;
}

bool StoreShopCartIsOnSale(const StoreShopCart* cart, uint32_t rowId, bool pairAware) {
    uint32_t flags = cart->promotionFlags;
    if (StoreItemIsCampaign(rowId)) {
        if (flags & STORE_PROMO_ALL_CAMPAIGNS)
            return true;
        if (!(flags & STORE_PROMO_CAMPAIGN_PAIR))
            return false;
        if (!pairAware)
            return true;
        if (cart->state == STORE_CART_STATE_RESET)
            return cart->firstCampaign == rowId || cart->firstCampaign == STORE_ROW_NONE;
        if (cart->firstCampaign == rowId)
            return false;
        for (uint32_t row : CAMPAIGN_ROWS) {
            if (row == cart->firstCampaign)
                continue;
            if (StoreShopCartFind(cart, row) >= 0)
                return row == rowId;
        }
        return cart->firstCampaign != STORE_ROW_NONE;
    }
    switch (rowId) {
    case 17:
    case 63: return (flags & STORE_PROMO_ALL_CAMPAIGNS) != 0;
    case 19: return (flags & STORE_PROMO_2000) != 0;
    case 49: case 50: case 51: case 52: case 53: case 87: return (flags & STORE_PROMO_800) != 0;
    case 61: return (flags & (STORE_PROMO_ROW_61 | STORE_PROMO_2000)) != 0;
    case 70: case 79: case 98: return (flags & STORE_PROMO_1000) != 0;
    default: return false;
    }
}

float StoreShopCartGetRegularPrice(const StoreShopCart* cart, float salePrice) {
    switch (cart->currency) {
    case 0:
    case 1:
        if (salePrice == 4.95f)
            return 9.95f;
        if (salePrice == 4.99f || salePrice == 7.49f)
            return 9.99f;
        return 0;
    case 2: return salePrice == 4.49f || salePrice == 6.74f ? 8.99f : 0;
    case 3: return salePrice == 2.99f || salePrice == 4.49f ? 5.99f : 0;
    default: return 0;
    }
}

uint32_t StoreShopCartTestPromotion(const StoreShopCart* cart, uint32_t bits) {
    return cart->promotionFlags & bits;
}

StorePriceRecord StoreShopCartGetSalePrice(const StoreShopCart* cart, uint32_t rowId) {
    StorePriceRecord record = {};
    record.currency = cart->currency;
    StoreGetItemPrices(rowId, record.price);
    if (!StoreShopCartIsOnSale(cart, rowId, true) || cart->currency >= NET_SHOP_CURRENCIES)
        return record;
    float full = record.price[cart->currency];
    if (HalfPriceRow(rowId)) {
        record.regularPrice = full;
        StoreGetItemPricesHalved(rowId, record.price);
    } else {
        record.regularPrice = StoreShopCartGetRegularPrice(cart, full);
    }
    return record;
}

bool StoreItemIsAvailable(const StoreShopCart* cart, uint32_t rowId) {
    uint32_t currency = TestedCurrency(cart->currency);
    if (currency >= NET_SHOP_CURRENCIES || !(s_prices[rowId][currency] > 0))
        return false;
    uint32_t locale = ConstStoreGetItem(rowId)->locale;
    return locale == 0 || locale == StoreGetLocale();
}

uint32_t StoreItemGetProductCode(uint32_t rowId) {
    return rowId < STORE_ROW_NONE ? PRODUCT_CODES[rowId] : PRODUCT_CODE_OTHER;
}

bool StoreItemIsSellable(uint32_t rowId) {
    return rowId < STORE_ROW_NONE && !(rowId >= 20 && rowId <= 26) && rowId != 30 && !(rowId >= 84 && rowId <= 86);
}

bool StoreItemIsCampaign(uint32_t rowId) {
    for (uint32_t row : CAMPAIGN_ROWS)
        if (row == rowId)
            return true;
    return false;
}

void StoreGetItemPrices(uint32_t rowId, float out[NET_SHOP_CURRENCIES]) {
    ASSERT(rowId < STORE_ROW_NONE);
    for (uint32_t k = 0; k < NET_SHOP_CURRENCIES; ++k)
        out[k] = s_prices[rowId][k];
}

void StoreGetItemPricesHalved(uint32_t rowId, float out[NET_SHOP_CURRENCIES]) {
    StoreGetItemPrices(rowId, out);
    for (uint32_t k = 0; k < NET_SHOP_CURRENCIES; ++k)
        out[k] *= 0.5f;
}

uint32_t StoreGetLocale() {
    return ConstStoreGetLocale(NetGameClientGetHomeRegion(), TextGetLanguage());
}

void StoreShopCartSwitchLocale(StoreShopCart* cart) {
    uint32_t locale = StoreGetLocale();
    if (cart->entries.Count() && cart->entries[0].row->locale == locale)
        return;
    for (unsigned i = 0; i < cart->entries.Count(); ++i) {
        StoreCartLine& line = cart->entries[i];
        uint32_t oldId = line.row->index;
        uint32_t code = StoreItemGetProductCode(oldId);
        if (line.row->category >= ConstStoreGetCategoryCount())
            continue;
        const ConstStoreCategory* category = ConstStoreGetCategory(line.row->category);
        for (uint32_t slot = category->first; slot <= category->last; ++slot) {
            const ConstStoreItem* twin = ConstStoreGetSortedItem(slot);
            if (StoreItemGetProductCode(twin->index) != code || (twin->locale != 0 && twin->locale != locale))
                continue;
            line.row = twin;
            if (cart->firstCampaign == oldId)
                cart->firstCampaign = twin->index;
            StoreCartUpdate moved = {oldId, twin->index};
            Broadcast(STORE_MSG_DETAILS_SELECT, (uintptr_t)&moved);
            break;
        }
    }
    Broadcast(STORE_MSG_DETAILS_RESET, 0);
}

void IStoreShopResetPrices() {
    memset(s_prices, 0, sizeof(s_prices));
}
