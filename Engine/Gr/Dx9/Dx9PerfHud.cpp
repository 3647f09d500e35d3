#include "Engine/Gr/Dx9/Dx9PerfHud.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/OsWindow.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/StrConv.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrId.h"

#include <math.h>
#include <stdio.h>

constexpr uint32_t PERF_HUD_LINE_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr uint32_t PERF_HUD_QUAD_FVF = D3DFVF_XYZRHW | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr uint32_t PERF_HUD_WHITE = 0xFFFFFFFF;
constexpr uint32_t PERF_HUD_GREY = 0xFF7F7F7F;
constexpr uint32_t PERF_HUD_TOGGLE_OFF = 0xFFC0C0C0;
constexpr int PERF_HUD_ROW = 16;  // texel rows a label, and the legend's pixels a series
constexpr int PERF_HUD_TOGGLE_ROW = 20;
// The back buffer's width left of the graph's right edge (value labels and legend).
constexpr uint32_t PERF_HUD_MARGIN = 192;
constexpr uint32_t PERF_HUD_MAX_TOGGLES = 32;
constexpr uint32_t PERF_HUD_VALUE_LABELS = 10;
constexpr unsigned PERF_HUD_LABEL_BYTES = 256;

struct DxPerfLabels {
    IDirect3DTexture9* texture;
    uint32_t height;
    TArray<Dx9PerfHudQuadVertex> quads;
};

struct DxPerfSeries {
    TArray<Dx9PerfHudVertex> points;
    uint32_t cursor = 0;
};

struct DxPerfGraph {
    uint32_t layoutSize[2];
    float rect[4];  // left, bottom, right, top
    DxPerfLabels labels[DX9_PERF_HUD_LABEL_SETS];
    uint32_t graphId;
    float range[2];
    TArray<uint32_t> colors;
    uint32_t toggleMask;
    uint32_t relayout;
    uint32_t toggleCount;
    DxPerfSeries* series;  // colors.Count() of them
    TArray<Dx9PerfHudVertex> lines;
    bool laidOut;
    bool fits;  // the last layout found room for the graph, its legend and its toggles
};

class CDx9PerfHud {
public:
    uint32_t shown = 0;
    Dx9Context* context = nullptr;
    TArray<DxPerfGraph*> graphs{64};
    uint32_t enabled = 1;
};

static uint32_t PowerOfTwo(uint32_t value) {
    uint32_t p = 1;
    while (p < value)
        p <<= 1;
    return p;
}

// n strings, 16 texel rows each, white with the text's coverage as alpha; null when the
// texture cannot be made.
static IDirect3DTexture9* MakeLabels(IDirect3DDevice9* device, const char16_t* const* texts, uint32_t count,
                                     uint32_t* height) {
    *height = PowerOfTwo(count * PERF_HUD_ROW);
    IDirect3DTexture9* texture = nullptr;
    if (FAILED(device->CreateTexture(DX9_PERF_HUD_LABEL_WIDTH, *height, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                     &texture)))
        return nullptr;
    TArray<uint8_t> coverage;
    coverage.SetCountZero(DX9_PERF_HUD_LABEL_WIDTH * *height);
    for (uint32_t i = 0; i < count; ++i) {
        char text[PERF_HUD_LABEL_BYTES];
        StrUtf16ToUtf8(text, sizeof(text), texts[i] ? texts[i] : u"");
        OsTextRender(DX9_PERF_HUD_FACE, DX9_PERF_HUD_FONT_HEIGHT, text, coverage.Ptr(), DX9_PERF_HUD_LABEL_WIDTH,
                     (int)*height, DX9_PERF_HUD_LABEL_WIDTH, 0, PERF_HUD_ROW * (int)i);
    }
    D3DLOCKED_RECT locked;
    if (FAILED(texture->LockRect(0, &locked, nullptr, 0))) {
        texture->Release();
        return nullptr;
    }
    for (uint32_t y = 0; y < *height; ++y) {
        uint32_t* row = (uint32_t*)((uint8_t*)locked.pBits + (size_t)y * (size_t)locked.Pitch);
        const uint8_t* source = coverage.Ptr() + (size_t)y * DX9_PERF_HUD_LABEL_WIDTH;
        for (uint32_t x = 0; x < DX9_PERF_HUD_LABEL_WIDTH; ++x)
            row[x] = 0x00FFFFFFu | (uint32_t)source[x] << 24;
    }
    texture->UnlockRect(0);
    return texture;
}

