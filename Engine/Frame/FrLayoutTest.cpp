#include "Engine/Frame/FrLayout.h"

#include "Tests/Support/TestLayout.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>

#include <algorithm>
#include <string>
#include <vector>

using FrameLayoutPasses = LayoutFixture;

constexpr uint32_t LB = FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM;

static std::string Layout(uint32_t id) {
    return "0 msg55 #" + std::to_string(id);
}

static std::string RectChanged(uint32_t id) {
    return "0 msg52 #" + std::to_string(id);
}

TEST_F(FrameLayoutPasses, AChildQueuedBeforeItsParentsFirstLayoutIsLaidOutAfterItInTheSamePass) {
    uint32_t parent = Make(0);
    uint32_t child = Make(parent);
    FrameSetRect(child, {10, 10}, {20, 20});
    // The parent moves behind its child in the queue.
    FrameSetRect(parent, {100, 100}, {200, 100});
    FrameLayoutPass();
    EXPECT_EQ(LayoutLog(),
              (TestFrameLog{Layout(parent), RectChanged(parent), Layout(child), RectChanged(child)}));
    EXPECT_EQ(RectOf(child), (FrameBox{110, 110, 130, 130}));
    EXPECT_TRUE(IFrameTestState(IFrameGet(child), FRAME_STATE_LAID_OUT));
    EXPECT_FALSE(IFrameLayoutIsQueued(IFrameGet(child)));
}

TEST_F(FrameLayoutPasses, AMoveSendsRectChangedWithoutLayoutToTheFrameAndItsChildren) {
    uint32_t parent = MakeAt(0, 0, 0, 200, 100);
    uint32_t child = MakeAt(parent, 10, 10, 20, 20);
    FrameLayoutPass();
    LayoutLog();
    FrameSetOrigin(parent, {50, 20});
    FrameLayoutPass();
    EXPECT_EQ(LayoutLog(), (TestFrameLog{RectChanged(parent), RectChanged(child)}));
    EXPECT_EQ(RectOf(child), (FrameBox{60, 30, 80, 50}));
    // Nothing changed since: the next pass sends nothing.
    FrameLayoutPass();
    EXPECT_TRUE(Log().empty());
}

TEST_F(FrameLayoutPasses, TheMessagesCarryTheClientSizeAndTheRectsInTheirOwnFrames) {
    uint32_t parent = MakeAt(0, 100, 50, 200, 100);
    s_testBorders[parent] = {2, 3, 4, 5};
    uint32_t child = MakeAt(parent, 10, 20, 30, 40);
    FrameLayoutMsg layout = {};
    FrameRectChangedMsg changed = {};
    s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_LAYOUT && hdr.frameId == parent)
            layout = *(const FrameLayoutMsg*)wparam;
        if (hdr.msgId == FRAME_MSG_RECT_CHANGED && hdr.frameId == child)
            changed = *(const FrameRectChangedMsg*)wparam;
        return AnswerSize(hdr, wparam, lparam);
    };
    FrameLayoutPass();
    EXPECT_EQ(layout.clientWidth, 194);
    EXPECT_EQ(layout.clientHeight, 92);
    EXPECT_EQ(layout.frameRect, (FrameBox{-2, -3, 198, 97}));
    EXPECT_EQ(changed.position, (Vec2{10, 20}));
    EXPECT_EQ(changed.size, (Vec2{30, 40}));
    EXPECT_EQ(changed.parentClientSize, (Vec2{194, 92}));
    EXPECT_EQ(RectOf(child), (FrameBox{112, 73, 142, 113}));
}

TEST_F(FrameLayoutPasses, InvalidatingSendsLayoutEvenWhenTheSizeStays) {
    uint32_t frame = MakeAt(0, 0, 0, 50, 50);
    FrameLayoutPass();
    LayoutLog();
    FrameInvalidateLayout(frame);
    FrameLayoutPass();
    EXPECT_EQ(LayoutLog(), (TestFrameLog{Layout(frame)}));
    EXPECT_FALSE(IFrameTestState(IFrameGet(frame), FRAME_STATE_LAYOUT_DIRTY));
}

struct PopupCase {
    const char* name;
    Vec2 position, size;
    uint32_t style;
    FrameBox rect;
};

