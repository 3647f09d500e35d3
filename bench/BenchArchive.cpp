#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Exe/ExeFile.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <fcntl.h>
#include <filesystem>
#include <random>
#include <stdlib.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

constexpr uint32_t BENCH_READ_FILES = 1024;
constexpr uint32_t BENCH_READ_BYTES = 4096;
constexpr uint32_t BENCH_SMALL_STORES = 10000;
constexpr uint32_t BENCH_SMALL_BYTES = 64;
constexpr uint32_t BENCH_OPEN_ENTRIES = 50000;

// Made on first use and removed with all its archives when the program ends. A plain
// array: the removal runs after the program's static objects may have gone.
static char s_benchDir[] = "/tmp/BenchArchive.XXXXXX";

static void BenchDirRemove() {
    std::error_code error;
    std::filesystem::remove_all(s_benchDir, error);
}

static std::string BenchDir() {
    static const bool s_made = [] {
        if (!mkdtemp(s_benchDir))
            abort();
        atexit(BenchDirRemove);
        return true;
    }();
    (void)s_made;
    return s_benchDir;
}

static std::u16string Wide(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

// The figures are wall-clock rates: the work runs on the I/O workers.
// Closing lets the file objects go on a worker; the next open of the path waits for that.
static void WaitClosed() {
    while (IoPerfCounterGet(IOPERF_FILE_OBJECTS))
        std::this_thread::yield();
}

static std::vector<uint8_t> ReadPayload() {
    std::vector<uint8_t> bytes((size_t)BENCH_READ_FILES * BENCH_READ_BYTES);
    std::mt19937 random(7);
    for (uint8_t& b : bytes)
        b = (uint8_t)random();
    return bytes;
}

// The archive of BENCH_READ_FILES streams of 4 KiB each, stored as they are.
static ExeFile* OpenReadArchive() {
    IoInit();
    std::vector<uint8_t> payload = ReadPayload();
    std::string path = BenchDir() + "/read.dat";
    ExeFile* archive = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    if (!archive)
        abort();
    ExeFileArchiveSetAutoFlush(archive, false);
    for (uint32_t i = 0; i < BENCH_READ_FILES; ++i)
        ExeFileArchiveWriteFile(archive, i + 1, 0, &payload[(size_t)i * BENCH_READ_BYTES], BENCH_READ_BYTES,
                                FILE_STORE_AS_IS, nullptr);
    ExeFileArchiveSetAutoFlush(archive, true);
    ExeFileArchiveWaitCommitted(archive);
    return archive;
}

// archive is read inside the loop: other threads only see the first one's set-up there.
static void ReadArchiveLoop(benchmark::State& state, ExeFile* const& archive) {
    std::mt19937 random(1 + (unsigned)state.thread_index());
    for (auto _ : state) {
        uint32_t id = random() % BENCH_READ_FILES + 1;
        uintptr_t opened = 0;
        if (!ExeFileArchiveOpenFile(archive, id, 0, FILE_OPEN_READ, &opened))
            abort();
        uint32_t bytes;
        void* data = ExeFileArchiveReadStream(opened, &bytes);
        if (bytes != BENCH_READ_BYTES)
            abort();
        benchmark::DoNotOptimize(data);
        ExeFileFreeData(data);
        ExeFileArchiveCloseFile(archive, id, 0, &opened);
    }
    state.SetBytesProcessed(state.iterations() * BENCH_READ_BYTES);
}

static void BenchArchiveRead4k(benchmark::State& state) {
    ExeFile* archive = OpenReadArchive();
    ReadArchiveLoop(state, archive);
    ExeFileArchiveRelease(archive);
    WaitClosed();
}

static int WritePlainFile() {
    std::vector<uint8_t> payload = ReadPayload();
    std::string path = BenchDir() + "/plain.dat";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, payload.data(), payload.size()) != (ssize_t)payload.size())
        abort();
    return fd;
}