static void Line(TArray<Dx9PerfHudVertex>* lines, float x0, float y0, float x1, float y1, uint32_t color) {
    lines->Add(Dx9PerfHudVertex{x0, y0, 0.0f, 1.0f, color});
    lines->Add(Dx9PerfHudVertex{x1, y1, 0.0f, 1.0f, color});
}

static void Box(TArray<Dx9PerfHudVertex>* lines, float left, float top, float right, float bottom, uint32_t color) {
    Line(lines, left, top, right, top, color);
    Line(lines, right, top, right, bottom, color);
    Line(lines, right, bottom, left, bottom, color);
    Line(lines, left, bottom, left, top, color);
}

// Label index of a set at (x, y): a 128 x 16 quad over its texel rows. Positions sit half a
// pixel up and left so that texels land on pixels.
static void Quad(DxPerfLabels* labels, float x, float y, uint32_t index, uint32_t color) {
    if (!labels->texture)
        return;
    float x0 = x - 0.5f, y0 = y - 0.5f;
    float x1 = x0 + (float)DX9_PERF_HUD_LABEL_WIDTH, y1 = y0 + (float)PERF_HUD_ROW;
    float v0 = (float)(index * PERF_HUD_ROW) / (float)labels->height;
    float v1 = (float)((index + 1) * PERF_HUD_ROW) / (float)labels->height;
    const Dx9PerfHudQuadVertex corners[6] = {
        {x0, y0, 0.0f, 1.0f, color, 0.0f, v0}, {x1, y0, 0.0f, 1.0f, color, 1.0f, v0},
        {x0, y1, 0.0f, 1.0f, color, 0.0f, v1}, {x1, y0, 0.0f, 1.0f, color, 1.0f, v0},
        {x1, y1, 0.0f, 1.0f, color, 1.0f, v1}, {x0, y1, 0.0f, 1.0f, color, 0.0f, v1},
    };
    labels->quads.Add(corners, 6);
}

static void MakeValueLabels(IDirect3DDevice9* device, DxPerfGraph* graph) {
    float minimum = graph->range[0], maximum = graph->range[1];
    const char* format = fmod(maximum - minimum, 10.0) < 0.01 ? "%0.0f" : "%0.2f";
    char16_t texts[PERF_HUD_VALUE_LABELS][17];
    const char16_t* pointers[PERF_HUD_VALUE_LABELS];
    for (uint32_t k = 1; k <= PERF_HUD_VALUE_LABELS; ++k) {
        char text[17];
        snprintf(text, sizeof(text), format, (double)(minimum + (maximum - minimum) * (float)k / 10.0f));
        StrUtf8ToUtf16(texts[k - 1], 17, text);
        pointers[k - 1] = texts[k - 1];
    }
    DxPerfLabels* labels = &graph->labels[DX9_PERF_HUD_VALUES];
    labels->texture = MakeLabels(device, pointers, PERF_HUD_VALUE_LABELS, &labels->height);
}

