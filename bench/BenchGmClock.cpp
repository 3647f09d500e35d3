// The radial recharge clocks: 64 clocks (as many as the skill bars show at once) advanced by
// one frame each, rebuilding their fans into their vertex sets, against copying the same
// vertex bytes with memcpy; with the heap allocations a steady frame asks for (there should
// be none) and the most vertices a clock wrote (at most 15).

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Client/Ui/Game/GmClock.h"
#include "Engine/Gr/GrDynaset.h"
#include "Engine/Gr/GrId.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

namespace {

constexpr unsigned CLOCKS = 64;
constexpr float FRAME = 1.0f / 60;
constexpr size_t VERTEX_BYTES = 24;

const bool s_ratio = (BenchAddRatio("BenchGmClockAdvance", "BenchGmClockMemcpy"), true);

void BenchGmClockAdvance(benchmark::State& state) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    GmClock clocks[CLOCKS];
    const float rect[4] = {0, 0, 32, 32};
    HandleRec* models[CLOCKS];
    for (unsigned i = 0; i < CLOCKS; ++i) {
        GmClockInit(&clocks[i], 1.0f + (float)i * 0.5f);
        models[i] = GmClockSetRect(&clocks[i], rect);
    }
    // Past the vertex arrays' first growth.
    for (unsigned i = 0; i < CLOCKS; ++i)
        GmClockSet(&clocks[i], 0, clocks[i].total);
    uint64_t allocs = 0;
    unsigned most = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        for (GmClock& clock : clocks)
            if (!GmClockAdvance(&clock, FRAME))
                GmClockSet(&clock, 0, clock.total);
        allocs += BenchAllocCount() - before;
        for (GmClock& clock : clocks) {
            unsigned n = static_cast<CIGrDynaset*>(HandleGetObject(clock.vertices, GR_DYNASET_ACCESS_KEY))->m_vertexCount;
            most = n > most ? n : most;
        }
    }
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.counters["max vertices"] = (double)most;
    state.SetItemsProcessed((int64_t)state.iterations() * CLOCKS);
    state.SetBytesProcessed((int64_t)state.iterations() * CLOCKS * GM_CLOCK_MAX_VERTICES * (int64_t)VERTEX_BYTES);
    for (unsigned i = 0; i < CLOCKS; ++i) {
        HandleClose(models[i]);
        GmClockRelease(&clocks[i]);
    }
    IGrIdShutdown();
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

void BenchGmClockMemcpy(benchmark::State& state) {
    BenchRunMemcpy(state, 2 * CLOCKS * GM_CLOCK_MAX_VERTICES * VERTEX_BYTES);
}

}  // namespace

BENCHMARK(BenchGmClockAdvance);
BENCHMARK(BenchGmClockMemcpy);
