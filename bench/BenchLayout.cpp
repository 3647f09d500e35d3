// The layout pass over a tree of about 5,000 frames (50 windows of 10 panels of 9 leaves):
// a reset and full pass, and a pass after one window is resized, each beside a plain
// recursive computation of the same rectangles from the same placements; and a steady
// pass, which must cost nothing. Every run reports the heap allocations per iteration
// (none are wanted).

#include "Engine/Frame/FrFrame.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <vector>

constexpr unsigned BENCH_WINDOWS = 50;
constexpr unsigned BENCH_PANELS = 10;
constexpr unsigned BENCH_LEAVES = 9;

constexpr uint32_t LB = FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM;
constexpr uint32_t STRETCH = FRAME_PLACE_LEFT | FRAME_PLACE_RIGHT | FRAME_PLACE_BOTTOM | FRAME_PLACE_TOP;
constexpr uint32_t RT = FRAME_PLACE_RIGHT | FRAME_PLACE_TOP;

// The same tree for the plain computation: placements and children, parents first.
struct BenchNode {
    FramePlacement placement;
    std::vector<BenchNode> children;
    FrameBox rect;
};

static void AxisEdges(bool low, bool high, float v1, float v2, float extent, float* a, float* b) {
    if (low && high) {
        *a = v1;
        *b = fmaxf(extent - v2, v1);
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

static void PlainLayout(BenchNode* node, const FrameBox& parent) {
    const FramePlacement& p = node->placement;
    float left, right, bottom, top;
    AxisEdges(p.flags & FRAME_PLACE_LEFT, p.flags & FRAME_PLACE_RIGHT, p.x1, p.x2, parent.x1 - parent.x0, &left,
              &right);
    AxisEdges(p.flags & FRAME_PLACE_BOTTOM, p.flags & FRAME_PLACE_TOP, p.y1, p.y2, parent.y1 - parent.y0, &bottom,
              &top);
    node->rect = {parent.x0 + fminf(left, right), parent.y0 + fminf(bottom, top), parent.x0 + right, parent.y0 + top};
    for (BenchNode& child : node->children)
        PlainLayout(&child, node->rect);
}

static FramePlacement PanelPlacement(unsigned i) {
    float y = 10.0f + 18.0f * (float)i;
    return i % 2 ? FramePlacement{STRETCH, 5, y, 5, 200 - y - 16} : FramePlacement{LB, 5, y, 150, y + 16};
}

static FramePlacement LeafPlacement(unsigned i) {
    float x = 2.0f + 14.0f * (float)i;
    switch (i % 3) {
    case 0:
        return {LB, x, 2, x + 12, 14};
    case 1:
        return {RT, x + 12, 14, x, 2};
    default:
        return {0, 6, 6, 6, 6};
    }
}

// A frame system with the tree, and the same tree as plain nodes.
class CBenchLayout {
public:
    CBenchLayout() {
        IFrameCreateRoot();
        IFrameSetScreenSize(1920, 1080);
        IFrameSetUnitsPerPixel(1);
        m_plain.placement = {LB, 0, 0, 1920, 1080};
        for (unsigned w = 0; w < BENCH_WINDOWS; ++w) {
            float x = 20.0f + 36.0f * (float)(w % 10), y = 20.0f + 150.0f * (float)(w / 10);
            FramePlacement window = {LB, x, y, x + 300, y + 200};
            uint32_t windowId = Create(0, window);
            m_windows.push_back(windowId);
            BenchNode& windowNode = m_plain.children.emplace_back(BenchNode{window, {}, {}});
            for (unsigned p = 0; p < BENCH_PANELS; ++p) {
                uint32_t panelId = Create(windowId, PanelPlacement(p));
                BenchNode& panelNode = windowNode.children.emplace_back(BenchNode{PanelPlacement(p), {}, {}});
                for (unsigned l = 0; l < BENCH_LEAVES; ++l) {
                    Create(panelId, LeafPlacement(l));
                    panelNode.children.push_back(BenchNode{LeafPlacement(l), {}, {}});
                }
            }
        }
        FrameLayoutPass();
    }
    ~CBenchLayout() {
        IFrameDestroyRoot();
        IFrameReleaseIds();
    }

    uint32_t Window(unsigned i) const { return m_windows[i]; }
    BenchNode& Plain() { return m_plain; }
    unsigned Count() const { return m_count; }

private:
    uint32_t Create(uint32_t parent, const FramePlacement& placement) {
        uint32_t id = FrameCreate(parent, 0, m_count++, nullptr, 0, nullptr);
        FrameSetPlacement(id, placement);
        return id;
    }

    std::vector<uint32_t> m_windows;
    BenchNode m_plain;
    unsigned m_count = 0;
};

template <class Work>
static void Run(benchmark::State& state, unsigned frames, Work work) {
    work();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        work();
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.SetItemsProcessed((int64_t)(state.iterations() * frames));
    state.SetBytesProcessed((int64_t)(state.iterations() * frames));
    state.counters["allocs/iter"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

static void BenchLayoutResetPass(benchmark::State& state) {
    CBenchLayout tree;
    Run(state, tree.Count(), [] {
        FrameLayoutReset();
        FrameLayoutPass();
    });
}

static void BenchLayoutPlainFull(benchmark::State& state) {
    CBenchLayout tree;
    BenchNode& root = tree.Plain();
    Run(state, tree.Count(), [&root] {
        PlainLayout(&root, {0, 0, 1920, 1080});
        benchmark::DoNotOptimize(root.children[0].rect);
    });
}

// One window's width changes by a unit each time: its subtree is laid out again.
static void BenchLayoutResizePass(benchmark::State& state) {
    CBenchLayout tree;
    uint32_t window = tree.Window(7);
    float width = 300;
    Run(state, 1 + BENCH_PANELS * (1 + BENCH_LEAVES), [&] {
        width = width == 300 ? 301 : 300;
        FrameSetWidth(window, width);
        FrameLayoutPass();
    });
}

static void BenchLayoutPlainResize(benchmark::State& state) {
    CBenchLayout tree;
    BenchNode& window = tree.Plain().children[7];
    float width = 300;
    Run(state, 1 + BENCH_PANELS * (1 + BENCH_LEAVES), [&] {
        width = width == 300 ? 301 : 300;
        window.placement.x2 = window.placement.x1 + width;
        PlainLayout(&window, {0, 0, 1920, 1080});
        benchmark::DoNotOptimize(window.rect);
    });
}

// Nothing queued: the pass must cost nothing and allocate nothing.
static void BenchLayoutSteadyPass(benchmark::State& state) {
    CBenchLayout tree;
    Run(state, 1, [] { FrameLayoutPass(); });
}

BENCHMARK(BenchLayoutResetPass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchLayoutPlainFull)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchLayoutResizePass)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchLayoutPlainResize)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchLayoutSteadyPass);

static const bool s_layoutRatios = (BenchAddRatio("BenchLayoutResetPass", "BenchLayoutPlainFull"),
                                    BenchAddRatio("BenchLayoutResizePass", "BenchLayoutPlainResize"), true);
