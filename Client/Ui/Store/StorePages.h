#pragma once
// The store's pages by the procedures the store frame's page table names: the checkout and
// confirmation pages (StoreCheckout.h), the navigation bar, logo and top bar (StoreNavBar.h),
// the start page (StoreStartPage.h), and the category view, which resets. The rest show
// nothing of their own yet.

#include "Client/Ui/Store/StoreCheckout.h"
#include "Client/Ui/Store/StoreNavBar.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The category view's item panel (StoreCategoryPage.h).
constexpr uint32_t STORE_VIEW_CHILD_PANEL = 0;
constexpr uint32_t STORE_VIEW_CHILD_DETAILS1 = 1, STORE_VIEW_CHILD_DETAILS2 = 2;
constexpr uint32_t STORE_VIEW_ROW_NONE = 0xffffffff;
constexpr unsigned STORE_PROMO_TEXTS = 12;

uint32_t StoreCategoryViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCategoryTabsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The promotion page's text i (0 to 11) for the cart's currency; 0 outside the table.
uint32_t StorePromoTextId(unsigned line, uint32_t currency);
uint32_t StorePromoPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreStartPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// For tests: the category view's front details view (1 or 2), its shown row and its item
// panel's target.
bool IStoreCategoryViewGet(uint32_t frameId, uint32_t* front, uint32_t* shownRow, float* panelTarget);
// The reserved account pages: never created by the store.
uint32_t StoreReservedPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
