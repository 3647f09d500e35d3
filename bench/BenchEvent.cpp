#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Engine/Event/EvtApi.h"
#include "Engine/Event/EvtQueue.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <deque>
#include <mutex>
#include <thread>
#include <time.h>
#include <vector>

// Posts per second into one queue from 1 and 8 threads while one reader drains it, as the
// event pump does: ours, the event queue with messages of 32 data bytes; the reference, a
// mutex and a deque of records that each own a copy of their data. The figure is posts per
// second, also in the bytes column so that the ratio printer can compare the two.
constexpr uint32_t BENCH_POSTS_PER_THREAD = 50000;
constexpr unsigned BENCH_POST_BYTES = 32;

static uint8_t s_postData[BENCH_POST_BYTES];

template <class Queue>
static void RunPosts(benchmark::State& state, Queue& queue) {
    unsigned threads = (unsigned)state.range(0);
    uint64_t total = (uint64_t)threads * BENCH_POSTS_PER_THREAD;
    for (auto _ : state) {
        std::atomic<bool> go{false};
        std::vector<std::thread> posters;
        for (unsigned t = 0; t < threads; ++t) {
            posters.emplace_back([&, t] {
                while (!go.load(std::memory_order_acquire)) {
                }
                for (uint32_t i = 0; i < BENCH_POSTS_PER_THREAD; ++i)
                    queue.Post(i, t);
            });
        }
        go.store(true, std::memory_order_release);
        uint64_t read = 0;
        while (read < total) {
            uint64_t got = queue.Drain();
            if (!got)
                std::this_thread::yield();
            read += got;
        }
        for (std::thread& poster : posters)
            poster.join();
    }
    state.counters["threads"] = threads;
    state.SetItemsProcessed((int64_t)(state.iterations() * total));
    state.SetBytesProcessed((int64_t)(state.iterations() * total));
}

class CEventQueueBench {
public:
    CEventQueueBench() { EvtQueueInit(&m_queue, true); }
    ~CEventQueueBench() { EvtQueueDestroy(&m_queue); }
    void Post(uint32_t id, unsigned sender) { EvtQueuePostMessage(&m_queue, id, sender, s_postData, BENCH_POST_BYTES); }
    uint64_t Drain() {
        EvtQueueReader reader;
        EvtQueueBeginRead(&m_queue, &reader);
        EvtQueueEvent event;
        uint64_t count = 0;
        while (EvtQueueReadNext(&reader, &event)) {
            benchmark::DoNotOptimize(event.data);
            ++count;
        }
        EvtQueueEndRead(&reader);
        return count;
    }

private:
    EvtQueue m_queue;
};

class CDequeBench {
public:
    void Post(uint32_t id, unsigned sender) {
        Record record = {id, sender, std::vector<uint8_t>(s_postData, s_postData + BENCH_POST_BYTES)};
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.push_back(std::move(record));
    }
    uint64_t Drain() {
        std::deque<Record> taken;
        {
            std::lock_guard<std::mutex> guard(m_lock);
            taken.swap(m_records);
        }
        for (const Record& record : taken)
            benchmark::DoNotOptimize(record.data.data());
        return taken.size();
    }

private:
    struct Record {
        uint32_t messageId;
        uintptr_t target;
        std::vector<uint8_t> data;
    };
    std::mutex m_lock;
    std::deque<Record> m_records;
};

static void BenchEventPost(benchmark::State& state) {
    CEventQueueBench queue;
    RunPosts(state, queue);
}

static void BenchDequePost(benchmark::State& state) {
    CDequeBench queue;
    RunPosts(state, queue);
}

BENCHMARK(BenchEventPost)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchDequePost)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

static const bool s_postRatio = (BenchAddRatio("BenchEventPost/1/real_time", "BenchDequePost/1/real_time"),
                                 BenchAddRatio("BenchEventPost/8/real_time", "BenchDequePost/8/real_time"), true);

// Frame pacing of a 60 fps application context on the worker pool: how much later than one
// period after the previous frame each frame starts (mean and 99th percentile), and the CPU
// time per second of the worker that paces it (the yields and the final spin) and of the
// whole process. The reference row paces a thread with clock_nanosleep to absolute
// deadlines. The pool runs one event loop per process, so this runs once.
constexpr unsigned BENCH_PACED_FRAMES = 180;
constexpr double BENCH_FRAME_PERIOD_US = 1000000.0 / 60;

