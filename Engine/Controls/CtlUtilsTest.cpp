#include "Engine/Controls/CtlUtils.h"

#include <math.h>

#include "Tests/Support/TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

class DragHold : public ::testing::Test {
protected:
    // The program-wide thresholds go back to what the program starts with.
    void TearDown() override { CtlSetDragThresholds(0.2f, 3.0f); }
};

}  // namespace

// Runs first in the program, before any test has set thresholds of its own.
TEST_F(DragHold, StartsWithAThreeUnitDistanceAndAFifthOfASecond) {
    EXPECT_FLOAT_EQ(CtlGetHoldTime(), 0.2f);
    EXPECT_FLOAT_EQ(CtlGetDragDistanceSquared(), 9.0f);
    CtlDragRecord record;
    CtlDragInit(&record, 0, {10, 10});
    EXPECT_FALSE(CtlDragUpdate(&record, {12.5f, 10}));
    EXPECT_TRUE(CtlDragUpdate(&record, {13, 10}));
}

TEST_F(DragHold, InitFillsTheRecordAndWaits) {
    CtlDragRecord record = {7, {1, 1}, {2, 2}, 5.0f, CTL_DRAG_FIRED};
    CtlDragInit(&record, 0xCAFE, {4, -6});
    EXPECT_EQ(record.value, 0xCAFEu);
    EXPECT_EQ(record.start.x, 4);
    EXPECT_EQ(record.start.y, -6);
    EXPECT_EQ(record.current.x, 4);
    EXPECT_EQ(record.current.y, -6);
    EXPECT_EQ(record.elapsed, 0);
    EXPECT_EQ(record.state, (uint32_t)CTL_DRAG_WAITING);
}

