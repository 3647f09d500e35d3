#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/ExeTimer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <time.h>
#include <vector>

// Lateness of a periodic timer: how long after the moment it was due it ran. Ours is due
// when the millisecond clock reaches its time; the reference, a bare clock_nanosleep loop,
// when its absolute deadline comes. Both run in the same benchmark, and the ratio of the
// mean lateness (ours over the reference, lower is better) is a counter of its row.

static uint64_t NowNs() {
    return (uint64_t)std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

struct LatenessRun {
    int period;
    int firings;
    uint32_t due = 0;
    std::vector<double> lateUs;
    std::mutex lock;
    std::condition_variable done;
    bool finished = false;
};

static int LatenessProc(void* param) {
    LatenessRun* run = (LatenessRun*)param;
    uint64_t now = NowNs();
    if (run->due)
        run->lateUs.push_back(((double)now - (double)ExeTimeMsToMonotonicNs(run->due)) / 1000.0);
    if ((int)run->lateUs.size() >= run->firings) {
        std::lock_guard<std::mutex> guard(run->lock);
        run->finished = true;
        run->done.notify_all();
        return TIMER_STOP;
    }
    // The timer thread takes the clock again right after this returns.
    run->due = ExeTimeGetMs() + (uint32_t)run->period;
    return run->period;
}

static std::vector<double> TimerLateness(int period, int firings) {
    LatenessRun run;
    run.period = period;
    run.firings = firings;
    ExeTimer* timer;
    TimerCreate(&timer, LatenessProc, 0, &run, nullptr);
    {
        std::unique_lock<std::mutex> lock(run.lock);
        run.done.wait(lock, [&] { return run.finished; });
    }
    TimerDelete(timer, true);
    return run.lateUs;
}

static std::vector<double> NanosleepLateness(int period, int firings) {
    std::vector<double> lateUs;
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    for (int i = 0; i < firings; ++i) {
        deadline.tv_nsec += (long)period * 1000000;
        while (deadline.tv_nsec >= 1000000000) {
            deadline.tv_nsec -= 1000000000;
            ++deadline.tv_sec;
        }
        while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &deadline, nullptr)) {
        }
        uint64_t due = (uint64_t)deadline.tv_sec * 1000000000ull + (uint64_t)deadline.tv_nsec;
        lateUs.push_back(((double)NowNs() - (double)due) / 1000.0);
    }
    return lateUs;
}

static double Mean(const std::vector<double>& values) {
    double sum = 0;
    for (double value : values)
        sum += value;
    return values.empty() ? 0 : sum / (double)values.size();
}

static double Percentile(std::vector<double> values, double fraction) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, (size_t)(fraction * (double)values.size()))];
}

static void BenchTimerLateness(benchmark::State& state) {
    int period = (int)state.range(0);
    // About a second of each clock per period.
    int firings = std::max(10, 1000 / period);
    std::vector<double> ours, reference;
    for (auto _ : state) {
        std::vector<double> o = TimerLateness(period, firings);
        std::vector<double> r = NanosleepLateness(period, firings);
        ours.insert(ours.end(), o.begin(), o.end());
        reference.insert(reference.end(), r.begin(), r.end());
    }
    double oursMean = Mean(ours), referenceMean = Mean(reference);
    state.counters["ours_us"] = oursMean;
    state.counters["nanosleep_us"] = referenceMean;
    state.counters["ours_p99_us"] = Percentile(ours, 0.99);
    state.counters["nanosleep_p99_us"] = Percentile(reference, 0.99);
    state.counters["ratio"] = referenceMean > 0 ? oursMean / referenceMean : 0;
}

BENCHMARK(BenchTimerLateness)->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