TEST_F(FrameLayoutPasses, PopupsAreKeptOnTheScreen) {
    const PopupCase cases[] = {
        {"larger than the screen", {-50, 10}, {900, 100}, FRAME_STYLE_POPUP, {0, 10, 800, 110}},
        {"off the left edge", {-30, 10}, {100, 100}, FRAME_STYLE_POPUP, {0, 10, 100, 110}},
        {"off the top", {10, 550}, {100, 100}, FRAME_STYLE_POPUP, {10, 500, 110, 600}},
        {"modal, centred", {5, 5}, {100, 60}, FRAME_STYLE_POPUP | FRAME_STYLE_MODAL, {350, 270, 450, 330}},
        {"not a popup", {-30, 10}, {100, 100}, 0, {-30, 10, 70, 110}},
    };
    for (const PopupCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make(0, c.style);
        FrameSetRect(frame, c.position, c.size);
        FrameLayoutPass();
        EXPECT_EQ(RectOf(frame), c.rect);
        FrameDestroy(frame);
    }
}

struct MeasuredCase {
    const char* name;
    FramePlacement placement;
    FrameBox rect;
};

TEST_F(FrameLayoutPasses, MeasuredSizesGrowAwayFromTheAnchoredEdge) {
    const MeasuredCase cases[] = {
        // Top anchored 20 below the top: hangs down from there.
        {"top", {FRAME_PLACE_LEFT | FRAME_PLACE_TOP, 10, 20, 10, 20}, {10, 50, 50, 80}},
        // Right anchored 50 from the right edge: grows to the right of that point.
        {"right", {FRAME_PLACE_RIGHT | FRAME_PLACE_BOTTOM, 50, 5, 50, 5}, {150, 5, 190, 35}},
        {"low edges", {LB, 10, 5, 10, 5}, {10, 5, 50, 35}},
    };
    uint32_t parent = MakeLaidOut(0, 0, 0, 200, 100);
    for (const MeasuredCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint32_t frame = Make(parent);
        s_testMeasure[frame] = {40, 30};
        FrameSetPlacement(frame, c.placement);
        FrameLayoutPass();
        EXPECT_EQ(LocalRect(frame), c.rect);
        FrameDestroy(frame);
    }
}

TEST_F(FrameLayoutPasses, AFormlessFrameWithoutPlacementSitsAtTheLowCornerWithItsMinOrMeasuredSize) {
    uint32_t parent = MakeLaidOut(0, 100, 100, 200, 100);
    uint32_t measured = Make(parent);
    s_testMeasure[measured] = {30, 0};
    FrameSetMinSize(measured, 0, 12);
    uint32_t fill = Make(parent, FRAME_STYLE_FILL);
    FrameLayoutPass();
    EXPECT_EQ(RectOf(measured), (FrameBox{100, 100, 130, 112}));
    EXPECT_EQ(RectOf(fill), (FrameBox{100, 100, 300, 200}));
    // The measure was offered the whole screen.
    EXPECT_EQ(s_testMeasureAsked.front(), (Vec2{800, 600}));
}

TEST_F(FrameLayoutPasses, MeasuringAddsBordersAndFallsBackToTheFormsDesignSize) {
    uint32_t frame = Make(0);
    s_testBorders[frame] = {1, 2, 3, 4};
    s_testMeasure[frame] = {20, 0};
    EXPECT_EQ(FrameGetDesiredSize(frame), (Vec2{24, 6}));
    EXPECT_EQ(s_testMeasureAsked.back(), (Vec2{100000 - 4, 100000 - 6}));
    // A form applied to the frame gives the missing component, capped at the inner size.
    FrameFormControl control = {7, 0, 0, 10, 10, 0, 0, 0};
    FrameRegisterForm(frame, u"Measured", 300, 50, 1, &control);
    EXPECT_EQ(FrameMeasure(frame, {100, 40}), (Vec2{24, 40}));
    EXPECT_EQ(FrameMeasure(frame, {100, 0}), (Vec2{24, 56}));
    // A min size raises the available size.
    FrameSetMinSize(frame, 0, 50);
    EXPECT_EQ(FrameMeasure(frame, {100, 40}), (Vec2{24, 50}));
}

