#include "Engine/Gr/Dx9/Dx9PerfHud.h"

#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Gr/Dx9/Dx9Device.h"
#include "Engine/Gr/Dx9/Dx9Frame.h"
#include "Engine/Gr/Dx9/Dx9Shader.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"
#include "Tests/Support/TestDx9Context.h"

#include <SDL2/SDL.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <map>
#include <math.h>
#include <string>
#include <vector>

// The performance overlay on a bare context: graphs answered by the fixture's services,
// the layout read back from the overlay, the label textures from the stand-in's memory and
// the draws from its call record.

// The labels load the font configuration, which fontconfig keeps for the whole process.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libfontconfig.so\n";
}

namespace {

struct TestGraph {
    std::u16string title = u"Frame time";
    std::vector<std::u16string> names = {u"cpu", u"gpu"};
    std::vector<uint32_t> colors = {0xFFFF0000, 0xFF00FF00};
    float range[2] = {0.0f, 100.0f};
    std::vector<std::u16string> toggles;
    uint32_t mask = 0xFFFFFFFF;
    // What the services hand out, pointing into the strings above.
    std::vector<const char16_t*> namePointers, togglePointers;
};

struct HudWorld {
    std::map<uint32_t, TestGraph> graphs;
    std::vector<std::pair<uint32_t, uint32_t>> masksSent;  // graph id, mask
    std::vector<std::pair<uint32_t, uint32_t>> marked;     // device id, graph id
};

HudWorld& Hud() {
    static HudWorld s_world;
    return s_world;
}

void GraphData(uint32_t graphId, const char16_t** title, uint32_t* seriesCount, const char16_t* const** seriesNames,
               const uint32_t** seriesColors, float range[2], uint32_t* toggleCount,
               const char16_t* const** toggleNames, uint32_t* toggleMask) {
    auto found = Hud().graphs.find(graphId);
    if (found == Hud().graphs.end()) {
        *seriesCount = 0;
        *toggleCount = 0;
        return;
    }
    TestGraph& g = found->second;
    g.namePointers.clear();
    for (const std::u16string& name : g.names)
        g.namePointers.push_back(name.c_str());
    g.togglePointers.clear();
    for (const std::u16string& name : g.toggles)
        g.togglePointers.push_back(name.c_str());
    *title = g.title.c_str();
    *seriesCount = (uint32_t)g.names.size();
    *seriesNames = g.namePointers.data();
    *seriesColors = g.colors.data();
    range[0] = g.range[0];
    range[1] = g.range[1];
    *toggleCount = (uint32_t)g.toggles.size();
    *toggleNames = g.togglePointers.data();
    *toggleMask = g.mask;
}

std::vector<std::u16string> ToggleNames(unsigned count) {
    std::vector<std::u16string> names;
    for (unsigned i = 0; i < count; ++i) {
        std::string text = "toggle " + std::to_string(i);
        names.emplace_back(text.begin(), text.end());
    }
    return names;
}

class Dx9PerfHudTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        Hud() = HudWorld();
        IGrDdiServices services = Dx9Services();
        services.perfGraphGetData = GraphData;
        services.perfGraphSetToggleMask = [](uint32_t id, uint32_t mask) { Hud().masksSent.push_back({id, mask}); };
        services.idMarkCreated = [](uint32_t device, uint32_t type, uint32_t id) {
            if (type == DDI_ID_PERF_GRAPH)
                Hud().marked.push_back({device, id});
        };
        Dx9EntrySetServices(&services);
        m_context.devIndex = 2;
        SetBackBuffer(1024, 768);
    }
    void TearDown() override {
        Dx9PerfHudDestroy(m_context.perfHud);
        m_context.perfHud = nullptr;
        Dx9ShaderDestroyAll(&m_context);  // the state the overlay's reset made
        Dx9ReleaseCachedSurfaces(&m_context);
        Dx9ReleaseFrameSurfaces(&m_context);
        EXPECT_EQ(m_standIn->Misuse(), std::vector<std::string>{});
        Dx9TestContext::TearDown();
    }
    // The layout reads the size the device reports for its back buffer.
    void SetBackBuffer(uint32_t width, uint32_t height) {
        m_context.backBufferDesc.Width = width;
        m_context.backBufferDesc.Height = height;
    }
    uint32_t DebugMode(uint32_t on) {
        DdiCmdSetDebugMode cmd = {{sizeof(cmd), DDI_CMD_SET_DEBUG_MODE}, on};
        uint32_t advance = 0;
        uint32_t result = Dx9DdiDispatch(m_context.devIndex, &m_context, &cmd, &advance);
        EXPECT_EQ(advance, sizeof(cmd));
        return result;
    }
    uint32_t Sample(uint32_t graphId, std::vector<float> values) {
        DdiCmdPerfGraph cmd = {{sizeof(cmd), DDI_CMD_PERF_GRAPH}, graphId, values.data()};
        uint32_t advance = 0;
        return Dx9DdiDispatch(m_context.devIndex, &m_context, &cmd, &advance);
    }
    void Show(uint32_t graphId) {
        for (unsigned i = 0; i < 64 && Dx9PerfHudGetShown(m_context.perfHud) != graphId; ++i)
            Dx9PerfHudCycle(m_context.perfHud, false);
        ASSERT_EQ(Dx9PerfHudGetShown(m_context.perfHud), graphId);
    }
    void Draw() {
        m_standIn->ClearCalls();
        Dx9PerfHudDraw(m_context.perfHud, &m_context);
    }
    // The overlay's own calls of the last draw.
    std::vector<std::string> DrawCalls() const {
        std::vector<std::string> calls;
        for (const D3d9StandInCall& call : m_standIn->Calls())
            if (call.method == "BeginScene" || call.method == "EndScene" || call.method == "SetFVF" ||
                call.method == "DrawPrimitiveUP")
                calls.push_back(call.method + "(" + call.args + ")");
        return calls;
    }
    Dx9PerfHudGraphView View(uint32_t graphId) {
        Dx9PerfHudGraphView view{};
        EXPECT_TRUE(Dx9PerfHudGetGraph(m_context.perfHud, graphId, &view));
        return view;
    }
    std::vector<Dx9PerfHudVertex> Points(uint32_t graphId, uint32_t series, uint32_t* cursor = nullptr) {
        uint32_t count = 0, at = 0;
        const Dx9PerfHudVertex* points = Dx9PerfHudGetPoints(m_context.perfHud, graphId, series, &count, &at);
        if (cursor)
            *cursor = at;
        return points ? std::vector<Dx9PerfHudVertex>(points, points + count) : std::vector<Dx9PerfHudVertex>{};
    }
    // The texels a label texture must hold: white, with the coverage of each string drawn
    // 16 rows below the last as its alpha.
    static std::vector<uint32_t> ExpectedTexels(const std::vector<std::string>& texts, uint32_t height) {
        std::vector<uint8_t> coverage(DX9_PERF_HUD_LABEL_WIDTH * height);
        for (size_t i = 0; i < texts.size(); ++i)
            EXPECT_TRUE(OsTextRender(DX9_PERF_HUD_FACE, DX9_PERF_HUD_FONT_HEIGHT, texts[i].c_str(), coverage.data(),
                                     DX9_PERF_HUD_LABEL_WIDTH, (int)height, DX9_PERF_HUD_LABEL_WIDTH, 0,
                                     16 * (int)i));
        std::vector<uint32_t> texels;
        for (uint8_t c : coverage)
            texels.push_back(0x00FFFFFFu | (uint32_t)c << 24);
        return texels;
    }
    std::vector<uint32_t> Texels(IDirect3DTexture9* texture, uint32_t* height) {
        IDirect3DSurface9* level = m_standIn->TextureLevel(texture, 0, 0);
        D3DSURFACE_DESC desc = m_standIn->SurfaceDesc(level);
        EXPECT_EQ(desc.Width, DX9_PERF_HUD_LABEL_WIDTH);
        EXPECT_EQ(desc.Format, (uint32_t)D3DFMT_A8R8G8B8);
        EXPECT_EQ(desc.Pool, (uint32_t)D3DPOOL_MANAGED);
        *height = desc.Height;
        uint32_t pitch = 0;
        const uint8_t* bits = m_standIn->SurfaceBits(level, &pitch);
        std::vector<uint32_t> texels;
        for (uint32_t y = 0; y < desc.Height; ++y)
            for (uint32_t x = 0; x < desc.Width; ++x)
                texels.push_back(((const uint32_t*)(bits + (size_t)y * pitch))[x]);
        return texels;
    }
    void ExpectLabels(IDirect3DTexture9* texture, const std::vector<std::string>& texts, uint32_t expectedHeight) {
        ASSERT_NE(texture, nullptr);
        uint32_t height = 0;
        std::vector<uint32_t> texels = Texels(texture, &height);
        EXPECT_EQ(height, expectedHeight);
        EXPECT_TRUE(texels == ExpectedTexels(texts, height));
        // The font was found: the text covers something.
        bool covered = false;
        for (uint32_t t : texels)
            covered |= (t >> 24) != 0;
        EXPECT_TRUE(covered);
    }
};