// Lays the graph out for a back buffer of width x height. A buffer too narrow for the
// graph's margin, or too low for the titles, the legend and the toggles, leaves the graph
// undrawn: its width would wrap below zero and its boxes leave the buffer.
static void Layout(DxPerfGraph* graph, IDirect3DDevice9* device, uint32_t width, uint32_t height) {
    bool resized = !graph->laidOut || width != graph->layoutSize[0] || height != graph->layoutSize[1];
    graph->layoutSize[0] = width;
    graph->layoutSize[1] = height;
    graph->relayout = 0;
    graph->laidOut = true;
    uint32_t seriesCount = graph->colors.Count();
    uint32_t h = (uint32_t)((uint64_t)height * 60 / 100);
    uint32_t top = (height - h) / 2;
    uint64_t legendEnd64 = (uint64_t)top + (uint64_t)PERF_HUD_ROW * seriesCount;
    uint64_t extent = graph->toggleCount
                          ? legendEnd64 + (uint64_t)PERF_HUD_TOGGLE_ROW * (1 + (uint64_t)graph->toggleCount)
                          : legendEnd64;
    graph->fits = width >= PERF_HUD_MARGIN + 2 && top >= (uint32_t)PERF_HUD_ROW && extent <= height;
    for (DxPerfLabels& labels : graph->labels)
        labels.quads.Clear();
    graph->lines.Clear();
    if (!graph->fits) {
        for (uint32_t i = 0; i < seriesCount; ++i) {
            graph->series[i].points.Clear();
            graph->series[i].cursor = 0;
        }
        return;
    }

    uint32_t w = width - PERF_HUD_MARGIN;
    uint32_t left = 4, right = 4 + w, bottom = top + h;
    graph->rect[0] = (float)left;
    graph->rect[1] = (float)bottom;
    graph->rect[2] = (float)right;
    graph->rect[3] = (float)top;
    if (resized) {
        for (uint32_t i = 0; i < seriesCount; ++i) {
            DxPerfSeries& series = graph->series[i];
            series.points.SetCount(w / 2);
            for (uint32_t j = 0; j < w / 2; ++j)
                series.points[j] = Dx9PerfHudVertex{(float)(4 + 2 * j), (float)bottom, 0.0f, 1.0f, graph->colors[i]};
            series.cursor = 0;
        }
    }

    Box(&graph->lines, (float)left, (float)top, (float)right, (float)bottom, PERF_HUD_WHITE);
    for (uint32_t i = 1; i < 10; ++i) {
        float y = (float)(top + h * i / 10);
        Line(&graph->lines, 5.0f, y, (float)right, y, PERF_HUD_GREY);
    }

    if (!graph->labels[DX9_PERF_HUD_VALUES].texture)
        MakeValueLabels(device, graph);
    for (uint32_t k = 1; k <= PERF_HUD_VALUE_LABELS; ++k)
        Quad(&graph->labels[DX9_PERF_HUD_VALUES], (float)(right + 1),
             (float)(bottom - h * k / 10) - (float)(PERF_HUD_ROW / 2), k - 1, PERF_HUD_WHITE);

    float boxLeft = (float)(width - 124), boxRight = (float)(width - 4), textX = (float)(width - 122);
    uint32_t legendEnd = top + PERF_HUD_ROW * seriesCount;
    Box(&graph->lines, boxLeft, (float)top, boxRight, (float)legendEnd, PERF_HUD_WHITE);
    for (uint32_t i = 0; i < seriesCount; ++i)
        Quad(&graph->labels[DX9_PERF_HUD_SERIES], textX, (float)(top + PERF_HUD_ROW * i), i, graph->colors[i]);

    Quad(&graph->labels[DX9_PERF_HUD_TITLES], (float)left, (float)(top - PERF_HUD_ROW), 0, PERF_HUD_WHITE);
    Quad(&graph->labels[DX9_PERF_HUD_TITLES], textX, (float)(top - PERF_HUD_ROW), 1, PERF_HUD_WHITE);
    if (!graph->toggleCount)
        return;
    uint32_t toggleTop = legendEnd + PERF_HUD_TOGGLE_ROW;
    uint32_t toggleEnd = toggleTop + PERF_HUD_TOGGLE_ROW * graph->toggleCount;
    Box(&graph->lines, boxLeft, (float)toggleTop, boxRight, (float)toggleEnd, PERF_HUD_WHITE);
    Quad(&graph->labels[DX9_PERF_HUD_TITLES], textX, (float)(toggleTop - PERF_HUD_ROW), 2, PERF_HUD_WHITE);
    for (uint32_t j = 0; j < graph->toggleCount; ++j) {
        float x = textX, y = (float)(toggleTop + PERF_HUD_TOGGLE_ROW * j + 2);
        bool on = (graph->toggleMask >> j & 1) != 0;
        Box(&graph->lines, x, y, x + 16.0f, y + 16.0f, PERF_HUD_WHITE);
        if (on) {
            Line(&graph->lines, x + 3.0f, y + 8.0f, x + 7.0f, y + 12.0f, PERF_HUD_WHITE);
            Line(&graph->lines, x + 7.0f, y + 12.0f, x + 13.0f, y + 4.0f, PERF_HUD_WHITE);
        }
        Quad(&graph->labels[DX9_PERF_HUD_TOGGLES], x + 20.0f, y, j, on ? PERF_HUD_WHITE : PERF_HUD_TOGGLE_OFF);
    }
}

