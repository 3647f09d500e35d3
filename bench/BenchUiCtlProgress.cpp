// The content of 200 stat bars rebuilt in one frame (skinned and team-coloured fills, second
// levels, frame arts, overlays and rate arrows), against the same 200 bars drawn by the engine
// progress bar alone, on a device whose queues go to an entry that accepts them. The counters
// give the rebuild's share of a 60 Hz frame and the heap allocations of a steady frame, in
// which nothing is rebuilt (none are wanted).

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/Controls/UiCtlProgress.h"
#include "Engine/Controls/CtlProgress.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrContent.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr unsigned BENCH_BARS = 200;
constexpr double BENCH_FRAME_SECONDS = 1.0 / 60;

uint32_t BenchAcceptEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

// The frame system over an accepting device, with the fixture font for the bars' line height.
class CBenchBars {
public:
    explicit CBenchBars(FrameProc proc) : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        IoInit();
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        IGrTransformResetStacks();
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchAcceptEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrDeviceSetMode(IGrDeviceGet(m_device)->m_id, GR_MODE_WINDOWED, false);
        IFrameCacheSetDevice(m_device);
        const std::string font = std::string(MG_FONT_FIXTURES) + "/Latin16x14_0021.fnt";
        const std::u16string wide(font.begin(), font.end());
        const char16_t* names[] = {wide.c_str()};
        const FrameFontRange ranges[] = {{0x21, 0xA1}};
        FrameFontRegister(0, 0, 0, 0, {16, 14}, 1, names, ranges, 0);
        FrameRegisterTextStyle(0, 0, 0, 0xFFF0E0C0, nullptr);
        IFrameSetScreenSize(1280, 1080);
        IFrameSetUnitsPerPixel(1);
        IFrameCreateRoot();
        const bool look = proc == UiCtlProgressStatProc;
        for (unsigned i = 0; i < BENCH_BARS; ++i) {
            const uint32_t bar = FrameCreate(0, 0, 0, proc, 0, nullptr);
            FrameSetRect(bar, {10 + (float)(i % 5) * 250, 10 + (float)(i / 5) * 26}, {240, 18});
            FrameSendMessage(bar, CTL_PROGRESS_MSG_SET_VALUE, 10 + i % 90, 0);
            if (look) {
                FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SKIN, i % 3 ? i % 9 : UI_CTL_PROGRESS_STAT_TEAM_SKIN,
                                 0);
                FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_COLOR_ID, i % 3 ? 8 : i % 8, 0);
                FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_SECOND, i % 4 ? 100 : 95, 0);
                FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_RATE_ARROWS, (uintptr_t)(int32_t)(i % 7) - 3, 0);
                FrameSendMessage(bar, UI_CTL_PROGRESS_STAT_MSG_SET_OVERLAY_0, i % 5 == 0, 0);
            }
            m_bars.push_back(bar);
        }
        FrameLayoutPass();
        // The first rebuilds grow every array to its steady size.
        for (unsigned i = 0; i < 4; ++i)
            Rebuild();
    }
    ~CBenchBars() {
        IFrameDestroyRoot();
        IFrameReleaseIds();
        FrameFlushArtCache();
        IFrameFontReset();
        IFrameCacheSetDevice(nullptr);
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrDeviceForgetChoice();
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // Every bar's layers built again, as one frame's content tick does after a value change.
    void Rebuild() {
        for (uint32_t bar : m_bars)
            FrameInvalidate(bar);
        FrameContentTick(0);
    }
    // A frame in which nothing changed.
    static void Steady() {
        FrameLayoutPass();
        FrameContentTick(0);
    }

private:
    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
    std::vector<uint32_t> m_bars;
};

void RunRebuild(benchmark::State& state, FrameProc proc) {
    CBenchBars bars(proc);
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        bars.Rebuild();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    const uint64_t before = BenchAllocCount();
    for (unsigned i = 0; i < 8; ++i)
        CBenchBars::Steady();
    const uint64_t steadyAllocs = BenchAllocCount() - before;
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_BARS);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_BARS);
    const double frames = state.iterations() ? (double)state.iterations() : 1;
    state.counters["frame_share_%"] = 100.0 * seconds / frames / BENCH_FRAME_SECONDS;
    state.counters["steady_allocs/frame"] = (double)steadyAllocs / 8;
    if (steadyAllocs)
        state.SkipWithError("a steady frame allocated");
}

void BenchUiCtlProgressStat200(benchmark::State& state) {
    RunRebuild(state, UiCtlProgressStatProc);
}

void BenchCtlProgressPlain200(benchmark::State& state) {
    RunRebuild(state, CtlProgressProc);
}

}  // namespace

BENCHMARK(BenchUiCtlProgressStat200);
BENCHMARK(BenchCtlProgressPlain200);
static const bool s_uiCtlProgressRatio =
    (BenchAddRatio("BenchUiCtlProgressStat200", "BenchCtlProgressPlain200"), true);
