#include "Engine/Frame/FrLayoutRegion.h"

#include "Engine/Frame/FrFont.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestSupport.h"

using FrameRegions = LayoutFixture;

constexpr uint32_t PREVIOUS = FRAME_LAYOUT_ANCHOR_PREVIOUS;

// A frame of a client size with children of codes 1, 2, ... measuring the given sizes.
static uint32_t MakeHost(float w, float h, const std::vector<Vec2>& childSizes, std::vector<uint32_t>* children) {
    uint32_t host = FrameCreate(0, 0, 0, TestFrameProc<0>, 0, nullptr);
    FrameSetRect(host, {0, 0}, {w, h});
    for (size_t i = 0; i < childSizes.size(); ++i) {
        uint32_t child = FrameCreate(host, 0, (uint32_t)i + 1, TestFrameProc<0>, 0, nullptr);
        s_testMeasure[child] = childSizes[i];
        children->push_back(child);
    }
    return host;
}

TEST_F(FrameRegions, AFirstNodeTakesItsRegionOfTheClientArea) {
    struct Case {
        uint32_t flags;
        FrameBox rect;
    };
    const Case cases[] = {
        {FRAME_LAYOUT_RIGHT, {184, 30, 200, 70}},
        {FRAME_LAYOUT_LEFT | FRAME_LAYOUT_TOP, {0, 60, 16, 100}},
        {FRAME_LAYOUT_BOTTOM, {92, 0, 108, 40}},
        {0, {92, 30, 108, 70}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        std::vector<uint32_t> children;
        uint32_t host = MakeHost(200, 100, {{16, 40}}, &children);
        FrameLayoutAddNode(host, 1, c.flags, PREVIOUS);
        FrameLayoutPass();
        EXPECT_EQ(LocalRect(children[0]), c.rect);
        // The child now tells the host when its desired size changes.
        EXPECT_TRUE(IFrameGet(children[0])->style & FRAME_STYLE_SIZE_PARENT);
        FrameDestroy(host);
    }
}

TEST_F(FrameRegions, AnchoredNodesStackWithTheGapOfOneTextLine) {
    std::vector<uint32_t> children;
    uint32_t host = MakeHost(200, 200, {{16, 40}, {16, 20}, {30, 10}, {10, 10}}, &children);
    FrameLayoutAddNode(host, 1, FRAME_LAYOUT_RIGHT, PREVIOUS);
    FrameLayoutAddNode(host, 2, FRAME_LAYOUT_BELOW | FRAME_LAYOUT_GAP, PREVIOUS);
    FrameLayoutAddNode(host, 3, FRAME_LAYOUT_LEFT_OF | FRAME_LAYOUT_TOP, 1);
    // One line above the first node.
    FrameLayoutAddNode(host, 4, FRAME_LAYOUT_ABOVE | FRAME_LAYOUT_GAP, 1);
    FrameLayoutPass();
    float gap = FrameGetTextStyleHeight(0);
    EXPECT_EQ(gap, 14);
    EXPECT_EQ(LocalRect(children[0]), (FrameBox{184, 80, 200, 120}));
    EXPECT_EQ(LocalRect(children[1]), (FrameBox{184, 80 - 14 - 20, 200, 80 - 14}));
    EXPECT_EQ(LocalRect(children[2]), (FrameBox{154, 110, 184, 120}));
    EXPECT_EQ(LocalRect(children[3]), (FrameBox{190, 134, 200, 144}));
}

TEST_F(FrameRegions, ANodeThatWouldLeaveTheAreaIsClampedInsideIt) {
    std::vector<uint32_t> children;
    uint32_t host = MakeHost(200, 100, {{16, 40}, {16, 60}}, &children);
    FrameLayoutAddNode(host, 1, FRAME_LAYOUT_RIGHT | FRAME_LAYOUT_BOTTOM, PREVIOUS);
    FrameLayoutAddNode(host, 2, FRAME_LAYOUT_BELOW, PREVIOUS);
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(children[1]), (FrameBox{184, 0, 200, 60}));
}

TEST_F(FrameRegions, AHiddenChildTakesNoSpaceOnlyWhenItsNodeCollapses) {
    for (uint32_t collapse : {0u, (uint32_t)FRAME_LAYOUT_COLLAPSE_HIDDEN}) {
        SCOPED_TRACE(collapse);
        std::vector<uint32_t> children;
        uint32_t host = MakeHost(200, 200, {{16, 40}, {16, 20}}, &children);
        IFrameSetState(IFrameGet(children[0]), FRAME_STATE_HIDDEN, 0, 0);
        FrameLayoutAddNode(host, 1, FRAME_LAYOUT_RIGHT | collapse, PREVIOUS);
        FrameLayoutAddNode(host, 2, FRAME_LAYOUT_BELOW, PREVIOUS);
        FrameLayoutPass();
        float top = collapse ? 100 : 80;
        EXPECT_EQ(LocalRect(children[1]), (FrameBox{184, top - 20, 200, top}));
        FrameDestroy(host);
    }
}

