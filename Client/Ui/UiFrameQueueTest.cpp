#include "Client/Ui/UiFrameQueue.h"

#include "Client/Ui/Controls/UiPlacementContainer.h"
#include "Client/Ui/UiMsg.h"
#include "Client/Ui/UiServices.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMessage.h"
#include "Engine/Frame/FrProp.h"
#include "Engine/Frame/FrRect.h"
#include "Tests/Support/TestFrame.h"

#include <vector>

namespace {

std::vector<uintptr_t> s_active;

void OnActive(void*, uint32_t, uintptr_t shown, uintptr_t) { s_active.push_back(shown); }

class FrameQueueTest : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        s_active.clear();
        FrameRegisterMessage(UI_MSG_FRAME_QUEUE_ACTIVE, OnActive, nullptr);
    }
    void TearDown() override {
        FrameUnregisterMessage(UI_MSG_FRAME_QUEUE_ACTIVE, OnActive, nullptr);
        FrameFixture::TearDown();
        UiFrameQueueShutdown();
    }
    uint32_t MakeQueue(uint32_t priority, uint32_t style = 0, uint32_t childCode = 1) {
        UiFrameQueueCreate create = {priority, 0};
        return FrameCreate(0, style, childCode, UiFrameQueueProc, (uintptr_t)&create, nullptr);
    }
    static uint32_t Add(uint32_t queue, uint32_t code) {
        return UiFrameQueueEnqueue(queue, TestFrameProc<1>, 0, 0, code);
    }
    static uint32_t Shown85(uint32_t popup) {
        uint32_t count = 0;
        for (const TestFrameCall& call : s_testFrameCalls)
            count += call.frameId == popup && call.msgId == UI_FRAME_QUEUE_POPUP_SHOWN;
        return count;
    }
};

TEST_F(FrameQueueTest, HigherPriorityQueueFrameShowsFirstAndTheOtherFollows) {
    uint32_t low = MakeQueue(1, 0, 1);
    uint32_t high = MakeQueue(5, 0, 2);
    uint32_t lowPopup = Add(low, 10);
    // The low frame's pop-up was alone, so it is up; the high one waits until it goes.
    uint32_t highPopup = Add(high, 20);
    EXPECT_EQ(UiFrameQueueGetActive(), lowPopup);
    FrameNotify(lowPopup, UI_FRAME_QUEUE_NOTIFY_DONE, lowPopup, 0);
    EXPECT_EQ(UiFrameQueueGetActive(), highPopup);

    // Both waiting at once: the priority-5 pop-up wins, the other shows when it closes.
    uint32_t lowAgain = Add(low, 11);
    FrameNotify(highPopup, UI_FRAME_QUEUE_NOTIFY_DONE, highPopup, 0);
    EXPECT_EQ(UiFrameQueueGetActive(), lowAgain);
    uint32_t highAgain = Add(high, 21);
    EXPECT_FALSE(FrameIsShown(highAgain));
    FrameDestroy(lowAgain);
    EXPECT_EQ(UiFrameQueueGetActive(), highAgain);
    EXPECT_TRUE(FrameIsShown(highAgain));
}

TEST_F(FrameQueueTest, PriorityDecidesBetweenWaitingPopups) {
    uint32_t low = MakeQueue(1, 0, 1);
    uint32_t high = MakeQueue(5, 0, 2);
    uint32_t blocker = Add(low, 9);
    uint32_t lowPopup = Add(low, 10);
    uint32_t highPopup = Add(high, 20);
    FrameNotify(blocker, UI_FRAME_QUEUE_NOTIFY_DONE, blocker, 0);
    EXPECT_EQ(UiFrameQueueGetActive(), highPopup);
    FrameNotify(highPopup, UI_FRAME_QUEUE_NOTIFY_DONE, highPopup, 0);
    EXPECT_EQ(UiFrameQueueGetActive(), lowPopup);
}

