#pragma once
// Performance counters and graphs. The graphics modules and the drivers add to running
// counters; every frame end records them, so a counter can be read per frame, for the last
// frame or over the last second. A graph is a line graph the driver draws: the engine gives
// it series and sends it a sample whenever it likes.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/Handle.h"
#include "Engine/Gr/GrId.h"

#include <stdint.h>

enum : uint32_t {
    GR_COUNTER_RENDER_CALLS = 0,  // device model-drawing calls
    GR_COUNTER_MODELS_GATHERED = 1,
    GR_COUNTER_DRAW_CALLS = 2,
    GR_COUNTER_FONT_CHECKS = 3,
    GR_COUNTER_FRAMES = 4,
    GR_COUNTER_LIGHTS_BOUND = 5,
    GR_COUNTER_MATERIALS = 6,
    GR_COUNTER_MATERIAL_PASSES = 7,
    GR_COUNTER_MODELS_SUBMITTED = 8,
    GR_COUNTER_GRID_CULLS = 9,
    GR_COUNTER_SUBMODELS_EXAMINED = 10,
    GR_COUNTER_SUBMODELS_GATHERED = 11,
    GR_COUNTER_TRIANGLES = 12,
    GR_COUNTER_VERTICES = 13,
    GR_COUNTER_VERTICES_HARDWARE_TRANSFORM = 14,
    GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM = 15,
    GR_COUNTER_VIDMEM_RESOURCES = 16,
    GR_COUNTER_VIDMEM_TOTAL = 17,
    GR_COUNTERS = 18,
};

// N newest record, O oldest kept, P the one before N, C the running counters.
enum : uint32_t {
    GR_PERIOD_AVERAGE = 0,     // per frame over the kept window: (N - O + F/2) / F
    GR_PERIOD_CURRENT = 1,     // so far in this frame: C - N
    GR_PERIOD_LAST_FRAME = 2,  // N - P, 0 with one record
    GR_PERIOD_WINDOW = 3,      // N - O
    GR_PERIOD_TOTAL = 4,       // N
    GR_PERIODS = 5,
};


// The kept window reaches back this far (plus the one record just older).
constexpr uint32_t GR_PERF_WINDOW_MS = 1000;
constexpr uint32_t GR_PERF_TOGGLES = 32;

// Driver-fed counters only (2, 6, 7, 14-17); any other stops. Returns the amount.
uint32_t IGrPerfAddCounter(uint32_t counter, uint32_t amount);
// Adds to any counter; for the engine's own modules.
void IGrPerfCount(uint32_t counter, uint32_t amount);
// The counts of one model's queueing in one call: one model gathered, its submodels examined
// and gathered, and the triangles and vertices gathered.
void IGrPerfCountQueued(uint32_t examined, uint32_t gathered, uint32_t triangles, uint32_t vertices);
// Period 0 reads 0 while the window holds no frame yet.
uint32_t GrPerfGetCounter(uint32_t counter, uint32_t period);
// Called by the device at the end of every frame, after the present.
void GrPerfFrameEnd();
// Frees the frame records and zeroes the counters; the next use starts afresh at the current
// time. For exit and tests.
void IGrPerfShutdown();
// Records in the kept window, the oldest included.
unsigned IGrPerfGetRecordCount();

typedef HandleRec* HGrPerfGraph;

constexpr uint32_t GR_PERF_GRAPH_ACCESS_KEY = HandleKey("grpg");

class CGrPerfGraph : public CGrIdObject {
public:
    CGrPerfGraph(const char16_t* title, uint32_t seriesCount, const char16_t* const* seriesNames,
                 const uint32_t* seriesColors, const float range[2], uint32_t toggleCount,
                 const char16_t* const* toggleNames);
    ~CGrPerfGraph() override;

    char16_t* m_title;
    TArray<char16_t*> m_seriesNames;
    TArray<uint32_t> m_seriesColors;  // ARGB
    float m_range[2];                 // minimum, maximum
    TArray<char16_t*> m_toggleNames;
    uint32_t m_toggleMask;  // all set at creation
    TArray<float> m_values;  // the latest sample, one per series
};

// range may be null for 0 to 1. At most 32 toggles.
HGrPerfGraph GrPerfGraphCreate(const char16_t* title, uint32_t seriesCount, const char16_t* const* seriesNames,
                               const uint32_t* seriesColors, const float* range, uint32_t toggleCount,
                               const char16_t* const* toggleNames);
// The same object without a handle, with one reference for the caller.
CGrPerfGraph* GrPerfGraphCreateObject(const char16_t* title, uint32_t seriesCount,
                                      const char16_t* const* seriesNames, const uint32_t* seriesColors,
                                      const float* range, uint32_t toggleCount, const char16_t* const* toggleNames);
void GrPerfGraphClose(HGrPerfGraph graph);
// Takes one float per series and queues the sample on the default device, which must exist.
void GrPerfGraphUpdate(HGrPerfGraph graph, const float* values);
void GrPerfGraphUpdateObject(CGrPerfGraph* graph, const float* values);
CGrPerfGraph* IGrPerfGraphGet(HGrPerfGraph graph);

// Driver services. A graph id no longer in use yields counts of 0 and nothing else.
void IGrPerfGraphGetData(uint32_t graphId, const char16_t** title, uint32_t* seriesCount,
                         const char16_t* const** seriesNames, const uint32_t** seriesColors, float range[2],
                         uint32_t* toggleCount, const char16_t* const** toggleNames, uint32_t* toggleMask);
void IGrPerfGraphSetToggleMask(uint32_t graphId, uint32_t mask);