TEST_F(FrameLayoutPasses, TheSizeStylesTellTheParentAndTheAncestors) {
    uint32_t top = MakeLaidOut(0, 0, 0, 300, 300);
    uint32_t middle = MakeAt(top, 0, 0, 200, 200);
    uint32_t leaf = Make(middle, FRAME_STYLE_SIZE_PARENT | FRAME_STYLE_SIZE_ANCESTOR);
    FrameLayoutPass();
    Log();
    FrameUpdateLayout(leaf);
    // The ancestor step raised the middle frame's notification before the leaf's.
    EXPECT_EQ(Log({FRAME_MSG_CHILD_NOTIFY}), (TestFrameLog{"0 child-notify4 from #" + std::to_string(middle) +
                                                               " #" + std::to_string(top),
                                                           "0 child-notify4 from #" + std::to_string(leaf) +
                                                               " #" + std::to_string(middle)}));
    FrameLayoutPass();
    // The middle frame is laid out again although its size stayed; the leaf is measured.
    TestFrameLog log = LayoutLog();
    EXPECT_EQ(log, (TestFrameLog{Layout(middle)}));
    EXPECT_FALSE(IFrameLayoutIsQueued(IFrameGet(leaf)));

    // Creating and destroying such a child lays the parent out again as well.
    uint32_t second = Make(middle, FRAME_STYLE_SIZE_PARENT);
    EXPECT_TRUE(IFrameTestState(IFrameGet(middle), FRAME_STATE_LAYOUT_DIRTY));
    FrameLayoutPass();
    FrameDestroy(second);
    EXPECT_TRUE(IFrameLayoutIsQueued(IFrameGet(middle)));
}

TEST_F(FrameLayoutPasses, AResetLaysOutEveryFrameAgain) {
    uint32_t a = MakeAt(0, 0, 0, 100, 100);
    uint32_t b = MakeAt(a, 10, 10, 20, 20);
    uint32_t c = MakeAt(0, 200, 0, 100, 100);
    FrameLayoutPass();
    LayoutLog();
    FrameLayoutReset();
    EXPECT_EQ(RectOf(b), (FrameBox{0, 0, 0, 0}));
    FrameLayoutPass();
    EXPECT_EQ(LayoutLog(), (TestFrameLog{Layout(a), RectChanged(a), Layout(c), RectChanged(c), Layout(b),
                                         RectChanged(b)}));
    EXPECT_EQ(RectOf(b), (FrameBox{10, 10, 30, 30}));
}

TEST_F(FrameLayoutPasses, FramesOutsideTheirVisibleAreaAreClipped) {
    uint32_t parent = MakeLaidOut(0, 100, 100, 100, 100, FRAME_STYLE_CLIP);
    uint32_t child = MakeAt(parent, 150, 0, 20, 20);
    FrameLayoutPass();
    EXPECT_TRUE(IFrameTestState(IFrameGet(child), FRAME_STATE_CLIPPED));
    EXPECT_FALSE(FrameIsVisible(child));
    EXPECT_EQ(FrameGetClipRect(parent), (FrameBox{100, 100, 200, 200}));
    // A child of an unclipped frame sees its grandparent's area.
    uint32_t grandchild = Make(child);
    FrameLayoutPass();
    EXPECT_EQ(FrameGetClipRect(child), (FrameBox{100, 100, 200, 200}));
    (void)grandchild;
    FrameSetOrigin(child, {10, 0});
    FrameLayoutPass();
    EXPECT_FALSE(IFrameTestState(IFrameGet(child), FRAME_STATE_CLIPPED));
}

TEST_F(FrameLayoutPasses, AFrameThatKeepsQueuingItselfWaitsForTheNextPassAndIsLoggedOnce) {
    uint32_t frame = MakeAt(0, 0, 0, 50, 50);
    uint32_t other = MakeAt(0, 100, 0, 50, 50);
    FrameLayoutPass();
    unsigned layouts = 0;
    s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_LAYOUT && hdr.frameId == frame) {
            ++layouts;
            FrameInvalidateLayout(frame);
        }
        return AnswerSize(hdr, wparam, lparam);
    };
    TestLogLines lines;
    FrameInvalidateLayout(frame);
    FrameInvalidateLayout(other);
    FrameLayoutPass();
    EXPECT_EQ(layouts, FRAME_LAYOUT_PASS_LIMIT);
    EXPECT_TRUE(IFrameLayoutIsQueued(IFrameGet(frame)));
    EXPECT_FALSE(IFrameLayoutIsQueued(IFrameGet(other)));
    FrameLayoutPass();
    EXPECT_EQ(layouts, 2 * FRAME_LAYOUT_PASS_LIMIT);
    unsigned logged = 0;
    for (const std::string& line : lines.Read())
        logged += line.find("keeps being queued for layout") != std::string::npos;
    EXPECT_EQ(logged, 1u);
}

