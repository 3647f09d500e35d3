#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

// Calls per iteration, posted from the benchmark thread, each counted by the worker
// that runs it. The figure is calls per second, reported in the bytes column too so
// that the ratio printer can compare the two.
constexpr int BENCH_POST_CALLS = 20000;

static std::atomic<int> s_callsDone;

static void CountCall(void*) {
    s_callsDone.fetch_add(1, std::memory_order_relaxed);
}

static void WaitCalls(int count) {
    while (s_callsDone.load(std::memory_order_relaxed) < count)
        std::this_thread::yield();
}

static void BenchIoPostCall(benchmark::State& state) {
    IoInit();
    for (auto _ : state) {
        s_callsDone = 0;
        for (int i = 0; i < BENCH_POST_CALLS; ++i)
            IoPostCall(CountCall, nullptr);
        WaitCalls(BENCH_POST_CALLS);
    }
    state.counters["threads"] = NtPoolWorkerCount();
    state.SetItemsProcessed(state.iterations() * BENCH_POST_CALLS);
    state.SetBytesProcessed(state.iterations() * BENCH_POST_CALLS);
}

// The plain reference: one mutex, one condition variable, a deque of calls, and as many
// threads as the pool has workers.
class CCondvarQueue {
public:
    explicit CCondvarQueue(unsigned threads) {
        for (unsigned i = 0; i < threads; ++i)
            m_threads.emplace_back([this] { Run(); });
    }
    ~CCondvarQueue() {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_quit = true;
        }
        m_changed.notify_all();
        for (std::thread& thread : m_threads)
            thread.join();
    }
    void Post(IoCallProc proc, void* param) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_calls.push_back({proc, param});
        }
        m_changed.notify_one();
    }

private:
    struct Call {
        IoCallProc proc;
        void* param;
    };

    void Run() {
        for (;;) {
            Call call;
            {
                std::unique_lock<std::mutex> lock(m_lock);
                m_changed.wait(lock, [this] { return m_quit || !m_calls.empty(); });
                if (m_calls.empty())
                    return;
                call = m_calls.front();
                m_calls.pop_front();
            }
            call.proc(call.param);
        }
    }

    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Call> m_calls;
    std::vector<std::thread> m_threads;
    bool m_quit = false;
};

static void BenchCondvarQueuePost(benchmark::State& state) {
    IoInit();
    unsigned threads = NtPoolWorkerCount();
    CCondvarQueue queue(threads);
    for (auto _ : state) {
        s_callsDone = 0;
        for (int i = 0; i < BENCH_POST_CALLS; ++i)
            queue.Post(CountCall, nullptr);
        WaitCalls(BENCH_POST_CALLS);
    }
    state.counters["threads"] = threads;
    state.SetItemsProcessed(state.iterations() * BENCH_POST_CALLS);
    state.SetBytesProcessed(state.iterations() * BENCH_POST_CALLS);
}

BENCHMARK(BenchIoPostCall)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchCondvarQueuePost)->Unit(benchmark::kMillisecond)->UseRealTime();

static const bool s_postRatio = (BenchAddRatio("BenchIoPostCall/real_time", "BenchCondvarQueuePost/real_time"), true);
