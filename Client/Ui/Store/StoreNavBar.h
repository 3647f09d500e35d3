#pragma once
// The store's chrome while browsing: the navigation bar (cart, checkout and leave buttons,
// and the mini cart that slides open above it on a spring), the clickable logo that leads
// home and the top bar art.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    STORE_NAVBAR_CHILD_CART = 0,
    STORE_NAVBAR_CHILD_CHECKOUT = 1,
    STORE_NAVBAR_CHILD_LEAVE = 2,
    STORE_NAVBAR_CHILD_MINI_CART = 3,
};
enum : uint32_t {
    STORE_ART_LOGO = 134737,
    STORE_ART_TOP_BAR = 200563,
};
constexpr float STORE_MINI_CART_WIDTH = 375, STORE_MINI_CART_HEIGHT = 370;
constexpr float STORE_MINI_CART_MARGIN = 10, STORE_MINI_CART_GAP = 61;

uint32_t StoreNavBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreLogoProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreTopBarProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The navigation bar's cart highlight (false for a frame that is no navigation bar), and its
// slide spring {current, target, velocity} (false likewise).
bool StoreNavBarIsCartReady(uint32_t navBarId);
bool IStoreNavBarGetSlide(uint32_t navBarId, float* current, float* target, float* velocity);