TEST_F(FrameRegions, FillMatchAndAnchorBoundsSizeAcrossTheStackingDirection) {
    std::vector<uint32_t> children;
    uint32_t host = MakeHost(200, 100, {{20, 40}, {10, 0}, {0, 0}, {10, 80}}, &children);
    FrameLayoutAddNode(host, 1, FRAME_LAYOUT_LEFT, PREVIOUS);
    FrameLayoutAddNode(host, 2, FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_MATCH_ANCHOR, 1);
    FrameLayoutAddNode(host, 3, FRAME_LAYOUT_RIGHT_OF | FRAME_LAYOUT_FILL_WIDTH | FRAME_LAYOUT_FILL_HEIGHT, PREVIOUS);
    FrameLayoutAddNode(host, 4, FRAME_LAYOUT_BELOW | FRAME_LAYOUT_MIN_ANCHOR, 1);
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(children[1]), (FrameBox{20, 30, 30, 70}));
    // The rest of the width, the whole height.
    EXPECT_EQ(LocalRect(children[2]), (FrameBox{30, 0, 200, 100}));
    // At least the anchor's width below it, clamped into the area.
    EXPECT_EQ(LocalRect(children[3]), (FrameBox{0, 0, 20, 80}));
}

TEST_F(FrameRegions, MeasuringCountsTheGapBetweenTheNonEmptyRegionsOfALine) {
    struct Case {
        const char* name;
        std::vector<uint32_t> flags;
        std::vector<Vec2> sizes;
        Vec2 measured;
    };
    const Case cases[] = {
        {"one centred node", {0}, {{50, 10}}, {50, 10}},
        {"left and right", {FRAME_LAYOUT_LEFT, FRAME_LAYOUT_FIRST | FRAME_LAYOUT_RIGHT}, {{30, 10}, {30, 12}},
         {60 + 14, 12}},
        {"left, centre and right",
         {FRAME_LAYOUT_LEFT, FRAME_LAYOUT_FIRST, FRAME_LAYOUT_FIRST | FRAME_LAYOUT_RIGHT},
         {{30, 10}, {20, 10}, {10, 10}},
         {2 * 30 + 20 + 2 * 14, 10}},
        {"stacked in a column", {FRAME_LAYOUT_TOP, FRAME_LAYOUT_FIRST | FRAME_LAYOUT_BOTTOM}, {{5, 10}, {5, 20}},
         {5, 10 + 20 + 14}},
        {"not measured", {FRAME_LAYOUT_NO_MEASURE_WIDTH | FRAME_LAYOUT_LEFT}, {{30, 10}}, {0, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> children;
        uint32_t host = MakeHost(200, 100, c.sizes, &children);
        for (size_t i = 0; i < c.flags.size(); ++i)
            FrameLayoutAddNode(host, (uint32_t)i + 1, c.flags[i], PREVIOUS);
        EXPECT_EQ(FrameLayoutMeasure(host, {200, 100}), c.measured);
        FrameDestroy(host);
    }
}

TEST_F(FrameRegions, AFirstNodeBesideAnAnchorWidensTheMeasure) {
    std::vector<uint32_t> children;
    uint32_t host = MakeHost(200, 100, {{30, 10}, {20, 10}}, &children);
    FrameLayoutAddNode(host, 1, FRAME_LAYOUT_LEFT, PREVIOUS);
    FrameLayoutAddNode(host, 2, FRAME_LAYOUT_FIRST | FRAME_LAYOUT_LEFT | FRAME_LAYOUT_TOP | FRAME_LAYOUT_RIGHT_OF,
                       PREVIOUS);
    EXPECT_EQ(FrameLayoutMeasure(host, {200, 100}).x, 30 + 14 + 20);
}

TEST_F(FrameRegions, AFrameWithoutSizeOfItsOwnTakesItFromItsNodesOrItsMinSize) {
    uint32_t host = Make(0);
    uint32_t child = FrameCreate(host, 0, 1, TestFrameProc<0>, 0, nullptr);
    s_testMeasure[child] = {40, 25};
    FrameLayoutAddNode(host, 1, 0, PREVIOUS);
    uint32_t empty = Make(0);
    FrameSetMinSize(empty, 7, 9);
    uint32_t missing = Make(0);
    FrameLayoutAddNode(missing, 5, FRAME_LAYOUT_LEFT, PREVIOUS);
    FrameLayoutPass();
    EXPECT_EQ(RectOf(host), (FrameBox{0, 0, 40, 25}));
    EXPECT_EQ(RectOf(empty), (FrameBox{0, 0, 7, 9}));
    // A node without its child needs no room, and never less.
    EXPECT_EQ(FrameGetDesiredSize(missing), (Vec2{0, 0}));
    // Popup children are left out of measuring.
    uint32_t popup = FrameCreate(host, FRAME_STYLE_POPUP, 2, TestFrameProc<0>, 0, nullptr);
    s_testMeasure[popup] = {500, 500};
    FrameLayoutAddNode(host, 2, FRAME_LAYOUT_ABOVE, PREVIOUS);
    EXPECT_EQ(FrameGetDesiredSize(host), (Vec2{40, 25}));
}

TEST_F(FrameRegions, TheFrameDeletesItsNodesAndAddingQueuesIt) {
    uint32_t host = MakeLaidOut(0, 0, 0, 100, 100);
    FrameLayoutAddNode(host, 1, 0, PREVIOUS);
    EXPECT_TRUE(IFrameLayoutIsQueued(IFrameGet(host)));
    EXPECT_EQ(IFrameGet(host)->layout.m_items.Count(), 1u);
    FrameDestroy(host);
    EXPECT_ASSERT(FrameLayoutAddNode(0, 1, 0, PREVIOUS), "frameId");
}