static void DestroyGraph(DxPerfGraph* graph) {
    for (DxPerfLabels& labels : graph->labels)
        if (labels.texture)
            labels.texture->Release();
    delete[] graph->series;
    delete graph;
}

static DxPerfGraph* CreateGraph(IDirect3DDevice9* device, uint32_t graphId, const char16_t* title,
                                uint32_t seriesCount, const char16_t* const* seriesNames, const uint32_t* seriesColors,
                                const float range[2], uint32_t toggleCount, const char16_t* const* toggleNames,
                                uint32_t toggleMask) {
    DxPerfGraph* graph = new DxPerfGraph();
    graph->graphId = graphId;
    graph->range[0] = range[0];
    graph->range[1] = range[1];
    graph->colors.Add(seriesColors, seriesCount);
    graph->toggleMask = toggleMask;
    graph->toggleCount = toggleCount < PERF_HUD_MAX_TOGGLES ? toggleCount : PERF_HUD_MAX_TOGGLES;
    DxPerfLabels* labels = graph->labels;
    labels[DX9_PERF_HUD_SERIES].texture =
        MakeLabels(device, seriesNames, seriesCount, &labels[DX9_PERF_HUD_SERIES].height);
    if (graph->toggleCount)
        labels[DX9_PERF_HUD_TOGGLES].texture =
            MakeLabels(device, toggleNames, graph->toggleCount, &labels[DX9_PERF_HUD_TOGGLES].height);
    const char16_t* titles[3] = {title, u"Legend", u"Toggles"};
    labels[DX9_PERF_HUD_TITLES].texture = MakeLabels(device, titles, 3, &labels[DX9_PERF_HUD_TITLES].height);
    graph->series = new DxPerfSeries[seriesCount];
    return graph;
}

static DxPerfGraph* GraphAt(const CDx9PerfHud* hud, uint32_t index) {
    return index < hud->graphs.Count() ? hud->graphs[index] : nullptr;
}

// Steps the shown index until an entry holds a graph or the walk is back where it began;
// 0 when the table holds none.
static void SelectNext(CDx9PerfHud* hud, bool backwards) {
    uint32_t count = hud->graphs.Count();
    if (!count) {
        hud->shown = 0;
        return;
    }
    uint32_t start = hud->shown < count ? hud->shown : 0;
    uint32_t index = start;
    do {
        index = backwards ? (index ? index - 1 : count - 1) : (index + 1 < count ? index + 1 : 0);
    } while (index != start && !hud->graphs[index]);
    hud->shown = hud->graphs[index] ? index : 0;
}

CDx9PerfHud* Dx9PerfHudCreate(Dx9Context* context) {
    CDx9PerfHud* hud = new CDx9PerfHud;
    hud->context = context;
    return hud;
}

void Dx9PerfHudSetEnabled(CDx9PerfHud* hud, bool enabled) {
    hud->enabled = enabled ? 1 : 0;
}

void Dx9PerfHudDestroy(CDx9PerfHud* hud) {
    if (!hud)
        return;
    for (uint32_t i = 0; i < hud->graphs.Count(); ++i)
        if (hud->graphs[i])
            DestroyGraph(hud->graphs[i]);
    delete hud;
}

uint32_t Dx9PerfHudSetDebugMode(Dx9Context* context, const void* record) {
    DdiCmdSetDebugMode cmd = DdiRead<DdiCmdSetDebugMode>(record);
    ASSERT(context->device);
    if (context->devLost)
        return DDI_RESULT_DEVICE_LOST;
    if (cmd.debugOn) {
        if (!context->perfHud)
            context->perfHud = Dx9PerfHudCreate(context);
        else
            Dx9PerfHudSetEnabled(context->perfHud, true);
    } else if (context->perfHud) {
        Dx9PerfHudSetEnabled(context->perfHud, false);
    }
    return DDI_RESULT_OK;
}