static void PreadLoop(benchmark::State& state, const int& fd) {
    std::vector<uint8_t> buffer(BENCH_READ_BYTES);
    std::mt19937 random(1 + (unsigned)state.thread_index());
    for (auto _ : state) {
        off_t offset = (off_t)(random() % BENCH_READ_FILES) * BENCH_READ_BYTES;
        if (pread(fd, buffer.data(), BENCH_READ_BYTES, offset) != BENCH_READ_BYTES)
            abort();
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * BENCH_READ_BYTES);
}

static void BenchPread4k(benchmark::State& state) {
    int fd = WritePlainFile();
    PreadLoop(state, fd);
    close(fd);
}

// The same with several readers at once, each its own thread. The first thread sets up
// before the loop and tears down after it; the benchmark's barriers hold the others.
static ExeFile* s_sharedArchive;
static int s_sharedFd = -1;

static void BenchArchiveRead4kParallel(benchmark::State& state) {
    if (state.thread_index() == 0)
        s_sharedArchive = OpenReadArchive();
    ReadArchiveLoop(state, s_sharedArchive);
    if (state.thread_index() == 0) {
        ExeFileArchiveRelease(s_sharedArchive);
        s_sharedArchive = nullptr;
        WaitClosed();
    }
}

static void BenchPread4kParallel(benchmark::State& state) {
    if (state.thread_index() == 0)
        s_sharedFd = WritePlainFile();
    PreadLoop(state, s_sharedFd);
    if (state.thread_index() == 0) {
        close(s_sharedFd);
        s_sharedFd = -1;
    }
}

// Random reads while another thread keeps storing 512 KiB files that compress: the
// figure is the reads' rate, which the stores' compression must not hold up. The stores
// are capped, so that the archive, which keeps each replaced file's space until a commit,
// stays small whatever the reads' speed.
constexpr uint32_t BENCH_STORE_BYTES = 512 << 10;
constexpr uint32_t BENCH_STORE_ROUNDS = 200;
constexpr uint32_t BENCH_STORE_READS = 20000;

static void BenchArchiveRead4kWhileStoring(benchmark::State& state) {
    ExeFile* archive = OpenReadArchive();
    std::vector<uint8_t> file(BENCH_STORE_BYTES);
    std::mt19937 random(9);
    for (size_t i = 0; i < file.size(); ++i)
        file[i] = i % 2 ? (uint8_t)random() : (uint8_t)(i / 64);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (uint32_t round = 0; round < BENCH_STORE_ROUNDS && !stop.load(); ++round) {
            file[0] = (uint8_t)round;
            ExeFileArchiveWriteFile(archive, BENCH_READ_FILES + 1 + round % 4, 0, file.data(), BENCH_STORE_BYTES, 0,
                                    nullptr);
        }
    });
    ReadArchiveLoop(state, archive);
    stop.store(true);
    writer.join();
    ExeFileArchiveRelease(archive);
    WaitClosed();
}

// One iteration is 10,000 small stores and the commit that covers them; the figure in the
// bytes column is commits per second, against fdatasync calls per second below.
static void BenchArchiveStoreCommit(benchmark::State& state) {
    IoInit();
    std::string path = BenchDir() + "/store.dat";
    ExeFile* archive = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    uint8_t data[BENCH_SMALL_BYTES] = {1, 2, 3};
    uint32_t round = 0;
    for (auto _ : state) {
        ExeFileArchiveSetAutoFlush(archive, false);
        for (uint32_t i = 0; i < BENCH_SMALL_STORES; ++i) {
            data[4] = (uint8_t)round;
            ExeFileArchiveWriteFile(archive, i + 1, 0, data, sizeof(data), FILE_STORE_AS_IS, nullptr);
        }
        ExeFileArchiveSetAutoFlush(archive, true);
        if (!ExeFileArchiveWaitCommitted(archive))
            state.SkipWithError("commit failed");
        ++round;
    }
    ExeFileArchiveRelease(archive);
    WaitClosed();
    state.counters["stores"] = BENCH_SMALL_STORES;
    state.SetItemsProcessed(state.iterations() * BENCH_SMALL_STORES);
    state.SetBytesProcessed(state.iterations());
}