static double NowUs() {
    return (double)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
               .count() /
           1000.0;
}

static double CpuUs(clockid_t clock) {
    timespec ts;
    clock_gettime(clock, &ts);
    return (double)ts.tv_sec * 1e6 + (double)ts.tv_nsec / 1e3;
}

struct PacingRun {
    std::vector<double> frameUs;
    double threadCpuStartUs = 0, threadCpuEndUs = 0;
    double processCpuStartUs = 0, processCpuEndUs = 0;
};

static PacingRun s_pacing;

static void OnPacedFrame(const EventHeader*, const void*) {
    PacingRun& run = s_pacing;
    if (run.frameUs.empty()) {
        run.threadCpuStartUs = CpuUs(CLOCK_THREAD_CPUTIME_ID);
        run.processCpuStartUs = CpuUs(CLOCK_PROCESS_CPUTIME_ID);
    }
    run.frameUs.push_back(NowUs());
    if (run.frameUs.size() == BENCH_PACED_FRAMES) {
        run.threadCpuEndUs = CpuUs(CLOCK_THREAD_CPUTIME_ID);
        run.processCpuEndUs = CpuUs(CLOCK_PROCESS_CPUTIME_ID);
        EventQuit();
    }
}

static void OnPacedTimeSet(const EventHeader*, const void*) {
    EventSetHandler(EVENT_FRAME, OnPacedFrame, 0);
    EventSetFrameRate(60);
}

static void SetPacingCounters(benchmark::State& state, const std::vector<double>& frameUs, double threadCpuUs,
                              double processCpuUs) {
    std::vector<double> late;
    for (size_t i = 1; i < frameUs.size(); ++i)
        late.push_back(frameUs[i] - frameUs[i - 1] - BENCH_FRAME_PERIOD_US);
    if (late.empty())
        return;
    double sum = 0;
    for (double value : late)
        sum += value;
    double wallS = (frameUs.back() - frameUs.front()) / 1e6;
    std::sort(late.begin(), late.end());
    state.counters["late_mean_us"] = sum / (double)late.size();
    state.counters["late_p99_us"] = late[std::min(late.size() - 1, (size_t)(0.99 * (double)late.size()))];
    state.counters["late_max_us"] = late.back();
    state.counters["pacer_cpu_ms_per_s"] = threadCpuUs / 1000.0 / wallS;
    if (processCpuUs >= 0)
        state.counters["process_cpu_ms_per_s"] = processCpuUs / 1000.0 / wallS;
}

static void BenchEventFramePacing(benchmark::State& state) {
    static bool s_ran;
    if (s_ran) {
        state.SkipWithError("the worker pool runs one event loop per process");
        return;
    }
    s_ran = true;
    for (auto _ : state) {
        if (!EventCreateAppContext(OnPacedTimeSet, 0, nullptr, nullptr)) {
            state.SkipWithError("no application context");
            return;
        }
        IoRun();
    }
    SetPacingCounters(state, s_pacing.frameUs, s_pacing.threadCpuEndUs - s_pacing.threadCpuStartUs,
                      s_pacing.processCpuEndUs - s_pacing.processCpuStartUs);
}

static void BenchSleepFramePacing(benchmark::State& state) {
    std::vector<double> frameUs;
    double cpuStart = 0, cpuEnd = 0;
    for (auto _ : state) {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        cpuStart = CpuUs(CLOCK_THREAD_CPUTIME_ID);
        for (unsigned i = 0; i < BENCH_PACED_FRAMES; ++i) {
            deadline.tv_nsec += (long)(BENCH_FRAME_PERIOD_US * 1000);
            while (deadline.tv_nsec >= 1000000000) {
                deadline.tv_nsec -= 1000000000;
                ++deadline.tv_sec;
            }
            while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr)) {
            }
            frameUs.push_back(NowUs());
        }
        cpuEnd = CpuUs(CLOCK_THREAD_CPUTIME_ID);
    }
    SetPacingCounters(state, frameUs, cpuEnd - cpuStart, -1);
}

BENCHMARK(BenchEventFramePacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchSleepFramePacing)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
