// One frame of the pre-game screen with eight character slots: the per-frame update (camera
// glide, composites, the slot models and their lighting) and the render step (the orbit,
// listener, projection and the chapter scene). Time per frame as a share of a 16.7 ms frame,
// and the heap allocations of one steady frame (none are wanted).
//
// The character cards' portrait pass on a device that takes every request: 40 characters
// against 8 in the same run (the eight targets bound the work, so the ratio should stay near
// 1), with the allocations of a steady pass (none are wanted) and, apart, of the device's
// frame end that closes each.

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
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceCaps.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrTransform.h"
#include "Client/Ui/Char/UiChSelector.h"
#include "Client/Ui/Char/UiChSelectList.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextFileLoader.h"
#include "bench/BenchAlloc.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr double BENCH_FRAME_SECONDS = 1.0 / 60;
constexpr unsigned SLOTS = 8;

// String files that never arrive, answered without touching the disk: the selection frame the
// pre-game hosts asks for its texts.
class CBenchNoStrings : public CTextFileLoader {
public:
    uint32_t GetArchiveFileId(const char16_t*) override { return 0; }
    void* Open(const char16_t*) override { return nullptr; }
    bool IsReadDone(void*) override { return false; }
    const uint8_t* ReadAll(void*, unsigned* bytes) override {
        *bytes = 0;
        return nullptr;
    }
    void ReleaseData(void*, const uint8_t*) override {}
    void Close(void*) override {}
};
CBenchNoStrings s_noStrings;

void UseNoStrings() {
    TextSetDownloadFunc([](uint32_t) {}, 131072);
    TextSetFileLoader(&s_noStrings);
    const char16_t* paths[] = {u"BenchStrings"};
    for (uint32_t language = 0; language < 11; ++language)
        TextSetLanguageFiles(language, 1, paths);
    TextSetLanguage(0);
}

void BenchPregameFrame(benchmark::State& state) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    IoInit();
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    TimeSetRealTime(133000000000000000ull, 0);
    IGrTransformResetStacks();
    UseNoStrings();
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

uint32_t AcceptEverything(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

// A selector of count characters, each with a preview.
uint32_t MakeCards(unsigned count) {
    uint32_t root = IFrameGetId(IFrameGetRoot());
    uint32_t selector = FrameCreate(root, 0, 21 + count, UiChSelectorProc, 0, u"Selector");
    FrameSetRect(selector, {0, 0}, {1280, 1024});
    for (unsigned i = 0; i < count; ++i) {
        UiChEntry entry;
        char16_t name[4] = {(char16_t)(u'A' + i / 26), (char16_t)(u'a' + i % 26), 0, 0};
        UiChNameCopy(entry.name, name);
        UiChModel* model = UiChModel::Create();
        model->AddRef();
        UiChSelectorAdd add = {&entry, model};
        FrameSendMessage(selector, UI_CH_SELECTOR_MSG_ADD, (uintptr_t)&add, 0);
        model->Release();
    }
    return selector;
}

void BenchPortraitPass(benchmark::State& state) {
    PropContext* context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
    PropContextSet(context);
    IoInit();
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    TimeSetRealTime(133000000000000000ull, 0);
    IGrTransformResetStacks();
    DdiEntry previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, AcceptEverything);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    IGrDeviceSetMode(IGrDeviceGet(device)->m_id, GR_MODE_WINDOWED, false);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 1280);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 1024);
    GrDeviceSetModeMetric(device, GR_MODE_WINDOWED, GR_METRIC_CAPS, 0x100000);
    IFrameSetScreenSize(1280, 1024);
    IFrameSetUnitsPerPixel(1);
    IFrameCreateRoot();
    {
        const uint32_t few = MakeCards(8), many = MakeCards(40);
        float dt = 1.0f / 60;
        // The pass, then the frame's end (the device's own per-frame work, counted apart).
        uint64_t allocs = 0, endAllocs = 0;
        auto pass = [&](uint32_t selector) {
            uint64_t count = BenchAllocCount();
            IFrameSendMessage(IFrameGet(selector), FRAME_MSG_PREPARE, (uintptr_t)&dt, 0);
            allocs += BenchAllocCount() - count;
            count = BenchAllocCount();
            GrDeviceEndFrame(nullptr);
            endAllocs += BenchAllocCount() - count;
        };
        for (int i = 0; i < 30; ++i) {
            pass(few);
            pass(many);
        }
        allocs = endAllocs = 0;
        UiChSelectorStats before8, before40;
        UiChSelectorGetStats(few, &before8);
        UiChSelectorGetStats(many, &before40);
        double seconds[2] = {};
        for (auto _ : state) {
            auto start = std::chrono::steady_clock::now();
            pass(few);
            auto middle = std::chrono::steady_clock::now();
            pass(many);
            seconds[0] += std::chrono::duration<double>(middle - start).count();
            seconds[1] += std::chrono::duration<double>(std::chrono::steady_clock::now() - middle).count();
        }
        UiChSelectorStats after8, after40;
        UiChSelectorGetStats(few, &after8);
        UiChSelectorGetStats(many, &after40);
        double n = state.iterations() ? (double)state.iterations() : 1;
        state.counters["ratio40to8"] = seconds[0] > 0 ? seconds[1] / seconds[0] : 0;
        state.counters["frameShare40"] = seconds[1] / n / BENCH_FRAME_SECONDS;
        state.counters["portraits/frame8"] = (double)(after8.portraitsDrawn - before8.portraitsDrawn) / n;
        state.counters["portraits/frame40"] = (double)(after40.portraitsDrawn - before40.portraitsDrawn) / n;
        state.counters["allocs/pass"] = (double)allocs / (2 * n);
        state.counters["frameEndAllocs"] = (double)endAllocs / (2 * n);
        FrameDestroy(few);
        FrameDestroy(many);
    }
    IFrameDestroyRoot();
    IFrameReleaseIds();
    HandleClose(device);
    IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, previous);
    IGrDeviceForgetChoice();
    IGrTransformResetStacks();
    TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}
BENCHMARK(BenchPortraitPass);

}  // namespace
