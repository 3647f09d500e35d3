// The store frame over the authentication stand-in on loopback: the catalog's road to the
// start page, the promotion page, the pages by state, the category messages, the cart check,
// leaving with lines, and the shop transactions' dialogs, retries and refused replies.

#include "Client/Ui/Store/StoreFixture.h"

#include "Client/Ui/Dialog/DlgNetCancel.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Store/StorePages.h"
#include "Client/Ui/UiGame.h"
#include "Client/Ui/UiLanguage.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Dialog/DlgMsg.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"

namespace {

struct Heard {
    uint32_t msg;
    uint32_t value;
};
std::vector<Heard> s_heard;

void Hear(void* msgId, uint32_t, uintptr_t wparam, uintptr_t) {
    s_heard.push_back({(uint32_t)(uintptr_t)msgId, (uint32_t)wparam});
}

const uint32_t HEARD[] = {STORE_MSG_CATEGORY_CHANGED, STORE_MSG_CHECKOUT_COMPLETE, STORE_MSG_REMOVE_FROM_CART};

class StoreFrameTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        s_heard.clear();
        for (uint32_t msg : HEARD)
            FrameRegisterMessage(msg, Hear, (void*)(uintptr_t)msg);
    }
    void TearDown() override {
        for (uint32_t msg : HEARD)
            FrameUnregisterMessage(msg, Hear, (void*)(uintptr_t)msg);
        StoreFixture::TearDown();
    }
    std::vector<uint32_t> HeardOf(uint32_t msg) const {
        std::vector<uint32_t> values;
        for (const Heard& h : s_heard)
            if (h.msg == msg)
                values.push_back(h.value);
        return values;
    }
    // Browsing a category with one line of row 19 in the cart.
    void BrowseWithALine() {
        OpenPriced();
        FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
        StoreShopCartAdd(Cart(), 19);
    }
    // At the checkout page with one line.
    void AtCheckout() {
        BrowseWithALine();
        Tell(STORE_CHILD_NAV_BAR, STORE_NAVBAR_NOTIFY_CHECKOUT);
        ASSERT_EQ(State(), (uint32_t)STORE_STATE_CHECKOUT);
    }
    void PostCheckout(uint32_t error, uint32_t currency, float amount2) {
        StoreCheckoutReply reply = {};
        reply.error = error;
        reply.currency = currency;
        reply.amount[2] = amount2;
        Post(GC_EVENT_SHOP_CHECKOUT, &reply, sizeof(reply));
    }
    unsigned CheckoutsSent() {
        m_app->PumpFor(20);
        Home();
        unsigned count = 0;
        for (const GcTestEvent& e : m_app->Events())
            if (e.id == GC_EVENT_SHOP_CHECKOUT)
                ++count;
        m_app->Events().clear();
        return count;
    }
};

TEST_F(StoreFrameTest, WhileTheCatalogIsAwaitedOnlyTheWaitDialogExistsAndCancellingItCloses) {
    OpenStore();
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_GET_CATALOG);
    EXPECT_NE(Child(STORE_CHILD_NET_WAIT), 0u);
    for (uint32_t code = 0; code < STORE_PAGES; ++code)
        EXPECT_EQ(Child(code), 0u) << code;
    ExpectRequest(GC_AUTH_CS_SHOP_INIT);
    Tell(STORE_CHILD_NET_WAIT, DLG_NET_CANCEL_NOTIFY_CANCEL);
    EXPECT_TRUE(Closed());
    EXPECT_FALSE(FrameIsEnabled(m_store));
}

TEST_F(StoreFrameTest, TheFirstCatalogWithAnEmptyCartPassesThroughCheckoutToTheStartPage) {
    OpenStore();
    AnswerInit(0);
    EXPECT_EQ(Child(STORE_CHILD_NET_WAIT), 0u);
    AnswerCatalog({{3, 4.99f}});
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
    uint32_t checkout = Child(STORE_CHILD_CHECKOUT);
    ASSERT_NE(checkout, 0u) << "the checkout state was passed through";
    EXPECT_FALSE(FrameIsEnabled(checkout));
    for (int i = 0; i < 4; ++i)
        FrameContentTick(0.2f);
    EXPECT_LT(FrameGetOpacity(checkout), 0.01f);
    EXPECT_NE(Child(STORE_CHILD_START_PAGE), 0u);
    EXPECT_TRUE(FrameIsEnabled(Child(STORE_CHILD_START_PAGE)));
    EXPECT_EQ(Child(STORE_CHILD_PROMO), 0u);
    EXPECT_TRUE(StoreItemIsAvailable(Cart(), 19));
    EXPECT_FALSE(Closed());
}

