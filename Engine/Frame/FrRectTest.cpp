#include "Engine/Frame/FrRect.h"

#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrLayout.h"
#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>
#include <string.h>

#include <iterator>

using FrameRects = LayoutFixture;

constexpr uint32_t LB = FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM;

struct AnchorCase {
    const char* name;
    uint32_t flags;
    FrameBox afterGrowing;  // in a parent grown from 200 x 100 to 300 x 160
};

TEST_F(FrameRects, APlacementReproducesItsRectAndFollowsTheEdgesItsFlagsName) {
    const AnchorCase cases[] = {
        {"left bottom", LB, {20, 10, 70, 40}},
        {"both edges", LB | FRAME_PLACE_RIGHT | FRAME_PLACE_TOP, {20, 10, 170, 100}},
        {"right top", FRAME_PLACE_RIGHT | FRAME_PLACE_TOP, {120, 70, 170, 100}},
        {"centred", 0, {70, 40, 120, 70}},
        {"left top", FRAME_PLACE_LEFT | FRAME_PLACE_TOP, {20, 70, 70, 100}},
    };
    for (const AnchorCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t parent = MakeLaidOut(0, 0, 0, 200, 100);
        uint32_t child = MakeAt(parent, 20, 10, 50, 30, c.flags);
        FrameLayoutPass();
        EXPECT_EQ(LocalRect(child), (FrameBox{20, 10, 70, 40}));
        FrameSetSize(parent, {300, 160});
        FrameLayoutPass();
        EXPECT_EQ(LocalRect(child), c.afterGrowing);
        FrameDestroy(parent);
    }
}

TEST_F(FrameRects, MarginsWiderThanTheParentGiveZeroWidthNeverLess) {
    uint32_t parent = MakeLaidOut(0, 0, 0, 200, 100);
    uint32_t child = Make(parent);
    FrameSetPlacement(child, {LB | FRAME_PLACE_RIGHT, 150, 0, 100, 30});
    FrameLayoutPass();
    FrameBox rect = LocalRect(child);
    EXPECT_EQ(rect.x0, 150);
    EXPECT_EQ(rect.x1, 150);
}

TEST_F(FrameRects, SizeSettersKeepTheAnchoring) {
    uint32_t parent = MakeLaidOut(0, 0, 0, 200, 100);
    uint32_t stretched = MakeAt(parent, 20, 10, 50, 30, LB | FRAME_PLACE_RIGHT);
    FrameSetSize(stretched, {5, 5});
    uint32_t right = MakeAt(parent, 20, 10, 50, 30, FRAME_PLACE_RIGHT | FRAME_PLACE_TOP);
    FrameSetSize(right, {10, 12});
    uint32_t centred = MakeAt(parent, 20, 10, 50, 30, 0);
    FrameSetWidth(centred, -5);
    FrameLayoutPass();
    // Both edges anchored: the width still follows the parent; the height changed.
    EXPECT_EQ(LocalRect(stretched), (FrameBox{20, 10, 70, 15}));
    // The high edges stay where they were.
    EXPECT_EQ(LocalRect(right), (FrameBox{60, 28, 70, 40}));
    FrameBox rect = LocalRect(centred);
    EXPECT_EQ(rect.x1 - rect.x0, 1);
    EXPECT_EQ(rect.y1 - rect.y0, 30);
}

TEST_F(FrameRects, OriginSettersKeepTheSizeAndTopLeftKeepsTheToggle) {
    uint32_t parent = MakeLaidOut(0, 0, 0, 200, 100);
    uint32_t child = MakeAt(parent, 20, 10, 50, 30, FRAME_PLACE_RIGHT | FRAME_PLACE_TOGGLE);
    FrameSetOrigin(child, {5, 6});
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(child), (FrameBox{5, 6, 55, 36}));
    FramePlacement placement;
    FrameGetPlacement(child, &placement);
    EXPECT_EQ(placement.flags, LB);

    FrameSetPlacement(child, {LB | FRAME_PLACE_TOGGLE, 5, 6, 55, 36});
    FrameSetOriginTopLeft(child, {10, 20});
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(child), (FrameBox{10, 50, 60, 80}));
    FrameGetPlacement(child, &placement);
    EXPECT_EQ(placement.flags, FRAME_PLACE_LEFT | FRAME_PLACE_TOP | FRAME_PLACE_TOGGLE);
}

// Three children docked into a 200-wide free area: left, right, then the rest.
struct DockCase {
    const char* name;
    float leftWidth, rightWidth;
    FrameBox left, right, fill;
};