TEST_F(FrameLayoutPasses, AFrameDestroyedByItsOwnLayoutEndsItsLayoutAndThePassGoesOn) {
    uint32_t doomed = MakeAt(0, 0, 0, 50, 50);
    uint32_t child = MakeAt(doomed, 0, 0, 10, 10);
    uint32_t other = MakeAt(0, 100, 0, 50, 50);
    s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam, uint32_t*) {
        if (hdr.msgId == FRAME_MSG_LAYOUT && hdr.frameId == doomed) {
            FrameDestroy(doomed);
            return true;
        }
        return AnswerSize(hdr, wparam, lparam);
    };
    FrameLayoutPass();
    EXPECT_FALSE(FrameIsValid(doomed));
    EXPECT_FALSE(FrameIsValid(child));
    EXPECT_EQ(RectOf(other), (FrameBox{100, 0, 150, 50}));
    EXPECT_EQ(LayoutLog(), (TestFrameLog{Layout(doomed), Layout(other), RectChanged(other)}));
}

TEST_F(FrameLayoutPasses, AFrameDestroyedWhileMeasuredMeasuresNothing) {
    uint32_t frame = Make(0);
    s_testFrameClasses[0].handler = [&](const FrameMsgHdr& hdr, uintptr_t, uintptr_t, uint32_t*) {
        if (hdr.msgId != FRAME_MSG_MEASURE)
            return false;
        FrameDestroy(hdr.frameId);
        return true;
    };
    uint32_t parent = Make(0);
    uint32_t child = Make(parent);
    FrameLayoutPass();
    EXPECT_FALSE(FrameIsValid(frame));
    EXPECT_FALSE(FrameIsValid(child));
}

// The rect rule spelled out plainly, for frames without classes, forms, borders, minimum
// sizes, offsets or pop-ups: the relative rect of the placement in the parent's client
// size, moved to the parent's client corner; the client rect the same; the clip rect the
// parent's, or for a clipping frame its client rect cut by the parent's clip snapped to
// pixels.
namespace {

struct PlainRects {
    FrameBox frame, client, clip;
};

void PlainAxis(bool low, bool high, float v1, float v2, float extent, float* a, float* b) {
    if (low && high) {
        *a = v1;
        *b = std::max(extent - v2, v1);
    } else if (low) {
        *a = v1;
        *b = v2;
    } else if (high) {
        *a = extent - v1;
        *b = extent - v2;
    } else {
        *a = extent / 2 - v1;
        *b = extent / 2 + v2;
    }
}

PlainRects PlainRectsOf(const FramePlacement& p, bool clips, const PlainRects& parent) {
    const FrameBox& pc = parent.client;
    float l, r, b, t;
    PlainAxis(p.flags & FRAME_PLACE_LEFT, p.flags & FRAME_PLACE_RIGHT, p.x1, p.x2, pc.x1 - pc.x0, &l, &r);
    PlainAxis(p.flags & FRAME_PLACE_BOTTOM, p.flags & FRAME_PLACE_TOP, p.y1, p.y2, pc.y1 - pc.y0, &b, &t);
    FrameBox rel = {std::min(l, r), std::min(b, t), r, t};
    float w = rel.x1 - rel.x0, h = rel.y1 - rel.y0;
    float x = rel.x0 + pc.x0, y = rel.y0 + pc.y0;
    PlainRects out;
    out.frame = {std::min(x, x + w), std::min(y, y + h), x + w, y + h};
    out.client = out.frame;
    if (clips) {
        const FrameBox& c = parent.clip;
        FrameBox snapped = {floorf(c.x0 + 0.01f), floorf(c.y0 + 0.01f), ceilf(c.x1 - 0.01f), ceilf(c.y1 - 0.01f)};
        FrameBox cut = {std::max(out.client.x0, snapped.x0), std::max(out.client.y0, snapped.y0),
                        std::min(out.client.x1, snapped.x1), std::min(out.client.y1, snapped.y1)};
        cut.x0 = std::min(cut.x0, cut.x1);
        cut.y0 = std::min(cut.y0, cut.y1);
        out.clip = cut;
    } else {
        out.clip = parent.clip;
    }
    return out;
}

}  // namespace

