// The cart's lines and broadcasts, the campaign pair rule, the unit limit, the catalog's
// pricing by product and its checks, availability by currency and locale, and the locale
// switch.

#include "Client/Ui/Store/StoreShopCart.h"

#include "Base/Rtl/Prop.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreMsg.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Text/Text.h"
#include "Net/Cli/GcApi.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string>
#include <vector>

namespace {

struct Heard {
    uint32_t msg;
    uint32_t a, b;
};
std::vector<Heard> s_heard;

void Hear(void* msgId, uint32_t, uintptr_t wparam, uintptr_t) {
    uint32_t msg = (uint32_t)(uintptr_t)msgId;
    Heard heard = {msg, (uint32_t)wparam, 0};
    if (msg == STORE_MSG_UPDATE_IN_CART || msg == STORE_MSG_DETAILS_SELECT) {
        const StoreCartUpdate* update = (const StoreCartUpdate*)wparam;
        heard = {msg, update->first, update->second};
    }
    s_heard.push_back(heard);
}

const uint32_t CART_MESSAGES[] = {STORE_MSG_ADD_TO_CART, STORE_MSG_REMOVE_FROM_CART, STORE_MSG_UPDATE_IN_CART,
                                  STORE_MSG_DETAILS_SELECT, STORE_MSG_DETAILS_RESET};

class StoreShopCartTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The store locale reads the text language of the thread's context.
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        for (uint32_t msg : CART_MESSAGES)
            FrameRegisterMessage(msg, Hear, (void*)(uintptr_t)msg);
        StoreShopCartInit(&m_cart);
        IStoreShopResetPrices();
        s_heard.clear();
    }
    void TearDown() override {
        for (uint32_t msg : CART_MESSAGES)
            FrameUnregisterMessage(msg, Hear, (void*)(uintptr_t)msg);
        IStoreShopResetPrices();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    std::vector<uint32_t> Rows() const {
        std::vector<uint32_t> rows;
        for (unsigned i = 0; i < m_cart.entries.Count(); ++i)
            rows.push_back(m_cart.entries[i].row->index);
        return rows;
    }
    static StoreCatalogReply Catalog(uint32_t currency, std::vector<std::pair<uint32_t, float>> items) {
        StoreCatalogReply reply = {};
        reply.currency = currency;
        reply.itemCount = (uint32_t)items.size();
        for (unsigned i = 0; i < items.size(); ++i) {
            reply.productCode[i] = items[i].first;
            for (uint32_t k = 0; k < NET_SHOP_CURRENCIES; ++k)
                reply.price[k][i] = items[i].second * (float)(k + 1);
        }
        return reply;
    }

    StoreShopCart m_cart;
    PropContext* m_context = nullptr;
};

TEST_F(StoreShopCartTest, ARowAddedTwiceIsOneLineOfTwo) {
    StoreShopCartAdd(&m_cart, 19);
    StoreShopCartAdd(&m_cart, 19);
    EXPECT_EQ(Rows(), std::vector<uint32_t>{19});
    EXPECT_EQ(StoreShopCartGetQuantity(&m_cart, 19), 2u);
    ASSERT_EQ(s_heard.size(), 2u);
    EXPECT_EQ(s_heard[0].msg, STORE_MSG_ADD_TO_CART);
    EXPECT_EQ(s_heard[0].a, 19u);
    EXPECT_EQ(s_heard[1].msg, STORE_MSG_UPDATE_IN_CART);
    EXPECT_EQ(s_heard[1].a, 19u);
    EXPECT_EQ(s_heard[1].b, 2u);
}

TEST_F(StoreShopCartTest, RemovingTheFirstOfThreeMovesTheLastIntoItsPlace) {
    for (uint32_t row : {19u, 40u, 61u})
        StoreShopCartAdd(&m_cart, row);
    s_heard.clear();
    StoreShopCartRemove(&m_cart, 19);
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{61, 40}));
    ASSERT_EQ(s_heard.size(), 1u);
    EXPECT_EQ(s_heard[0].msg, STORE_MSG_REMOVE_FROM_CART);
    EXPECT_EQ(s_heard[0].a, 19u);
    EXPECT_EQ(StoreShopCartFind(&m_cart, 19), -1);
}