TEST_F(Dx9PerfHudTest, DebugModeMakesEnablesAndDisablesTheOverlay) {
    EXPECT_EQ(DebugMode(0), DDI_RESULT_OK);
    EXPECT_EQ(m_context.perfHud, nullptr);
    EXPECT_EQ(DebugMode(1), DDI_RESULT_OK);
    CDx9PerfHud* hud = m_context.perfHud;
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(Dx9PerfHudIsEnabled(hud));
    EXPECT_EQ(DebugMode(0), DDI_RESULT_OK);
    EXPECT_EQ(m_context.perfHud, hud);
    EXPECT_FALSE(Dx9PerfHudIsEnabled(hud));

    // Disabled, a shown graph draws nothing; enabled again, the same overlay draws it.
    Hud().graphs[1] = TestGraph();
    Sample(1, {10, 20});
    Draw();
    EXPECT_EQ(m_standIn->Calls().size(), 0u);
    EXPECT_EQ(DebugMode(1), DDI_RESULT_OK);
    EXPECT_EQ(m_context.perfHud, hud);
    Draw();
    EXPECT_EQ(m_standIn->CallCount("BeginScene"), 1u);

    m_context.devLost = 1;
    EXPECT_EQ(DebugMode(0), DDI_RESULT_DEVICE_LOST);
    EXPECT_TRUE(Dx9PerfHudIsEnabled(hud));
}