TEST_F(StoreFrameTest, ThePromotionIsShownOnceOnly) {
    OpenPriced(0, 1);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_PROMO);
    EXPECT_EQ(IStoreFrameGetShowPromotion(m_store), 0u);
    EXPECT_EQ(IStoreFrameGetParent(m_store, STORE_STATE_PROMO), (int32_t)STORE_STATE_DISPLAY);
    // A second catalog reply does not show it again.
    m_app->Run([] { NetGameClientShopGetCatalog(); });
    Home();
    AnswerCatalog({{3, 4.99f}});
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
}

TEST_F(StoreFrameTest, SetCategoryToTheCurrentOneStillChecksTheCartAndBroadcasts) {
    BrowseWithALine();
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_STORE_CAMPAIGN);
    EXPECT_EQ(IStoreFrameGetReturn(m_store), (int32_t)STORE_STATE_CHECKOUT);
    s_heard.clear();
    // The cart check runs again: a line changed behind the store's back is seen.
    Cart()->entries[0].quantity = 0;
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_STORE_CAMPAIGN);
    EXPECT_EQ(HeardOf(STORE_MSG_CATEGORY_CHANGED), std::vector<uint32_t>{0});
    EXPECT_EQ(IStoreFrameGetReturn(m_store), -1);
    uint32_t category = 9;
    FrameSendMessage(m_store, STORE_MSG_GET_CATEGORY, 0, (uintptr_t)&category);
    EXPECT_EQ(category, 0u);
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 1, 0);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_STORE_UPGRADE);
    Tell(STORE_CHILD_BTN_SHOP_PREV, STORE_NOTIFY_CLICK);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
}

TEST_F(StoreFrameTest, ALineOfQuantityZeroClearsTheReturnLink) {
    BrowseWithALine();
    uint32_t navBar = Child(STORE_CHILD_NAV_BAR);
    EXPECT_TRUE(StoreNavBarIsCartReady(navBar));
    EXPECT_EQ(IStoreFrameGetReturn(m_store), (int32_t)STORE_STATE_CHECKOUT);
    StoreShopCartSetQuantity(Cart(), 19, 0);
    EXPECT_EQ(IStoreFrameGetReturn(m_store), -1);
    EXPECT_FALSE(StoreNavBarIsCartReady(navBar));
    StoreShopCartSetQuantity(Cart(), 19, 1);
    EXPECT_TRUE(StoreNavBarIsCartReady(navBar));
}

TEST_F(StoreFrameTest, LeavingWithLinesAsksFirstAndYesEmptiesTheCart) {
    BrowseWithALine();
    StoreShopCartAdd(Cart(), 61);
    s_heard.clear();
    Tell(STORE_CHILD_NAV_BAR, STORE_NAVBAR_NOTIFY_LEAVE);
    EXPECT_FALSE(Closed());
    ASSERT_NE(Child(STORE_CHILD_LEAVE_QUESTION), 0u);
    Tell(STORE_CHILD_LEAVE_QUESTION, DLG_MSG_NOTIFY_BTN6);
    EXPECT_EQ(HeardOf(STORE_MSG_REMOVE_FROM_CART), (std::vector<uint32_t>{19, 61, 0xffffffffu}));
    EXPECT_EQ(Cart()->entries.Count(), 0u);
    // The navigation bar presses its leave button again, which now closes the store.
    EXPECT_TRUE(Closed());
}

TEST_F(StoreFrameTest, TheCheckoutPageEmptiedGoesBackAndPrevReturnsToTheCategory) {
    AtCheckout();
    EXPECT_EQ(IStoreFrameGetParent(m_store, STORE_STATE_CHECKOUT), (int32_t)STORE_STATE_STORE_CAMPAIGN);
    Tell(STORE_CHILD_BTN_PREV, STORE_NOTIFY_CLICK);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_STORE_CAMPAIGN);
    Tell(STORE_CHILD_NAV_BAR, STORE_NAVBAR_NOTIFY_CHECKOUT);
    StoreShopCartRemove(Cart(), 19);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_STORE_CAMPAIGN);
}

