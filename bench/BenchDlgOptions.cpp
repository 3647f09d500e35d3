// The options window made with all its pages and laid out once, then destroyed, against the
// same number of bare frames made, laid out and destroyed, on a device whose queues go to an
// entry that accepts them. The counter gives the window's share of a 60 Hz frame; the ratio
// what its controls and pages cost above their frames alone. Texts stay undecoded (no string
// file is ever read), as on the first frame after start-up.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Param/Param.h"
#include "Client/Pref/PrApi.h"
#include "Client/Ui/Dialog/DlgOptGraphics.h"
#include "Client/Ui/Dialog/DlgOptions.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrCache.h"
#include "Engine/Frame/FrFont.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrLayout.h"
#include "Engine/Frame/FrModel.h"
#include "Engine/Frame/FrRect.h"
#include "Engine/Frame/FrRelation.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextFileLoader.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

namespace {

constexpr double BENCH_FRAME_SECONDS = 1.0 / 60;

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

// A display's usual list: 12 sizes at three rates and two depths.
bool BenchEnumModes(void*, uint32_t index, uint32_t* width, uint32_t* height, uint32_t* bits, uint32_t* rate) {
    static const uint32_t sizes[12][2] = {{640, 480},   {800, 600},   {1024, 768},  {1152, 864},
                                          {1280, 720},  {1280, 800},  {1280, 1024}, {1366, 768},
                                          {1440, 900},  {1600, 900},  {1680, 1050}, {1920, 1080}};
    static const uint32_t rates[3] = {60, 75, 144};
    if (index >= 12 * 3 * 2)
        return false;
    *width = sizes[index % 12][0];
    *height = sizes[index % 12][1];
    *rate = rates[index / 12 % 3];
    *bits = index / 36 ? 16 : 32;
    return true;
}

unsigned CountFrames(uint32_t frame) {
    unsigned count = 1;
    for (uint32_t child = FrameGetRelative(frame, FRAME_RELATION_FIRST_CHILD, 0); child;
         child = FrameGetRelative(frame, FRAME_RELATION_NEXT_SIBLING, child))
        count += CountFrames(child);
    return count;
}

class CBenchOptions {
public:
    CBenchOptions() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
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
        // Every language has a string file that never arrives.
        TextSetDownloadFunc([](uint32_t) {}, 131072);
        TextSetFileLoader(&s_noFiles);
        const char16_t* paths[] = {u"BenchStrings"};
        for (uint32_t language = 0; language < 11; ++language)
            TextSetLanguageFiles(language, 1, paths);
        TextSetLanguage(0);
        ParamSetFlag(PARAM_PREFRESETLOCAL, 1);
        PrefInit();
        IDlgOptGraphicsSetEnumMode(BenchEnumModes, nullptr);
        IFrameSetScreenSize(1280, 1024);
        IFrameSetUnitsPerPixel(1);
        IFrameCreateRoot();
    }
    ~CBenchOptions() {
        IDlgOptGraphicsSetEnumMode(nullptr, nullptr);
        PrefShutdown();
        ParamReset();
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

    static uint32_t MakeWindow() {
        uint32_t window = DlgOptionsCreate(0, DLG_OPTIONS_STYLE_FULL, 0);
        FrameSetRectEx(window, {100, 100}, {620, 700}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        FrameLayoutPass();
        return window;
    }

    static void MakeBare(unsigned count) {
        uint32_t top = FrameCreate(0, 0, 0, nullptr, 0, nullptr);
        FrameSetRectEx(top, {100, 100}, {620, 700}, FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        for (unsigned i = 1; i < count; ++i) {
            uint32_t frame = FrameCreate(top, 0, i, nullptr, 0, nullptr);
            FrameSetRectEx(frame, {(float)(i % 20) * 30, (float)(i / 20) * 20}, {28, 18},
                           FRAME_PLACE_LEFT | FRAME_PLACE_BOTTOM);
        }
        FrameLayoutPass();
        FrameDestroy(top);
    }

private:
    PropContext* m_context;
    HGrDevice m_device = nullptr;
    DdiEntry m_previous = nullptr;
};

unsigned s_windowFrames;

void BenchDlgOptionsCreate(benchmark::State& state) {
    CBenchOptions bench;
    {
        uint32_t window = CBenchOptions::MakeWindow();
        s_windowFrames = CountFrames(window);
        FrameDestroy(window);
    }
    double seconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        uint32_t window = CBenchOptions::MakeWindow();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        FrameDestroy(window);
        FrameLayoutPass();
    }
    state.counters["frames"] = s_windowFrames;
    state.counters["frame share %"] = state.iterations() ? seconds / (double)state.iterations() / BENCH_FRAME_SECONDS * 100 : 0;
}

void BenchDlgOptionsBareFrames(benchmark::State& state) {
    CBenchOptions bench;
    unsigned count = s_windowFrames ? s_windowFrames : 200;
    for (auto _ : state)
        CBenchOptions::MakeBare(count);
    state.counters["frames"] = count;
}

}  // namespace

BENCHMARK(BenchDlgOptionsCreate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchDlgOptionsBareFrames)->Unit(benchmark::kMicrosecond);

static const bool s_dlgOptionsRatio = (BenchAddRatio("BenchDlgOptionsCreate", "BenchDlgOptionsBareFrames"), true);
