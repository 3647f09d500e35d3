#pragma once
// The rules of the store's item details page: the price a row shows (with the struck-through
// regular price on sale), whether it may be added and whether the refusal line shows, the
// built-in URLs of a description's links, and the twin row a shown row moves to when the
// store locale changes.

#include "Client/Ui/Store/StoreShopCart.h"

#include <stdint.h>

constexpr unsigned STORE_LINK_URLS_MAX = 2;

StorePriceRecord StoreDetailsPriceRecord(const StoreShopCart* cart, uint32_t rowId);

struct StoreDetailsAddState {
    bool addEnabled;   // the add button, and the price shown, exactly when the row may be added
    bool messageShown; // the refusal line: refused and not yet in the cart
};
StoreDetailsAddState StoreDetailsGetAddState(const StoreShopCart* cart, uint32_t rowId);

// The URL ids link number `link` of a row's description opens (at most STORE_LINK_URLS_MAX);
// a link number outside the table opens nothing. Link 1 follows the region.
unsigned StoreDetailsLinkUrls(uint32_t rowId, uint32_t link, uint32_t region, uint32_t out[STORE_LINK_URLS_MAX]);

// The row of the same product in the store locale now within the row's category, else the
// category's first row of the row's own locale or of every locale; STORE_ROW_NONE when the
// row needs no move or has none.
uint32_t StoreDetailsTwinRow(uint32_t rowId, uint32_t storeLocale);