TEST_F(StoreFrameTest, TheLogoLeadsHomeAndTheCheckoutsTimeOutNoticeCloses) {
    OpenPriced(0, 1);
    ASSERT_EQ(State(), (uint32_t)STORE_STATE_PROMO);
    EXPECT_NE(Child(STORE_CHILD_PROMO), 0u);
    Tell(STORE_CHILD_LOGO, STORE_NOTIFY_CLICK);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 1, 0);
    ASSERT_EQ(State(), (uint32_t)STORE_STATE_STORE_UPGRADE);
    Tell(STORE_CHILD_LOGO, STORE_NOTIFY_CLICK);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
    // From the promotion page a category goes through its parent.
    FrameBroadcastMessage(STORE_MSG_SHOW_PROMOTION, 0, 0);
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_STORE_CAMPAIGN);
    EXPECT_EQ(IStoreFrameGetParent(m_store, STORE_STATE_STORE_CAMPAIGN), -1);
    StoreShopCartAdd(Cart(), 19);
    Tell(STORE_CHILD_NAV_BAR, STORE_NAVBAR_NOTIFY_CHECKOUT);
    ASSERT_EQ(State(), (uint32_t)STORE_STATE_CHECKOUT);
    // The checkout page's "ready" and "not ready" move the return link.
    Tell(STORE_CHILD_CHECKOUT, STORE_NOTIFY_CLICK, 1);
    EXPECT_EQ(IStoreFrameGetReturn(m_store), (int32_t)STORE_STATES);
    Tell(STORE_CHILD_CHECKOUT, STORE_NOTIFY_CLICK, 0);
    EXPECT_EQ(IStoreFrameGetReturn(m_store), -1);
    Tell(STORE_CHILD_CHECKOUT, STORE_NOTIFY_SECOND);
    ASSERT_NE(Child(STORE_CHILD_TIMEOUT_NOTICE), 0u);
    EXPECT_FALSE(Closed());
    Tell(STORE_CHILD_TIMEOUT_NOTICE, DLG_MSG_NOTIFY_BTN5);
    EXPECT_TRUE(Closed());
}

TEST_F(StoreFrameTest, TheDetailRowIsKeptAndTheCheckoutRequestListsTheLines) {
    OpenPriced();
    EXPECT_EQ(IStoreFrameGetDetailRow(m_store), STORE_ROW_NONE);
    FrameBroadcastMessage(STORE_MSG_ITEM_SHOW_DETAILS, 61, 0);
    EXPECT_EQ(IStoreFrameGetDetailRow(m_store), 61u);
    StoreShopCart* cart = nullptr;
    FrameBroadcastMessage(STORE_MSG_GET_CART, 0, (uintptr_t)&cart);
    EXPECT_EQ(cart, Cart());
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    StoreShopCartAdd(Cart(), 7);
    StoreShopCartAdd(Cart(), 19);
    StoreShopCartAdd(Cart(), 19);
    Tell(STORE_CHILD_NAV_BAR, STORE_NAVBAR_NOTIFY_CHECKOUT);
    StoreCheckoutRequest request = {};
    FrameSendMessage(Child(STORE_CHILD_CHECKOUT), STORE_CHECKOUT_MSG_GET, (uintptr_t)&request, 0);
    ASSERT_EQ(request.count, 2u);
    EXPECT_EQ(request.productCode[0], 2u);
    EXPECT_EQ(request.quantity[0], 1u);
    EXPECT_EQ(request.productCode[1], 3u);
    EXPECT_EQ(request.quantity[1], 2u);
}

// Transactions.

TEST_F(StoreFrameTest, ARefusedStartOpensItsOwnDialogWhoseDismissalCloses) {
    struct Case {
        const char* name;
        uint32_t error, dialog;
    };
    const Case cases[] = {{"refused", 11, STORE_CHILD_ERROR_REFUSED}, {"failed", 5, STORE_CHILD_ERROR_INIT}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        OpenStore();
        AnswerInit(c.error);
        EXPECT_NE(Child(c.dialog), 0u);
        EXPECT_EQ(Child(c.dialog == STORE_CHILD_ERROR_INIT ? STORE_CHILD_ERROR_REFUSED : STORE_CHILD_ERROR_INIT), 0u);
        EXPECT_FALSE(RequestArrives(GC_AUTH_CS_SHOP_CATALOG, 50));
        Tell(c.dialog, 7);
        EXPECT_TRUE(Closed());
        CloseStore();
    }
}