TEST_F(Dx9PerfHudTest, SamplesWithoutAnOverlayOrGraphAreIgnored) {
    Hud().graphs[4] = TestGraph();
    EXPECT_EQ(Sample(4, {1, 2}), DDI_RESULT_OK);  // no overlay yet
    DebugMode(1);
    EXPECT_EQ(Sample(5, {1, 2}), DDI_RESULT_OK);  // the graph is gone
    Dx9PerfHudGraphView view;
    EXPECT_FALSE(Dx9PerfHudGetGraph(m_context.perfHud, 5, &view));
    EXPECT_EQ(m_standIn->CallCount("CreateTexture"), 0u);
    Sample(4, {1, 2});
    Sample(4, {1, 2});
    // Marked made for this device once, at the first sample.
    EXPECT_EQ(Hud().marked, (std::vector<std::pair<uint32_t, uint32_t>>{{2, 4}}));
    Draw();
    EXPECT_EQ(Dx9PerfHudGetShown(m_context.perfHud), 4u);
}

TEST_F(Dx9PerfHudTest, LayoutOfA1024By768BackBuffer) {
    DebugMode(1);
    TestGraph graph;
    graph.toggles = ToggleNames(2);
    graph.mask = 0x1;
    Hud().graphs[3] = graph;
    Sample(3, {50, 50});
    Draw();
    Dx9PerfHudGraphView view = View(3);
    EXPECT_EQ(view.rect[0], 4.0f);
    EXPECT_EQ(view.rect[1], 614.0f);  // bottom = top + 460
    EXPECT_EQ(view.rect[2], 836.0f);  // 4 + 832
    EXPECT_EQ(view.rect[3], 154.0f);
    EXPECT_EQ(view.layoutSize[0], 1024u);
    EXPECT_EQ(view.layoutSize[1], 768u);
    for (uint32_t series = 0; series < 2; ++series) {
        std::vector<Dx9PerfHudVertex> points = Points(3, series);
        ASSERT_EQ(points.size(), 416u);
        for (uint32_t j = 0; j < points.size(); ++j) {
            EXPECT_EQ(points[j].x, (float)(4 + 2 * j));
            EXPECT_EQ(points[j].y, 614.0f);
            EXPECT_EQ(points[j].color, graph.colors[series]);
            EXPECT_EQ(points[j].rhw, 1.0f);
        }
    }

    // Border, nine grid lines, the legend box, the toggle box, two squares and one mark.
    ASSERT_EQ(view.lineVertexCount, 2u * (4 + 9 + 4 + 4 + 4 + 4 + 2));
    const Dx9PerfHudVertex* lines = view.lines;
    EXPECT_EQ(lines[0].color, 0xFFFFFFFFu);
    for (uint32_t i = 1; i <= 9; ++i) {
        const Dx9PerfHudVertex* grid = lines + 8 + 2 * (i - 1);
        EXPECT_EQ(grid[0].x, 5.0f);
        EXPECT_EQ(grid[1].x, 836.0f);
        EXPECT_EQ(grid[0].y, (float)(154 + 460 * i / 10));
        EXPECT_EQ(grid[0].color, 0xFF7F7F7Fu);
    }
    const Dx9PerfHudVertex* legend = lines + 26;
    EXPECT_EQ(legend[0].x, 900.0f);  // W - 124
    EXPECT_EQ(legend[1].x, 1020.0f);  // W - 4
    EXPECT_EQ(legend[0].y, 154.0f);
    EXPECT_EQ(legend[3].y, 186.0f);  // 16 a series
    const Dx9PerfHudVertex* toggles = lines + 34;
    EXPECT_EQ(toggles[0].y, 206.0f);  // 20 below the legend
    EXPECT_EQ(toggles[3].y, 246.0f);  // 20 a toggle

    // Labels, six vertices each: the values right of the graph centred on their lines,
    // the titles 16 above, series names in their colours, toggle names by their bit.
    ASSERT_EQ(view.quadVertexCount[DX9_PERF_HUD_VALUES], 60u);
    for (uint32_t k = 1; k <= 10; ++k) {
        const Dx9PerfHudQuadVertex& corner = view.quads[DX9_PERF_HUD_VALUES][6 * (k - 1)];
        EXPECT_FLOAT_EQ(corner.x, 837.0f - 0.5f);
        EXPECT_FLOAT_EQ(corner.y, (float)(614 - 460 * k / 10) - 8.0f - 0.5f);
    }
    ASSERT_EQ(view.quadVertexCount[DX9_PERF_HUD_TITLES], 18u);
    EXPECT_FLOAT_EQ(view.quads[DX9_PERF_HUD_TITLES][0].x, 4.0f - 0.5f);
    EXPECT_FLOAT_EQ(view.quads[DX9_PERF_HUD_TITLES][0].y, 138.0f - 0.5f);
    EXPECT_FLOAT_EQ(view.quads[DX9_PERF_HUD_TITLES][6].x, 902.0f - 0.5f);
    EXPECT_FLOAT_EQ(view.quads[DX9_PERF_HUD_TITLES][12].y, 190.0f - 0.5f);
    ASSERT_EQ(view.quadVertexCount[DX9_PERF_HUD_SERIES], 12u);
    EXPECT_EQ(view.quads[DX9_PERF_HUD_SERIES][6].color, 0xFF00FF00u);
    EXPECT_FLOAT_EQ(view.quads[DX9_PERF_HUD_SERIES][6].y, 170.0f - 0.5f);
    // Series 1 reads texel rows 16 to 32 of a 32-row texture.
    EXPECT_FLOAT_EQ(view.quads[DX9_PERF_HUD_SERIES][6].v, 0.5f);
    EXPECT_FLOAT_EQ(view.quads[DX9_PERF_HUD_SERIES][10].v, 1.0f);
    ASSERT_EQ(view.quadVertexCount[DX9_PERF_HUD_TOGGLES], 12u);
    EXPECT_EQ(view.quads[DX9_PERF_HUD_TOGGLES][0].color, 0xFFFFFFFFu);
    EXPECT_EQ(view.quads[DX9_PERF_HUD_TOGGLES][6].color, 0xFFC0C0C0u);

    EXPECT_EQ(DrawCalls(), (std::vector<std::string>{
                               "BeginScene()",
                               "SetFVF(0x44)",
                               "DrawPrimitiveUP(2, 31, 20)",
                               "DrawPrimitiveUP(3, 415, 20)",
                               "DrawPrimitiveUP(3, 415, 20)",
                               "SetFVF(0x144)",
                               "DrawPrimitiveUP(4, 20, 28)",
                               "DrawPrimitiveUP(4, 6, 28)",
                               "DrawPrimitiveUP(4, 4, 28)",
                               "DrawPrimitiveUP(4, 4, 28)",
                               "EndScene()",
                           }));
    // Each label set on stage 0 for its quads.
    std::vector<std::string> textures = m_standIn->CallTexts("SetTexture");
    ASSERT_EQ(textures.size(), 4u);
    EXPECT_EQ(textures[0], "device1.SetTexture(0, " + m_standIn->Name(view.labels[DX9_PERF_HUD_VALUES]) + ")");
    EXPECT_EQ(textures[3], "device1.SetTexture(0, " + m_standIn->Name(view.labels[DX9_PERF_HUD_TOGGLES]) + ")");

    // The same size lays nothing out again; a new size starts the points afresh.
    Sample(3, {100, 0});
    EXPECT_EQ(Points(3, 0)[0].y, 154.0f);
    Draw();
    EXPECT_EQ(Points(3, 0)[0].y, 154.0f);
    SetBackBuffer(800, 600);
    Draw();
    std::vector<Dx9PerfHudVertex> points = Points(3, 0);
    ASSERT_EQ(points.size(), 304u);
    EXPECT_EQ(points[0].y, 480.0f);  // top 120 + 360
}

