#pragma once
// The shop replies as the network client delivers them: fixed 32-bit records whatever the
// pointer size. They come from outside, so each is checked before any field is used: a
// record too short, a currency of NET_SHOP_CURRENCIES or more, or more than NET_SHOP_ITEMS
// catalog items makes a failed reply.

#include <stddef.h>
#include <stdint.h>

constexpr uint32_t NET_SHOP_CURRENCIES = 4;
constexpr uint32_t NET_SHOP_ITEMS = 78;
constexpr uint32_t NET_SHOP_CATALOG_SLOTS = 128;
constexpr uint32_t NET_SHOP_CHECKOUT_ITEMS = 100;
constexpr uint32_t NET_SHOP_AMOUNTS = 5;

enum : uint32_t {
    NET_SUCCESS = 0,
    NET_ERR_SHOP_START_REFUSED = 11,
    NET_ERR_TRANSACTION_IN_PROGRESS = 34,
};

struct StoreCatalogReply {
    uint32_t error;
    uint32_t currency;
    uint32_t itemCount;
    uint32_t productCode[NET_SHOP_CATALOG_SLOTS];
    float price[NET_SHOP_CURRENCIES][NET_SHOP_CATALOG_SLOTS];
};
static_assert(offsetof(StoreCatalogReply, productCode) == 12, "catalog layout");
static_assert(offsetof(StoreCatalogReply, price) == 524, "catalog layout");
static_assert(sizeof(StoreCatalogReply) == 2572, "catalog layout");

struct StoreCheckoutReply {
    uint32_t error;
    uint32_t status;
    uint32_t currency;
    uint32_t confirmationNumber;
    float amount[NET_SHOP_AMOUNTS];
};
static_assert(offsetof(StoreCheckoutReply, currency) == 8, "checkout layout");
static_assert(offsetof(StoreCheckoutReply, amount) == 16, "checkout layout");
static_assert(sizeof(StoreCheckoutReply) == 36, "checkout layout");

// What the store sends: entry i is one cart line.
struct StoreCheckoutRequest {
    uint32_t count;
    uint32_t productCode[NET_SHOP_CHECKOUT_ITEMS];
    uint32_t quantity[NET_SHOP_CHECKOUT_ITEMS];
};

// Copies an event's bytes into a reply record; fields past the bytes read as zero. False,
// with the reason logged, when the record lies outside the protocol; *out is then a failed
// reply (its error word GC_ERROR_BAD_REPLY) that the caller may still hand to the error dialog.
bool StoreShopReadCatalog(const void* data, uint32_t bytes, StoreCatalogReply* out);
bool StoreShopReadCheckout(const void* data, uint32_t bytes, StoreCheckoutReply* out);
