// One frame of the pre-game screen with eight character slots: the per-frame update (camera
// glide, composites, the slot models and their lighting) and the render step (the orbit,
// listener, projection and the chapter scene). Time per frame as a share of a 16.7 ms frame,
// and the heap allocations of one steady frame (none are wanted).

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Char/UiChModel.h"
#include "Client/Ui/Char/UiChSelect.h"
#include "Client/Ui/Char/UiChSummary.h"
#include "Client/Ui/Pregame/UiPregame.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrTransform.h"
#include "bench/BenchAlloc.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr double BENCH_FRAME_SECONDS = 1.0 / 60;
constexpr unsigned SLOTS = 8;

void BenchPregameFrame(benchmark::State& state) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    IoInit();
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    TimeSetRealTime(133000000000000000ull, 0);
    IGrTransformResetStacks();
    ParamSetFlag(PARAM_PREFRESETLOCAL, 1);
    PrefInit();
    IFrameSetScreenSize(1280, 1024);
    IFrameSetUnitsPerPixel(1);
    IFrameCreateRoot();
    {
        uint32_t frame = FrameCreate(0, 0x80, 5, UiPregameFrameProc, 0, u"UiPregame");
        uint32_t select = FrameGetChild(frame, UI_PREGAME_CHILD_CHAR_SELECT);
        const char16_t* names[SLOTS] = {u"A", u"B", u"C", u"D", u"E", u"F", u"G", u"H"};
        for (const char16_t* name : names) {
            UiChSummary summary;
            UiChModel* model = UiChModel::Create();
            model->AddRef();
            UiChSelectAddSlot add{&summary, model, name, false};
            FrameNotify(select, UI_CH_SELECT_NOTIFY_ADD_SLOT, (uintptr_t)&add, 0);
            model->Release();
        }
        FrameNotify(select, UI_CH_SELECT_NOTIFY_SELECT, (uintptr_t)u"C", 0);
        float dt = 1.0f / 60;
        for (int i = 0; i < 120; ++i) {
            IFrameSendMessage(IFrameGet(frame), FRAME_MSG_PREPARE, (uintptr_t)&dt, 0);
            IFrameSendMessage(IFrameGet(frame), FRAME_MSG_RENDER_3D, (uintptr_t)&dt, 0);
        }
        uint64_t allocs = 0;
        double seconds = 0;
        for (auto _ : state) {
            uint64_t before = BenchAllocCount();
            auto start = std::chrono::steady_clock::now();
            IFrameSendMessage(IFrameGet(frame), FRAME_MSG_PREPARE, (uintptr_t)&dt, 0);
            IFrameSendMessage(IFrameGet(frame), FRAME_MSG_RENDER_3D, (uintptr_t)&dt, 0);
            seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            allocs += BenchAllocCount() - before;
        }
        double n = state.iterations() ? (double)state.iterations() : 1;
        state.counters["frameShare"] = seconds / n / BENCH_FRAME_SECONDS;
        state.counters["allocs/frame"] = (double)allocs / n;
        FrameDestroy(frame);
    }
    PrefShutdown();
    ParamReset();
    IFrameDestroyRoot();
    IFrameReleaseIds();
    IGrTransformResetStacks();
    TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
BENCHMARK(BenchPregameFrame);

}  // namespace
