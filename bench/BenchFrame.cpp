// A broadcast to 1,000 and 10,000 registered frames, deliveries per second, beside a plain
// loop that calls the same frame procedure through a vector of the same frames; both also
// report the heap allocations of one broadcast (none are wanted).

#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <vector>

constexpr uint32_t BENCH_UI_MSG = 0x10000042;

static uint64_t s_deliveries;

static uint32_t CountingProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    if (hdr.msgId == BENCH_UI_MSG) {
        s_deliveries += wparam + 1;
        return 1;
    }
    return FrameDefProc(hdr, wparam, lparam);
}

// A frame system of its own, with frames under the root registered for the message.
class CBenchFrames {
public:
    explicit CBenchFrames(unsigned count) {
        IFrameCreateRoot();
        for (unsigned i = 0; i < count; ++i) {
            uint32_t id = FrameCreate(0, 0, i, CountingProc, 0, nullptr);
            FrameRegisterMessage(id, BENCH_UI_MSG);
            m_ids.push_back(id);
        }
    }
    ~CBenchFrames() {
        IFrameDestroyRoot();
        IFrameReleaseIds();
    }

    const std::vector<uint32_t>& Ids() const { return m_ids; }

private:
    std::vector<uint32_t> m_ids;
};

template <class Work>
static void RunDeliveries(benchmark::State& state, unsigned count, Work work) {
    s_deliveries = 0;
    work();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        work();
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    benchmark::DoNotOptimize(s_deliveries);
    state.SetItemsProcessed((int64_t)(state.iterations() * count));
    state.SetBytesProcessed((int64_t)(state.iterations() * count));
    state.counters["allocs/iter"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

static void BenchFrameBroadcast(benchmark::State& state) {
    unsigned count = (unsigned)state.range(0);
    CBenchFrames frames(count);
    RunDeliveries(state, count, [] { FrameBroadcastMessage(BENCH_UI_MSG, 0, 0); });
}

// The same procedure for the same frames, each with the header a delivery gives it.
static void BenchFrameProcLoop(benchmark::State& state) {
    unsigned count = (unsigned)state.range(0);
    CBenchFrames frames(count);
    struct Target {
        FrameProc proc;
        FrameMsgHdr hdr;
    };
    std::vector<Target> targets;
    for (uint32_t id : frames.Ids()) {
        Frame* frame = IFrameGet(id);
        FrameClass* slot = frame->msg.m_classes[0];
        targets.push_back({slot->proc, {id, BENCH_UI_MSG, &slot->param, frame->style, slot->flags, 0}});
    }
    RunDeliveries(state, count, [&targets] {
        for (const Target& target : targets)
            target.proc(target.hdr, 0, 0);
    });
}

BENCHMARK(BenchFrameBroadcast)->Arg(1000)->Arg(10000);
BENCHMARK(BenchFrameProcLoop)->Arg(1000)->Arg(10000);

static const bool s_frameRatios = (BenchAddRatio("BenchFrameBroadcast/1000", "BenchFrameProcLoop/1000"),
                                   BenchAddRatio("BenchFrameBroadcast/10000", "BenchFrameProcLoop/10000"), true);