TEST_F(FrameQueueTest, PopupsOfOneQueueFrameAppearInEnqueueOrder) {
    uint32_t queue = MakeQueue(3);
    uint32_t popups[3] = {Add(queue, 7), Add(queue, 5), Add(queue, 6)};
    // The first hears of each later arrival while it is shown.
    unsigned another = 0;
    for (const TestFrameCall& call : s_testFrameCalls)
        another += call.frameId == popups[0] && call.msgId == UI_FRAME_QUEUE_POPUP_ANOTHER;
    EXPECT_EQ(another, 2u);
    for (uint32_t popup : popups) {
        EXPECT_EQ(UiFrameQueueGetActive(), popup);
        EXPECT_TRUE(FrameIsShown(popup));
        EXPECT_EQ(Shown85(popup), 1u);
        FrameNotify(popup, UI_FRAME_QUEUE_NOTIFY_DONE, popup, 0);
        EXPECT_FALSE(FrameIsShown(popup));
    }
    EXPECT_EQ(UiFrameQueueGetActive(), 0u);
    EXPECT_EQ(s_active, (std::vector<uintptr_t>{1, 0, 1, 0, 1, 0}));
}

TEST_F(FrameQueueTest, DismissedPopupThatAnswersZeroStaysVisibleAndTheNextShows) {
    s_testFrameClasses[1].handler = [](const FrameMsgHdr& hdr, uintptr_t, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId == UI_FRAME_QUEUE_POPUP_DISMISS)
            *(uint32_t*)lparam = 0;
        return false;
    };
    uint32_t queue = MakeQueue(3);
    uint32_t first = Add(queue, 1);
    uint32_t second = Add(queue, 2);
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_DISMISS, 1, 0);
    EXPECT_TRUE(FrameIsShown(first));
    EXPECT_EQ(FrameGetUserData(first), (uintptr_t)UINT32_MAX);
    EXPECT_EQ(UiFrameQueueGetActive(), second);
    EXPECT_TRUE(FrameIsShown(second));
    // Not queued any more: a second dismissal leaves it alone.
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_DISMISS, 1, 0);
    EXPECT_TRUE(FrameIsValid(first));
}

TEST_F(FrameQueueTest, DismissDestroysAHiddenWaitingPopup) {
    uint32_t queue = MakeQueue(3);
    Add(queue, 1);
    uint32_t waiting = Add(queue, 2);
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_DISMISS, 2, 0);
    EXPECT_FALSE(FrameIsValid(waiting));
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_DISMISS, 42, 0);  // no such child: nothing
}

TEST_F(FrameQueueTest, HideNotifyHidesWithoutActivatingAnother) {
    uint32_t queue = MakeQueue(3);
    uint32_t first = Add(queue, 1);
    uint32_t second = Add(queue, 2);
    s_active.clear();
    FrameNotify(first, UI_FRAME_QUEUE_NOTIFY_HIDE, first, 0);
    EXPECT_FALSE(FrameIsShown(first));
    EXPECT_FALSE(FrameIsShown(second));
    EXPECT_EQ(UiFrameQueueGetActive(), first);
    EXPECT_EQ(s_active, (std::vector<uintptr_t>{0}));
}

TEST_F(FrameQueueTest, ReleaseKeepsThePopupVisibleAndRequeueSendsItToTheEnd) {
    uint32_t queue = MakeQueue(3);
    uint32_t first = Add(queue, 1);
    uint32_t second = Add(queue, 2);
    FrameNotify(first, UI_FRAME_QUEUE_NOTIFY_RELEASE, first, 0);
    EXPECT_TRUE(FrameIsShown(first));
    EXPECT_EQ(UiFrameQueueGetActive(), second);
    FrameShow(first, false);
    FrameNotify(first, UI_FRAME_QUEUE_NOTIFY_REQUEUE, first, 0);
    EXPECT_EQ(FrameGetRelative(queue, FRAME_RELATION_LAST_CHILD, 0), first);
    uint32_t out = 7;
    FrameNotify(second, UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE, second, (uintptr_t)&out);
    EXPECT_EQ(out, 1u);
    FrameNotify(first, UI_FRAME_QUEUE_NOTIFY_IS_ACTIVE, first, (uintptr_t)&out);
    EXPECT_EQ(out, 0u);
    FrameNotify(second, UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED, second, (uintptr_t)&out);
    EXPECT_EQ(out, 1u);
    FrameNotify(second, UI_FRAME_QUEUE_NOTIFY_DONE, second, 0);
    EXPECT_EQ(UiFrameQueueGetActive(), first);
    FrameNotify(first, UI_FRAME_QUEUE_NOTIFY_SIBLING_QUEUED, first, (uintptr_t)&out);
    EXPECT_EQ(out, 0u);
}

