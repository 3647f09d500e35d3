// The category page in a priced store: which rows it lists and in what order, the slide out
// and back on a category change with the open item's tile marked, and the refills.

#include "Client/Ui/Store/StoreCategoryPage.h"

#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreFixture.h"
#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreDetails.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/Store/StoreTile.h"
#include "Engine/Controls/CtlFrameList.h"
#include "Engine/Controls/CtlView.h"

#include <algorithm>
#include <vector>

namespace {

class StoreCategoryPageTest : public StoreFixture {
protected:
    // Every row priced, each product code once.
    void OpenAllPriced() {
        OpenStore();
        AnswerInit(0);
        std::vector<std::pair<uint32_t, float>> items;
        for (uint32_t row = 0; row < STORE_ITEMS; ++row) {
            uint32_t code = StoreItemGetProductCode(row);
            if (std::none_of(items.begin(), items.end(), [&](const auto& item) { return item.first == code; }))
                items.push_back({code, 4.99f});
        }
        AnswerCatalog(items);
        m_page = FrameCreate(m_parent, 0, 60, StoreCategoryPage, 0, nullptr);
    }
    void Tick(float dt) { IFrameSendMessage(IFrameGet(m_page), FRAME_MSG_PREPARE, (uintptr_t)&dt, 0); }
    void Settle() {
        for (int i = 0; i < 60; ++i)
            Tick(1 / 30.0f);
    }
    float Target() const {
        float current = 0, target = 0;
        IStoreCategoryPageGetSlide(m_page, &current, &target);
        return target;
    }
    uint32_t List() const { return IStoreCategoryPageGetList(m_page); }
    std::vector<uint32_t> Rows() const {
        std::vector<uint32_t> rows;
        uint32_t code = 0;
        for (uint32_t item = CtlFrameListGetRelatedItem(List(), CTL_FRAME_LIST_RELATION_FIRST, 0, &code); item;
             item = CtlFrameListGetRelatedItem(List(), CTL_FRAME_LIST_RELATION_NEXT, code, &code))
            rows.push_back(code);
        return rows;
    }
    // The category's available rows ordered by key, equal keys in the category's order.
    std::vector<uint32_t> Expected(uint32_t category) const {
        std::vector<uint32_t> rows;
        const ConstStoreCategory* range = ConstStoreGetCategory(category);
        for (uint32_t slot = range->first; slot <= range->last; ++slot) {
            uint32_t row = ConstStoreGetSortedItem(slot)->index;
            if (StoreItemIsAvailable(Cart(), row))
                rows.push_back(row);
        }
        std::stable_sort(rows.begin(), rows.end(), [](uint32_t a, uint32_t b) {
            return StoreCategorySortKey(a) < StoreCategorySortKey(b);
        });
        return rows;
    }
    uint32_t Title() const { return CtlViewGetHeaderId(FrameGetChild(m_page, STORE_CATEGORY_PAGE_CHILD_VIEW)); }

    uint32_t m_page = 0;
};

TEST(StoreCategoryTables, SortKeysAndTitles) {
    EXPECT_EQ(StoreCategorySortKey(0), 2u);
    EXPECT_EQ(StoreCategorySortKey(18), 0u);
    for (uint32_t row = 37; row <= 42; ++row)
        EXPECT_EQ(StoreCategorySortKey(row), 50u) << row;
    EXPECT_EQ(StoreCategorySortKey(62), 61u);
    EXPECT_EQ(StoreCategorySortKey(99), 0u);
    EXPECT_EQ(StoreCategorySortKey(100), 0xffffffffu);
    EXPECT_EQ(StoreCategoryTitleTextId(0), 32943u);
    EXPECT_EQ(StoreCategoryTitleTextId(1), 32944u);
}

TEST_F(StoreCategoryPageTest, NothingIsListedBeforeACategory) {
    OpenAllPriced();
    Settle();
    EXPECT_TRUE(Rows().empty());
    EXPECT_EQ(IStoreCategoryPageGetRefills(m_page), 0u);
}

TEST_F(StoreCategoryPageTest, TheFirstTickListsTheCategoryInKeyOrderWithEqualKeysInCategoryOrder) {
    OpenAllPriced();
    for (uint32_t category = 0; category < 2; ++category) {
        if (m_page)
            FrameDestroy(m_page);
        m_page = FrameCreate(m_parent, 0, 60, StoreCategoryPage, 0, nullptr);
        FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, category, 0);
        EXPECT_EQ(Target(), 0.0f);
        Tick(1 / 30.0f);
        EXPECT_EQ(Target(), 1.0f);
        std::vector<uint32_t> rows = Rows();
        EXPECT_FALSE(rows.empty());
        EXPECT_EQ(rows, Expected(category)) << category;
        EXPECT_EQ(IStoreCategoryTitleGetCategory(Title()), category);
    }
}

