#pragma once
// The store's pages by the procedures the store frame's page table names: the checkout and
// confirmation pages (StoreCheckout.h), the navigation bar, logo and top bar (StoreNavBar.h),
// the start page (StoreStartPage.h), and the category view, which resets. The rest show
// nothing of their own yet.

#include "Client/Ui/Store/StoreCheckout.h"
#include "Client/Ui/Store/StoreNavBar.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t StoreCategoryViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCategoryTabsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StorePromoPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreStartPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The reserved account pages: never created by the store.
uint32_t StoreReservedPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