TEST_F(Dx9PerfHudTest, SamplesSweepAndClampToTheRange) {
    DebugMode(1);
    Hud().graphs[1] = TestGraph();
    Sample(1, {0, 0});  // before any layout the points are empty
    Draw();
    struct Case {
        float value;
        float y;
    } cases[] = {
        {50.0f, 384.0f}, {100.0f, 154.0f}, {250.0f, 154.0f}, {0.0f, 614.0f}, {-5.0f, 614.0f}, {NAN, 614.0f},
        {25.0f, 499.0f},
    };
    uint32_t at = 0;
    for (const Case& c : cases) {
        Sample(1, {c.value, 100.0f - c.value});
        uint32_t cursor = 0;
        std::vector<Dx9PerfHudVertex> points = Points(1, 0, &cursor);
        EXPECT_FLOAT_EQ(points[at].y, c.y) << c.value;
        EXPECT_EQ(cursor, at + 1);
        ++at;
    }
    EXPECT_FLOAT_EQ(Points(1, 1)[0].y, 384.0f);
    EXPECT_FLOAT_EQ(Points(1, 1)[1].y, 614.0f);  // 100 - 100
    // The cursor wraps at the end of the list: nothing scrolls.
    for (; at < 416; ++at)
        Sample(1, {100, 100});
    uint32_t cursor = 1;
    Points(1, 0, &cursor);
    EXPECT_EQ(cursor, 0u);
    Sample(1, {0, 0});
    std::vector<Dx9PerfHudVertex> points = Points(1, 0, &cursor);
    EXPECT_EQ(cursor, 1u);
    EXPECT_EQ(points[0].y, 614.0f);
    EXPECT_EQ(points[415].y, 154.0f);
}