TEST_F(StoreCategoryPageTest, ACategoryChangeSlidesOutRefillsOnceAndMarksTheOpenItem) {
    OpenAllPriced();
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, 0, 0);
    Settle();
    EXPECT_EQ(IStoreCategoryPageGetRefills(m_page), 1u);
    std::vector<uint32_t> upgrades = Expected(1);
    ASSERT_GE(upgrades.size(), 2u);
    uint32_t open = upgrades[1];
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, open, 0);
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, 0, 0);
    EXPECT_EQ(Target(), 1.0f);  // the same category: nothing
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, 1, 0);
    EXPECT_EQ(Target(), 0.0f);
    EXPECT_EQ(IStoreCategoryTitleGetCategory(Title()), STORE_CATEGORY_NONE);
    // A second change during the slide-out: one refill, with the last.
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, 0, 0);
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, 1, 0);
    Tick(1 / 30.0f);
    EXPECT_EQ(IStoreCategoryPageGetRefills(m_page), 1u);
    Settle();
    EXPECT_EQ(IStoreCategoryPageGetRefills(m_page), 2u);
    EXPECT_EQ(Target(), 1.0f);
    EXPECT_EQ(Rows(), upgrades);
    for (uint32_t row : Rows())
        EXPECT_EQ(IStoreTileIsMarked(CtlFrameListGetItemFrameId(List(), row)), row == open) << row;
}

TEST_F(StoreCategoryPageTest, CartChangesRefillInPlace) {
    OpenAllPriced();
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, 0, 0);
    Settle();
    std::vector<uint32_t> rows = Rows();
    ASSERT_FALSE(rows.empty());
    StoreShopCartAdd(Cart(), rows[0]);
    EXPECT_EQ(IStoreCategoryPageGetRefills(m_page), 2u);
    EXPECT_EQ(Target(), 1.0f);
    EXPECT_EQ(Rows(), Expected(0));
}

}  // namespace

