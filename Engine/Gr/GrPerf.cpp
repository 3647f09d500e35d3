#include "Engine/Gr/GrPerf.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"

#include <string.h>

#define GRPERF_CHECK(expr, text) ((expr) ? (void)0 : AssertFail(text, ASSERT_FILE, __LINE__))

namespace {

struct FrameRecord {
    FrameRecord* next;
    uint32_t counter[GR_COUNTERS];
    uint32_t timeMs;
};

}  // namespace

static uint32_t s_counter[GR_COUNTERS];

// The kept window, oldest first; records taken off it wait on the spare list.
static FrameRecord* s_head;
static FrameRecord* s_tail;
static FrameRecord* s_beforeTail;  // P: the record before the newest, null with one record
static unsigned s_recordCount;
static FrameRecord* s_spare;

// Graphs by driver id, so a driver asking after a freed id learns it is gone.
static TArray<CGrPerfGraph*> s_graphs;

static void FramesStart() {
    FrameRecord* record = new FrameRecord;
    record->next = nullptr;
    memset(record->counter, 0, sizeof(record->counter));
    record->timeMs = TimeGetMs();
    s_head = s_tail = record;
    s_beforeTail = nullptr;
    s_recordCount = 1;
}

static void FramesEnsure() {
    if (!s_head)
        FramesStart();
}

uint32_t IGrPerfAddCounter(uint32_t counter, uint32_t amount) {
    GRPERF_CHECK((counter == GR_COUNTER_DRAW_CALLS) || (counter == GR_COUNTER_MATERIALS) ||
                     (counter == GR_COUNTER_MATERIAL_PASSES) || (counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) ||
                     (counter == GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) || (counter == GR_COUNTER_VIDMEM_RESOURCES) ||
                     (counter == GR_COUNTER_VIDMEM_TOTAL),
                 "(counter == GR_COUNTER_DRAW_CALLS) || (counter == GR_COUNTER_MATERIALS) || "
                 "(counter == GR_COUNTER_MATERIAL_PASSES) || (counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) || "
                 "(counter == GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) || (counter == GR_COUNTER_VIDMEM_RESOURCES) || "
                 "(counter == GR_COUNTER_VIDMEM_TOTAL)");
    s_counter[counter] += amount;
    return amount;
}

void IGrPerfCount(uint32_t counter, uint32_t amount) {
    GRPERF_CHECK(counter < GR_COUNTERS, "counter < GR_COUNTERS");
    s_counter[counter] += amount;
}

void IGrPerfCountQueued(uint32_t examined, uint32_t gathered, uint32_t triangles, uint32_t vertices) {
    s_counter[GR_COUNTER_MODELS_GATHERED] += 1;
    s_counter[GR_COUNTER_SUBMODELS_EXAMINED] += examined;
    s_counter[GR_COUNTER_SUBMODELS_GATHERED] += gathered;
    s_counter[GR_COUNTER_TRIANGLES] += triangles;
    s_counter[GR_COUNTER_VERTICES] += vertices;
}

uint32_t GrPerfGetCounter(uint32_t counter, uint32_t period) {
    GRPERF_CHECK(counter < GR_COUNTERS, "counter < GR_COUNTERS");
    GRPERF_CHECK(period < GR_PERIODS, "period < GR_PERIODS");
    FramesEnsure();
    uint32_t newest = s_tail->counter[counter];
    uint32_t oldest = s_head->counter[counter];
    switch (period) {
    case GR_PERIOD_AVERAGE: {
        uint32_t frames = s_tail->counter[GR_COUNTER_FRAMES] - s_head->counter[GR_COUNTER_FRAMES];
        // Before the first frame end there is nothing to average over.
        if (!frames)
            return 0;
        return (newest - oldest + frames / 2) / frames;
    }
    case GR_PERIOD_CURRENT:
        return s_counter[counter] - newest;
    case GR_PERIOD_LAST_FRAME:
        return s_beforeTail ? newest - s_beforeTail->counter[counter] : 0;
    case GR_PERIOD_WINDOW:
        return newest - oldest;
    case GR_PERIOD_TOTAL:
        return newest;
    }
    ASSERT_SWITCH(period);
}