TEST_F(StoreFrameTest, AFailedCatalogRetriedAsksForTheCatalogOnly) {
    OpenStore();
    AnswerInit(0);
    uint32_t trans = ExpectRequest(GC_AUTH_CS_SHOP_CATALOG);
    m_auth.SendFields(0, {GC_AUTH_SC_RESULT, trans, 5});
    Deliver(GC_EVENT_SHOP_CATALOG);
    ASSERT_NE(Child(STORE_CHILD_ERROR_CATALOG), 0u);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_GET_CATALOG);
    Tell(STORE_CHILD_ERROR_CATALOG, 8);
    uint32_t again = ExpectRequest(GC_AUTH_CS_SHOP_CATALOG);
    EXPECT_FALSE(RequestArrives(GC_AUTH_CS_SHOP_INIT, 100));
    AnswerCatalogOf(again, {{3, 4.99f}});
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
}

TEST_F(StoreFrameTest, TheCheckoutsAnswerOf250OpensDialog26) {
    AtCheckout();
    m_app->Events().clear();
    Tell(STORE_CHILD_CHECKOUT_NEXT, STORE_NOTIFY_CLICK);
    EXPECT_FALSE(FrameIsEnabled(m_store));
    EXPECT_NE(Child(STORE_CHILD_CHECKOUT_WAIT), 0u);
    Deliver(GC_EVENT_SHOP_CHECKOUT);
    EXPECT_EQ(Child(STORE_CHILD_CHECKOUT_WAIT), 0u);
    EXPECT_NE(Child(STORE_CHILD_ERROR_CHECKOUT), 0u);
    EXPECT_EQ(HeardOf(STORE_MSG_CHECKOUT_COMPLETE), std::vector<uint32_t>{0});
    EXPECT_FALSE(FrameIsEnabled(m_store)) << "disabled until the dialog is answered";
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_CHECKOUT);
    // Trying again sends a new checkout.
    Tell(STORE_CHILD_ERROR_CHECKOUT, 8);
    EXPECT_EQ(CheckoutsSent(), 1u);
}

TEST_F(StoreFrameTest, ACheckoutStillInProgressIsNotSentAgainOnRetry) {
    AtCheckout();
    Tell(STORE_CHILD_CHECKOUT_NEXT, STORE_NOTIFY_CLICK);
    EXPECT_EQ(CheckoutsSent(), 1u);
    PostCheckout(NET_ERR_TRANSACTION_IN_PROGRESS, 0, 0);
    ASSERT_NE(Child(STORE_CHILD_ERROR_CHECKOUT), 0u);
    Tell(STORE_CHILD_ERROR_CHECKOUT, 8);
    EXPECT_EQ(CheckoutsSent(), 0u);
    EXPECT_TRUE(FrameIsEnabled(m_store));
}

TEST_F(StoreFrameTest, RepliesOutsideTheProtocolAreRefused) {
    OpenStore();
    AnswerInit(0);
    ExpectRequest(GC_AUTH_CS_SHOP_CATALOG);
    struct Case {
        const char* name;
        uint32_t currency, items;
    };
    const Case cases[] = {{"currency 4", 4, 1}, {"79 items", 1, 79}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        StoreCatalogReply reply = {};
        reply.currency = c.currency;
        reply.itemCount = c.items;
        Post(GC_EVENT_SHOP_CATALOG, &reply, sizeof(reply));
        EXPECT_NE(Child(STORE_CHILD_ERROR_CATALOG), 0u);
        EXPECT_EQ(State(), (uint32_t)STORE_STATE_GET_CATALOG);
        FrameDestroy(Child(STORE_CHILD_ERROR_CATALOG));
    }
    StoreCatalogReply good = {};
    good.currency = 1;
    Post(GC_EVENT_SHOP_CATALOG, &good, sizeof(good));
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
    FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
    StoreShopCartAdd(Cart(), 19);
    Tell(STORE_CHILD_NAV_BAR, STORE_NAVBAR_NOTIFY_CHECKOUT);
    Tell(STORE_CHILD_CHECKOUT_NEXT, STORE_NOTIFY_CLICK);
    s_heard.clear();
    PostCheckout(0, 4, 5.0f);
    EXPECT_NE(Child(STORE_CHILD_ERROR_CHECKOUT), 0u);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_CHECKOUT);
    EXPECT_EQ(HeardOf(STORE_MSG_CHECKOUT_COMPLETE), std::vector<uint32_t>{0});
    EXPECT_EQ(Cart()->purchaseDone, 0u);
}