uint32_t Dx9PerfHudSampleCommand(Dx9Context* context, const void* record) {
    DdiCmdPerfGraph cmd = DdiRead<DdiCmdPerfGraph>(record);
    Dx9PerfHudSample(context, cmd.graphId, cmd.values);
    return DDI_RESULT_OK;
}

void Dx9PerfHudSample(Dx9Context* context, uint32_t graphId, const float* values) {
    CDx9PerfHud* hud = context->perfHud;
    if (!hud)
        return;
    // Ids come from the engine's id manager: 0 and the invalid id name no graph.
    ASSERT(graphId && graphId != DDI_INVALID_ID);
    if (hud->graphs.Count() < graphId + 1) {
        uint32_t old = hud->graphs.Count();
        hud->graphs.SetCount(graphId + 1);
        for (uint32_t i = old; i <= graphId; ++i)
            hud->graphs[i] = nullptr;
    }
    DxPerfGraph* graph = hud->graphs[graphId];
    if (!graph) {
        const char16_t* title = nullptr;
        uint32_t seriesCount = 0, toggleCount = 0, toggleMask = 0;
        const char16_t* const* seriesNames = nullptr;
        const char16_t* const* toggleNames = nullptr;
        const uint32_t* seriesColors = nullptr;
        float range[2] = {0.0f, 0.0f};
        const IGrDdiServices& services = Dx9Services();
        services.perfGraphGetData(graphId, &title, &seriesCount, &seriesNames, &seriesColors, range, &toggleCount,
                                  &toggleNames, &toggleMask);
        if (!seriesCount)
            return;
        graph = CreateGraph(context->device, graphId, title, seriesCount, seriesNames, seriesColors, range, toggleCount,
                            toggleNames, toggleMask);
        hud->graphs[graphId] = graph;
        services.idMarkCreated(context->devIndex, DDI_ID_PERF_GRAPH, graphId);
    }
    uint32_t seriesCount = graph->colors.Count();
    if (!seriesCount || !graph->series[0].points.Count() || graph->series[0].cursor >= graph->series[0].points.Count())
        return;
    float minimum = graph->range[0], maximum = graph->range[1];
    float top = graph->rect[3], bottom = graph->rect[1];
    for (uint32_t i = 0; i < seriesCount; ++i) {
        DxPerfSeries& series = graph->series[i];
        float t = (values[i] - minimum) / (maximum - minimum);
        // A value off the range, or no range at all, stays on the graph's edges.
        if (!(t >= 0.0f))
            t = 0.0f;
        if (t > 1.0f)
            t = 1.0f;
        series.points[series.cursor].y = top + (bottom - top) * (1.0f - t);
        if (++series.cursor >= series.points.Count())
            series.cursor = 0;
    }
}

void Dx9PerfHudFreeGraph(Dx9Context* context, uint32_t graphId) {
    CDx9PerfHud* hud = context->perfHud;
    if (!hud)
        return;
    DxPerfGraph* graph = GraphAt(hud, graphId);
    if (!graph)
        return;
    DestroyGraph(graph);
    hud->graphs[graphId] = nullptr;
    if (hud->shown == graphId)
        SelectNext(hud, false);
}

void Dx9PerfHudCycle(CDx9PerfHud* hud, bool backwards) {
    SelectNext(hud, backwards);
}

void Dx9PerfHudChar(CDx9PerfHud* hud, uint32_t character) {
    DxPerfGraph* graph = GraphAt(hud, hud->shown);
    if (!graph)
        return;
    uint32_t bit;
    if (character >= '0' && character <= '9')
        bit = character - '0';
    else if (character >= 'a' && character <= 'v')
        bit = 10 + character - 'a';
    else
        return;
    graph->toggleMask ^= 1u << bit;
    graph->relayout = 1;
    Dx9Services().perfGraphSetToggleMask(graph->graphId, graph->toggleMask);
}