TEST_F(FrameRects, DockingByMarginsFillsLeftToRightAndNeverInvertsTheMargins) {
    const DockCase cases[] = {
        {"fits", 50, 60, {0, 0, 50, 100}, {140, 0, 200, 100}, {50, 0, 140, 100}},
        {"overruns", 150, 100, {0, 0, 150, 100}, {100, 0, 200, 100}, {150, 0, 150, 100}},
    };
    for (const DockCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t parent = MakeLaidOut(0, 0, 0, 200, 100);
        uint32_t left = Make(parent), right = Make(parent), fill = Make(parent);
        FrameBox margins = {0, 0, 200, 100};
        FrameMarginsParams params = {FrameMarginsParams::INPUT_WIDTH, c.leftWidth, 0, {}, {}};
        FrameSetMargins(left, FrameMargins::LEFT | FrameMargins::FILL_V | FrameMargins::CONSUME_H, &margins, &params);
        EXPECT_EQ(params.outSize, (Vec2{c.leftWidth, 100}));
        params.width = c.rightWidth;
        FrameSetMargins(right, FrameMargins::RIGHT | FrameMargins::FILL_V | FrameMargins::CONSUME_H, &margins,
                        &params);
        EXPECT_LE(margins.x0, margins.x1);
        FrameSetMargins(fill, FrameMargins::FILL_H | FrameMargins::FILL_V, &margins, nullptr);
        FrameLayoutPass();
        EXPECT_EQ(LocalRect(left), c.left);
        EXPECT_EQ(LocalRect(right), c.right);
        EXPECT_EQ(LocalRect(fill), c.fill);
        FrameDestroy(parent);
    }
}

TEST_F(FrameRects, OccupiedSizesSumAlongAConsumedAxisAndTakeTheMaximumAcrossIt) {
    uint32_t parent = MakeLaidOut(0, 0, 0, 200, 100);
    uint32_t a = Make(parent), b = Make(parent);
    s_testMeasure[a] = {30, 10};
    s_testMeasure[b] = {40, 25};
    FrameBox margins = {0, 0, 200, 100};
    Vec2 occupied = {0, 0};
    FrameMarginsAddOccupied(a, FrameMargins::LEFT | FrameMargins::BOTTOM | FrameMargins::CONSUME_H, &margins,
                            &occupied, nullptr);
    FrameMarginsAddOccupied(b, FrameMargins::LEFT | FrameMargins::BOTTOM | FrameMargins::CONSUME_H, &margins,
                            &occupied, nullptr);
    EXPECT_EQ(occupied, (Vec2{70, 25}));
    EXPECT_EQ(margins, (FrameBox{70, 0, 200, 100}));
    // Measuring offered the free area.
    ASSERT_EQ(s_testMeasureAsked.size(), 2u);
    EXPECT_EQ(s_testMeasureAsked[1], (Vec2{170, 100}));

    Vec2 removed = {0, 0};
    FrameBox edge = {0, 0, 50, 40};
    FrameMarginsRemoveEdge(30, FrameMargins::LEFT | FrameMargins::RIGHT | FrameMargins::TOP, &edge, &removed);
    EXPECT_EQ(edge, (FrameBox{30, 0, 30, 10}));
    EXPECT_EQ(removed, (Vec2{50, 30}));
}

TEST_F(FrameRects, OffsetsAreRoundedKeptWideAndQueueOnlyWhenTheyChange) {
    uint32_t parent = MakeLaidOut(0, 0, 0, 200, 100);
    uint32_t child = MakeAt(parent, 10, 10, 20, 20);
    FrameLayoutPass();
    FrameSetOffset(parent, {2.6f, -0.4f});
    EXPECT_EQ(FrameGetOffset(parent), (Vec2{3, 0}));
    EXPECT_TRUE(IFrameTestState(IFrameGet(parent), FRAME_STATE_OFFSET));
    EXPECT_TRUE(IFrameLayoutIsQueued(IFrameGet(parent)));
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(child), (FrameBox{13, 10, 33, 30}));
    FrameSetOffset(parent, {3.2f, 0.3f});
    EXPECT_FALSE(IFrameLayoutIsQueued(IFrameGet(parent)));
    EXPECT_FALSE(IFrameLayoutIsQueued(IFrameGet(child)));
    // Pages taller than 16 bits of units scroll without wrapping.
    FrameSetOffset(parent, {0, 40000});
    FrameLayoutPass();
    EXPECT_EQ(LocalRect(child), (FrameBox{10, 40010, 30, 40030}));
}

TEST_F(FrameRects, SizeBoundsKeepSixteenBitsAndQueueOnChange) {
    uint32_t frame = MakeAt(0, 0, 0, 20, 20);
    FrameLayoutPass();
    FrameSetMinSize(frame, 0x10005, 7);
    EXPECT_EQ(FrameGetMinSize(frame), (Vec2{5, 7}));
    EXPECT_TRUE(IFrameLayoutIsQueued(IFrameGet(frame)));
    FrameLayoutPass();
    FrameSetMinSize(frame, 5, 7);
    EXPECT_FALSE(IFrameLayoutIsQueued(IFrameGet(frame)));
    FrameSetMaxSize(frame, 300, 0xFFFF);
    EXPECT_EQ(FrameGetMaxSize(frame), (Vec2{300, -1}));
}

