// The layout builder on real frames: trees of rows, columns, frames and spaces measured
// and arranged in a 400 x 300 parent whose children answer fixed sizes, then the rects
// the layout pass gave them.

#include "Engine/Controls/CtlLayout.h"

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrProp.h"
#include "Tests/Support/TestLayout.h"

#include <functional>
#include <vector>

namespace {

using Ui::CLayout;

constexpr float W = 400;
constexpr float H = 300;

struct Child {
    uint32_t code;
    Vec2 measures;
    bool hidden;
};

struct PlacedChild {
    uint32_t code;
    FrameBox rect;  // in the parent's client coordinates
};

struct LayoutCase {
    const char* name;
    std::vector<Child> children;
    std::function<void(CLayout&)> build;
    Vec2 maxDims;
    Vec2 measured;
    FrameBox arrangeRect;
    std::vector<PlacedChild> placed;
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
    *os << c.name;
}

const CLayout::SizeNode* Margins(CLayout::SizeNode* node, FrameBorders margins) {
    node->SetMargins(margins);
    return node;
}

const LayoutCase CASES[] = {
    {"three top-stacked frames 2 apart measure 66 high",
     {{1, {40, 10}, false}, {2, {60, 20}, false}, {3, {30, 30}, false}},
     [](CLayout& l) {
         l.BeginColumn(CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         for (uint32_t code = 1; code <= 3; ++code)
             Margins(l.AddFrame(code, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true), {0, 2, 0, 0});
         l.End();
     },
     {0, 0},
     {60, 66},
     {0, 0, W, H},
     {{1, {0, 290, 40, 300}}, {2, {0, 268, 60, 288}}, {3, {0, 236, 30, 266}}}},
    {"exact {50, 0} fixes the width and leaves the height to the frame",
     {{1, {80, 12}, false}, {2, {30, 20}, false}},
     [](CLayout& l) {
         l.BeginRow(CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         l.AddFrame(1, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true)->SetDims({50, 0}, CLayout::DIMS_EXACT);
         l.AddFrame(2, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         l.End();
     },
     {0, 0},
     {80, 20},
     {0, 0, W, H},
     {{1, {0, 288, 50, 300}}, {2, {50, 280, 80, 300}}}},
    {"fractions of a 200-wide row share its whole width",
     {{1, {30, 10}, false}, {2, {30, 10}, false}, {3, {25, 10}, false}},
     [](CLayout& l) {
         l.BeginRow(CLayout::PLACE_FILL, CLayout::PLACE_TOP, true);
         l.AddFrame(1, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true)->SetDims({0.5f, 0}, CLayout::DIMS_FRACTION);
         l.AddFrame(2, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true)->SetDims({0.25f, 0}, CLayout::DIMS_FRACTION);
         l.AddFrame(3, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         l.End();
     },
     {200, 100},
     {175, 10},
     {0, 0, 200, 100},
     {{1, {0, 90, 100, 100}}, {2, {100, 90, 150, 100}}, {3, {150, 90, 175, 100}}}},
    {"a centred stacked frame takes no room",
     {{1, {40, 10}, false}, {2, {30, 20}, false}},
     [](CLayout& l) {
         l.BeginColumn(CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         l.AddFrame(1, CLayout::PLACE_CENTER, CLayout::PLACE_CENTER, true);
         l.AddFrame(2, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         l.End();
     },
     {0, 0},
     {40, 20},
     {0, 0, W, H},
     {{1, {0, 285, 40, 295}}, {2, {0, 280, 30, 300}}}},
    {"a hidden frame takes part only with the include-hidden bit",
     {{1, {40, 10}, true}, {2, {30, 20}, false}, {3, {20, 5}, true}},
     [](CLayout& l) {
         l.BeginColumn(CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         l.AddFrame(1, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         l.AddFrame(2, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
         l.AddFrame(3, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true)->SetIncludeHidden(true);
         l.End();
     },
     {0, 0},
     {30, 25},
     {0, 0, W, H},
     {{2, {0, 280, 30, 300}}, {3, {0, 275, 20, 280}}}},
    {"right-stacked frames fill from the right past their left margins",
     {{1, {30, 10}, false}, {2, {20, 10}, false}},
     [](CLayout& l) {
         l.BeginRow(CLayout::PLACE_FILL, CLayout::PLACE_BOTTOM, true);
         Margins(l.AddFrame(1, CLayout::PLACE_RIGHT, CLayout::PLACE_BOTTOM, true), {5, 0, 0, 0});
         l.AddFrame(2, CLayout::PLACE_RIGHT, CLayout::PLACE_BOTTOM, true);
         l.End();
     },
     {0, 0},
     {55, 10},
     {0, 0, 200, 100},
     {{1, {170, 0, 200, 10}}, {2, {145, 0, 165, 10}}}},
    {"spaces stack along their column, and max and min dims bound the frames",
     {{1, {80, 10}, false}, {2, {10, 4}, false}},
     [](CLayout& l) {
         l.BeginColumn(CLayout::PLACE_LEFT, CLayout::PLACE_BOTTOM, true);
         l.AddFrame(1, CLayout::PLACE_LEFT, CLayout::PLACE_BOTTOM, true)->SetDims({60, 0}, CLayout::DIMS_MAX);
         l.AddSpace(7, CLayout::PLACE_LEFT, CLayout::PLACE_BOTTOM);
         l.AddFrame(2, CLayout::PLACE_LEFT, CLayout::PLACE_BOTTOM, true)->SetDims({25, 15}, CLayout::DIMS_MIN);
         l.End();
     },
     {0, 0},
     {80, 32},
     {0, 0, W, H},
     {{1, {0, 0, 60, 10}}, {2, {0, 17, 25, 32}}}},
};

class CtlLayoutTest : public LayoutFixture, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(CtlLayoutTest, MeasuresAndArranges) {
    const LayoutCase& c = GetParam();
    const uint32_t parent = MakeLaidOut(m_rootId, 0, 0, W, H);
    std::vector<uint32_t> ids;
    for (const Child& child : c.children) {
        const uint32_t id = Make(parent, child.hidden ? (uint32_t)FRAME_STYLE_HIDDEN : 0u, child.code);
        s_testMeasure[id] = child.measures;
        ids.push_back(id);
    }
    CLayout layout;
    layout.SetFrame(parent);
    c.build(layout);
    Vec2 measured = {-1, -1};
    layout.Measure(&measured, c.maxDims);
    EXPECT_EQ(measured, c.measured);

    layout.Arrange(c.arrangeRect);
    FrameLayoutPass();
    for (const PlacedChild& placed : c.placed)
        EXPECT_EQ(LocalRect(FrameGetChild(parent, placed.code)), placed.rect) << "child " << placed.code;
}

INSTANTIATE_TEST_SUITE_P(Trees, CtlLayoutTest, ::testing::ValuesIn(CASES));

using CtlLayoutMeasureTest = LayoutFixture;

TEST_F(CtlLayoutMeasureTest, AnUnboundedRoomAndExactFramesAskedOnlyForTheFreeAxis) {
    const uint32_t parent = MakeLaidOut(m_rootId, 0, 0, W, H);
    s_testMeasure[Make(parent, 0, 1)] = {80, 12};
    CLayout layout;
    layout.SetFrame(parent);
    layout.BeginColumn(CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
    Margins(layout.AddFrame(1, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true), {0, 2, 0, 0});
    layout.End();
    Vec2 measured;
    s_testMeasureAsked.clear();
    layout.Measure(&measured, {0, 0});
    EXPECT_EQ(s_testMeasureAsked, (std::vector<Vec2>{{FRAME_MEASURE_UNBOUNDED, FRAME_MEASURE_UNBOUNDED - 2}}));

    // Exact on both axes: never asked.
    layout.Reset();
    layout.BeginColumn(CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
    layout.AddFrame(1, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true)->SetDims({50, 30}, CLayout::DIMS_EXACT);
    layout.End();
    s_testMeasureAsked.clear();
    layout.Measure(&measured, {0, 0});
    EXPECT_TRUE(s_testMeasureAsked.empty());
    EXPECT_EQ(measured, (Vec2{50, 30}));

    // Exact width only: asked with that width.
    layout.Reset();
    layout.BeginColumn(CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true);
    layout.AddFrame(1, CLayout::PLACE_LEFT, CLayout::PLACE_TOP, true)->SetDims({50, 0}, CLayout::DIMS_EXACT);
    layout.End();
    s_testMeasureAsked.clear();
    layout.Measure(&measured, {0, 0});
    EXPECT_EQ(s_testMeasureAsked, (std::vector<Vec2>{{50, FRAME_MEASURE_UNBOUNDED}}));
    EXPECT_EQ(measured, (Vec2{50, 12}));

    // No nodes: nothing to measure or arrange.
    layout.Reset();
    layout.Measure(&measured, {0, 0});
    EXPECT_EQ(measured, (Vec2{0, 0}));
    layout.Arrange({0, 0, W, H});
}

using CtlLayoutDeathTest = LayoutFixture;

TEST_F(CtlLayoutDeathTest, MisuseStops) {
    const uint32_t parent = MakeLaidOut(m_rootId, 0, 0, W, H);
    Make(parent, 0, 1);
    CLayout layout;
    EXPECT_DEATH(layout.BeginRow(4, 0, true), "No valid case for switch variable 'hPlace'");
    EXPECT_DEATH(layout.AddFrame(1, 0, 0, true), "m_nodes.Count\\(\\) != 0");
    EXPECT_DEATH(layout.End(), "m_nodes.Count\\(\\)");
    EXPECT_DEATH(layout.AddSpace(4, CLayout::PLACE_FILL, 0), "FILL_H \\| FILL_V");
    CLayout::SizeNode* column = layout.BeginColumn(0, 0, true);
    EXPECT_DEATH(column->SetDims({1, 1}, 4), "No valid case for switch variable 'dimsType'");
    Vec2 measured;
    EXPECT_DEATH(layout.Measure(&measured, {0, 0}), "m_frameId");
    layout.SetFrame(parent);
    layout.AddFrame(1, 0, 0, true);
    // The column is never closed.
    EXPECT_DEATH(layout.Measure(&measured, {0, 0}), "index");
    EXPECT_DEATH(layout.Arrange({0, 0, W, H}), "index");
    layout.End();
    EXPECT_DEATH(layout.Arrange({10, 0, 0, H}), "MathRectIsValid\\(rect\\)");
}

}  // namespace
