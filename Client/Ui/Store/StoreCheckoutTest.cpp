// The checkout page, its cart list and lines, and the confirmation page, in a store over the
// authentication stand-in: typed quantities, removal, the request without empty lines, the
// list held while a checkout is out, the accepted flag, the time-out and the confirmation.

#include "Client/Ui/Store/StoreCheckout.h"

#include "Client/Const/Tool/ConstStore.h"
#include "Client/Ui/Store/StoreFixture.h"
#include "Client/Ui/Store/StorePrice.h"
#include "Engine/Controls/CtlEdit.h"
#include "Engine/Controls/CtlText.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Text/Text.h"

#include <string>

namespace {

// Notifications the store frame hears from its checkout page.
std::vector<uint32_t> s_pageNotes;

uint32_t HearPage(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == FRAME_MSG_CHILD_NOTIFY) {
        const FrameNotification& note = *(const FrameNotification*)wparam;
        if (note.childCode == STORE_CHILD_CHECKOUT)
            s_pageNotes.push_back(note.code);
    }
    return FrameDefProc(hdr, wparam, lparam);
}

class StoreCheckoutTest : public StoreFixture {
protected:
    void SetUp() override {
        StoreFixture::SetUp();
        s_pageNotes.clear();
    }
    // At the checkout page with the rows' lines.
    void AtCheckout(std::initializer_list<uint32_t> rows) {
        OpenPriced();
        FrameSubclass(m_store, HearPage, 0);
        FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
        for (uint32_t row : rows)
            StoreShopCartAdd(Cart(), row);
        Tell(STORE_CHILD_NAV_BAR, STORE_NAVBAR_NOTIFY_CHECKOUT);
        ASSERT_EQ(State(), (uint32_t)STORE_STATE_CHECKOUT);
    }
    uint32_t Page() const { return Child(STORE_CHILD_CHECKOUT); }
    uint32_t List() const { return FrameGetChild(Page(), STORE_CHECKOUT_CHILD_LIST); }
    std::vector<uint32_t> Lines() const {
        uint32_t lines[16];
        unsigned count = IStoreCartListGetLines(List(), lines, 16);
        return std::vector<uint32_t>(lines, lines + count);
    }
    static uint32_t RowOf(uint32_t line) {
        uint32_t row = 0;
        FrameSendMessage(line, STORE_LINE_MSG_GET_ROW, 0, (uintptr_t)&row);
        return row;
    }
    static void Type(uint32_t line, const char16_t* text) {
        uint32_t edit = FrameGetChild(line, STORE_LINE_CHILD_QUANTITY);
        CtlEditSetText(edit, text);
        FrameNotify(edit, CTL_EDIT_NOTIFY_CHANGED, 0, 0);
    }
    static std::u16string Quantity(uint32_t line) {
        char16_t text[8] = {};
        CtlEditGetText(FrameGetChild(line, STORE_LINE_CHILD_QUANTITY), 8, text);
        return text;
    }
    static uint32_t NameColor(uint32_t line) {
        uint32_t color = 0;
        FrameSendMessage(FrameGetChild(line, STORE_LINE_CHILD_NAME), CTL_TEXT_MSG_GET_COLOR, 0, (uintptr_t)&color);
        return color;
    }
    void PostCheckout(uint32_t error, uint32_t currency = 1, uint32_t confirmation = 0) {
        StoreCheckoutReply reply = {};
        reply.error = error;
        reply.currency = currency;
        reply.confirmationNumber = confirmation;
        reply.amount[0] = 9.5f;
        reply.amount[4] = 9.5f;
        Post(GC_EVENT_SHOP_CHECKOUT, &reply, sizeof(reply));
    }
    // The checkouts whose results came back since the last look.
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
    static void RunTimers(float seconds) {
        for (float t = 0; t < seconds; t += 10)
            IFrameTimerRun(10);
    }
};

