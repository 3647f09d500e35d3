// A steady frame of character creation's appearance step: four pick groups of 16 model dolls
// each (64 dolls, one group active), their frame-time smoothing, fill timers and layout,
// against the same frame over 64 bare dolls. The counters give the heap allocations of one
// steady frame (none are wanted) and, after a change that re-fills the active group, the
// most cells given a new look within any 1/32 s (the limit is 1, so that a change never
// rebuilds every composite in one frame).

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Ui/Game/CharCreate/CrAppearance.h"
#include "Client/Ui/Game/CharCreate/CrContext.h"
#include "Client/Ui/Game/GmDoll.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrTimer.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextFileLoader.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrModel.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr float FRAME_SECONDS = 1.0f / 60;

uint32_t BenchAcceptEntry(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

// String files that are never there yet, answered without touching the disk.
class CBenchNoFiles : public CTextFileLoader {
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
CBenchNoFiles s_noFiles;

class CBenchCreation {
public:
    CBenchCreation() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        IoInit();
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        IGrTransformResetStacks();
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchAcceptEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrDeviceSetMode(IGrDeviceGet(m_device)->m_id, GR_MODE_WINDOWED, false);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 1280);
        GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 1024);
        IFrameCacheSetDevice(m_device);
        const std::string font = std::string(MG_FONT_FIXTURES) + "/Latin16x14_0021.fnt";
        const std::u16string wide(font.begin(), font.end());
        const char16_t* names[] = {wide.c_str()};
        const FrameFontRange ranges[] = {{0x21, 0xA1}};
        FrameFontRegister(0, 0, 0, 0, {16, 14}, 1, names, ranges, 0);
        FrameRegisterTextStyle(0, 0, 0, 0xFFF0E0C0, nullptr);
        TextSetDownloadFunc([](uint32_t) {}, 131072);
        TextSetFileLoader(&s_noFiles);
        const char16_t* paths[] = {u"BenchStrings"};
        for (uint32_t language = 0; language < 11; ++language)
            TextSetLanguageFiles(language, 1, paths);
        TextSetLanguage(0);
        IFrameSetScreenSize(1280, 1024);
        IFrameSetUnitsPerPixel(1);
        IFrameCreateRoot();
        m_top = FrameCreate(0, 0, 0, nullptr, 0, nullptr);
        FrameSetRectEx(m_top, {0, 0}, {1280, 1024}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    }
    ~CBenchCreation() {
        FrameDestroy(m_top);
        FrameLayoutPass();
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

    // One frame as the frame system runs it: frame time, timers, layout.
    static void Frame() {
        FrameTimeMsg time = {FRAME_SECONDS, FRAME_SECONDS};
        IFrameBroadcast(FRAME_MSG_FRAME_TIME, (uintptr_t)&time, 0);
        IFrameTimerRun(FRAME_SECONDS);
        FrameLayoutPass();
    }

    uint32_t Top() const { return m_top; }

private:
    PropContext* m_context;
    HGrDevice m_device = nullptr;
    DdiEntry m_previous = nullptr;
    uint32_t m_top = 0;
};

void BenchCharCreateAppearanceFrame(benchmark::State& state) {
    CBenchCreation bench;
    CrContext context;
    context.Init(0);
    context.SetState(CREATE_STATE_APPEARANCE);
    CrContext* param = &context;
    uint32_t frame = FrameCreate(bench.Top(), 0, 0, CrAppearanceProc, (uintptr_t)param, u"Appearance");
    FrameSetRectEx(frame, {0, 0}, {1280, 1024}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    uint32_t active = FrameGetChild(frame, 0);
    for (int i = 0; i < 120; ++i)
        CBenchCreation::Frame();

    // Another hair colour re-fills the active group: the new looks spread over the frames.
    CrPickState pick = {};
    FrameSendMessage(FrameGetChild(frame, 1), CR_PICK_MSG_GET_STATE, (uintptr_t)&pick, 0);
    if (pick.count > 1)
        context.SetProperty(CHAR_APPEARANCE_HAIR_COLOR, (int32_t)((pick.selected + 1) % pick.count));
    std::vector<std::pair<float, uint32_t>> fills;  // time, cells filled by then
    float now = 0;
    FrameSendMessage(active, CR_PICK_MSG_GET_STATE, (uintptr_t)&pick, 0);
    fills.push_back({now, pick.filled});
    for (int i = 0; i < 120; ++i) {
        CBenchCreation::Frame();
        now += FRAME_SECONDS;
        FrameSendMessage(active, CR_PICK_MSG_GET_STATE, (uintptr_t)&pick, 0);
        fills.push_back({now, pick.filled});
    }
    uint32_t most = 0;
    for (size_t i = 0; i < fills.size(); ++i)
        for (size_t j = i; j < fills.size() && fills[j].first - fills[i].first < CR_PICK_FILL_SECONDS - 1e-4f; ++j)
            most = std::max(most, fills[j].second - fills[i].second);

    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        CBenchCreation::Frame();
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.counters["looks per 1/32 s"] = most;
    state.counters["looks limit"] = 1;
    state.counters["within limit"] = most <= 1 ? 1 : 0;
    FrameDestroy(frame);
}

void BenchCharCreateBareDolls(benchmark::State& state) {
    CBenchCreation bench;
    for (uint32_t i = 0; i < CR_PICK_GROUPS * CR_PICK_CELLS; ++i) {
        uint32_t doll = FrameCreate(bench.Top(), 0x18200, i, GmDollProc, 0, nullptr);
        FrameSetRectEx(doll, {(float)(i % 16) * 73, (float)(i / 16) * 73}, {68, 68}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
    }
    for (int i = 0; i < 120; ++i)
        CBenchCreation::Frame();
    for (auto _ : state)
        CBenchCreation::Frame();
}

}  // namespace

BENCHMARK(BenchCharCreateAppearanceFrame)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchCharCreateBareDolls)->Unit(benchmark::kMicrosecond);

static const bool s_charCreateRatio =
    (BenchAddRatio("BenchCharCreateAppearanceFrame", "BenchCharCreateBareDolls"), true);