TEST_F(FrameQueueTest, AutoDestroyQueueFrameGoesWithItsLastPopup) {
    uint32_t queue = MakeQueue(3, UI_FRAME_QUEUE_STYLE_AUTO_DESTROY);
    uint32_t first = Add(queue, 1);
    uint32_t second = Add(queue, 2);
    FrameDestroy(first);
    EXPECT_TRUE(FrameIsValid(queue));
    EXPECT_EQ(UiFrameQueueGetActive(), second);
    FrameDestroy(second);
    EXPECT_FALSE(FrameIsValid(queue));
    EXPECT_EQ(UiFrameQueueGetActive(), 0u);
}

TEST_F(FrameQueueTest, DestroyingAQueueFrameShowsTheOtherFramesPopup) {
    uint32_t first = MakeQueue(5, 0, 1);
    uint32_t second = MakeQueue(1, 0, 2);
    Add(first, 1);
    Add(first, 2);
    uint32_t other = Add(second, 3);
    FrameDestroy(first);
    EXPECT_EQ(UiFrameQueueGetActive(), other);
    EXPECT_TRUE(FrameIsShown(other));
}

TEST_F(FrameQueueTest, SequenceNumberAfterMinusTwoIsZero) {
    uint32_t queue = MakeQueue(3);
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_SET_COUNTER, 0xFFFFFFFDu, 0);
    uint32_t a = Add(queue, 1);
    uint32_t b = Add(queue, 2);
    EXPECT_EQ(FrameGetUserData(a), 0xFFFFFFFEu);
    EXPECT_EQ(FrameGetUserData(b), 0u);
    uint32_t got = 0;
    FrameSendMessage(queue, UI_FRAME_QUEUE_MSG_GET, 2, (uintptr_t)&got);
    EXPECT_EQ(got, b);
}

TEST_F(FrameQueueTest, PrivateQueueShowsItsOwnPopupBesideTheShared) {
    uint32_t shared = MakeQueue(3, 0, 1);
    UiFrameQueueCreate create = {1, 1};
    uint32_t own = FrameCreate(0, 0, 2, UiFrameQueueProc, (uintptr_t)&create, nullptr);
    uint32_t a = Add(shared, 1);
    uint32_t b = Add(own, 2);
    EXPECT_TRUE(FrameIsShown(a));
    EXPECT_TRUE(FrameIsShown(b));
    EXPECT_EQ(UiFrameQueueGetActive(), a);
    FrameDestroy(own);
}

// ---- The placement container

class PlacementTest : public FrameFixture {};

TEST_F(PlacementTest, ItemsFollowTheSideTheContainerIsAnchoredTo) {
    struct Case {
        Vec2 position;   // the container's in the 1000 x 800 root
        Vec2 itemPos;    // where a 40 x 20 item lands in the 200 x 100 container
    };
    const Case cases[] = {
        {{800, 700}, {160, 80}},  // top right
        {{0, 0}, {0, 0}},         // bottom left
        {{400, 350}, {80, 40}},   // the middle: centred
    };
    uint32_t screen = FrameCreate(0, 0, 1, TestFrameProc<3>, 0, nullptr);
    FrameSetRect(screen, {0, 0}, {1000, 800});
    for (const Case& c : cases) {
        uint32_t box = FrameCreate(screen, 0, 1, UiPlacementContainerProc, 0, nullptr);
        FrameSetRect(box, c.position, {200, 100});
        s_testFrameClasses[2].handler = [](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t, uint32_t*) {
            if (hdr.msgId != FRAME_MSG_MEASURE)
                return false;
            *((const FrameMeasureMsg*)wparam)->size = {40, 20};
            return true;
        };
        uint32_t item = UiPlacementContainerAddItem(box, 0, 5, TestFrameProc<2>, 0);
        FrameLayoutPass();
        FrameLayoutPass();
        FrameBox rect = FrameGetFrameRect(item);
        FrameBox boxRect = FrameGetFrameRect(box);
        EXPECT_FLOAT_EQ(rect.x0 - boxRect.x0, c.itemPos.x) << c.position.x;
        EXPECT_FLOAT_EQ(rect.y0 - boxRect.y0, c.itemPos.y) << c.position.x;
        EXPECT_EQ(UiPlacementContainerGetItem(box, 5), item);
        EXPECT_EQ(UiPlacementContainerGetItem(box, 6), 0u);
        UiPlacementContainerRemoveItem(box, 5);
        EXPECT_FALSE(FrameIsValid(item));
        FrameDestroy(box);
    }
}

}  // namespace