// Random trees of placed frames, laid out in full and again after random placement
// changes: every frame, client and clip rect is the plain rule's, bit for bit.
TEST_F(FrameLayoutPasses, RandomTreesGetThePlainRulesRectsInFullAndIncrementalPasses) {
    uint32_t seed = 4242;
    auto next = [&seed](uint32_t bound) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 8) % bound;
    };
    auto quarter = [&](uint32_t lo, uint32_t hi) { return (float)(lo * 4 + next((hi - lo) * 4)) / 4.0f; };
    // Sizes stay well inside the parents, so no size comes out 0 and is measured.
    auto placement = [&]() -> FramePlacement {
        const uint32_t axes[] = {0, FRAME_PLACE_LEFT, FRAME_PLACE_RIGHT, FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT};
        uint32_t h = axes[next(4)], v = axes[next(4)];
        uint32_t flags =
            h | (v & FRAME_PLACE_LEFT ? (uint32_t)FRAME_PLACE_BOTTOM : 0u) | (v & FRAME_PLACE_RIGHT ? (uint32_t)FRAME_PLACE_TOP : 0u);
        auto axis = [&](uint32_t bits, float* v1, float* v2) {
            if (bits == (FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT)) {
                *v1 = quarter(0, 3);
                *v2 = quarter(0, 3);
            } else if (bits == FRAME_PLACE_LEFT) {
                *v1 = quarter(0, 20);
                *v2 = *v1 + quarter(5, 30);
            } else if (bits == FRAME_PLACE_RIGHT) {
                *v2 = quarter(0, 20);
                *v1 = *v2 + quarter(5, 30);
            } else {
                *v1 = quarter(2, 12);
                *v2 = quarter(2, 12);
            }
        };
        FramePlacement p = {flags, 0, 0, 0, 0};
        axis(h, &p.x1, &p.x2);
        axis(v, &p.y1, &p.y2);
        return p;
    };

    for (unsigned tree = 0; tree < 30; ++tree) {
        std::vector<uint32_t> ids = {m_rootId};
        std::vector<int> parents = {-1};
        std::vector<FramePlacement> placements = {{}};
        std::vector<bool> clips = {false};
        unsigned count = 5 + next(60);
        for (unsigned i = 1; i < count; ++i) {
            int parent = (int)next(i);
            bool clip = next(3) == 0;
            FramePlacement p = placement();
            uint32_t id = FrameCreate(ids[parent], clip ? (uint32_t)FRAME_STYLE_CLIP : 0u, 0, nullptr, 0, nullptr);
            FrameSetPlacement(id, p);
            ids.push_back(id);
            parents.push_back(parent);
            placements.push_back(p);
            clips.push_back(clip);
        }
        auto check = [&](const char* pass) {
            std::vector<PlainRects> plain(ids.size());
            plain[0] = {{0, 0, 800, 600}, {0, 0, 800, 600}, {0, 0, 800, 600}};
            for (size_t i = 1; i < ids.size(); ++i) {
                plain[i] = PlainRectsOf(placements[i], clips[i], plain[(size_t)parents[i]]);
                ASSERT_EQ(FrameGetFrameRect(ids[i]), plain[i].frame) << pass << " tree " << tree << " frame " << i;
                ASSERT_EQ(FrameGetClientRect(ids[i]), plain[i].client) << pass << " tree " << tree << " frame " << i;
                ASSERT_EQ(FrameGetClipRect(ids[i]), plain[i].clip) << pass << " tree " << tree << " frame " << i;
            }
        };
        FrameLayoutPass();
        check("first");
        for (unsigned round = 0; round < 6; ++round) {
            for (unsigned n = 1 + next(6); n--;) {
                size_t i = 1 + next((uint32_t)ids.size() - 1);
                placements[i] = placement();
                FrameSetPlacement(ids[i], placements[i]);
            }
            FrameLayoutPass();
            check("incremental");
        }
        FrameLayoutReset();
        FrameLayoutPass();
        check("reset");
        FrameDestroyChildren(m_rootId);
    }
}
