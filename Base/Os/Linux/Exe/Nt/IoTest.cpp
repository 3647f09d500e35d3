#include "Base/Os/Linux/Exe/Nt/Io.h"

#include "Base/Os/Linux/Exe/ExeTimer.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Os/Linux/Exe/Nt/NtPort.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <errno.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <thread>
#include <unistd.h>

constexpr auto TEST_PATIENCE = std::chrono::seconds(20);

template <class Done>
static bool WaitFor(Done done) {
    for (auto start = std::chrono::steady_clock::now(); !done();) {
        if (std::chrono::steady_clock::now() - start > TEST_PATIENCE)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Posting one call per worker gets every worker out of its wait, so each then looks at
// the idle procedures.
static void NoCall(void*) {}
static void WakeAllWorkers() {
    for (unsigned i = 0; i < NtPoolWorkerCount(); ++i)
        IoPostCall(NoCall, nullptr);
}

TEST(NtPool, WorkersAreTwiceTheProcessorsAtMost32) {
    struct Case {
        unsigned processors, workers, idleSlots, spinners;
    };
    // A single processor gets no spinner: it would only hold up the worker it waits for.
    const Case cases[] = {{1, 2, 1, 0}, {2, 4, 2, 1}, {15, 30, 15, 7}, {16, 32, 16, 8}, {20, 32, 16, 8}};
    for (const Case& c : cases) {
        EXPECT_EQ(NtPoolWorkersFor(c.processors), c.workers);
        EXPECT_EQ(NtPoolIdleSlotsFor(c.workers), c.idleSlots);
        EXPECT_EQ(NtPoolSpinnersFor(c.workers), c.spinners);
    }
}

struct CallProbe {
    std::atomic<int> calls{0};
    std::atomic<int> onWorkers{0};
};

static void ProbeCall(void* param) {
    CallProbe* probe = (CallProbe*)param;
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof(name));
    if (NtPoolIsWorker() && !strcmp(name, "NtWorker"))
        probe->onWorkers.fetch_add(1);
    probe->calls.fetch_add(1);
}

TEST(NtPool, PostedCallsRunOnWorkers) {
    CallProbe probe;
    for (int i = 0; i < 1000; ++i)
        IoPostCall(ProbeCall, &probe);
    ASSERT_TRUE(WaitFor([&] { return probe.calls.load() == 1000; }));
    EXPECT_EQ(probe.onWorkers.load(), 1000);
    EXPECT_GE(NtPoolWorkerCount(), 2u);
    EXPECT_FALSE(NtPoolIsWorker());
}

static std::atomic<int> s_idleRunning;
static std::atomic<int> s_idleMax;
static std::atomic<int> s_idleRuns;
static std::atomic<unsigned> s_badWorkerNumbers;
static constexpr int IDLE_RUNS = 300;

static unsigned CountingIdleProc(unsigned now, unsigned worker) {
    (void)now;
    if (worker < 1 || worker > NtPoolWorkerCount())
        s_badWorkerNumbers.fetch_add(1);
    int running = s_idleRunning.fetch_add(1) + 1;
    for (int max = s_idleMax.load(); running > max && !s_idleMax.compare_exchange_weak(max, running);) {
    }
    // Waiting is allowed here, and it gives other workers the chance to overlap.
    IoSleep(1);
    s_idleRunning.fetch_sub(1);
    return s_idleRuns.fetch_add(1) + 1 < IDLE_RUNS ? 0 : IO_INFINITE;
}

TEST(NtPool, IdleProceduresRunOnAtMostHalfTheWorkers) {
    IoIdleProcAdd(CountingIdleProc);
    WakeAllWorkers();
    ASSERT_TRUE(WaitFor([] { return s_idleRuns.load() >= IDLE_RUNS; }));
    IoIdleProcRemove(CountingIdleProc);
    EXPECT_GE(s_idleMax.load(), 1);
    EXPECT_LE(s_idleMax.load(), (int)NtPoolIdleSlotsFor(NtPoolWorkerCount()));
    EXPECT_EQ(s_badWorkerNumbers.load(), 0u);
}

static std::atomic<int> s_delayedRuns;
static std::atomic<bool> s_delayedStop;

static unsigned DelayedIdleProc(unsigned, unsigned) {
    s_delayedRuns.fetch_add(1);
    return s_delayedStop.load() ? IO_INFINITE : 2;
}

TEST(NtPool, AnIdleDelayBringsTheWorkerBackOnItsOwn) {
    IoIdleProcAdd(DelayedIdleProc);
    IoPostCall(NoCall, nullptr);
    // No further packets: only the requested delay can run it again.
    EXPECT_TRUE(WaitFor([] { return s_delayedRuns.load() >= 10; }));
    s_delayedStop = true;
    IoIdleProcRemove(DelayedIdleProc);
}

static unsigned IdleA(unsigned, unsigned) {
    return IO_INFINITE;
}
static unsigned IdleB(unsigned, unsigned) {
    return IO_INFINITE;
}

TEST(NtPool, RemovingAnAbsentIdleProcedureIsIgnored) {
    IoIdleProcRemove(IdleA);
    IoIdleProcAdd(IdleA);
    IoIdleProcAdd(IdleB);
    IoIdleProcAdd(IdleA);
    IoIdleProcRemove(IdleA);
    IoIdleProcRemove(IdleA);
    IoIdleProcRemove(IdleB);
    IoIdleProcRemove(IdleB);
    NtPoolAssertNoIdleProcs();
}

struct WatchProbe : NtWatch {
    std::atomic<int> events{0};
    std::atomic<bool> onWorker{false};
};

static void WatchProc(NtWatch* watch, uint32_t events) {
    WatchProbe* probe = (WatchProbe*)watch;
    probe->onWorker = NtPoolIsWorker();
    if (events & NT_WATCH_READ)
        probe->events.fetch_add(1);
}

TEST(NtPool, WatchedDescriptorsCompleteOnWorkers) {
    IoInit();
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    WatchProbe probe;
    probe.proc = WatchProc;
    ASSERT_TRUE(NtPoolWatch(fds[0], NT_WATCH_READ, &probe));
    ASSERT_EQ(write(fds[1], "x", 1), 1);
    ASSERT_TRUE(WaitFor([&] { return probe.events.load() == 1; }));
    EXPECT_TRUE(probe.onWorker.load());
    NtPoolUnwatch(fds[0]);
    close(fds[0]);
    close(fds[1]);
}

TEST(NtPool, RunReturnsAtOnceBeforeThePoolStarted) {
    EXPECT_EXIT(
        {
            IoRun();
            exit(NtPoolWorkerCount() == 0 ? 0 : 2);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(NtPool, RunReturnsAfterQuit) {
    IoInit();
    std::atomic<bool> returned{false};
    std::thread runner([&] {
        IoRun();
        returned = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(returned.load());
    IoQuit();
    runner.join();
    EXPECT_TRUE(returned.load());
}

static void SleepCall(void*) {
    IoSleep(1);
}

static int TimerProcNone(void*) {
    return TIMER_STOP;
}

static void DeleteTimerCall(void* param) {
    TimerDelete((ExeTimer*)param, true);
}

TEST(NtPool, WorkersMayNotWaitOutsideIdleProcedures) {
    EXPECT_ASSERT(
        {
            IoPostCall(SleepCall, nullptr);
            pause();
        },
        "AssertCanWait");
    EXPECT_ASSERT(
        {
            ExeTimer* timer;
            TimerCreate(&timer, TimerProcNone, TIMER_STOP, nullptr, nullptr);
            IoPostCall(DeleteTimerCall, timer);
            pause();
        },
        "AssertCanWait");
    // Any other thread may wait.
    IoSleep(1);
}

TEST(NtPool, PageMemoryIsWholeAlignedPages) {
    IoInit();
    const size_t sizes[] = {1, 4096, 4097, 1 << 20};
    for (size_t bytes : sizes) {
        uint8_t* memory = (uint8_t*)IoPageAlloc(bytes);
        ASSERT_TRUE(memory);
        EXPECT_EQ((uintptr_t)memory % 4096, 0u);
        memset(memory, 0xA5, bytes);
        EXPECT_EQ(memory[bytes - 1], 0xA5);
        IoPageFree(memory);
    }
    IoPageFree(nullptr);
}

TEST(NtPool, PageMemoryNeedsThePageSize) {
    EXPECT_ASSERT(IoPageAlloc(1), "s_pageSizeMask");
}

TEST(Io, ErrorCodesFromSystemErrors) {
    struct Case {
        int error;
        uint32_t code;
    };
    const Case cases[] = {
        {0, FILE_SUCCESS},        {ENOENT, FILE_ERROR_NOT_FOUND}, {ENOTDIR, FILE_ERROR_PATH},
        {ENAMETOOLONG, FILE_ERROR_PATH}, {EHOSTUNREACH, FILE_ERROR_PATH}, {EACCES, FILE_ERROR_ACCESS},
        {EEXIST, FILE_ERROR_ACCESS}, {EPERM, FILE_ERROR_ACCESS},   {EBUSY, FILE_ERROR_SHARING},
        {EWOULDBLOCK, FILE_ERROR_SHARING},
    };
    LogQueue* reader = LogQueueCreate(0);
    for (const Case& c : cases) {
        errno = c.error;
        EXPECT_EQ(IoErrorFromWin32(), c.code) << c.error;
    }
    int severity;
    EXPECT_EQ(LogQueueRead(reader, &severity), nullptr);

    // Anything else is logged and taken as a bad path.
    errno = EDOM;
    EXPECT_EQ(IoErrorFromWin32(), FILE_ERROR_PATH);
    const char16_t* text = LogQueueRead(reader, &severity);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text), u"Unexpected Win32 error [0x21]");
    EXPECT_EQ(severity, LOG_TYPE_PERF);
    LogQueueDestroy(reader);
}

TEST(Io, PerfCounters) {
    EXPECT_EQ(IoPerfCounterGet(IOPERF_UNUSED), 0u);
    uint32_t before = IoPerfCounterGet(IOPERF_FILE_OBJECTS);
    IoPerfCounterAdd(IOPERF_FILE_OBJECTS, 2);
    IoPerfCounterAdd(IOPERF_FILE_OBJECTS, -1);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_FILE_OBJECTS), before + 1);
    IoPerfCounterAdd(IOPERF_FILE_OBJECTS, -1);
    EXPECT_ASSERT(IoPerfCounterGet(NUM_IOPERF_COUNTERS), "id < NUM_IOPERF_COUNTERS");
}

TEST(Io, FatalStopsWithTheFormattedMessage) {
    EXPECT_ASSERT(IoFatal("CreateEvent %#x", 5u), "CreateEvent 0x5");
}
