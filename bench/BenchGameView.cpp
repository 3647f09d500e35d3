// The game view's helpers and its frame: BitCount32 against the compiler's population count
// and MathVecRotateAxis3 against glm's rotation about an axis, over the same inputs; and one
// steady game-view frame (update tick, frame time, prepare pass without a map), counted for
// heap blocks, against the view's budget of 50 us a frame.

#include "Base/Rtl/Bit.h"
#include "Base/Rtl/MathRect.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/ChCliContext.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/Game/GmCam.h"
#include "Client/Ui/Game/GmView.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "bench/BenchClaim.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <glm/glm.hpp>
#include <glm/gtx/rotate_vector.hpp>

#include <chrono>
#include <math.h>
#include <random>
#include <vector>

constexpr unsigned GAME_VIEW_BENCH_VALUES = 4096;
constexpr double GAME_VIEW_BENCH_BUDGET_US = 50;

namespace {

const std::vector<uint32_t>& Words() {
    static const std::vector<uint32_t> s_words = [] {
        std::vector<uint32_t> words(GAME_VIEW_BENCH_VALUES);
        std::mt19937 random(7);
        for (uint32_t& w : words)
            w = random();
        return words;
    }();
    return s_words;
}

struct Rotation {
    float v[3], k[3], angle;
};

const std::vector<Rotation>& Rotations() {
    static const std::vector<Rotation> s_rotations = [] {
        std::vector<Rotation> rotations(GAME_VIEW_BENCH_VALUES);
        std::mt19937 random(9);
        std::uniform_real_distribution<float> u(-1, 1);
        for (Rotation& r : rotations) {
            float k[3] = {u(random), u(random), u(random)};
            float len = sqrtf(k[0] * k[0] + k[1] * k[1] + k[2] * k[2]) + 1e-6f;
            r = {{u(random) * 100, u(random) * 100, u(random) * 100}, {k[0] / len, k[1] / len, k[2] / len},
                 u(random) * 3.14159265f};
        }
        return rotations;
    }();
    return s_rotations;
}

}  // namespace

static void BenchBitCount32(benchmark::State& state) {
    const std::vector<uint32_t>& words = Words();
    for (uint32_t w : words)
        if (BitCount32(w) != (unsigned)__builtin_popcount(w)) {
            state.SkipWithError("BitCount32 disagrees with the population count");
            return;
        }
    for (auto _ : state) {
        unsigned sum = 0;
        for (uint32_t w : words) {
            benchmark::DoNotOptimize(w);
            sum += BitCount32(w);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * GAME_VIEW_BENCH_VALUES);
}
BENCHMARK(BenchBitCount32);

static void BenchBuiltinPopcount(benchmark::State& state) {
    const std::vector<uint32_t>& words = Words();
    for (auto _ : state) {
        unsigned sum = 0;
        for (uint32_t w : words) {
            benchmark::DoNotOptimize(w);
            sum += (unsigned)__builtin_popcount(w);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * GAME_VIEW_BENCH_VALUES);
}
BENCHMARK(BenchBuiltinPopcount);

static void BenchMathVecRotateAxis3(benchmark::State& state) {
    const std::vector<Rotation>& rotations = Rotations();
    // Our rotation turns by −angle; glm's by +angle under the same rule.
    for (const Rotation& r : rotations) {
        float out[3];
        MathVecRotateAxis3(out, r.v, r.k, r.angle);
        glm::vec3 g = glm::rotate(glm::vec3(r.v[0], r.v[1], r.v[2]), -r.angle, glm::vec3(r.k[0], r.k[1], r.k[2]));
        if (fabsf(out[0] - g.x) > 1e-2f || fabsf(out[1] - g.y) > 1e-2f || fabsf(out[2] - g.z) > 1e-2f) {
            state.SkipWithError("MathVecRotateAxis3 disagrees with glm");
            return;
        }
    }
    for (auto _ : state) {
        float acc = 0;
        for (const Rotation& r : rotations) {
            float out[3];
            MathVecRotateAxis3(out, r.v, r.k, r.angle);
            acc += out[0] + out[1] + out[2];
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * GAME_VIEW_BENCH_VALUES);
}
BENCHMARK(BenchMathVecRotateAxis3);

static void BenchGlmRotate(benchmark::State& state) {
    const std::vector<Rotation>& rotations = Rotations();
    for (auto _ : state) {
        float acc = 0;
        for (const Rotation& r : rotations) {
            glm::vec3 g = glm::rotate(glm::vec3(r.v[0], r.v[1], r.v[2]), -r.angle, glm::vec3(r.k[0], r.k[1], r.k[2]));
            acc += g.x + g.y + g.z;
        }
        benchmark::DoNotOptimize(acc);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * GAME_VIEW_BENCH_VALUES);
}
BENCHMARK(BenchGlmRotate);

static uint32_t BenchViewProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    return FrameDefProc(hdr, wparam, lparam);
}

// The view's per-frame messages on a frame of the view's size, straight to its procedure.
static void BenchGameViewFrame(benchmark::State& state) {
    static const bool s_registered =
        (BenchClaim(PROP_SLOT_MISSION, MissionCliRegisterSlot),
         BenchClaim(PROP_SLOT_CINEMATIC, CinematicCliRegisterSlot), BenchClaim(PROP_SLOT_CHAR, CharCliRegisterSlot), true);
    (void)s_registered;
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    TimeSetRealTime(TimeGetSystemMs() * (uint64_t)10000, TimeGetSystemMs());  // the context's own clock
    IFrameCreateRoot();
    uint32_t frame = FrameCreate(0, GM_VIEW_STYLE, CONTROL_GAME_VIEW, BenchViewProc, 0, nullptr);
    FrameSetRect(frame, Vec2{0, 0}, Vec2{1280, 720});
    GmCamSetView(GmCamView{{0, 0, -800}, {300, 200, 0}, 1.0f});
    FrameMsgHdr hdr = {frame, 0, nullptr, GM_VIEW_STYLE, 0, 0};
    uint32_t report[2];
    FrameUpdateMsg update = {1.0f / 60, 1.0f / 60, report};
    FrameTimeMsg time = {1.0f / 60, 1.0f / 60};
    float elapsed = 1.0f / 60;
    auto run = [&] {
        hdr.msgId = FRAME_MSG_UPDATE;
        GmViewFrameProc(hdr, (uintptr_t)&update, 0);
        hdr.msgId = FRAME_MSG_FRAME_TIME;
        GmViewFrameProc(hdr, (uintptr_t)&time, 0);
        hdr.msgId = FRAME_MSG_PREPARE;
        GmViewFrameProc(hdr, (uintptr_t)&elapsed, 0);
    };
    run();  // the first frame may size the scratch arrays
    uint64_t allocs = 0;
    double totalUs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        auto start = std::chrono::steady_clock::now();
        run();
        totalUs += std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs_per_frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.counters["budget_share"] = state.iterations() ? totalUs / (double)state.iterations() / GAME_VIEW_BENCH_BUDGET_US : 0;
    if (allocs)
        state.SkipWithError("a steady game-view frame allocated");
    IFrameDestroyRoot();
    IFrameReleaseIds();
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
BENCHMARK(BenchGameViewFrame);

static const bool s_ratios = (BenchAddRatio("BenchBitCount32", "BenchBuiltinPopcount"),
                              BenchAddRatio("BenchMathVecRotateAxis3", "BenchGlmRotate"), true);
