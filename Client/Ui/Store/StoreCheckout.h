#pragma once
// The cart as the pages show it: the cart list (one line per cart line: picture, name,
// quantity edit, remove button and price) in its checkout variant and its mini-cart variant;
// the checkout page, which fills the checkout request, watches the reply and times out an
// unanswered checkout; and the confirmation page with the purchase's result. Every change of
// a line goes through the cart, whose broadcasts then update every list.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// Checkout page children and timer.
enum : uint32_t {
    STORE_CHECKOUT_CHILD_LIST = 0,
    STORE_CHECKOUT_CHILD_TOTALS = 3,
    STORE_CHECKOUT_CHILD_TEXT = 4,
    STORE_CHECKOUT_CHILD_ERROR = 6,
    STORE_CHECKOUT_TIMER = 1,
};
constexpr float STORE_CHECKOUT_TIMEOUT_SECONDS = 600;

// Cart list: style bit of the checkout variant, children and notifications.
enum : uint32_t {
    STORE_CART_LIST_STYLE_CHECKOUT = 0x1000,
    STORE_CART_LIST_CHILD_VIEW = 0,
    STORE_CART_LIST_CHILD_CHECKOUT = 1,
    STORE_CART_LIST_CHILD_CLOSE = 2,
    STORE_CART_LIST_NOTIFY_HAS_LINES = 85,  // data: the cart has lines
    STORE_CART_LIST_NOTIFY_CHECKOUT = 86,
    STORE_CART_LIST_NOTIFY_CLOSE = 87,
};

// Cart line: children and control messages.
enum : uint32_t {
    STORE_LINE_CHILD_REMOVE = 0,
    STORE_LINE_CHILD_QUANTITY = 1,
    STORE_LINE_CHILD_NAME = 2,
    STORE_LINE_CHILD_PRICE = 3,
    STORE_LINE_CHILD_PICTURE = 4,
    STORE_LINE_MSG_GET_ROW = FRAME_MSG_EX,           // lparam: uint32_t* filled with the row id
    STORE_LINE_MSG_SET_QUANTITY = FRAME_MSG_EX + 1,  // wparam: quantity
};
constexpr uint32_t STORE_LINE_NAME_COLOR = 0xfff0f0f0, STORE_LINE_NAME_COLOR_ZERO = 0xffff0000;

// Confirmation page children.
enum : uint32_t {
    STORE_CONFIRM_CHILD_SHOP_ON = 0,
    STORE_CONFIRM_CHILD_LEAVE = 1,
    STORE_CONFIRM_CHILD_TEXT = 2,
    STORE_CONFIRM_CHILD_TOTALS = 3,
};

uint32_t StoreCheckoutPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreCartListProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// Create parameter: the row id.
uint32_t StoreCartLineProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
uint32_t StoreConfirmPageProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);

// The quantity typed into an edit: an unsigned decimal of at most three digits; empty or
// anything else reads 0.
uint32_t StoreParseQuantity(const char16_t* text);
// The confirmation text: the number left out when the reply carries none (0).
const char16_t* StoreConfirmationText(uint32_t confirmationNumber);

// For tests: the checkout page's accepted flag; a list's frame-list page; its lines' frames
// in order (returns the count, at most max).
bool IStoreCheckoutIsAccepted(uint32_t pageId);
uint32_t IStoreCartListGetPage(uint32_t listId);
unsigned IStoreCartListGetLines(uint32_t listId, uint32_t* lines, unsigned max);
