// The loading screen's per-frame tick while 2,000 tracked files download: each 60 Hz frame
// some files receive bytes, the figures are gathered from all 2,000 and handed to the screen
// through its progress source, and the screen's tick rebuilds its texts at most every 100 ms.
// Against gathering the same figures with no screen up. The counters give the tick's share of
// a 16.7 ms frame and the heap allocations of a steady frame (figures unchanged), which must
// be none.

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Download/DnTrack.h"
#include "Client/Ui/Loading/LdFrame.h"
#include "Client/Ui/Loading/LdTestTexts.h"
#include "Engine/Frame/FrApi.h"
#include "Engine/Frame/FrFrame.h"
#include "Engine/Frame/FrMsg.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr unsigned BENCH_FILES = 2000;
constexpr unsigned BENCH_FILE_BYTES = 48 * 1024;
constexpr uint32_t BENCH_FRAME_MS = 17;
constexpr double BENCH_FRAME_SECONDS = 1.0 / 60;

struct BenchFile {
    uint32_t size;
    uint32_t received;
};

// The tracked files, as the download's tracking sees them.
struct BenchDownload {
    std::vector<BenchFile> files;
    unsigned next = 0;
    uint32_t changes = 0;

    BenchDownload() : files(BENCH_FILES) {
        for (unsigned i = 0; i < BENCH_FILES; ++i)
            files[i] = {BENCH_FILE_BYTES + (i % 7) * 1024, 0};
    }
    // One frame's arrivals: a few files get a chunk each; finished files start over, so the
    // download never ends however long the run.
    void Arrive() {
        for (unsigned k = 0; k < 4; ++k) {
            BenchFile& f = files[next];
            next = (next + 1) % BENCH_FILES;
            f.received = f.received >= f.size ? 0 : f.received + 1024;
        }
        ++changes;
    }
    void Gather(DownloadProgress* out) const {
        uint64_t total = 0, received = 0;
        uint32_t remaining = 0;
        for (const BenchFile& f : files) {
            total += f.size;
            received += f.received < f.size ? f.received : f.size;
            remaining += f.received < f.size;
        }
        out->percent = (unsigned)(received * 100 / total);
        out->value = (uint32_t)(received * 4096 / total);
        out->kind = 2;
        out->bytes = received;
        out->rate = 250 * 1024;
        out->filesRemaining = remaining;
        out->changeCode = changes;
    }
};

BenchDownload* s_download;

void BenchSource(DownloadProgress* out) { s_download->Gather(out); }

// The frame system and the screen's texts in a context of their own, on a clock the run
// advances a 60 Hz frame at a time; the download's tracking keeps its marks in an archive of
// the run's own.
class CBenchLoading {
public:
    explicit CBenchLoading(bool screen) {
        IoInit();
        m_folder = std::filesystem::temp_directory_path() / ("BenchLoading." + std::to_string(::getpid()));
        std::filesystem::create_directories(m_folder);
        const std::string path = (m_folder / "Tn.dat").string();
        const std::u16string wide(path.begin(), path.end());
        m_archive = FileOpenArchive(wide.c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
        if (m_archive)
            FileSetDefaultArchive(m_archive);
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_texts.Load();
        IFrameCreateRoot();
        s_download = &m_download;
        LdFrameSetProgressSource(BenchSource);
        if (screen && m_archive) {
            LdFrameInfo info = {0, 0, 0};
            m_frame = FrameCreate(0, FRAME_STYLE_FILL, 0, LdFrameProc, (uintptr_t)&info, nullptr);
        }
        // The first frames grow every text to its steady size.
        for (unsigned i = 0; i < 16; ++i)
            Frame();
    }
    ~CBenchLoading() {
        if (m_frame)
            FrameDestroy(m_frame);
        LdFrameSetProgressSource(nullptr);
        s_download = nullptr;
        IFrameDestroyRoot();
        IFrameReleaseIds();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
        if (m_archive) {
            FileSetDefaultArchive(nullptr);
            HandleClose(m_archive);
        }
        std::filesystem::remove_all(m_folder);
    }
    bool Valid() const { return m_frame != 0; }

    void Frame(bool arrive = true) {
        if (arrive)
            m_download.Arrive();
        TimeAdvance(BENCH_FRAME_MS);
        if (m_frame) {
            IFrameBroadcast(FRAME_MSG_FRAME_TIME, 0, 0);
        } else {
            DownloadProgress progress;
            BenchSource(&progress);
            benchmark::DoNotOptimize(progress);
        }
    }

private:
    std::filesystem::path m_folder;
    HArchive m_archive = nullptr;
    PropContext* m_context = nullptr;
    LdTestTexts m_texts;
    BenchDownload m_download;
    uint32_t m_frame = 0;
};

void RunFrames(benchmark::State& state, bool screen) {
    CBenchLoading loading(screen);
    if (screen && !loading.Valid()) {
        state.SkipWithError("the loading screen was not made");
        return;
    }
    double seconds = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        loading.Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
    // Steady frames: time passes, the figures stay. The last change waits out its 100 ms first.
    for (unsigned i = 0; i < 8; ++i)
        loading.Frame(false);
    const uint64_t before = BenchAllocCount();
    for (unsigned i = 0; i < 30; ++i)
        loading.Frame(false);
    const uint64_t steadyAllocs = BenchAllocCount() - before;
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_FILES);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_FILES * sizeof(BenchFile));
    const double frames = state.iterations() ? (double)state.iterations() : 1;
    state.counters["frame_share_%"] = 100.0 * seconds / frames / BENCH_FRAME_SECONDS;
    state.counters["steady_allocs/frame"] = (double)steadyAllocs / 30;
    if (steadyAllocs)
        state.SkipWithError("a steady frame allocated");
}

void BenchLoadingTick2000(benchmark::State& state) { RunFrames(state, true); }

void BenchLoadingFigures2000(benchmark::State& state) { RunFrames(state, false); }

}  // namespace

BENCHMARK(BenchLoadingTick2000);
BENCHMARK(BenchLoadingFigures2000);
static const bool s_loadingRatio = (BenchAddRatio("BenchLoadingTick2000", "BenchLoadingFigures2000"), true);
