#pragma once
// The store's model of a purchase: the cart lines, the process-wide price table filled from
// the catalog reply, the rules saying whether a row is on sale, available or may be added
// again, and the move of the lines to their twins when the store locale changes. It holds no
// frames; every change is broadcast to the store's frames before the operation returns.

#include "Base/Rtl/Array.h"
#include "Client/Ui/Store/StoreShopReply.h"

#include <stdint.h>

struct ConstStoreItem;

constexpr uint32_t STORE_ROW_NONE = 100;
constexpr uint32_t STORE_CART_MAX_UNITS = 128;

enum : uint32_t {
    STORE_CART_STATE_NEW = 0,
    STORE_CART_STATE_RESET = 2,
    STORE_CART_STATE_PRICED = 3,
};

enum : uint32_t {
    STORE_ADD_OK = 0,
    STORE_ADD_NOT_ADDABLE = 1,
    STORE_ADD_CART_FULL = 5,
};

enum : uint32_t {
    STORE_PROMO_CAMPAIGN_PAIR = 0x4,
    STORE_PROMO_ROW_61 = 0x8,
    STORE_PROMO_ALL_CAMPAIGNS = 0x10,
    STORE_PROMO_800 = 0x800,
    STORE_PROMO_1000 = 0x1000,
    STORE_PROMO_2000 = 0x2000,
};

struct StoreCartLine {
    const ConstStoreItem* row;
    uint32_t quantity;
};

// A price as the price texts show it: one per currency, the currency to show, and the
// struck-through regular price (0: none).
struct StorePriceRecord {
    float price[NET_SHOP_CURRENCIES];
    uint32_t currency;
    float regularPrice;
};

struct StoreShopCart {
    TArray<StoreCartLine> entries{32};
    uint32_t currency = 0;
    uint32_t state = STORE_CART_STATE_NEW;
    uint32_t promotionFlags = 0;
    uint32_t firstCampaign = STORE_ROW_NONE;
    uint32_t purchaseDone = 0;
};

// The cart as new; the price table stays until the next catalog.
void StoreShopCartInit(StoreShopCart* cart);
void StoreShopCartSetPromotionFlags(StoreShopCart* cart, uint32_t flags);
// A reply that passed StoreShopReadCatalog. A price that is not finite counts as not sold.
void StoreShopCartSetPrices(StoreShopCart* cart, const StoreCatalogReply& reply);
void StoreShopCartNotePurchase(StoreShopCart* cart, const StoreCheckoutReply& reply);

// Add does not test limits (callers ask StoreShopCartGetAddStatus first); remove and set
// quantity stop for a row without a line.
void StoreShopCartAdd(StoreShopCart* cart, uint32_t rowId);
void StoreShopCartRemove(StoreShopCart* cart, uint32_t rowId);
void StoreShopCartSetQuantity(StoreShopCart* cart, uint32_t rowId, uint32_t quantity);
void StoreShopCartClear(StoreShopCart* cart);
int32_t StoreShopCartFind(const StoreShopCart* cart, uint32_t rowId);
uint32_t StoreShopCartGetQuantity(const StoreShopCart* cart, uint32_t rowId);
// At least one line, and every line above quantity 0.
bool StoreShopCartIsReady(const StoreShopCart* cart);

uint32_t StoreShopCartGetAddStatus(const StoreShopCart* cart, uint32_t rowId);
uint32_t StoreShopCartGetAddable(const StoreShopCart* cart, uint32_t rowId, bool countCart);
bool StoreShopCartIsOnSale(const StoreShopCart* cart, uint32_t rowId, bool pairAware);
float StoreShopCartGetRegularPrice(const StoreShopCart* cart, float salePrice);
uint32_t StoreShopCartTestPromotion(const StoreShopCart* cart, uint32_t bits);
// What a cart line shows for its row.
StorePriceRecord StoreShopCartGetSalePrice(const StoreShopCart* cart, uint32_t rowId);
bool StoreItemIsAvailable(const StoreShopCart* cart, uint32_t rowId);

uint32_t StoreItemGetProductCode(uint32_t rowId);
bool StoreItemIsSellable(uint32_t rowId);
bool StoreItemIsCampaign(uint32_t rowId);
void StoreGetItemPrices(uint32_t rowId, float out[NET_SHOP_CURRENCIES]);
void StoreGetItemPricesHalved(uint32_t rowId, float out[NET_SHOP_CURRENCIES]);
// The store locale now; recomputed at every use.
uint32_t StoreGetLocale();

// The text language changed: the lines move to their twins of the new locale.
void StoreShopCartSwitchLocale(StoreShopCart* cart);

// Tests: the price table back to zero.
void IStoreShopResetPrices();
