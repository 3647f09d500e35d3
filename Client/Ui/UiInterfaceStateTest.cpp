// The page links of the navigation holder: forward, back, up and sideways.

#include "Client/Ui/UiInterfaceState.h"

#include <gtest/gtest.h>

namespace {

TEST(UiInterfaceStateTest, AStartingPageHasNoLinksAndCannotGoUp) {
    UiInterfaceState holder;
    UiInterfaceStateInit(&holder, 3, 0);
    EXPECT_EQ(UiInterfaceStateGet(&holder), 0u);
    EXPECT_EQ(UiInterfaceStateGetReturn(&holder), -1);
    EXPECT_EQ(UiInterfaceStateGetParent(&holder), -1);
    EXPECT_TRUE(UiInterfaceStateIsValid(&holder, 2));
    EXPECT_FALSE(UiInterfaceStateIsValid(&holder, 3));
    EXPECT_DEATH(UiInterfaceStateGoParent(&holder), "ValidateState\\(newState\\)");
    EXPECT_DEATH(UiInterfaceStateReturn(&holder), "ValidateState\\(newState\\)");
}

TEST(UiInterfaceStateTest, ASubPageIsEnteredByItsReturnLinkAndLeftByItsParent) {
    UiInterfaceState holder;
    UiInterfaceStateInit(&holder, 3, 0);
    UiInterfaceStateSetReturn(&holder, 1);
    UiInterfaceStateReturn(&holder);
    EXPECT_EQ(UiInterfaceStateGet(&holder), 1u);
    EXPECT_EQ(UiInterfaceStateGetParent(&holder), 0);
    UiInterfaceStateGoParent(&holder);
    EXPECT_EQ(UiInterfaceStateGet(&holder), 0u);
    // The parent still returns to the page it entered.
    EXPECT_EQ(UiInterfaceStateGetReturn(&holder), 1);
}

TEST(UiInterfaceStateTest, ASidewaysChangeKeepsTheParentAndPointsItsReturnAtTheNewPage) {
    UiInterfaceState holder;
    UiInterfaceStateInit(&holder, 4, 0);
    UiInterfaceStateSetReturn(&holder, 1);
    UiInterfaceStateReturn(&holder);
    EXPECT_FALSE(UiInterfaceStateChange(&holder, 1));
    EXPECT_EQ(UiInterfaceStateGet(&holder), 1u);
    EXPECT_TRUE(UiInterfaceStateChange(&holder, 2));
    EXPECT_EQ(UiInterfaceStateGet(&holder), 2u);
    EXPECT_EQ(UiInterfaceStateGetParent(&holder), 0);
    UiInterfaceStateGoParent(&holder);
    UiInterfaceStateReturn(&holder);
    EXPECT_EQ(UiInterfaceStateGet(&holder), 2u);
    // A change from a page without a parent leaves the new page without one.
    UiInterfaceStateSet(&holder, 3);
    EXPECT_TRUE(UiInterfaceStateChange(&holder, 0));
    EXPECT_EQ(UiInterfaceStateGetParent(&holder), -1);
}

TEST(UiInterfaceStateTest, MisuseStops) {
    UiInterfaceState holder;
    EXPECT_DEATH(UiInterfaceStateInit(&holder, 2, 2), "ValidateState\\(newState\\)");
    UiInterfaceStateInit(&holder, 2, 0);
    EXPECT_DEATH(UiInterfaceStateSet(&holder, 5), "ValidateState\\(newState\\)");
    EXPECT_DEATH(UiInterfaceStateSetReturn(&holder, 0), "fromState != toState");
    EXPECT_DEATH(UiInterfaceStateSetParentOf(&holder, 1, 1), "fromState != toState");
    EXPECT_DEATH(UiInterfaceStateSetReturnOf(&holder, 2, 0), "ValidateState\\(fromState\\)");
    EXPECT_DEATH(UiInterfaceStateChange(&holder, 2), "ValidateState\\(newState\\)");
}

}  // namespace