TEST_F(StoreFrameTest, ASuccessWithoutAmountTwoLeavesThePurchaseMarkUnset) {
    struct Case {
        const char* name;
        float amount2;
        uint32_t purchaseDone;
    };
    const Case cases[] = {{"amount 0", 0, 0}, {"amount 5", 5, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AtCheckout();
        Tell(STORE_CHILD_CHECKOUT_NEXT, STORE_NOTIFY_CLICK);
        s_heard.clear();
        PostCheckout(0, 1, c.amount2);
        EXPECT_EQ(State(), (uint32_t)STORE_STATE_CONFIRMATION);
        EXPECT_EQ(Cart()->purchaseDone, c.purchaseDone);
        EXPECT_TRUE(FrameIsEnabled(m_store));
        EXPECT_EQ(HeardOf(STORE_MSG_CHECKOUT_COMPLETE), std::vector<uint32_t>{1});
        EXPECT_EQ(IStoreFrameGetReturn(m_store), (int32_t)STORE_STATES);
        // Again: the cart emptied, back to the start page.
        Tell(STORE_CHILD_CONFIRM, STORE_NOTIFY_SECOND);
        EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
        EXPECT_EQ(Cart()->entries.Count(), 0u);
        CloseStore();
    }
}

// The interface's state as the "Game" frame answers it: the store while it is open, the
// world once it goes.
uint32_t s_uiState;
void AnswerState(void*, uint32_t, uintptr_t wparam, uintptr_t) {
    *(uint32_t*)wparam = s_uiState;
}

// A text language the store does not show gives way to the default while it is open, and
// the refusal of the store's own (reason 3) says so in an error box; an allowed language is
// kept without a box. Closing the store gives the chosen language back.
TEST_F(StoreFrameTest, ALanguageTheStoreRefusesGivesWayToTheDefaultWithANotice) {
    struct Case {
        int32_t language;
        bool refused;
    };
    // Languages 11 to 16 are refused too, but the preferences keep none of them as a choice.
    const Case cases[] = {{6, true}, {17, true}, {3, false}, {0, false}};
    const uint32_t root = IFrameGetId(IFrameGetRoot());
    // Every language reads the fixture's one text file (set once for the process).
    static const std::u16string s_path = TestArchivePath(1000);
    static bool s_filesSet;
    const char16_t* paths[] = {s_path.c_str()};
    for (const Case& c : cases)
        if (!s_filesSet && c.language != 0)
            TextSetLanguageFiles((uint32_t)c.language, 1, paths);
    s_filesSet = true;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        UiLanguageSet(c.language, LANGUAGE_USE_TEXT);
        s_uiState = UI_STATE_STORE;
        FrameRegisterMessage(UI_MSG_GET_STATE, AnswerState, nullptr);
        uint32_t reason = 0;
        EXPECT_EQ(UiLanguageCheck(c.language, LANGUAGE_USE_TEXT, &reason), !c.refused);
        EXPECT_EQ(reason, c.refused ? UI_LANGUAGE_REFUSED_STORE : 0u);
        OpenStore();
        uint32_t notice = FrameGetChild(root, 0);
        EXPECT_EQ(notice != 0, c.refused);
        EXPECT_EQ(UiLanguageGetEffective(LANGUAGE_USE_TEXT), c.refused ? 0 : c.language);
        EXPECT_EQ(UiLanguageGet(LANGUAGE_USE_TEXT), c.language) << "the choice itself is kept";
        if (notice)
            FrameDestroy(notice);
        // The session answered, so that closing is not held behind it.
        AnswerInit(0);
        AnswerCatalog({{3, 4.99f}});
        s_uiState = UI_STATE_GAME;
        CloseStore();
        FrameUnregisterMessage(UI_MSG_GET_STATE, AnswerState, nullptr);
        EXPECT_EQ(UiLanguageGetEffective(LANGUAGE_USE_TEXT), c.language);
    }
    // Unchosen again, as the other tests find it; the text system back on language 0.
    UiLanguageSet(0, LANGUAGE_USE_TEXT);
    IUiLanguageReset();
}

}  // namespace