TEST_F(Dx9PerfHudTest, ValueLabelsByTheRange) {
    struct Case {
        float minimum, maximum;
        std::vector<std::string> labels;
    } cases[] = {
        {0, 100, {"10", "20", "30", "40", "50", "60", "70", "80", "90", "100"}},
        {0, 1, {"0.10", "0.20", "0.30", "0.40", "0.50", "0.60", "0.70", "0.80", "0.90", "1.00"}},
        {-20, 35, {"-14.50", "-9.00", "-3.50", "2.00", "7.50", "13.00", "18.50", "24.00", "29.50", "35.00"}},
        {5, 25, {"7", "9", "11", "13", "15", "17", "19", "21", "23", "25"}},
    };
    DebugMode(1);
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.labels[0]);
        TestGraph graph;
        graph.range[0] = c.minimum;
        graph.range[1] = c.maximum;
        Hud().graphs[id] = graph;
        Sample(id, {0, 0});
        Show(id);
        Draw();
        ExpectLabels(View(id).labels[DX9_PERF_HUD_VALUES], c.labels, 256);
        ++id;
    }
}

TEST_F(Dx9PerfHudTest, LabelTexelsAreTheRenderedText) {
    DebugMode(1);
    TestGraph graph;
    graph.title = u"Zeichen \u00FCber Gr\u00F6\u00DFe";
    graph.names = {u"cpu", u"gpu", u"a name far too long for the hundred and twenty-eight texels"};
    graph.colors = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    graph.toggles = ToggleNames(5);
    Hud().graphs[2] = graph;
    Sample(2, {0, 0, 0});
    // One level of 128 texels by 16 rows a label, rounded up to a power of two: series,
    // toggles and titles with the graph, the values at its first layout.
    std::vector<std::string> creates = m_standIn->CallTexts("CreateTexture");
    Draw();
    for (const std::string& made : m_standIn->CallTexts("CreateTexture"))
        creates.push_back(made);
    ASSERT_EQ(creates.size(), 4u);
    const char* const sizes[] = {"(128, 64, 1, 0x0, 21, 1 ", "(128, 128, 1, 0x0, 21, 1 ", "(128, 64, 1, 0x0, 21, 1 ",
                                 "(128, 256, 1, 0x0, 21, 1 "};
    for (unsigned i = 0; i < 4; ++i)
        EXPECT_NE(creates[i].find(sizes[i]), std::string::npos) << creates[i];
    Dx9PerfHudGraphView view = View(2);
    ExpectLabels(view.labels[DX9_PERF_HUD_SERIES],
                 {"cpu", "gpu", "a name far too long for the hundred and twenty-eight texels"}, 64);
    ExpectLabels(view.labels[DX9_PERF_HUD_TOGGLES], {"toggle 0", "toggle 1", "toggle 2", "toggle 3", "toggle 4"}, 128);
    ExpectLabels(view.labels[DX9_PERF_HUD_TITLES],
                 {"Zeichen \xC3\xBC" "ber Gr\xC3\xB6\xC3\x9F" "e", "Legend", "Toggles"}, 64);
}

TEST_F(Dx9PerfHudTest, TextRenderingKeepsToItsBitmap) {
    // Rows and columns of text stay inside the bitmap however far the text runs, and the
    // same string renders the same wherever its row starts.
    std::vector<uint8_t> bits(128 * 40, 0);
    ASSERT_TRUE(OsTextRender(DX9_PERF_HUD_FACE, 16, "Wide text running off the edge WWWWWWWWWW", bits.data(), 128, 40,
                             128, 0, 0));
    ASSERT_TRUE(OsTextRender(DX9_PERF_HUD_FACE, 16, "Wide text running off the edge WWWWWWWWWW", bits.data(), 128, 40,
                             128, 0, 32));
    for (int x = 0; x < 128; ++x)
        for (int y = 0; y < 8; ++y)
            EXPECT_EQ(bits[(size_t)y * 128 + (size_t)x], bits[(size_t)(y + 32) * 128 + (size_t)x]);
    std::vector<uint8_t> empty(128 * 16, 0);
    ASSERT_TRUE(OsTextRender(DX9_PERF_HUD_FACE, 16, "", empty.data(), 128, 16, 128, 0, 0));
    EXPECT_EQ(empty, std::vector<uint8_t>(128 * 16, 0));
    // Only the line up to a line feed is drawn.
    std::vector<uint8_t> first(128 * 16, 0), both(128 * 16, 0);
    OsTextRender(DX9_PERF_HUD_FACE, 16, "ab", first.data(), 128, 16, 128, 0, 0);
    OsTextRender(DX9_PERF_HUD_FACE, 16, "ab\ncd", both.data(), 128, 16, 128, 0, 0);
    EXPECT_EQ(first, both);
}

