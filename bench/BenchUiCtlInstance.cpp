// 100,000 frame messages through a game window's object (the frame procedure made from the
// window-object template, its dispatcher and the virtual operations) against a frame
// procedure with a plain switch calling the same handlers, each message passed on to the
// default procedure in both. The ratio is what the window-object base costs a message; no
// message may allocate.

#include "Client/Ui/Controls/UiCtlInstance.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

constexpr unsigned BENCH_UI_MESSAGES = 100000;
// A window's usual traffic: moves, ticks, timers, drawing, and messages it does not answer.
static const uint32_t BENCH_UI_IDS[] = {FRAME_MSG_MOUSE_MOVE, FRAME_MSG_UPDATE,      FRAME_MSG_TIMER,
                                        FRAME_MSG_RENDER_CONTENT, FRAME_MSG_TEXT_STYLE, FRAME_MSG_MOUSE_UP,
                                        FRAME_MSG_LAYOUT,    FRAME_MSG_HIT_TEST};
constexpr unsigned BENCH_UI_ID_COUNT = sizeof(BENCH_UI_IDS) / sizeof(BENCH_UI_IDS[0]);

static uint64_t s_handled;

static void HandleMove(uintptr_t w) { s_handled += w + 1; }
static void HandleUpdate(uintptr_t w) { s_handled += w + 2; }
static void HandleTimer(uintptr_t w) { s_handled += w + 3; }
static void HandleDraw(uintptr_t w) { s_handled += w + 4; }
static void HandleButton(uintptr_t w) { s_handled += w + 5; }
static void HandleLayout(uintptr_t w) { s_handled += w + 6; }

class CBenchWindow : public UiCtlInstance {
public:
    void OnFrameMouseMove(uintptr_t w) override { HandleMove(w); }
    void OnFrameUpdate(uintptr_t w) override { HandleUpdate(w); }
    void OnFrameTimer(uintptr_t w) override { HandleTimer(w); }
    void OnFrameDraw(uintptr_t w) override { HandleDraw(w); }
    void OnFrameMouseButton(uintptr_t w) override { HandleButton(w); }
    void OnFrameLayout(uintptr_t w) override { HandleLayout(w); }
};

static uint32_t BenchSwitchProc(const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam) {
    switch (hdr.msgId) {
    case FRAME_MSG_MOUSE_MOVE: HandleMove(wparam); break;
    case FRAME_MSG_UPDATE: HandleUpdate(wparam); break;
    case FRAME_MSG_TIMER: HandleTimer(wparam); break;
    case FRAME_MSG_RENDER_CONTENT: HandleDraw(wparam); break;
    case FRAME_MSG_MOUSE_UP: HandleButton(wparam); break;
    case FRAME_MSG_LAYOUT: HandleLayout(wparam); break;
    default: break;
    }
    FrameDefProc(hdr, wparam, lparam);
    return 0;
}

// One frame of the procedure in a frame system of its own; the messages go to the frame's
// top class as the framework delivers them.
static void RunMessages(benchmark::State& state, FrameProc proc) {
    IFrameCreateRoot();
    Frame* frame = IFrameGet(FrameCreate(0, 0, 1, proc, 0, nullptr));
    s_handled = 0;
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        for (unsigned i = 0; i < BENCH_UI_MESSAGES; ++i)
            IFrameSendMessage(frame, BENCH_UI_IDS[i % BENCH_UI_ID_COUNT], i & 1, 0);
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    benchmark::DoNotOptimize(s_handled);
    state.SetItemsProcessed((int64_t)(state.iterations() * BENCH_UI_MESSAGES));
    state.counters["allocs/iter"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    IFrameDestroyRoot();
    IFrameReleaseIds();
}

static void BenchUiCtlInstanceDispatch(benchmark::State& state) {
    RunMessages(state, UiCtlInstanceProc<CBenchWindow>);
}

static void BenchUiPlainSwitch(benchmark::State& state) {
    RunMessages(state, BenchSwitchProc);
}

BENCHMARK(BenchUiCtlInstanceDispatch);
BENCHMARK(BenchUiPlainSwitch);

static const bool s_uiCtlRatio = (BenchAddRatio("BenchUiCtlInstanceDispatch", "BenchUiPlainSwitch"), true);