TEST_F(StoreShopCartTest, AQuantityIsCappedByTheRowsLimitAndZeroLeavesAnUnreadyLine) {
    StoreShopCartAdd(&m_cart, 61);  // at most 4 of row 61
    StoreShopCartSetQuantity(&m_cart, 61, 9);
    EXPECT_EQ(StoreShopCartGetQuantity(&m_cart, 61), 4u);
    EXPECT_TRUE(StoreShopCartIsReady(&m_cart));
    StoreShopCartSetQuantity(&m_cart, 61, 0);
    EXPECT_EQ(StoreShopCartGetQuantity(&m_cart, 61), 0u);
    EXPECT_FALSE(StoreShopCartIsReady(&m_cart));
    EXPECT_EQ(s_heard.back().msg, STORE_MSG_UPDATE_IN_CART);
    EXPECT_EQ(s_heard.back().b, 0u);
}

TEST_F(StoreShopCartTest, CampaignPairRuleWithBitFourAlone) {
    StoreShopCartSetPromotionFlags(&m_cart, STORE_PROMO_CAMPAIGN_PAIR);
    StoreShopCartAdd(&m_cart, 7);
    StoreShopCartAdd(&m_cart, 31);
    EXPECT_EQ(m_cart.firstCampaign, 7u);
    EXPECT_FALSE(StoreShopCartIsOnSale(&m_cart, 7, true));
    EXPECT_TRUE(StoreShopCartIsOnSale(&m_cart, 31, true));
    EXPECT_TRUE(StoreShopCartIsOnSale(&m_cart, 7, false));
    StoreShopCartRemove(&m_cart, 7);
    EXPECT_EQ(m_cart.firstCampaign, 31u);
    EXPECT_FALSE(StoreShopCartIsOnSale(&m_cart, 31, true));
    // Another campaign would now be the half-price one.
    EXPECT_TRUE(StoreShopCartIsOnSale(&m_cart, 8, true));
}

TEST_F(StoreShopCartTest, AClearBeforeAnyPurchaseResetsThePairRule) {
    StoreShopCartSetPromotionFlags(&m_cart, STORE_PROMO_CAMPAIGN_PAIR);
    StoreShopCartAdd(&m_cart, 14);
    StoreShopCartAdd(&m_cart, 19);
    s_heard.clear();
    StoreShopCartClear(&m_cart);
    EXPECT_EQ(m_cart.state, (uint32_t)STORE_CART_STATE_RESET);
    EXPECT_EQ(m_cart.firstCampaign, STORE_ROW_NONE);
    ASSERT_EQ(s_heard.size(), 3u);
    EXPECT_EQ(s_heard[0].a, 14u);
    EXPECT_EQ(s_heard[1].a, 19u);
    EXPECT_EQ(s_heard[2].a, 0xffffffffu);
    for (uint32_t row : {14u, 7u, 36u})
        EXPECT_TRUE(StoreShopCartIsOnSale(&m_cart, row, true)) << row;
    StoreShopCartAdd(&m_cart, 8);
    EXPECT_TRUE(StoreShopCartIsOnSale(&m_cart, 8, true));
    EXPECT_FALSE(StoreShopCartIsOnSale(&m_cart, 7, true));
}

TEST_F(StoreShopCartTest, AClearAfterAPurchaseKeepsTheState) {
    StoreShopCartSetPromotionFlags(&m_cart, STORE_PROMO_CAMPAIGN_PAIR);
    StoreCatalogReply catalog = Catalog(1, {});
    StoreShopCartSetPrices(&m_cart, catalog);
    StoreCheckoutReply nothing = {}, bought = {};
    bought.amount[2] = 9.99f;
    StoreShopCartNotePurchase(&m_cart, nothing);
    EXPECT_EQ(m_cart.purchaseDone, 0u) << "an amount[2] of 0 is no purchase";
    StoreShopCartNotePurchase(&m_cart, bought);
    EXPECT_EQ(m_cart.purchaseDone, 1u);
    StoreShopCartAdd(&m_cart, 7);
    StoreShopCartClear(&m_cart);
    EXPECT_EQ(m_cart.state, (uint32_t)STORE_CART_STATE_PRICED);
}

