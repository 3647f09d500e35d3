#pragma once
// The store's promotion page: the offer's banner with its picture, four bullets and twelve
// texts chosen by the cart's currency, designed for a width of 1024 units and scaled to the
// page; a click on the offer text tells the store frame. Also the band decoration under two
// of its texts.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

enum : uint32_t {
    STORE_PROMO_CHILD_PICTURE = 0,
    STORE_PROMO_CHILD_BULLET = 1,  // to 4
    STORE_PROMO_CHILD_TEXT = 5,    // to 16; 5 is the offer text that takes the click
    STORE_PROMO_CHILD_OFFER = STORE_PROMO_CHILD_TEXT,
};
enum : uint32_t {
    STORE_ART_PROMO_PICTURE = 327193,
    STORE_ART_PROMO_BULLET = 327191,
    STORE_ART_PROMO_BANNER = 341300,
    STORE_ART_PROMO_TILE = 296979,
    STORE_ART_PROMO_FRAME = 327189,
    STORE_ART_BAND = 200548,
};
constexpr float STORE_PROMO_DESIGN_WIDTH = 1024;

// The band decoration class, pushed on a text.
uint32_t StoreBandDecoration(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
