#pragma once
// The store's pages as the store frame needs them: the checkout page fills the checkout
// request from the cart, the confirmation page keeps the reply, the navigation bar keeps its
// cart button's highlight and answers the button's rectangle, the category view resets. The
// rest show nothing of their own yet.

#include "Client/Ui/Store/StoreCheckout.h"
#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

uint32_t StoreNavBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCategoryViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCategoryTabsProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StorePromoPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreStartPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreLogoProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreTopBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The reserved account pages: never created by the store.
uint32_t StoreReservedPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The navigation bar's cart highlight (false for a frame that is no navigation bar).
bool StoreNavBarIsCartReady(uint32_t navBarId);