TEST_F(StoreShopCartTest, TheCartTakesAtMost128UnitsThroughAdd) {
    StoreShopCartAdd(&m_cart, 58);  // 250 at most
    StoreShopCartSetQuantity(&m_cart, 58, 127);
    EXPECT_EQ(StoreShopCartGetAddStatus(&m_cart, 58), (uint32_t)STORE_ADD_OK);
    EXPECT_EQ(StoreShopCartGetAddStatus(&m_cart, 19), (uint32_t)STORE_ADD_OK);
    StoreShopCartSetQuantity(&m_cart, 58, 128);
    for (uint32_t row : {58u, 19u, 20u})
        EXPECT_EQ(StoreShopCartGetAddStatus(&m_cart, row), (uint32_t)STORE_ADD_CART_FULL) << row;
    StoreShopCartSetQuantity(&m_cart, 58, 2);
    EXPECT_EQ(StoreShopCartGetAddStatus(&m_cart, 20), (uint32_t)STORE_ADD_NOT_ADDABLE) << "not sellable";
}

TEST_F(StoreShopCartTest, ProductTwoPricesItsSixLocaleVariants) {
    StoreShopCartSetPrices(&m_cart, Catalog(1, {{2, 10.0f}}));
    EXPECT_EQ(m_cart.state, (uint32_t)STORE_CART_STATE_PRICED);
    float prices[NET_SHOP_CURRENCIES];
    for (uint32_t row = 7; row <= 12; ++row) {
        StoreGetItemPrices(row, prices);
        EXPECT_FLOAT_EQ(prices[1], 20.0f) << row;
    }
    StoreGetItemPrices(13, prices);
    EXPECT_EQ(prices[1], 0.0f) << "row 13 is product 16";
    StoreGetItemPricesHalved(7, prices);
    EXPECT_FLOAT_EQ(prices[3], 20.0f);
    // The next catalog starts from nothing.
    StoreShopCartSetPrices(&m_cart, Catalog(1, {{16, 3.0f}}));
    StoreGetItemPrices(7, prices);
    EXPECT_EQ(prices[1], 0.0f);
    StoreGetItemPrices(13, prices);
    EXPECT_FLOAT_EQ(prices[0], 3.0f);
}

TEST_F(StoreShopCartTest, APriceThatIsNotFiniteIsNotSold) {
    StoreCatalogReply catalog = Catalog(2, {{3, 5.0f}});
    catalog.price[2][0] = NAN;
    StoreShopCartSetPrices(&m_cart, catalog);
    EXPECT_FALSE(StoreItemIsAvailable(&m_cart, 19));
    catalog.price[2][0] = INFINITY;
    StoreShopCartSetPrices(&m_cart, catalog);
    EXPECT_FALSE(StoreItemIsAvailable(&m_cart, 19));
    catalog.price[2][0] = 4.0f;
    StoreShopCartSetPrices(&m_cart, catalog);
    EXPECT_TRUE(StoreItemIsAvailable(&m_cart, 19));
}

