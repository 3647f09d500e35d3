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

#include "Engine/Frame/FrMsg.h"

// The details page (the page of each details view of the category view): children by code.
enum : uint32_t {
    STORE_DETAILS_CHILD_ADD = 0,
    STORE_DETAILS_CHILD_PICTURE = 1,
    STORE_DETAILS_CHILD_MESSAGE = 2,
    STORE_DETAILS_CHILD_PRICE = 3,
    STORE_DETAILS_CHILD_BADGE0 = 4,
    STORE_DETAILS_CHILD_BADGE1 = 5,
    STORE_DETAILS_CHILD_DESCRIPTION = 6,
    STORE_DETAILS_CHILD_SKILLS_TOGGLE = 7,
    STORE_DETAILS_CHILD_SKILLS = 8,
};
enum : uint32_t {
    STORE_DETAILS_MSG_SHOW = FRAME_MSG_EX,  // wparam: row id
};
// The parent is told FRAME_NOTIFY_EX with this when a unit was added; the category view
// completes it into the fly-to-cart's parameter.
struct StoreDetailsAdded {
    uint32_t fileId;
    float x, y, width, height;  // the description's rectangle on the screen
};
constexpr uint32_t STORE_DETAILS_MESSAGE_COLOR = 0xfffc423b;

uint32_t StoreDetailsPage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Tests: the row a page shows (STORE_ROW_NONE for none) and the skill counts it printed.
uint32_t IStoreDetailsGetRow(uint32_t pageFrame);
bool IStoreDetailsGetCounts(uint32_t pageFrame, uint32_t* a, uint32_t* b);
