#pragma once
// The in-game store: child 4 of the "Game" frame, a full-screen screen whose window object
// holds the cart, the state machine and the backdrop. Its pages are children shown by state
// from one table; pages and store talk by the store messages (StoreMsg.h). It buys through
// the shop session of the account server (StoreShop.cpp) and tells the "Game" frame
// FRAME_NOTIFY_EX when it closes.

#include "Engine/Frame/FrMsg.h"

#include <stdint.h>

struct StoreShopCart;

// The three words the "Game" frame creates the store with.
struct StoreCreateParam {
    uint32_t reserved;
    uint32_t promotionFlags;
    uint32_t showPromotion;  // 1: the promotion page as soon as the catalog is in
};

constexpr uint32_t STORE_FRAME_STYLE = 64;
constexpr uint32_t STORE_PAGES = 18;

// Page child codes and the store's other children.
enum : uint32_t {
    STORE_CHILD_BTN_CANCEL = 0,
    STORE_CHILD_BTN_NEXT = 1,
    STORE_CHILD_BTN_PREV = 2,
    STORE_CHILD_BTN_SHOP_PREV = 3,
    STORE_CHILD_CATEGORIES = 4,
    STORE_CHILD_CHECKOUT = 5,
    STORE_CHILD_CHECKOUT_NEXT = 6,
    STORE_CHILD_CONFIRM = 7,
    STORE_CHILD_CREATE_LOGIN = 8,
    STORE_CHILD_CREATE_NEW = 9,
    STORE_CHILD_NEW_NEXT = 10,
    STORE_CHILD_LOGO = 11,
    STORE_CHILD_PROMO = 12,
    STORE_CHILD_NAV_BAR = 13,
    STORE_CHILD_START_PAGE = 14,
    STORE_CHILD_STORE = 15,
    STORE_CHILD_TOP_BAR = 16,
    STORE_CHILD_WARNING = 17,
    STORE_CHILD_LEAVE_QUESTION = 19,
    STORE_CHILD_CHECKOUT_WAIT = 20,
    STORE_CHILD_ACCOUNT_WAIT = 21,
    STORE_CHILD_NET_WAIT = 22,
    STORE_CHILD_TIMEOUT_NOTICE = 23,
    STORE_CHILD_ERROR_INIT = 24,
    STORE_CHILD_ERROR_CATALOG = 25,
    STORE_CHILD_ERROR_CHECKOUT = 26,
    STORE_CHILD_ERROR_REFUSED = 27,
};

uint32_t StoreFrameProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam);
// The store under the "Game" frame as its child 4.
uint32_t StoreFrameCreate(uint32_t gameFrameId, const StoreCreateParam& param);

// The state's name as the log writes it.
const char16_t* StoreStateName(uint32_t state);

// For tests and the pages: the store object's state, links and cart (null without one).
uint32_t IStoreFrameGetState(uint32_t storeFrameId);
int32_t IStoreFrameGetReturn(uint32_t storeFrameId);
int32_t IStoreFrameGetParent(uint32_t storeFrameId, uint32_t state);
uint32_t IStoreFrameGetShowPromotion(uint32_t storeFrameId);
uint32_t IStoreFrameGetDetailRow(uint32_t storeFrameId);
StoreShopCart* IStoreFrameGetCart(uint32_t storeFrameId);