TEST_F(Dx9PerfHudTest, TabCyclesThroughTheGraphs) {
    DebugMode(1);
    Hud().graphs[3] = TestGraph();
    Hud().graphs[7] = TestGraph();
    Sample(3, {1, 1});
    Sample(7, {1, 1});
    CDx9PerfHud* hud = m_context.perfHud;
    Draw();  // none shown: the next one is
    EXPECT_EQ(Dx9PerfHudGetShown(hud), 3u);
    struct Step {
        bool backwards;
        uint32_t shown;
    } steps[] = {{false, 7}, {false, 3}, {false, 7}, {true, 3}, {true, 7}, {true, 3}};
    for (const Step& step : steps) {
        Dx9PerfHudCycle(hud, step.backwards);
        EXPECT_EQ(Dx9PerfHudGetShown(hud), step.shown);
    }
    // Freeing the shown graph shows the next; freeing the last shows none.
    Dx9PerfHudFreeGraph(&m_context, 3);
    EXPECT_EQ(Dx9PerfHudGetShown(hud), 7u);
    Dx9PerfHudFreeGraph(&m_context, 3);  // no object: nothing
    Dx9PerfHudFreeGraph(&m_context, 40);
    Dx9PerfHudFreeGraph(&m_context, 7);
    EXPECT_EQ(Dx9PerfHudGetShown(hud), 0u);
    Dx9PerfHudCycle(hud, false);
    EXPECT_EQ(Dx9PerfHudGetShown(hud), 0u);
    Draw();
    EXPECT_EQ(m_standIn->Calls().size(), 0u);
    // Their label textures went with them.
    for (const std::string& name : m_standIn->LiveObjects())
        EXPECT_EQ(name.find("texture"), std::string::npos) << name;
}

TEST_F(Dx9PerfHudTest, FreeIdOfAGraphReachesTheOverlay) {
    DebugMode(1);
    Hud().graphs[6] = TestGraph();
    Sample(6, {1, 1});
    DdiCmdFreeId cmd{};
    cmd.hdr = {sizeof(cmd), DDI_CMD_FREE_ID};
    cmd.idType = DDI_ID_PERF_GRAPH;
    cmd.id = 6;
    uint32_t advance = 0;
    EXPECT_EQ(Dx9DdiDispatch(m_context.devIndex, &m_context, &cmd, &advance), DDI_RESULT_OK);
    Dx9PerfHudGraphView view;
    EXPECT_FALSE(Dx9PerfHudGetGraph(m_context.perfHud, 6, &view));
}

TEST_F(Dx9PerfHudTest, CharactersFlipToggles) {
    DebugMode(1);
    TestGraph graph;
    graph.toggles = ToggleNames(12);
    Hud().graphs[1] = graph;
    Sample(1, {1, 1});
    CDx9PerfHud* hud = m_context.perfHud;
    Dx9PerfHudChar(hud, 'b');  // nothing shown yet
    EXPECT_TRUE(Hud().masksSent.empty());
    Draw();
    struct Case {
        uint32_t character;
        int bit;  // -1: nothing
    } cases[] = {{'b', 11}, {'0', 0}, {'9', 9}, {'a', 10}, {'v', 31}, {'w', -1}, {'A', -1}, {'/', -1}, {0x1FF, -1}};
    uint32_t mask = 0xFFFFFFFF;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.character);
        size_t sent = Hud().masksSent.size();
        Dx9PerfHudChar(hud, c.character);
        if (c.bit < 0) {
            EXPECT_EQ(Hud().masksSent.size(), sent);
            continue;
        }
        mask ^= 1u << c.bit;
        ASSERT_EQ(Hud().masksSent.size(), sent + 1);
        EXPECT_EQ(Hud().masksSent.back(), std::make_pair(1u, mask));
        EXPECT_EQ(View(1).toggleMask, mask);
    }
    // The flip lays the toggles out again at the next draw: toggle 11 is off and unmarked.
    Draw();
    Dx9PerfHudGraphView view = View(1);
    EXPECT_EQ(view.quads[DX9_PERF_HUD_TOGGLES][6 * 11].color, 0xFFC0C0C0u);
    EXPECT_EQ(view.quads[DX9_PERF_HUD_TOGGLES][6 * 1].color, 0xFFFFFFFFu);
    EXPECT_EQ(view.quads[DX9_PERF_HUD_TOGGLES][6 * 0].color, 0xFFC0C0C0u);
    // Border, grid, legend, toggle box, twelve squares, marks for the eight toggles still on.
    EXPECT_EQ(view.lineVertexCount, 2u * (4 + 9 + 4 + 4 + 12 * 4 + 8 * 2));
}

