#include "Client/Ui/Store/StoreDetails.h"

#include "Base/Rtl/Log.h"
#include "Client/Const/Tool/ConstStore.h"

namespace {

constexpr uint32_t HALF_PRICE_ROW = 63;
constexpr uint32_t URL_LINK1 = 48, URL_LINK1_REGION2 = 49, LINK1_REGION = 2;

struct RowLinks {
    uint32_t first, last;  // rows, both inclusive
    uint32_t link2, link3; // 0: none
};
constexpr RowLinks ROW_LINKS[] = {
    {58, 58, 41, 46}, {59, 59, 42, 46}, {60, 60, 43, 45}, {61, 61, 40, 0},
    {62, 62, 44, 47}, {68, 86, 50, 0},  {90, 99, 50, 0},  {87, 89, 51, 0},
};

}  // namespace

StorePriceRecord StoreDetailsPriceRecord(const StoreShopCart* cart, uint32_t rowId) {
    StorePriceRecord record = {};
    record.currency = cart->currency;
    StoreGetItemPrices(rowId, record.price);
    if (cart->currency >= NET_SHOP_CURRENCIES || !StoreShopCartIsOnSale(cart, rowId, false))
        return record;
    float full = record.price[cart->currency];
    if (rowId != HALF_PRICE_ROW) {
        record.regularPrice = StoreShopCartGetRegularPrice(cart, full);
    } else if (StoreShopCartIsOnSale(cart, HALF_PRICE_ROW, true)) {
        record.regularPrice = full;
        StoreGetItemPricesHalved(rowId, record.price);
    }
    return record;
}

StoreDetailsAddState StoreDetailsGetAddState(const StoreShopCart* cart, uint32_t rowId) {
    bool addable = StoreShopCartGetAddStatus(cart, rowId) == STORE_ADD_OK;
    return {addable, !addable && StoreShopCartFind(cart, rowId) < 0};
}

unsigned StoreDetailsLinkUrls(uint32_t rowId, uint32_t link, uint32_t region, uint32_t out[STORE_LINK_URLS_MAX]) {
    if (link == 1) {
        out[0] = region == LINK1_REGION ? URL_LINK1_REGION2 : URL_LINK1;
        return 1;
    }
    if (link != 2 && link != 3)
        return 0;
    for (const RowLinks& links : ROW_LINKS)
        if (rowId >= links.first && rowId <= links.last) {
            uint32_t url = link == 2 ? links.link2 : links.link3;
            if (!url)
                return 0;
            out[0] = url;
            return 1;
        }
    return 0;
}

uint32_t StoreDetailsTwinRow(uint32_t rowId, uint32_t storeLocale) {
    const ConstStoreItem* shown = ConstStoreFindItem(rowId);
    if (!shown || shown->locale == storeLocale)
        return STORE_ROW_NONE;
    const ConstStoreCategory* range = ConstStoreGetCategory(shown->category);
    if (!range)
        return STORE_ROW_NONE;
    uint32_t code = StoreItemGetProductCode(rowId);
    for (uint32_t slot = range->first; slot <= range->last && slot < STORE_ITEMS; ++slot) {
        const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
        if (item && StoreItemGetProductCode(item->index) == code && (item->locale == storeLocale || item->locale == 0))
            return item->index;
    }
    for (uint32_t slot = range->first; slot <= range->last && slot < STORE_ITEMS; ++slot) {
        const ConstStoreItem* item = ConstStoreGetSortedItem(slot);
        if (item && (item->locale == shown->locale || item->locale == 0))
            return item->index;
    }
    return STORE_ROW_NONE;  // not reached: the shown row itself matches the second search
}