namespace {

TEST(StorePromoTexts, TextsTwoAndEightFollowTheCurrency) {
    EXPECT_EQ(StorePromoTextId(2, 0), 75240u);
    EXPECT_EQ(StorePromoTextId(2, 1), 75240u);
    EXPECT_EQ(StorePromoTextId(2, 2), 75241u);
    EXPECT_EQ(StorePromoTextId(2, 3), 75242u);
    EXPECT_EQ(StorePromoTextId(8, 2), 63732u);
    EXPECT_EQ(StorePromoTextId(8, 3), 63733u);
    EXPECT_EQ(StorePromoTextId(0, 3), 63737u);
    EXPECT_EQ(StorePromoTextId(11, 0), 63735u);
    EXPECT_EQ(StorePromoTextId(12, 0), 0u);
    EXPECT_EQ(StorePromoTextId(2, 4), 0u);
}

class StoreCategoryViewTest : public StoreFixture {};

TEST_F(StoreCategoryViewTest, TheTabsSwitchCategoriesAndTheViewListsTheCategoryInItsPanel) {
    OpenPriced();
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    uint32_t tabs = Child(STORE_CHILD_CATEGORIES);
    ASSERT_NE(tabs, 0u);
    FrameNotify(FrameGetChild(tabs, 0), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(State(), STORE_STATE_STORE_UPGRADE);
    FrameNotify(FrameGetChild(tabs, 1), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(State(), STORE_STATE_STORE_CAMPAIGN);
    uint32_t panel = FrameGetChild(Child(STORE_CHILD_STORE), STORE_VIEW_CHILD_PANEL);
    ASSERT_NE(panel, 0u);
    EXPECT_EQ(IStoreCategoryPageGetCategory(panel), 0u);
}

}  // namespace

namespace {

class StoreCategoryViewRowsTest : public StoreFixture {
protected:
    void OpenWithRows(const std::vector<uint32_t>& rows) {
        OpenStore();
        AnswerInit(0);
        std::vector<std::pair<uint32_t, float>> items;
        for (uint32_t row : rows)
            items.push_back({StoreItemGetProductCode(row), 4.99f});
        AnswerCatalog(items);
    }
    uint32_t View() const { return Child(STORE_CHILD_STORE); }
    void Get(uint32_t* front, uint32_t* row, float* panel) const {
        ASSERT_TRUE(IStoreCategoryViewGet(View(), front, row, panel));
    }
};

TEST_F(StoreCategoryViewRowsTest, WithoutAPricedUpgradeThePanelStaysOut) {
    OpenWithRows({17});
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    uint32_t front = 0, row = 0;
    float panel = 0;
    Get(&front, &row, &panel);
    EXPECT_EQ(panel, 1.0f);
    EXPECT_EQ(row, 17u);
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 1, 0);
    Get(&front, &row, &panel);
    EXPECT_EQ(panel, 0.0f);
}

TEST_F(StoreCategoryViewRowsTest, TheSameRowDoesNothingAndOthersSwapTheDetailsViews) {
    OpenWithRows({17});
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    uint32_t front = 0, row = 0;
    float panel = 0;
    Get(&front, &row, &panel);
    uint32_t first = front;
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, 17, 0);
    Get(&front, &row, &panel);
    EXPECT_EQ(front, first);
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, 7, 0);
    Get(&front, &row, &panel);
    EXPECT_NE(front, first);
    EXPECT_EQ(row, 7u);
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, 8, 0);
    Get(&front, &row, &panel);
    EXPECT_EQ(front, first);
    EXPECT_EQ(row, 8u);
}

TEST_F(StoreCategoryViewRowsTest, AResetThenTheSameCategorySelectsTheFirstAvailableRowAgain) {
    OpenWithRows({17});
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, 7, 0);
    uint32_t view = View();
    FrameSendMessage(view, STORE_VIEW_MSG_RESET, 0, 0);
    uint32_t front = 0, row = 0;
    float panel = 0;
    ASSERT_TRUE(IStoreCategoryViewGet(view, &front, &row, &panel));
    EXPECT_EQ(panel, 0.0f);
    FrameBroadcastMessage(STORE_MSG_CATEGORY_CHANGED, 0, 0);
    ASSERT_TRUE(IStoreCategoryViewGet(view, &front, &row, &panel));
    EXPECT_EQ(row, 17u);
    EXPECT_EQ(panel, 1.0f);
}

// The front details view's page shows the row; its add button puts a unit into the cart and
// a picture of the row flies from the view towards the cart button.
TEST_F(StoreCategoryViewRowsTest, TheFrontDetailsPageShowsTheRowAndAnAddedUnitFliesToTheCart) {
    OpenWithRows({17});
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    uint32_t front = 0, row = 0;
    float panel = 0;
    Get(&front, &row, &panel);
    ASSERT_EQ(row, 17u);
    uint32_t page = CtlViewGetPageId(FrameGetChild(View(), front));
    ASSERT_NE(page, 0u);
    EXPECT_EQ(IStoreDetailsGetRow(page), 17u);
    EXPECT_EQ(FrameGetChild(View(), 3), 0u) << "nothing flies yet";
    FrameNotify(FrameGetChild(page, STORE_DETAILS_CHILD_ADD), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_GE(StoreShopCartGetQuantity(Cart(), 17), 1u);
    uint32_t fly = FrameGetChild(View(), 3);
    ASSERT_NE(fly, 0u);
    EXPECT_TRUE(IStoreFlyToCartIsMoving(fly));
}

}  // namespace