TEST_F(Dx9PerfHudTest, BackBufferTooSmallLeavesTheOverlayUndrawn) {
    struct Case {
        uint32_t width, height, toggles;
        bool drawn;
    } cases[] = {
        {0, 0, 0, false},        {100, 768, 0, false},   {191, 768, 0, false},  {192, 768, 0, false},
        {193, 768, 0, false},    {194, 768, 0, true},    {1024, 77, 0, false},  {1024, 78, 0, true},
        {1024, 768, 32, false},  {1024, 1200, 32, true}, {1024, 768, 20, true},
    };
    DebugMode(1);
    uint32_t id = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height << ", " << c.toggles << " toggles");
        TestGraph graph;
        graph.toggles = ToggleNames(c.toggles);
        Hud().graphs[id] = graph;
        Sample(id, {1, 1});
        Show(id);
        SetBackBuffer(c.width, c.height);
        Draw();
        EXPECT_EQ(m_standIn->CallCount("BeginScene"), c.drawn ? 1u : 0u);
        EXPECT_EQ(m_standIn->CallCount("DrawPrimitiveUP") != 0, c.drawn);
        // Samples on an undrawn graph land nowhere.
        Sample(id, {50, 50});
        uint32_t points = (uint32_t)Points(id, 0).size();
        EXPECT_EQ(points, c.drawn ? (c.width - 192) / 2 : 0u);
        ++id;
    }
    // A buffer that grows back draws the graph again.
    SetBackBuffer(1024, 768);
    Draw();
    EXPECT_EQ(m_standIn->CallCount("BeginScene"), 1u);
}

TEST_F(Dx9PerfHudTest, LabelSetWithoutTextureIsLeftOut) {
    DebugMode(1);
    Hud().graphs[1] = TestGraph();
    // The series labels are made first.
    m_standIn->Fail("CreateTexture", 1, E_OUTOFMEMORY);
    Sample(1, {1, 1});
    Draw();
    Dx9PerfHudGraphView view = View(1);
    EXPECT_EQ(view.labels[DX9_PERF_HUD_SERIES], nullptr);
    EXPECT_NE(view.labels[DX9_PERF_HUD_TITLES], nullptr);
    // Value labels and titles only.
    EXPECT_EQ(m_standIn->CallCount("SetTexture"), 2u);
    EXPECT_EQ(DrawCalls().back(), "EndScene()");
}

TEST_F(Dx9PerfHudTest, ReadBackDrawsTheOverlayFirst) {
    DebugMode(1);
    Hud().graphs[1] = TestGraph();
    Sample(1, {1, 1});
    SetBackBuffer(640, 480);
    m_standIn->ClearCalls();
    DdiCmdReadPixels cmd = {{sizeof(cmd), DDI_CMD_READ_PIXELS},
                            [](void*, uint32_t, const uint32_t*, const void*, uint32_t, const uint32_t*, uint32_t) {},
                            0,
                            64,
                            32,
                            nullptr};
    EXPECT_EQ(Dx9ReadPixels(&m_context, &cmd), DDI_RESULT_OK);
    std::vector<std::string> calls = m_standIn->CallTexts();
    size_t scene = 0, read = 0;
    for (size_t i = 0; i < calls.size(); ++i) {
        if (calls[i].find("EndScene") != std::string::npos)
            scene = i;
        if (calls[i].find("GetRenderTargetData") != std::string::npos)
            read = i;
    }
    EXPECT_NE(scene, 0u);
    EXPECT_LT(scene, read);
    // The line list, two series and three label sets.
    EXPECT_EQ(m_standIn->CallCount("DrawPrimitiveUP"), 6u);
}