TEST_F(StoreCheckoutTest, ALineShowsItsRowAndATypedZeroKeepsItRedAndTheCartNotReady) {
    AtCheckout({19, 61, 7});
    std::vector<uint32_t> lines = Lines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(RowOf(lines[0]), 19u);
    EXPECT_EQ(RowOf(lines[2]), 7u);
    EXPECT_EQ(Quantity(lines[1]), u"1");
    EXPECT_EQ(NameColor(lines[1]), STORE_LINE_NAME_COLOR);
    Type(lines[1], u"0");
    EXPECT_EQ(Lines().size(), 3u);
    EXPECT_EQ(StoreShopCartGetQuantity(Cart(), 61), 0u);
    EXPECT_EQ(NameColor(lines[1]), STORE_LINE_NAME_COLOR_ZERO);
    EXPECT_FALSE(StoreShopCartIsReady(Cart()));
    EXPECT_EQ(IStoreFrameGetReturn(m_store), -1);
    Type(lines[1], u"3");
    EXPECT_EQ(StoreShopCartGetQuantity(Cart(), 61), 3u);
    EXPECT_EQ(NameColor(lines[1]), STORE_LINE_NAME_COLOR);
}

TEST_F(StoreCheckoutTest, AQuantityAboveTheRowsLimitComesBackAsTheLimit) {
    uint32_t row = STORE_ROW_NONE;
    for (unsigned i = 0; i < STORE_ROW_NONE && row == STORE_ROW_NONE; ++i)
        if (const ConstStoreItem* item = ConstStoreFindItem(i))
            if (item->limit == 1 && i != 19)
                row = i;
    ASSERT_NE(row, STORE_ROW_NONE);
    AtCheckout({row});
    if (StoreShopCartFind(Cart(), row) < 0)
        GTEST_SKIP() << "the row is not offered";
    uint32_t line = Lines().at(0);
    Type(line, u"300");
    EXPECT_EQ(StoreShopCartGetQuantity(Cart(), row), 1u);
    EXPECT_EQ(Quantity(line), u"1");
}

TEST_F(StoreCheckoutTest, ParsingAQuantity) {
    struct Case {
        const char16_t* text;
        uint32_t value;
    };
    const Case cases[] = {{u"", 0}, {u"7", 7}, {u"300", 300}, {u"12a", 0}, {u"1234", 0}, {u"-1", 0}};
    for (const Case& c : cases)
        EXPECT_EQ(StoreParseQuantity(c.text), c.value);
    EXPECT_EQ(StoreParseQuantity(nullptr), 0u);
}

TEST_F(StoreCheckoutTest, RemovingTheOnlyLineFadesItAndTheStoreGoesBack) {
    AtCheckout({19});
    uint32_t line = Lines().at(0);
    FrameNotify(FrameGetChild(line, STORE_LINE_CHILD_REMOVE), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(Cart()->entries.Count(), 0u);
    EXPECT_TRUE(Lines().empty());
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_STORE_CAMPAIGN);
    for (int i = 0; i < 5; ++i)
        FrameContentTick(0.1f);
    FrameContentTick(0.1f);
    EXPECT_FALSE(FrameIsValid(line)) << "gone with its fade";
}

TEST_F(StoreCheckoutTest, LinesOfQuantityZeroAreLeftOutAndWithNoneLeftNothingIsSent) {
    AtCheckout({19, 61});
    StoreShopCartSetQuantity(Cart(), 19, 0);
    StoreShopCartSetQuantity(Cart(), 61, 0);
    m_app->Events().clear();
    Tell(STORE_CHILD_CHECKOUT_NEXT, STORE_NOTIFY_CLICK);
    EXPECT_EQ(CheckoutsSent(), 0u);
    EXPECT_TRUE(FrameIsEnabled(m_store));
    EXPECT_TRUE(FrameIsEnabled(List()));
    EXPECT_EQ(Child(STORE_CHILD_CHECKOUT_WAIT), 0u);
    EXPECT_EQ(IFrameTimerCount(Page()), 0u) << "no time-out for a request never sent";
    StoreShopCartSetQuantity(Cart(), 61, 2);
    StoreCheckoutRequest request = {};
    FrameSendMessage(Page(), STORE_CHECKOUT_MSG_GET, (uintptr_t)&request, 0);
    ASSERT_EQ(request.count, 1u);
    EXPECT_EQ(request.quantity[0], 2u);
}

TEST_F(StoreCheckoutTest, TheListIsHeldFromTheRequestUntilTheCheckoutCompletes) {
    AtCheckout({19});
    EXPECT_TRUE(FrameIsEnabled(List()));
    Tell(STORE_CHILD_CHECKOUT_NEXT, STORE_NOTIFY_CLICK);
    EXPECT_EQ(CheckoutsSent(), 1u);
    EXPECT_FALSE(FrameIsEnabled(List()));
    PostCheckout(NET_ERR_TRANSACTION_IN_PROGRESS);
    EXPECT_TRUE(FrameIsEnabled(List()));
}

