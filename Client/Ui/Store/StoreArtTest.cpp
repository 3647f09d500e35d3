// The store's art controls: the image set of a style, the image and caption colour of a
// state, the click, the highlight's pulse and its repetition, the fly-to-cart's loop and the
// error line's icon.

#include "Client/Ui/Store/StoreArt.h"

#include "Client/Ui/Store/StoreFixture.h"

#include <math.h>

namespace {

TEST(StoreArtRulesTest, TheImageSetFollowsTheStyleInItsOrder) {
    struct Case {
        uint32_t style;
        unsigned set;
        bool left;
    };
    const Case cases[] = {{0, 0, true},           {0x1000, 0, true},          {0x10000, 4, true},
                          {0x4000, 2, false},     {0x2000, 1, false},         {0x8000, 3, false},
                          {0x1000 | 0x2000, 0, true}, {0x4000 | 0x2000, 2, false}, {0x40, 0, true}};
    for (const Case& c : cases) {
        EXPECT_EQ(StoreArtButtonSet(c.style), c.set) << std::hex << c.style;
        EXPECT_EQ(StoreArtButtonImageOnLeft(c.style), c.left) << std::hex << c.style;
    }
}

TEST(StoreArtRulesTest, ImageAndCaptionByState) {
    struct Case {
        const char* name;
        uint32_t style;
        bool enabled, underMouse, pressed;
        uint32_t image, caption;
    };
    const Case cases[] = {
        {"disabled under the pointer", 0x1000, false, true, true, 0, STORE_BTN_CAPTION_DISABLED},
        {"under the pointer", 0x1000, true, true, true, 1, STORE_BTN_CAPTION_HOT},
        {"pressed, left set", 0x1000, true, false, true, 2, STORE_BTN_CAPTION_NORMAL},
        {"pressed, set 4", 0x10000, true, false, true, 2, STORE_BTN_CAPTION_NORMAL},
        {"pressed, right set", 0x2000, true, false, true, 0, STORE_BTN_CAPTION_NORMAL},
        {"idle", 0x4000, true, false, false, 0, STORE_BTN_CAPTION_NORMAL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(StoreArtButtonImage(c.style, c.enabled, c.underMouse, c.pressed), c.image);
        EXPECT_EQ(StoreArtButtonCaptionColor(c.enabled, c.underMouse), c.caption);
    }
    EXPECT_EQ(StoreBadgeTextId(1), 80522u);
    EXPECT_EQ(StoreBadgeTextId(0), 88096u);
}

// With equal start and end points the picture still loops once: a quarter of the way it is
// half its size off to the left and up, half way back at the start.
TEST(StoreArtRulesTest, TheFlyToCartLoopsOnceAroundEqualStartAndEnd) {
    StoreFlyToCartParam param = {7, 100, 200, 40, 60, 100, 200, 0, 20};
    struct Case {
        float t, x, y, side;
    };
    const Case cases[] = {{0, 100, 200, 40}, {0.25f, 80, 230, 35}, {0.5f, 100, 200, 30}, {0.75f, 120, 170, 25},
                          {1, 100, 200, 20}};
    for (const Case& c : cases) {
        Vec2 position, size;
        StoreFlyToCartPlace(param, c.t, &position, &size);
        EXPECT_NEAR(position.x, c.x, 0.01f) << c.t;
        EXPECT_NEAR(position.y, c.y, 0.01f) << c.t;
        EXPECT_NEAR(size.x, c.side, 0.01f) << c.t;
    }
}

class StoreArtTest : public StoreFixture {
protected:
    uint32_t Button(uint32_t style) {
        uint32_t button = FrameCreate(m_parent, style, 40, StoreArtButton, (uintptr_t)TextBuildCoded(3), nullptr);
        FrameSetRect(button, {10, 10}, {160, 48});
        return button;
    }
    static void Prepare(float seconds) { IFrameBroadcast(FRAME_MSG_PREPARE, (uintptr_t)&seconds, 0); }
};

TEST_F(StoreArtTest, ADisabledButtonShowsImageZeroAndAClickTellsTheParent) {
    uint32_t button = Button(0x1000);
    FrameEnable(button, false);
    EXPECT_EQ(IStoreArtButtonGetImage(button), 0u);
    FrameEnable(button, true);
    s_testFrameCalls.clear();
    FrameSendMessage(button, STORE_BTN_MSG_CLICK, 0, 0);
    EXPECT_EQ(ParentNotifies(), std::vector<uint32_t>{FRAME_NOTIFY_EX});
    EXPECT_EQ(IStoreArtButtonGetImage(button), 2u) << "pressed, not under the pointer";
    FrameSendMessage(button, STORE_BTN_MSG_PRESSED, 0, 0);
    EXPECT_EQ(IStoreArtButtonGetImage(button), 0u);
}

TEST_F(StoreArtTest, ARepeatedHighlightDoesNotRestartThePulse) {
    uint32_t button = Button(0x4000);
    float current = 0, target = 0;
    EXPECT_FALSE(IStoreArtButtonGetGlow(button, &current, &target));
    FrameSendMessage(button, STORE_BTN_MSG_HIGHLIGHT, 1, 0);
    for (int i = 0; i < 3; ++i)
        Prepare(0.1f);
    ASSERT_TRUE(IStoreArtButtonGetGlow(button, &current, &target));
    float before = current;
    EXPECT_GT(before, 0.0f);
    FrameSendMessage(button, STORE_BTN_MSG_HIGHLIGHT, 1, 0);
    ASSERT_TRUE(IStoreArtButtonGetGlow(button, &current, &target));
    EXPECT_EQ(current, before);
    // It pulses between about 10% and 90%.
    float low = 1, high = 0;
    for (int i = 0; i < 200; ++i) {
        Prepare(0.05f);
        IStoreArtButtonGetGlow(button, &current, &target);
        if (i > 60) {
            low = std::min(low, current);
            high = std::max(high, current);
        }
    }
    EXPECT_GT(high, 0.85f);
    EXPECT_LT(low, 0.15f);
    EXPECT_GT(low, 0.0f);
    FrameSendMessage(button, STORE_BTN_MSG_HIGHLIGHT, 0, 0);
    EXPECT_FALSE(IStoreArtButtonGetGlow(button, &current, &target));
}

TEST_F(StoreArtTest, TheFlyToCartEndsWhereItStartedAndFades) {
    StoreFlyToCartParam param = {STORE_ART_BADGE, 100, 120, 64, 64, 100, 120, 0, 16};
    uint32_t flight = FrameCreate(m_parent, 0, 41, StoreFlyToCart, (uintptr_t)&param, nullptr);
    EXPECT_TRUE(IStoreFlyToCartIsMoving(flight));
    int steps = 0;
    while (IStoreFlyToCartIsMoving(flight) && steps < 400) {
        Prepare(0.02f);
        ++steps;
    }
    EXPECT_FALSE(IStoreFlyToCartIsMoving(flight));
    EXPECT_GT(steps, 10);
    FramePlacement placed;
    FrameGetPlacement(flight, &placed);
    // It stops a little short of the end (t above 0.98), so a few units off the loop's close.
    EXPECT_NEAR(placed.x1, 100, 5.0f);
    EXPECT_NEAR(placed.y1, 120, 5.0f);
    EXPECT_NEAR(placed.x2 - placed.x1, 16, 2.0f);
    EXPECT_NEAR(placed.y2 - placed.y1, 16, 2.0f);
}

TEST_F(StoreArtTest, TheErrorLineShowsIconThreeForAValueAndOneWithout) {
    uint32_t line = FrameCreate(m_parent, 0, 42, StoreError, 5, nullptr);
    EXPECT_EQ(IStoreErrorGetIcon(line), 1u);
    FrameSendMessage(line, STORE_ERROR_MSG_ICON, 1, 0);
    EXPECT_EQ(IStoreErrorGetIcon(line), 3u);
    FrameSendMessage(line, STORE_ERROR_MSG_ICON, 0, 0);
    EXPECT_EQ(IStoreErrorGetIcon(line), 1u);
    EXPECT_NE(FrameGetChild(line, 1), 0u);
}

}  // namespace