void Dx9PerfHudDraw(CDx9PerfHud* hud, Dx9Context* context) {
    if (!hud->enabled)
        return;
    if (!GraphAt(hud, hud->shown))
        SelectNext(hud, false);
    DxPerfGraph* graph = GraphAt(hud, hud->shown);
    if (!graph)
        return;
    IDirect3DDevice9* device = context->device;
    uint32_t width = context->backBufferDesc.Width, height = context->backBufferDesc.Height;
    if (!graph->laidOut || graph->relayout || width != graph->layoutSize[0] || height != graph->layoutSize[1])
        Layout(graph, device, width, height);
    if (!graph->fits)
        return;
    if (FAILED(device->BeginScene()))
        return;
    DX9_CHECK(device->SetFVF(PERF_HUD_LINE_FVF));
    if (graph->lines.Count() >= 2)
        DX9_CHECK(device->DrawPrimitiveUP(D3DPT_LINELIST, graph->lines.Count() / 2, graph->lines.Ptr(),
                                          sizeof(Dx9PerfHudVertex)));
    for (uint32_t i = 0; i < graph->colors.Count(); ++i) {
        const TArray<Dx9PerfHudVertex>& points = graph->series[i].points;
        if (points.Count() >= 2)
            DX9_CHECK(device->DrawPrimitiveUP(D3DPT_LINESTRIP, points.Count() - 1, points.Ptr(),
                                              sizeof(Dx9PerfHudVertex)));
    }
    DX9_CHECK(device->SetFVF(PERF_HUD_QUAD_FVF));
    // The label textures go on stage 0 behind the texture module's back: it binds afresh.
    Dx9UnbindTextures(context);
    static const Dx9PerfHudLabelSet s_order[] = {DX9_PERF_HUD_VALUES, DX9_PERF_HUD_TITLES, DX9_PERF_HUD_SERIES,
                                                 DX9_PERF_HUD_TOGGLES};
    for (Dx9PerfHudLabelSet set : s_order) {
        const DxPerfLabels& labels = graph->labels[set];
        if (!labels.texture || !labels.quads.Count())
            continue;
        DX9_CHECK(device->SetTexture(0, labels.texture));
        DX9_CHECK(device->DrawPrimitiveUP(D3DPT_TRIANGLELIST, labels.quads.Count() / 3, labels.quads.Ptr(),
                                          sizeof(Dx9PerfHudQuadVertex)));
    }
    DX9_CHECK(device->EndScene());
}

uint32_t Dx9PerfHudGetShown(const CDx9PerfHud* hud) {
    return hud->shown;
}

bool Dx9PerfHudIsEnabled(const CDx9PerfHud* hud) {
    return hud->enabled != 0;
}

bool Dx9PerfHudGetGraph(const CDx9PerfHud* hud, uint32_t graphId, Dx9PerfHudGraphView* view) {
    const DxPerfGraph* graph = GraphAt(hud, graphId);
    if (!graph)
        return false;
    view->layoutSize[0] = graph->layoutSize[0];
    view->layoutSize[1] = graph->layoutSize[1];
    for (unsigned i = 0; i < 4; ++i)
        view->rect[i] = graph->rect[i];
    view->toggleMask = graph->toggleMask;
    view->seriesCount = graph->colors.Count();
    view->toggleCount = graph->toggleCount;
    for (unsigned i = 0; i < DX9_PERF_HUD_LABEL_SETS; ++i) {
        view->labels[i] = graph->labels[i].texture;
        view->quads[i] = graph->labels[i].quads.Ptr();
        view->quadVertexCount[i] = graph->labels[i].quads.Count();
    }
    view->lines = graph->lines.Ptr();
    view->lineVertexCount = graph->lines.Count();
    return true;
}

const Dx9PerfHudVertex* Dx9PerfHudGetPoints(const CDx9PerfHud* hud, uint32_t graphId, uint32_t series,
                                            uint32_t* count, uint32_t* cursor) {
    const DxPerfGraph* graph = GraphAt(hud, graphId);
    if (!graph || series >= graph->colors.Count())
        return nullptr;
    *count = graph->series[series].points.Count();
    *cursor = graph->series[series].cursor;
    return graph->series[series].points.Ptr();
}