TEST_F(StoreCheckoutTest, TheAcceptedFlagRaisesItsNotificationOnlyWhenItChanges) {
    AtCheckout({19});
    s_pageNotes.clear();
    PostCheckout(NET_SUCCESS);
    EXPECT_TRUE(IStoreCheckoutIsAccepted(Page()));
    PostCheckout(NET_ERR_TRANSACTION_IN_PROGRESS);
    PostCheckout(NET_ERR_TRANSACTION_IN_PROGRESS);
    EXPECT_FALSE(IStoreCheckoutIsAccepted(Page()));
    EXPECT_EQ(s_pageNotes, (std::vector<uint32_t>{STORE_NOTIFY_CLICK, STORE_NOTIFY_CLICK}));
    EXPECT_EQ(FrameGetChild(Page(), STORE_CHECKOUT_CHILD_ERROR), 0u);
}

TEST_F(StoreCheckoutTest, AReplyOfCurrencyFourIsAFailedCheckout) {
    AtCheckout({19});
    PostCheckout(NET_SUCCESS, 4);
    EXPECT_FALSE(IStoreCheckoutIsAccepted(Page()));
    EXPECT_NE(FrameGetChild(Page(), STORE_CHECKOUT_CHILD_ERROR), 0u);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_CHECKOUT);
}

TEST_F(StoreCheckoutTest, AnUnansweredCheckoutTimesOutAndAnAnsweredOneNever) {
    AtCheckout({19});
    Tell(STORE_CHILD_CHECKOUT_NEXT, STORE_NOTIFY_CLICK);
    PostCheckout(NET_ERR_TRANSACTION_IN_PROGRESS);
    s_pageNotes.clear();
    RunTimers(700);
    EXPECT_TRUE(s_pageNotes.empty());
    EXPECT_EQ(Child(STORE_CHILD_TIMEOUT_NOTICE), 0u);

    Tell(STORE_CHILD_CHECKOUT_NEXT, STORE_NOTIFY_CLICK);
    RunTimers(590);
    EXPECT_EQ(Child(STORE_CHILD_TIMEOUT_NOTICE), 0u);
    RunTimers(20);
    EXPECT_EQ(s_pageNotes, std::vector<uint32_t>{STORE_NOTIFY_SECOND});
    EXPECT_NE(Child(STORE_CHILD_TIMEOUT_NOTICE), 0u);
}

TEST_F(StoreCheckoutTest, TheConfirmationShowsTheNumberAndTheTotalsAndItsButtonsNotify) {
    std::u16string none = TextBuildCodedArgs(34894, {{TEXT_PARAM_STR1, u""}});
    EXPECT_EQ(std::u16string(StoreConfirmationText(0)), none);
    std::u16string some = TextBuildCodedArgs(34894, {{TEXT_PARAM_STR1, u"4711"}});
    EXPECT_EQ(std::u16string(StoreConfirmationText(4711)), some);

    AtCheckout({19});
    PostCheckout(NET_SUCCESS, 2, 4711);
    ASSERT_EQ(State(), (uint32_t)STORE_STATE_CONFIRMATION);
    uint32_t confirm = Child(STORE_CHILD_CONFIRM);
    ASSERT_NE(confirm, 0u);
    TArray<char16_t> coded;
    CtlTextGetCodedText(FrameGetChild(confirm, STORE_CONFIRM_CHILD_TEXT), &coded);
    EXPECT_EQ(std::u16string(coded.Ptr()), some);
    uint32_t totals = FrameGetChild(confirm, STORE_CONFIRM_CHILD_TOTALS);
    EXPECT_FALSE(FrameIsShown(FrameGetChild(totals, StoreTotalsAmountChild(1))));
    // Shopping on empties the cart and goes to the start page.
    FrameNotify(FrameGetChild(confirm, STORE_CONFIRM_CHILD_SHOP_ON), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_DISPLAY);
    EXPECT_EQ(Cart()->entries.Count(), 0u);
    EXPECT_FALSE(Closed());
    FrameNotify(FrameGetChild(confirm, STORE_CONFIRM_CHILD_LEAVE), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_TRUE(Closed());
}

}  // namespace