struct HitCase {
    Vec2 point;
    uint32_t result;
};

TEST_F(FrameRects, HitTestsTakeLowEdgesInAndHighEdgesOut) {
    uint32_t parent = MakeAt(0, 100, 100, 100, 100, LB, FRAME_STYLE_CLIP);
    uint32_t child = MakeAt(parent, 10, 20, 50, 30);
    uint32_t outside = MakeAt(parent, 150, 0, 50, 30);
    FrameLayoutPass();
    const HitCase cases[] = {
        {{110, 120}, 1}, {{159.9f, 149.9f}, 1}, {{160, 130}, 0}, {{130, 150}, 0}, {{109.9f, 130}, 0},
    };
    for (const HitCase& c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.point));
        EXPECT_EQ(FrameHitTest(child, c.point), c.result);
    }
    // Outside the parent's clip nothing is asked.
    s_testFrameCalls.clear();
    EXPECT_EQ(FrameHitTest(outside, {260, 110}), 0u);
    EXPECT_TRUE(Log({FRAME_MSG_HIT_TEST, FRAME_MSG_HIT_TEST_CLIENT}).empty());
}

TEST_F(FrameRects, AFrameMayTurnAHitIntoItsChromeOrItsClientIntoAMiss) {
    uint32_t frame = MakeAt(0, 100, 100, 100, 50);
    s_testBorders[frame] = {0, 0, 0, 10};
    FrameLayoutPass();
    Vec2 seen = {-1, -1};
    s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_HIT_TEST) {
            const FrameHitTestMsg* hit = (const FrameHitTestMsg*)wparam;
            // The top strip is the title bar, element 2.
            if (hit->point.y >= hit->size.y - 10)
                *hit->result = 2;
            return true;
        }
        if (hdr.msgId == FRAME_MSG_HIT_TEST_CLIENT) {
            const FrameHitTestMsg* hit = (const FrameHitTestMsg*)wparam;
            seen = hit->point;
            if (hit->point.x < 5)
                *hit->result = 0;
            return true;
        }
        return AnswerSize(hdr, wparam, lparam);
    };
    EXPECT_EQ(FrameHitTest(frame, {150, 145}), 2u);
    EXPECT_EQ(FrameHitTest(frame, {150, 120}), 1u);
    EXPECT_EQ(seen, (Vec2{50, 20}));
    EXPECT_EQ(FrameHitTest(frame, {102, 120}), 0u);
}

TEST_F(FrameRects, NearHitTestsMeasureTheDistanceToTheRect) {
    uint32_t frame = MakeAt(0, 100, 100, 100, 50);
    FrameLayoutPass();
    float distance = -1;
    EXPECT_EQ(FrameHitTestNear(frame, {97, 96}, 25, &distance), 1u);
    EXPECT_EQ(distance, 25);
    EXPECT_EQ(FrameHitTestNear(frame, {96, 96}, 25, &distance), 0u);
    EXPECT_EQ(distance, 32);
    EXPECT_EQ(FrameHitTestNear(frame, {150, 120}, 0, &distance), 1u);
    EXPECT_EQ(distance, 0);
}

TEST_F(FrameRects, PointsMapBetweenClientRectsAndTheRoot) {
    uint32_t a = MakeAt(0, 100, 50, 100, 100);
    uint32_t b = MakeAt(a, 10, 20, 30, 30);
    s_testBorders[a] = {5, 6, 0, 0};
    FrameLayoutPass();
    EXPECT_EQ(FrameMapPoint(b, {1, 2}, 0), (Vec2{116, 78}));
    EXPECT_EQ(FrameMapPoint(0, {116, 78}, a), (Vec2{11, 22}));
    EXPECT_EQ(FrameNormalizedToPoint(b, {0, 1}), (Vec2{15, 30}));
    EXPECT_EQ(FramePointToNormalized(b, {15, 30}), (Vec2{0, 1}));
    EXPECT_EQ(FramePointToScreenFraction({200, 150}), (Vec2{0.25f, 0.25f}));
    EXPECT_ASSERT(FrameMapPoint(b, {1, 2}, b), "srcFrameId != dstFrameId");
}

