// The details page's rules: the links' built-in URLs, the twin row of a locale change and the
// add button's and refusal line's state for a row at its limit and for a full cart, and the
// prices on sale; the skill packs' table and decode keys.

#include "Client/Ui/Store/StoreDetails.h"

#include "Base/Rtl/Prop.h"
#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreShopReply.h"
#include "Client/Ui/Store/StoreSkillPack.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

TEST(StoreDetailsLinks, LinkOneFollowsTheRegionAndOthersTheRowsTable) {
    struct Case {
        uint32_t row, link, region;
        unsigned count;
        uint32_t url;
    } cases[] = {
        {7, 1, 0, 1, 48},  {58, 1, 2, 1, 49}, {58, 2, 0, 1, 41}, {58, 3, 0, 1, 46}, {61, 2, 0, 1, 40},
        {61, 3, 0, 0, 0},  {75, 2, 0, 1, 50}, {88, 2, 0, 1, 51}, {95, 2, 0, 1, 50}, {7, 2, 0, 0, 0},
        {58, 0, 0, 0, 0},  {58, 4, 0, 0, 0},  {58, 0xffffffff, 0, 0, 0},
    };
    for (const Case& c : cases) {
        uint32_t urls[STORE_LINK_URLS_MAX] = {};
        unsigned count = StoreDetailsLinkUrls(c.row, c.link, c.region, urls);
        EXPECT_EQ(count, c.count) << c.row << " link " << c.link;
        if (count) {
            EXPECT_EQ(urls[0], c.url) << c.row << " link " << c.link;
        }
    }
}

TEST(StoreDetailsTwin, ALocaleChangeMovesToTheSameProductInTheCategory) {
    unsigned moved = 0;
    for (uint32_t row = 0; row < STORE_ITEMS; ++row) {
        const ConstStoreItem* shown = ConstStoreGetItem(row);
        EXPECT_EQ(StoreDetailsTwinRow(row, shown->locale), STORE_ROW_NONE) << row;
        if (shown->locale == 0)
            continue;
        for (uint32_t locale = 1; locale <= 6; ++locale) {
            if (locale == shown->locale)
                continue;
            uint32_t twin = StoreDetailsTwinRow(row, locale);
            ASSERT_LT(twin, STORE_ITEMS) << row;
            const ConstStoreItem* item = ConstStoreGetItem(twin);
            EXPECT_EQ(item->category, shown->category) << row;
            bool sameProduct = StoreItemGetProductCode(twin) == StoreItemGetProductCode(row);
            if (sameProduct && (item->locale == locale || item->locale == 0))
                ++moved;
            else
                EXPECT_TRUE(item->locale == shown->locale || item->locale == 0) << row;
        }
    }
    EXPECT_GT(moved, 0u);
    EXPECT_EQ(StoreDetailsTwinRow(STORE_ITEMS, 1), STORE_ROW_NONE);
}

class StoreDetailsCartTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        StoreShopCartInit(&m_cart);
        IStoreShopResetPrices();
    }
    void TearDown() override {
        IStoreShopResetPrices();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
    StoreShopCart m_cart;
};

TEST_F(StoreDetailsCartTest, ARowAtItsLimitIsDisabledWithoutTheRefusalLine) {
    uint32_t row = STORE_ITEMS;
    for (uint32_t r = 0; r < STORE_ITEMS && row == STORE_ITEMS; ++r)
        if (StoreShopCartGetAddable(&m_cart, r, true) != 0)
            row = r;
    ASSERT_LT(row, STORE_ITEMS);
    StoreShopCartAdd(&m_cart, row);
    StoreShopCartSetQuantity(&m_cart, row, StoreShopCartGetAddable(&m_cart, row, false));
    ASSERT_EQ(StoreShopCartGetAddable(&m_cart, row, true), 0u);
    StoreDetailsAddState state = StoreDetailsGetAddState(&m_cart, row);
    EXPECT_FALSE(state.addEnabled);
    EXPECT_FALSE(state.messageShown);
}

TEST_F(StoreDetailsCartTest, AFullCartDisablesEveryRowAndExplainsTheOthers) {
    std::vector<uint32_t> lines;
    uint32_t held = 0;
    for (uint32_t row = 0; row < STORE_ITEMS && held < STORE_CART_MAX_UNITS; ++row) {
        uint32_t addable = StoreShopCartGetAddable(&m_cart, row, true);
        if (!addable)
            continue;
        StoreShopCartAdd(&m_cart, row);
        StoreShopCartSetQuantity(&m_cart, row, std::min(addable, STORE_CART_MAX_UNITS - held));
        held += StoreShopCartGetQuantity(&m_cart, row);
        lines.push_back(row);
    }
    ASSERT_EQ(held, STORE_CART_MAX_UNITS);
    for (uint32_t row = 0; row < STORE_ITEMS; ++row) {
        bool inCart = std::find(lines.begin(), lines.end(), row) != lines.end();
        StoreDetailsAddState state = StoreDetailsGetAddState(&m_cart, row);
        EXPECT_FALSE(state.addEnabled) << row;
        EXPECT_EQ(state.messageShown, !inCart) << row;
    }
}

