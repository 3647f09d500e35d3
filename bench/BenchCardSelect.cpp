// One animated frame of a ten-card selector with four in view: the turn-in settled, the
// pointer moving over the row (its pick every frame) and the highlight following it. Time
// per frame as a share of a 16.7 ms frame, and the heap allocations of one steady frame
// (none are wanted).

#include "Client/Ui/UiCardSelect.h"

#include "bench/BenchAlloc.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

class QuietSink : public IUiCardSelectSink {
public:
    void OnCardNotify(uint32_t, uint32_t, uint32_t) override { ++told; }
    void OnCardSound(uint32_t) override { ++told; }
    uint64_t told = 0;
};

void BenchCardSelectFrame(benchmark::State& state) {
    const UiCardSelectParams params = {0.6f, 0.6f, -0.2f, 0.0f, 1.0f, 4};
    QuietSink sink;
    CUiCardSelect select(params, &sink);
    for (uint32_t i = 0; i < 10; ++i)
        select.AddCard(i != 3);
    select.LayoutPath(1280, 720);
    select.SelectQuiet(5);
    const UiCardPointer away = {false, 0, false, -1};
    for (int frame = 0; frame < 200; ++frame)
        select.Animate(1.0f / 60, away);
    const float aspect = 1280.0f / 720;
    float x = -0.6f;
    uint64_t allocs = 0;
    auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        x = x > 0.6f ? -0.6f : x + 0.01f;
        uint64_t before = BenchAllocCount();
        UiCardPointer pointer = {true, x, false, select.Pick(x, 0, aspect)};
        select.Animate(1.0f / 60, pointer);
        allocs += BenchAllocCount() - before;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    double perFrame = state.iterations() ? seconds / (double)state.iterations() : 0;
    state.counters["frameShare"] = perFrame / (1.0 / 60);
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    benchmark::DoNotOptimize(sink.told);
}
BENCHMARK(BenchCardSelectFrame);

}  // namespace