TEST_F(StoreShopCartTest, CurrencyZeroIsTestedOnCurrencyOnesColumn) {
    struct Case {
        const char* name;
        float price0, price1;
        bool available;
    };
    const Case cases[] = {{"only column 0", 5, 0, false}, {"only column 1", 0, 5, true}, {"both", 5, 5, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreCatalogReply catalog = Catalog(0, {{3, 0}});  // row 19, every locale
        catalog.price[0][0] = c.price0;
        catalog.price[1][0] = c.price1;
        StoreShopCartSetPrices(&m_cart, catalog);
        EXPECT_EQ(StoreItemIsAvailable(&m_cart, 19), c.available);
    }
}

TEST_F(StoreShopCartTest, RegularPricesOfSalePrices) {
    struct Case {
        uint32_t currency;
        float sale, regular;
    };
    const Case cases[] = {{0, 4.95f, 9.95f}, {1, 4.99f, 9.99f}, {1, 7.49f, 9.99f}, {2, 6.74f, 8.99f},
                          {3, 2.99f, 5.99f}, {3, 4.49f, 5.99f}, {2, 4.99f, 0},     {4, 4.99f, 0}};
    for (const Case& c : cases) {
        m_cart.currency = c.currency;
        EXPECT_EQ(StoreShopCartGetRegularPrice(&m_cart, c.sale), c.regular) << c.currency << " " << c.sale;
    }
}

TEST_F(StoreShopCartTest, ProductCodesAndSellableRows) {
    EXPECT_EQ(StoreItemGetProductCode(0), 1u);
    EXPECT_EQ(StoreItemGetProductCode(18), 32u);
    EXPECT_EQ(StoreItemGetProductCode(99), 77u);
    EXPECT_EQ(StoreItemGetProductCode(100), 31u);
    for (uint32_t row : {20u, 26u, 30u, 84u, 86u, 100u})
        EXPECT_FALSE(StoreItemIsSellable(row)) << row;
    for (uint32_t row : {19u, 27u, 83u, 87u})
        EXPECT_TRUE(StoreItemIsSellable(row)) << row;
}

// The store locale follows the text language with the European home region only, so the
// default region gives locale 1 whatever the language.
TEST_F(StoreShopCartTest, ALanguageSwitchWhoseFirstLineIsLocalReplacesNothing) {
    uint32_t locale = StoreGetLocale();
    const ConstStoreItem* local = nullptr;
    const ConstStoreItem* foreign = nullptr;
    for (unsigned row = 0; row < STORE_ROW_NONE; ++row) {
        const ConstStoreItem* item = ConstStoreGetItem(row);
        if (!StoreItemIsSellable(row))
            continue;
        if (!local && item->locale == locale)
            local = item;
        if (!foreign && item->locale != 0 && item->locale != locale)
            foreign = item;
    }
    ASSERT_TRUE(local && foreign);
    StoreShopCartAdd(&m_cart, local->index);
    StoreShopCartAdd(&m_cart, foreign->index);
    s_heard.clear();
    StoreShopCartSwitchLocale(&m_cart);
    EXPECT_TRUE(s_heard.empty());
    EXPECT_EQ(Rows(), (std::vector<uint32_t>{local->index, foreign->index}));
    // With the foreign line first, both move to their twins and the switch ends with a reset.
    StoreShopCartRemove(&m_cart, local->index);
    StoreShopCartAdd(&m_cart, local->index);
    s_heard.clear();
    StoreShopCartSwitchLocale(&m_cart);
    ASSERT_FALSE(s_heard.empty());
    EXPECT_EQ(s_heard.back().msg, STORE_MSG_DETAILS_RESET);
    EXPECT_EQ(s_heard[0].msg, STORE_MSG_DETAILS_SELECT);
    EXPECT_EQ(s_heard[0].a, foreign->index);
    uint32_t twin = s_heard[0].b;
    EXPECT_EQ(StoreItemGetProductCode(twin), StoreItemGetProductCode(foreign->index));
    uint32_t twinLocale = ConstStoreGetItem(twin)->locale;
    EXPECT_TRUE(twinLocale == 0 || twinLocale == locale);
}

// Replies from outside: a bad currency, too many items or a short record is a failed reply.
TEST(StoreShopReplyTest, RepliesOutsideTheProtocolAreFailedReplies) {
    struct Case {
        const char* name;
        uint32_t currency, items, bytes;
        bool good;
    };
    const Case cases[] = {{"good", 3, 78, 2572, true},     {"currency 4", 4, 1, 2572, false},
                          {"79 items", 0, 79, 2572, false}, {"short", 0, 0, 8, false},
                          {"short but whole header", 1, 2, 12, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreCatalogReply in = {};
        in.currency = c.currency;
        in.itemCount = c.items;
        StoreCatalogReply out;
        EXPECT_EQ(StoreShopReadCatalog(&in, c.bytes, &out), c.good);
        EXPECT_EQ(out.error, c.good ? 0u : (uint32_t)GC_ERROR_BAD_REPLY);
    }
    StoreCheckoutReply checkout = {};
    checkout.currency = 4;
    StoreCheckoutReply out;
    EXPECT_FALSE(StoreShopReadCheckout(&checkout, sizeof(checkout), &out));
    EXPECT_EQ(out.error, (uint32_t)GC_ERROR_BAD_REPLY);
    checkout.currency = 3;
    checkout.error = 34;
    EXPECT_TRUE(StoreShopReadCheckout(&checkout, sizeof(checkout), &out));
    EXPECT_EQ(out.error, 34u);
    EXPECT_FALSE(StoreShopReadCheckout(nullptr, 0, &out));
}

}  // namespace