void GrPerfFrameEnd() {
    FramesEnsure();
    s_counter[GR_COUNTER_FRAMES] += 1;
    GRPERF_CHECK(s_counter[GR_COUNTER_FRAMES] == s_tail->counter[GR_COUNTER_FRAMES] + 1,
                 "counter[GR_COUNTER_FRAMES] == m_frameList.Tail()->counter[GR_COUNTER_FRAMES] + 1");
    FrameRecord* record = s_spare;
    if (record)
        s_spare = record->next;
    else
        record = new FrameRecord;
    record->next = nullptr;
    memcpy(record->counter, s_counter, sizeof(s_counter));
    uint32_t now = TimeGetMs();
    record->timeMs = now;
    s_tail->next = record;
    s_beforeTail = s_tail;
    s_tail = record;
    ++s_recordCount;

    // Keep the newest record that is at least a second old as the oldest; the clock wraps,
    // so ages are differences.
    while (s_head->next && now - s_head->next->timeMs >= GR_PERF_WINDOW_MS) {
        FrameRecord* old = s_head;
        s_head = old->next;
        old->next = s_spare;
        s_spare = old;
        --s_recordCount;
    }
    if (s_head == s_tail)
        s_beforeTail = nullptr;
}

static void FreeList(FrameRecord* record) {
    while (record) {
        FrameRecord* next = record->next;
        delete record;
        record = next;
    }
}

void IGrPerfShutdown() {
    FreeList(s_head);
    FreeList(s_spare);
    s_head = s_tail = s_beforeTail = s_spare = nullptr;
    s_recordCount = 0;
    memset(s_counter, 0, sizeof(s_counter));
}

unsigned IGrPerfGetRecordCount() {
    FramesEnsure();
    return s_recordCount;
}

static char16_t* DupRequired(const char16_t* text, const char* what) {
    GRPERF_CHECK(text, what);
    return StrDup(text);
}

CGrPerfGraph::CGrPerfGraph(const char16_t* title, uint32_t seriesCount, const char16_t* const* seriesNames,
                           const uint32_t* seriesColors, const float range[2], uint32_t toggleCount,
                           const char16_t* const* toggleNames)
    : m_title(nullptr), m_toggleMask(0xFFFFFFFF) {
    GRPERF_CHECK(title, "title");
    GRPERF_CHECK(seriesCount, "seriesCount");
    GRPERF_CHECK(seriesNames, "seriesName");
    GRPERF_CHECK(seriesColors, "seriesColor");
    GRPERF_CHECK(toggleCount <= GR_PERF_TOGGLES, "toggleCount <= 32");
    GRPERF_CHECK(!toggleCount || toggleNames, "toggleName");
    m_title = StrDup(title);
    m_seriesNames.SetCount(seriesCount);
    for (uint32_t i = 0; i < seriesCount; ++i)
        m_seriesNames[i] = DupRequired(seriesNames[i], "seriesName");
    m_seriesColors.Add(seriesColors, seriesCount);
    m_range[0] = range ? range[0] : 0.0f;
    m_range[1] = range ? range[1] : 1.0f;
    m_toggleNames.SetCount(toggleCount);
    for (uint32_t i = 0; i < toggleCount; ++i)
        m_toggleNames[i] = DupRequired(toggleNames[i], "toggleName");
    m_values.SetCountZero(seriesCount);

    IGrIdObjectAssignId(this, DDI_ID_PERF_GRAPH);
    if (m_id >= s_graphs.Count()) {
        unsigned old = s_graphs.Count();
        s_graphs.SetCount(m_id + 1);
        for (unsigned i = old; i <= m_id; ++i)
            s_graphs[i] = nullptr;
    }
    s_graphs[m_id] = this;
}