// A move whose squared length reaches the squared distance fires; one short of it does not.
TEST_F(DragHold, ADragFiresAtTheDistanceNotOnlyBeyondIt) {
    struct Case {
        const char* name;
        float distance;
        Vec2 move;
        bool fires;
    };
    const Case cases[] = {
        {"exactly 3 to the right", 3, {3, 0}, true},
        {"exactly 3 downwards", 3, {0, -3}, true},
        {"just short of 3", 3, {2.999f, 0}, false},
        {"a 3-4-5 diagonal at 5", 5, {-3, 4}, true},
        {"a diagonal just short of 5", 5, {3, 3.999f}, false},
        {"beyond", 5, {10, 10}, true},
        {"distance 0 at the start point", 0, {0, 0}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CtlSetDragThresholds(0.2f, c.distance);
        CtlDragRecord record;
        CtlDragInit(&record, 0, {100, 50});
        const Vec2 point = {100 + c.move.x, 50 + c.move.y};
        EXPECT_EQ(CtlDragUpdate(&record, point), c.fires);
        EXPECT_EQ(record.state, c.fires ? (uint32_t)CTL_DRAG_FIRED : (uint32_t)CTL_DRAG_WAITING);
        EXPECT_EQ(record.current.x, point.x);
        EXPECT_EQ(record.current.y, point.y);
    }
}

// The distance is measured from the start point, never from the last one: small steps
// add up.
TEST_F(DragHold, SmallStepsAddUpToADrag) {
    CtlDragRecord record;
    CtlDragInit(&record, 0, {0, 0});
    EXPECT_FALSE(CtlDragUpdate(&record, {1, 0}));
    EXPECT_FALSE(CtlDragUpdate(&record, {2, 0}));
    EXPECT_TRUE(CtlDragUpdate(&record, {3, 0}));
}

// The update that brings the elapsed time to the hold time fires, not only one beyond it.
TEST_F(DragHold, AHoldFiresAtTheHoldTime) {
    struct Case {
        const char* name;
        float holdTime;
        std::vector<float> steps;
        int firesAt;  // index of the step that fires, -1 for none
    };
    const Case cases[] = {
        {"two eighths reach a quarter", 0.25f, {0.125f, 0.125f}, 1},
        {"short of a quarter", 0.25f, {0.125f, 0.0625f}, -1},
        {"one long step", 0.25f, {1.0f}, 0},
        {"hold time 0 fires on a zero step", 0.0f, {0.0f}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CtlSetDragThresholds(c.holdTime, 3);
        CtlDragRecord record;
        CtlDragInit(&record, 0, {0, 0});
        for (size_t i = 0; i < c.steps.size(); ++i)
            EXPECT_EQ(CtlHoldUpdate(&record, c.steps[i]), (int)i == c.firesAt) << "step " << i;
    }
}

// The first event ends the wait: a drag is never a hold afterwards and the other way
// round, though the point and the time go on being recorded.
TEST_F(DragHold, AFiredRecordStaysFired) {
    CtlDragRecord dragged;
    CtlDragInit(&dragged, 0, {0, 0});
    ASSERT_TRUE(CtlDragUpdate(&dragged, {5, 0}));
    EXPECT_FALSE(CtlDragUpdate(&dragged, {50, 0}));
    EXPECT_FALSE(CtlHoldUpdate(&dragged, 1.0f));
    EXPECT_EQ(dragged.current.x, 50);
    EXPECT_FLOAT_EQ(dragged.elapsed, 1.0f);
    EXPECT_EQ(dragged.state, (uint32_t)CTL_DRAG_FIRED);

    CtlDragRecord held;
    CtlDragInit(&held, 0, {0, 0});
    ASSERT_TRUE(CtlHoldUpdate(&held, 0.5f));
    EXPECT_FALSE(CtlHoldUpdate(&held, 0.5f));
    EXPECT_FALSE(CtlDragUpdate(&held, {50, 50}));
    EXPECT_FLOAT_EQ(held.elapsed, 1.0f);
    EXPECT_EQ(held.state, (uint32_t)CTL_DRAG_FIRED);
}

TEST_F(DragHold, AResetRecordFiresNothingUntilInitAgain) {
    CtlSetDragThresholds(0.2f, 0);
    CtlDragRecord record;
    CtlDragInit(&record, 0, {0, 0});
    CtlDragReset(&record);
    EXPECT_EQ(record.state, (uint32_t)CTL_DRAG_IDLE);
    EXPECT_FALSE(CtlDragUpdate(&record, {100, 100}));
    EXPECT_FALSE(CtlHoldUpdate(&record, 10.0f));
    EXPECT_EQ(record.state, (uint32_t)CTL_DRAG_IDLE);
    // A new wait starts from nothing: the time spent idle does not count.
    CtlSetDragThresholds(0.25f, 3);
    CtlDragInit(&record, 0, {100, 100});
    EXPECT_FALSE(CtlHoldUpdate(&record, 0.125f));
    EXPECT_TRUE(CtlHoldUpdate(&record, 0.125f));
}

TEST_F(DragHold, NegativeThresholdsStop) {
    EXPECT_ASSERT(CtlSetDragThresholds(-0.1f, 3), "holdTime >= 0.0f");
    EXPECT_ASSERT(CtlSetDragThresholds(0.2f, -1), "dragDistance >= 0.0f");
}

TEST(ViewSettings, SetterKeepsAllSixValuesAndMarksThemSet) {
    EXPECT_FALSE(CtlViewHasSettings());
    const CtlViewSettings settings = {2.5f, 4, 0.15f, 8, 0.3f, 0};
    CtlViewSetSettings(settings);
    EXPECT_TRUE(CtlViewHasSettings());
    const CtlViewSettings& kept = CtlViewGetSettings();
    EXPECT_EQ(kept.startDistance, 2.5f);
    EXPECT_EQ(kept.bandLow, 4);
    EXPECT_EQ(kept.scaleLow, 0.15f);
    EXPECT_EQ(kept.bandHigh, 8);
    EXPECT_EQ(kept.scaleHigh, 0.3f);
    EXPECT_EQ(kept.physicalSize, 0u);
}

// The wheel accumulator hands out whole notches only; with the restart flag a turn of the
// wheel drops what was gathered the other way.
TEST(WheelAccumulator, GathersWholeNotches) {
    const struct {
        const char* name;
        uint32_t flags;
        std::vector<float> deltas;
        std::vector<float> results;
    } cases[] = {
        {"halves", CTL_WHEEL_RESTART_AT_TURN, {60, 60, 60, 60}, {0, 120, 0, 120}},
        {"three notches at once", CTL_WHEEL_RESTART_AT_TURN, {-360}, {-360}},
        {"a turn restarts", CTL_WHEEL_RESTART_AT_TURN, {100, -30, -100}, {0, 0, -120}},
        {"without the flag a turn subtracts", 0, {100, -30, -100, 60}, {0, 0, 0, 0}},
        {"zero gives nothing and keeps the remainder", CTL_WHEEL_RESTART_AT_TURN, {100, 0, 20}, {0, 0, 120}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CtlWheelAccumulator wheel;
        CtlWheelInit(&wheel, -120, c.flags);
        EXPECT_EQ(wheel.notch, 120);
        std::vector<float> results;
        for (float delta : c.deltas)
            results.push_back(CtlWheelFeed(&wheel, delta));
        EXPECT_EQ(results, c.results);
    }
}

// Deltas come from input events, recorded ones too: a huge one is taken in one step (notch by
// notch it never ended), one that is not finite moves nothing and leaves what was gathered.
TEST(WheelAccumulator, TakesHugeDeltasAtOnceAndDropsOnesNotFinite) {
    CtlWheelAccumulator wheel;
    CtlWheelInit(&wheel, 120, CTL_WHEEL_RESTART_AT_TURN);
    const float huge = CtlWheelFeed(&wheel, -1e10f);
    EXPECT_LT(huge, -9.99e9f);
    EXPECT_LT(fabsf(wheel.remainder), 120);

    CtlWheelInit(&wheel, 120, 0);
    EXPECT_EQ(CtlWheelFeed(&wheel, 100), 0);
    for (float bad : {INFINITY, -INFINITY, NAN})
        EXPECT_EQ(CtlWheelFeed(&wheel, bad), 0);
    EXPECT_EQ(wheel.remainder, 100);
    EXPECT_EQ(CtlWheelFeed(&wheel, 20), 120);
}

// Without the physical-size flag the start distance is in frame units; the move that
// reaches it starts the drag, once; every move keeps its delta.
TEST(TouchDragTracker, StartsOnceTheStartDistanceIsReached) {
    const CtlViewSettings settings = {5, 3, 0.1f, 6, 0.2f, 0};
    CtlTouchDrag drag;
    CtlTouchDragStart(&drag, {10, 10});
    EXPECT_EQ(drag.state, (uint32_t)CTL_TOUCH_DRAG_STARTED);
    EXPECT_FALSE(CtlTouchDragFeed(&drag, {13, 13}, settings));
    EXPECT_EQ(drag.lastDelta.x, 3);
    EXPECT_TRUE(CtlTouchDragFeed(&drag, {13, 14}, settings));  // 3-4-5 from the start
    EXPECT_EQ(drag.state, (uint32_t)CTL_TOUCH_DRAG_DRAGGING);
    EXPECT_EQ(drag.lastDelta.x, 0);
    EXPECT_EQ(drag.lastDelta.y, 1);
    EXPECT_EQ(drag.scaledDelta.y, 1);
    EXPECT_FALSE(CtlTouchDragFeed(&drag, {20, 30}, settings));
    EXPECT_EQ(drag.lastDelta.x, 7);
    EXPECT_EQ(drag.lastDelta.y, 16);
    EXPECT_EQ(drag.last.y, 30);
}