// Price x (currency + 1) in every currency for the rows' products.
StoreCatalogReply PricesOf(uint32_t currency, const std::vector<std::pair<uint32_t, float>>& rows) {
    StoreCatalogReply reply = {};
    reply.currency = currency;
    reply.itemCount = (uint32_t)rows.size();
    for (unsigned i = 0; i < rows.size(); ++i) {
        reply.productCode[i] = StoreItemGetProductCode(rows[i].first);
        for (uint32_t k = 0; k < NET_SHOP_CURRENCIES; ++k)
            reply.price[k][i] = rows[i].second * (float)(k + 1);
    }
    return reply;
}

TEST_F(StoreDetailsCartTest, OnSaleRowSixtyThreeIsHalvedAndSeventeenShowsOnlyKnownRegularPrices) {
    StoreShopCartSetPrices(&m_cart, PricesOf(1, {{63, 10.0f}, {17, 4.99f}}));
    StorePriceRecord plain = StoreDetailsPriceRecord(&m_cart, 63);
    EXPECT_EQ(plain.regularPrice, 0.0f);
    EXPECT_EQ(plain.price[1], 20.0f);
    StoreShopCartSetPromotionFlags(&m_cart, STORE_PROMO_ALL_CAMPAIGNS);
    StorePriceRecord half = StoreDetailsPriceRecord(&m_cart, 63);
    EXPECT_EQ(half.regularPrice, 20.0f);
    EXPECT_EQ(half.price[1], 10.0f);
    // 4.99 x 2 in currency 1 is no known sale price; in currency 0 4.99 is.
    EXPECT_EQ(StoreDetailsPriceRecord(&m_cart, 17).regularPrice, 0.0f);
    StoreShopCartSetPrices(&m_cart, PricesOf(0, {{17, 4.99f}}));
    EXPECT_EQ(StoreDetailsPriceRecord(&m_cart, 17).regularPrice, 9.99f);
    EXPECT_EQ(StoreDetailsPriceRecord(&m_cart, 17).price[0], 4.99f);
}

}  // namespace

namespace {

TEST(StoreSkillPacks, RowsCampaignsProfessionsAndForms) {
    struct Case {
        uint32_t row;
        bool pack;
        uint32_t campaign, professions;
        bool withCore;
    } cases[] = {{27, true, 1, 7, true},  {28, true, 2, 9, true},   {29, true, 3, 11, true},
                 {49, true, 0, 7, false}, {53, true, 4, 11, false}, {26, false, 0, 0, false},
                 {54, false, 0, 0, false}};
    for (const Case& c : cases) {
        StoreSkillPack pack = {};
        ASSERT_EQ(StoreSkillPackForRow(c.row, &pack), c.pack) << c.row;
        if (!c.pack)
            continue;
        EXPECT_EQ(pack.campaign, c.campaign) << c.row;
        EXPECT_EQ(pack.professions, c.professions) << c.row;
        EXPECT_EQ(pack.withCore, c.withCore) << c.row;
    }
    EXPECT_TRUE(StoreSkillIsExcluded(0x80000));
    EXPECT_TRUE(StoreSkillIsExcluded(0x2000000 | 1));
    EXPECT_FALSE(StoreSkillIsExcluded(0x40000));
}

TEST(StoreSkillPacks, DecodeKeysRoundTripAndRefuseWhatDoesNotFit) {
    uint32_t key = 0, c = 0, p = 0, id = 0;
    ASSERT_TRUE(StoreSkillMakeKey(3, 10, 3435, &key));
    EXPECT_EQ(key, (3u << 24) | (10u << 16) | 3435u);
    StoreSkillSplitKey(key, &c, &p, &id);
    EXPECT_EQ(c, 3u);
    EXPECT_EQ(p, 10u);
    EXPECT_EQ(id, 3435u);
    EXPECT_FALSE(StoreSkillMakeKey(0xff, 0, 1, &key));
    EXPECT_FALSE(StoreSkillMakeKey(0, 0xff, 1, &key));
    EXPECT_FALSE(StoreSkillMakeKey(0, 0, 0xffff, &key));
}

}  // namespace