// The whole road on a device of the front end: the debug mode, samples and frees from the
// engine's graphs and the present, with the engine's own services.
class Dx9PerfHudDeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void SetUp() override {
        ASSERT_TRUE(OsSdlAcquire());
        D3d9StandInConfig config;
        config.adapters.push_back(D3d9StandInAdapterFixture(0x5333, 0x9102, D3d9StandInDriverVersion(6, 14, 11, 6921),
                                                            "Neutral Adapter"));
        m_standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        GrDeviceSetMode(m_device, GR_MODE_WINDOWED);
        ASSERT_TRUE(GrDeviceValidate(m_device));
        GrDeviceSetDefault(m_device);
    }
    void TearDown() override {
        if (m_device)
            HandleClose(m_device);
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        // The overlay's label textures went with the device.
        EXPECT_EQ(m_standIn->LiveObjects(), std::vector<std::string>{});
        Dx9BindShutdown();
        m_standIn.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        OsInputShutdown();
        OsSdlRelease();
    }
    Dx9Context* Context() { return Dx9EntryGetContext(IGrDeviceGet(m_device)->m_id); }
    void Frame() {
        m_standIn->ClearCalls();
        GrDeviceClear(m_device, 1, 0);
        GrDeviceEndFrame(m_device);
    }
    // Whether the overlay drew before the frame was presented.
    bool DrewBeforePresent() {
        std::vector<std::string> calls = m_standIn->CallTexts();
        size_t draw = calls.size(), present = calls.size();
        for (size_t i = 0; i < calls.size(); ++i) {
            if (calls[i].find("DrawPrimitiveUP") != std::string::npos && draw == calls.size())
                draw = i;
            if (calls[i].find(".Present(") != std::string::npos)
                present = i;
        }
        return draw < present && present < calls.size();
    }

    std::unique_ptr<CD3d9StandIn> m_standIn;
    HGrDevice m_device = nullptr;
};

TEST_F(Dx9PerfHudDeviceTest, GraphsReachTheOverlayAndItsKeys) {
    const char16_t* names[] = {u"one", u"two"};
    const uint32_t colors[] = {0xFFFF0000, 0xFF0000FF};
    const float range[] = {0.0f, 10.0f};
    const char16_t* toggles[] = {u"first", u"second"};
    HGrPerfGraph graph = GrPerfGraphCreate(u"Test graph", 2, names, colors, range, 2, toggles);
    uint32_t graphId = IGrPerfGraphGet(graph)->m_id;
    const float values[] = {5.0f, 20.0f};
    GrPerfGraphUpdate(graph, values);
    Frame();
    EXPECT_EQ(Context()->perfHud, nullptr);  // debug mode is off
    EXPECT_FALSE(DrewBeforePresent());

    GrDeviceSetDebugMode(m_device, GR_DEBUG_PERF_OVERLAY);
    GrPerfGraphUpdate(graph, values);
    Frame();
    CDx9PerfHud* hud = Context()->perfHud;
    ASSERT_NE(hud, nullptr);
    EXPECT_TRUE(DrewBeforePresent());
    uint32_t shown = Dx9PerfHudGetShown(hud);
    EXPECT_NE(shown, 0u);
    // Tab walks the graphs on the table (the device keeps one of frame times too).
    for (unsigned i = 0; i < 4 && Dx9PerfHudGetShown(hud) != graphId; ++i) {
        Win32WindowEvent tab = {WIN32_WINDOW_EVENT_TAB, 0, 0};
        Dx9WindowEvent(&tab, Context());
    }
    ASSERT_EQ(Dx9PerfHudGetShown(hud), graphId);
    uint32_t count = 0, cursor = 0;
    Frame();
    GrPerfGraphUpdate(graph, values);
    Frame();
    const Dx9PerfHudVertex* points = Dx9PerfHudGetPoints(hud, graphId, 1, &count, &cursor);
    ASSERT_NE(points, nullptr);
    EXPECT_EQ(cursor, 1u);
    Dx9PerfHudGraphView view{};
    ASSERT_TRUE(Dx9PerfHudGetGraph(hud, graphId, &view));
    EXPECT_EQ(points[0].y, view.rect[3]);  // 20 of 10: at the top

    // An Alt character flips a toggle of the engine's graph.
    Win32WindowEvent key = {WIN32_WINDOW_EVENT_SYS_CHAR, '1', 0};
    Dx9WindowEvent(&key, Context());
    EXPECT_EQ(IGrPerfGraphGet(graph)->m_toggleMask, 0xFFFFFFFDu);

    // A lost device presents without the overlay.
    Context()->devLost = 1;
    m_standIn->ClearCalls();
    DdiCmdPresent present = {{sizeof(present), DDI_CMD_PRESENT}, 0};
    Dx9DdiEntry(IGrDeviceGet(m_device)->m_id, sizeof(present), &present);
    EXPECT_EQ(m_standIn->CallCount("DrawPrimitiveUP"), 0u);
    Context()->devLost = 0;

    // The graph's end frees its object on the driver at the next flush.
    GrPerfGraphClose(graph);
    Frame();
    EXPECT_FALSE(Dx9PerfHudGetGraph(hud, graphId, &view));
    // Off keeps the overlay and stops its drawing.
    GrDeviceSetDebugMode(m_device, 0);
    Frame();
    EXPECT_EQ(Context()->perfHud, hud);
    EXPECT_FALSE(Dx9PerfHudIsEnabled(hud));
    EXPECT_FALSE(DrewBeforePresent());
}

}  // namespace
