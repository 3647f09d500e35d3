#pragma once
// Every amount the store shows: the formatting by currency, the price text control (a
// mark-up text showing a price record, with the regular price struck through when the row
// is on sale), the five-line totals panel of the checkout and confirmation pages, and the
// filter that keeps mark-up out of the store's edit fields.

#include "Client/Ui/Store/StoreShopCart.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Scratch coded text: the value with two decimals inside the currency's wrapper text;
// currency 2 writes a decimal comma.
const char16_t* StoreFormatPrice(uint32_t currency, float value);
// The record's price in its currency, or currencies 2 and 3 side by side for currency 0.
const char16_t* StoreFormatPriceRecord(const StorePriceRecord& record);
// The wrapper text of a currency.
uint32_t StorePriceTextId(uint32_t currency);

enum : uint32_t {
    STORE_PRICE_MSG_SET = FRAME_MSG_EX + 8,  // 93, wparam: const StorePriceRecord*
    STORE_TOTALS_MSG_SET = FRAME_MSG_EX,     // 85, wparam: const StoreCheckoutReply*
};

// Create parameter: a const StorePriceRecord* or null.
uint32_t StorePriceText(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

constexpr unsigned STORE_TOTALS_LINES = 5;
// Children: amounts 0-4, labels 5-9.
uint32_t StoreTotals(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Which amount control and label line i (0 top to 4 bottom) uses, and whether it shows for
// the reply.
uint32_t StoreTotalsAmountChild(unsigned line);
uint32_t StoreTotalsLabelChild(unsigned line);
bool StoreTotalsLineShown(const StoreCheckoutReply& reply, unsigned line);

// Pushed on an edit: "<" and ">" go no further.
uint32_t StoreNoMarkupFilter(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
