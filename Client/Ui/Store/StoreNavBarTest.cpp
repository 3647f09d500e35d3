// The navigation bar and its mini cart in a store over the authentication stand-in: opening
// and closing with the cart, the slide's spring, the two checkout buttons' rules, the reset
// after a purchase and the leave button.

#include "Client/Ui/Store/StoreNavBar.h"

#include "Client/Ui/Store/StoreArt.h"
#include "Client/Ui/Store/StoreCheckout.h"
#include "Client/Ui/Store/StoreFixture.h"

#include <math.h>

namespace {

class StoreNavBarTest : public StoreFixture {
protected:
    void Browse() {
        OpenPriced();
        FrameBroadcastMessage(STORE_MSG_SET_CATEGORY, 0, 0);
        ASSERT_NE(Bar(), 0u);
    }
    uint32_t Bar() const { return Child(STORE_CHILD_NAV_BAR); }
    uint32_t Mini() const { return FrameGetChild(Bar(), STORE_NAVBAR_CHILD_MINI_CART); }
    float Target() const {
        float current = 0, target = 0, velocity = 0;
        IStoreNavBarGetSlide(Bar(), &current, &target, &velocity);
        return target;
    }
    void Slide(float* current, float* velocity) const {
        float target = 0;
        IStoreNavBarGetSlide(Bar(), current, &target, velocity);
    }
    void Tick(float dt) { IFrameSendMessage(IFrameGet(Bar()), FRAME_MSG_PREPARE, (uintptr_t)&dt, 0); }
    bool Glows() const {
        float current = 0, target = 0;
        return IStoreArtButtonGetGlow(FrameGetChild(Bar(), STORE_NAVBAR_CHILD_CART), &current, &target);
    }
    void ClickCart() { FrameNotify(FrameGetChild(Bar(), STORE_NAVBAR_CHILD_CART), FRAME_NOTIFY_EX, 0, 0); }
};

TEST_F(StoreNavBarTest, AnAddedItemOpensTheMiniCartAndLightsTheButtonAndTheLastRemovalClosesIt) {
    Browse();
    EXPECT_EQ(Target(), 0.0f);
    EXPECT_FALSE(Glows());
    EXPECT_FALSE(FrameIsEnabled(FrameGetChild(Bar(), STORE_NAVBAR_CHILD_CHECKOUT)));
    StoreShopCartAdd(Cart(), 19);
    EXPECT_EQ(Target(), 1.0f);
    EXPECT_TRUE(Glows());
    EXPECT_TRUE(StoreNavBarIsCartReady(Bar()));
    uint32_t lines[4];
    EXPECT_EQ(IStoreCartListGetLines(Mini(), lines, 4), 1u);
    for (int i = 0; i < 60; ++i)
        Tick(1 / 30.0f);
    float current = 0, velocity = 0;
    Slide(&current, &velocity);
    EXPECT_GT(current, 0.95f);
    StoreShopCartRemove(Cart(), 19);
    EXPECT_EQ(Target(), 0.0f);
    EXPECT_FALSE(Glows());
    EXPECT_FALSE(StoreNavBarIsCartReady(Bar()));
    EXPECT_EQ(IStoreCartListGetLines(Mini(), lines, 4), 0u);
}

TEST_F(StoreNavBarTest, TwoQuickClicksReverseTheSlideMidwayWithoutAJump) {
    Browse();
    ClickCart();
    EXPECT_EQ(Target(), 1.0f);
    for (int i = 0; i < 4; ++i)
        Tick(1 / 30.0f);
    float before = 0, velocity = 0;
    Slide(&before, &velocity);
    ASSERT_GT(before, 0.05f);
    ASSERT_LT(before, 0.95f);
    ASSERT_GT(velocity, 0.0f);
    ClickCart();
    EXPECT_EQ(Target(), 0.0f);
    Tick(1 / 30.0f);
    float after = 0, velocityAfter = 0;
    Slide(&after, &velocityAfter);
    // The spring keeps its speed: one frame still moves on a little and turns round.
    EXPECT_LT(fabsf(after - before), 0.1f);
    EXPECT_LT(velocityAfter, velocity);
    for (int i = 0; i < 120; ++i)
        Tick(1 / 30.0f);
    Slide(&after, &velocityAfter);
    EXPECT_LT(after, 0.01f);
}

TEST_F(StoreNavBarTest, TheBarsCheckoutNeedsLinesAndTheMiniCartsNeedsEveryQuantity) {
    Browse();
    StoreShopCartAdd(Cart(), 19);
    StoreShopCartAdd(Cart(), 61);
    uint32_t barCheckout = FrameGetChild(Bar(), STORE_NAVBAR_CHILD_CHECKOUT);
    uint32_t miniCheckout = FrameGetChild(Mini(), STORE_CART_LIST_CHILD_CHECKOUT);
    EXPECT_TRUE(FrameIsEnabled(barCheckout));
    EXPECT_TRUE(FrameIsEnabled(miniCheckout));
    StoreShopCartSetQuantity(Cart(), 61, 0);
    EXPECT_TRUE(FrameIsEnabled(barCheckout));
    EXPECT_FALSE(FrameIsEnabled(miniCheckout));
    StoreShopCartSetQuantity(Cart(), 61, 1);
    EXPECT_TRUE(FrameIsEnabled(miniCheckout));
    // The mini cart's checkout leads to the checkout page.
    FrameNotify(miniCheckout, FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(State(), (uint32_t)STORE_STATE_CHECKOUT);
}

TEST_F(StoreNavBarTest, TheCategoryViewsResetClosesTheMiniCartAndItsCloseButtonToo) {
    Browse();
    StoreShopCartAdd(Cart(), 19);
    ASSERT_EQ(Target(), 1.0f);
    FrameSendMessage(Child(STORE_CHILD_STORE), STORE_VIEW_MSG_RESET, 0, 0);
    EXPECT_EQ(Target(), 0.0f);
    EXPECT_FALSE(Glows());
    ClickCart();
    ASSERT_EQ(Target(), 1.0f);
    FrameNotify(FrameGetChild(Mini(), STORE_CART_LIST_CHILD_CLOSE), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_EQ(Target(), 0.0f);
}

TEST_F(StoreNavBarTest, LeaveWithAnEmptyCartClosesTheStore) {
    Browse();
    FrameNotify(FrameGetChild(Bar(), STORE_NAVBAR_CHILD_LEAVE), FRAME_NOTIFY_EX, 0, 0);
    EXPECT_TRUE(Closed());
}

}  // namespace