CGrPerfGraph::~CGrPerfGraph() {
    if (m_id < s_graphs.Count())
        s_graphs[m_id] = nullptr;
    MemFree(m_title);
    for (unsigned i = 0; i < m_seriesNames.Count(); ++i)
        MemFree(m_seriesNames[i]);
    for (unsigned i = 0; i < m_toggleNames.Count(); ++i)
        MemFree(m_toggleNames[i]);
    // The id object's destruction then frees the id and tells the drivers that made a graph.
}

CGrPerfGraph* GrPerfGraphCreateObject(const char16_t* title, uint32_t seriesCount,
                                      const char16_t* const* seriesNames, const uint32_t* seriesColors,
                                      const float* range, uint32_t toggleCount, const char16_t* const* toggleNames) {
    CGrPerfGraph* graph =
        new CGrPerfGraph(title, seriesCount, seriesNames, seriesColors, range, toggleCount, toggleNames);
    graph->IncRef();
    return graph;
}

HGrPerfGraph GrPerfGraphCreate(const char16_t* title, uint32_t seriesCount, const char16_t* const* seriesNames,
                               const uint32_t* seriesColors, const float* range, uint32_t toggleCount,
                               const char16_t* const* toggleNames) {
    CGrPerfGraph* graph =
        new CGrPerfGraph(title, seriesCount, seriesNames, seriesColors, range, toggleCount, toggleNames);
    return HandleCreate(graph, "HGrPerfGraph", GR_PERF_GRAPH_ACCESS_KEY);
}

void GrPerfGraphClose(HGrPerfGraph graph) {
    HandleClose(graph);
}

CGrPerfGraph* IGrPerfGraphGet(HGrPerfGraph graph) {
    CGrPerfGraph* ptr = static_cast<CGrPerfGraph*>(HandleGetObject(graph, GR_PERF_GRAPH_ACCESS_KEY));
    ASSERT(ptr);
    return ptr;
}

void GrPerfGraphUpdateObject(CGrPerfGraph* graph, const float* values) {
    ASSERT(graph);
    ASSERT(values);
    memcpy(graph->m_values.Ptr(), values, graph->m_values.Bytes());
    CGrDevice* device = IGrDeviceGet(nullptr);
    DdiCmdPerfGraph cmd;
    cmd.hdr.size = sizeof(cmd);
    cmd.hdr.type = DDI_CMD_PERF_GRAPH;
    cmd.graphId = graph->m_id;
    cmd.values = graph->m_values.Ptr();
    GrDeviceQueueAppendCopy(device, 2, &cmd, sizeof(cmd));
}

void GrPerfGraphUpdate(HGrPerfGraph graph, const float* values) {
    GrPerfGraphUpdateObject(IGrPerfGraphGet(graph), values);
}

void IGrPerfGraphGetData(uint32_t graphId, const char16_t** title, uint32_t* seriesCount,
                         const char16_t* const** seriesNames, const uint32_t** seriesColors, float range[2],
                         uint32_t* toggleCount, const char16_t* const** toggleNames, uint32_t* toggleMask) {
    CGrPerfGraph* graph = graphId < s_graphs.Count() ? s_graphs[graphId] : nullptr;
    if (!graph) {
        *seriesCount = 0;
        *toggleCount = 0;
        return;
    }
    *title = graph->m_title;
    *seriesCount = graph->m_seriesNames.Count();
    *seriesNames = graph->m_seriesNames.Ptr();
    *seriesColors = graph->m_seriesColors.Ptr();
    range[0] = graph->m_range[0];
    range[1] = graph->m_range[1];
    *toggleCount = graph->m_toggleNames.Count();
    *toggleNames = graph->m_toggleNames.Ptr();
    *toggleMask = graph->m_toggleMask;
}

void IGrPerfGraphSetToggleMask(uint32_t graphId, uint32_t mask) {
    CGrPerfGraph* graph = static_cast<CGrPerfGraph*>(IGrIdGetObject(DDI_ID_PERF_GRAPH, graphId));
    graph->m_toggleMask = mask;
}