// One small store and its commit: what a commit costs beyond its two syncs (the MFT and the
// data before the header, then the header before the old space is used again).
static void BenchArchiveCommitOne(benchmark::State& state) {
    IoInit();
    std::string path = BenchDir() + "/one.dat";
    ExeFile* archive = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    uint8_t data[BENCH_SMALL_BYTES] = {1, 2, 3};
    for (auto _ : state) {
        ++data[4];
        ExeFileArchiveWriteFile(archive, 1, 0, data, sizeof(data), FILE_STORE_AS_IS, nullptr);
        if (!ExeFileArchiveWaitCommitted(archive))
            state.SkipWithError("commit failed");
    }
    ExeFileArchiveRelease(archive);
    WaitClosed();
    state.SetBytesProcessed(state.iterations());
}

static void BenchFdatasync(benchmark::State& state) {
    std::string path = BenchDir() + "/sync.dat";
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0644);
    uint8_t block[BENCH_READ_BYTES] = {};
    for (auto _ : state) {
        ++block[0];
        if (pwrite(fd, block, sizeof(block), 0) != (ssize_t)sizeof(block) || fdatasync(fd))
            abort();
    }
    close(fd);
    state.SetBytesProcessed(state.iterations());
}

// Opens an archive of 50,000 entries, read-only, and lets it go; the bytes column counts
// entries per second.
static void BenchArchiveOpen50k(benchmark::State& state) {
    IoInit();
    std::string path = BenchDir() + "/open.dat";
    ExeFile* archive = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ | FILE_OPEN_WRITE, nullptr, nullptr);
    ExeFileArchiveSetAutoFlush(archive, false);
    for (uint32_t i = 0; i < BENCH_OPEN_ENTRIES - 16; ++i)
        ExeFileArchiveWriteFile(archive, i + 1, 0, &i, sizeof(i), FILE_STORE_AS_IS, nullptr);
    ExeFileArchiveSetAutoFlush(archive, true);
    ExeFileArchiveWaitCommitted(archive);
    ExeFileArchiveRelease(archive);
    WaitClosed();
    for (auto _ : state) {
        ExeFile* opened = ExeFileArchiveOpen(Wide(path).c_str(), FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr, nullptr);
        if (!opened || !ExeFileArchiveFindFile(opened, BENCH_OPEN_ENTRIES / 2, 0))
            state.SkipWithError("archive did not open");
        ExeFileArchiveRelease(opened);
        WaitClosed();
    }
    state.SetBytesProcessed(state.iterations() * BENCH_OPEN_ENTRIES);
}

BENCHMARK(BenchArchiveRead4k)->UseRealTime();
BENCHMARK(BenchPread4k)->UseRealTime();
BENCHMARK(BenchArchiveRead4kParallel)->Threads(8)->UseRealTime();
BENCHMARK(BenchPread4kParallel)->Threads(8)->UseRealTime();
BENCHMARK(BenchArchiveRead4kWhileStoring)->Iterations(BENCH_STORE_READS)->UseRealTime();
BENCHMARK(BenchArchiveStoreCommit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchArchiveCommitOne)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchFdatasync)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchArchiveOpen50k)->Unit(benchmark::kMillisecond)->UseRealTime();

static const bool s_ratios = (BenchAddRatio("BenchArchiveRead4k/real_time", "BenchPread4k/real_time"),
                              BenchAddRatio("BenchArchiveRead4kParallel/real_time/threads:8",
                                            "BenchPread4kParallel/real_time/threads:8"),
                              BenchAddRatio("BenchArchiveRead4kWhileStoring/iterations:20000/real_time",
                                            "BenchPread4k/real_time"),
                              BenchAddRatio("BenchArchiveStoreCommit/real_time", "BenchFdatasync/real_time"),
                              BenchAddRatio("BenchArchiveCommitOne/real_time", "BenchFdatasync/real_time"), true);