TEST_F(FrameRects, ScreenInfoIsRelativeToTheParentsClientArea) {
    uint32_t a = MakeAt(0, 100, 50, 100, 80);
    s_testBorders[a] = {5, 6, 0, 0};
    FrameLayoutPass();
    uint32_t b = MakeAt(a, 10, 20, 30, 40, FRAME_PLACE_RIGHT | FRAME_PLACE_TOP);
    s_testBorders[a] = {5, 6, 0, 0};
    FrameLayoutPass();
    Vec2 position, size, parentSize;
    uint32_t flags = 0;
    FrameGetScreenInfo(b, &position, &size, &parentSize, &flags);
    EXPECT_EQ(position, (Vec2{10, 20}));
    EXPECT_EQ(size, (Vec2{30, 40}));
    EXPECT_EQ(parentSize, (Vec2{95, 74}));
    EXPECT_EQ(flags, FRAME_PLACE_RIGHT | FRAME_PLACE_TOP);
    FrameGetScreenInfo(0, &position, &size, &parentSize, nullptr);
    EXPECT_EQ(position, (Vec2{0, 0}));
    EXPECT_EQ(size, (Vec2{800, 600}));
    EXPECT_EQ(parentSize, (Vec2{800, 600}));
    EXPECT_EQ(FrameGetRootSize(), (Vec2{800, 600}));
}

TEST_F(FrameRects, PixelRoundingUsesTheUnitsPerPixel) {
    IFrameSetUnitsPerPixel(0.5f);
    EXPECT_EQ(FrameGetUnitsPerPixel(), 0.5f);
    EXPECT_EQ(FrameRoundUpToPixel(1.2f), 1.5f);
    // Within a hundredth of a pixel counts as on it.
    EXPECT_EQ(FrameRoundUpToPixel(1.004f), 1.0f);
    EXPECT_EQ(FrameRoundPointToPixel({1.2f, -0.8f}), (Vec2{1.0f, -1.0f}));
    EXPECT_EQ(IFrameRectSnap({0.26f, 0.24f, 1.26f, 1.004f}), (FrameBox{0, 0, 1.5f, 1.0f}));
    // The text of the built-in font is 14 pixels high.
    EXPECT_EQ(FrameGetTextStyleHeight(0), 7.0f);
}

TEST_F(FrameRects, MisuseStops) {
    uint32_t frame = MakeAt(0, 0, 0, 20, 20);
    FrameBox margins = {0, 0, 10, 10};
    FrameBox inverted = {10, 0, 0, 10};
    FrameMarginsParams params = {FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST, 0, 0, {}, {}};
    EXPECT_ASSERT(FrameSetMargins(frame, FrameMargins::BOTTOM, &margins, nullptr),
                  "No horizontal placement flags were specified.");
    EXPECT_ASSERT(FrameSetMargins(frame, FrameMargins::LEFT | FrameMargins::FILL_H, &margins, nullptr),
                  "No vertical placement flags were specified.");
    EXPECT_ASSERT(FrameSetMargins(frame, FrameMargins::CENTER, &inverted, nullptr), "MathRectIsValid(*margins)");
    EXPECT_ASSERT(FrameSetMargins(frame, FrameMargins::CENTER, &margins, &params),
                  "params->inputMask < FrameMarginsParams::INPUT_ILLEGAL_BIT_FIRST");
    EXPECT_ASSERT(FrameMarginsApplyEdge(1, FrameMargins::CENTER, &margins), "marginsFlags & EDGE_FLAGS");
    EXPECT_ASSERT(FrameGetPlacement(frame, nullptr), "position");
    EXPECT_ASSERT(FrameSetSize(0, {1, 1}), "frameId");
    EXPECT_ASSERT(FrameGetTextStyleHeight(FRAME_TEXT_STYLE_DEFAULT), "style != FRAME_TEXT_STYLE_DEFAULT");
}

// The snap that keeps its last answer gives, bit for bit, what computing afresh gives: for
// repeated and new rects, edge values among them, and across changes of the pixel size.
TEST_F(FrameRects, TheKeptSnapAnswersAsComputingAfresh) {
    const float edges[] = {0.0f, -0.0f, 0.005f, -0.005f, 0.995f,    1.0f,      1.5f,
                           -1.5f, 1e9f,  -1e9f,  INFINITY, -INFINITY, NAN};
    uint32_t seed = 99;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    auto value = [&]() -> float {
        if (next(4) == 0)
            return edges[next((uint32_t)std::size(edges))];
        return ((float)next(200000) - 100000.0f) / 64.0f;
    };
    const float units[] = {1.0f, 0.5f, 2.0f, 1.25f, 1.0f};
    FrameBox last = {0, 0, 0, 0};
    for (unsigned i = 0; i < 20000; ++i) {
        if (i % 4000 == 0)
            IFrameSetUnitsPerPixel(units[i / 4000]);
        FrameBox rect = next(3) == 0 ? last : FrameBox{value(), value(), value(), value()};
        last = rect;
        FrameBox kept = IFrameRectSnap(rect), fresh = IFrameRectSnapComputed(rect);
        ASSERT_EQ(memcmp(&kept, &fresh, sizeof(kept)), 0) << "step " << i;
    }
    IFrameSetUnitsPerPixel(1);
}
