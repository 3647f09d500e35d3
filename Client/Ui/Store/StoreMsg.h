#pragma once
// The store screen's own ids: its states, the messages broadcast among its frames (from
// 0x20000000 up; character creation numbers its own messages from the same base in its own
// header, and the two screens never exist at once) and the control messages the store frame
// sends to its pages.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

// The states: fixed values, they index the page table and are compared as numbers.
enum : uint32_t {
    STORE_STATE_CHECKOUT = 0,
    STORE_STATE_CONFIRMATION = 1,
    STORE_STATE_CREATE_LOGIN = 2,  // reserved: numbered, never entered
    STORE_STATE_CREATE_NEW = 3,    // reserved
    STORE_STATE_GET_CATALOG = 4,
    STORE_STATE_LOGIN_EXISTING = 5,  // reserved
    STORE_STATE_PHONE_PAYMENT = 6,   // reserved
    STORE_STATE_PROMO = 7,
    STORE_STATE_DISPLAY = 8,
    STORE_STATE_STORE_CAMPAIGN = 9,
    STORE_STATE_STORE_UPGRADE = 10,
    STORE_STATES = 11,
    STORE_STATE_STORE_START = STORE_STATE_STORE_CAMPAIGN,
    STORE_STATE_STORE_LAST = STORE_STATE_STORE_UPGRADE,
};

// Broadcasts among the store's frames.
enum : uint32_t {
    STORE_MSG_ADD_TO_CART = 0x20000000,       // wparam: row id of a new line
    STORE_MSG_CATEGORY_CHANGED = 0x20000001,  // wparam: category
    STORE_MSG_CHECKOUT_COMPLETE = 0x20000002, // wparam: 1 success, 0 failure
    STORE_MSG_STORE_RESET = 0x20000003,
    STORE_MSG_GET_CART = 0x20000004,          // lparam: StoreShopCart** filled in
    STORE_MSG_GET_CATEGORY = 0x20000005,      // lparam: uint32_t* filled in
    STORE_MSG_FILE_READY = 0x20000006,        // wparam: file id
    STORE_MSG_ITEM_SHOW_DETAILS = 0x20000007, // wparam: row id
    STORE_MSG_REMOVE_FROM_CART = 0x20000008,  // wparam: row id, or -1 after a clear
    STORE_MSG_UPDATE_IN_CART = 0x20000009,    // wparam: const StoreCartUpdate*
    STORE_MSG_SET_CATEGORY = 0x2000000a,      // wparam: category 0 or 1
    STORE_MSG_SHOW_PROMOTION = 0x2000000b,
    STORE_MSG_DETAILS_SELECT = 0x2000000c,    // wparam: const StoreCartUpdate* {old row, new row}
    STORE_MSG_DETAILS_RESET = 0x2000000d,
};

// Control messages to the pages (sent to one frame).
enum : uint32_t {
    STORE_CHECKOUT_MSG_GET = FRAME_MSG_EX,       // checkout page: fill a StoreCheckoutRequest
    STORE_MSG_UPDATE_CART = FRAME_MSG_EX + 1,    // checkout page: the cart changed (86)
    STORE_CONFIRM_MSG_REPLY = FRAME_MSG_EX,      // confirmation page: the checkout reply
    STORE_VIEW_MSG_RESET = FRAME_MSG_EX,         // category view: back to its start
    STORE_NAVBAR_MSG_CART_RECT = FRAME_MSG_EX + 1,  // navigation bar: out float[4] of the cart button
    STORE_NAVBAR_MSG_RESET = FRAME_MSG_EX + 2,      // navigation bar: the cart was emptied
    STORE_NAVBAR_MSG_CART_READY = FRAME_MSG_EX + 3, // navigation bar: wparam 1 highlights the cart button
};

// Notification codes the store frame reads from its pages.
enum : uint32_t {
    STORE_NOTIFY_CLICK = FRAME_NOTIFY_EX,  // buttons; the pages' "done"
    STORE_NOTIFY_SECOND = FRAME_NOTIFY_EX + 1,  // the checkout page's time-out, the confirmation's "again"
    STORE_NAVBAR_NOTIFY_CHECKOUT = 85,
    STORE_NAVBAR_NOTIFY_LEAVE = 86,
};

// wparam of STORE_MSG_UPDATE_IN_CART {row, quantity} and STORE_MSG_DETAILS_SELECT {old, new}.
struct StoreCartUpdate {
    uint32_t first;
    uint32_t second;
};
