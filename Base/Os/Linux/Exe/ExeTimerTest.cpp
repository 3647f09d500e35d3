#include "Base/Os/Linux/Exe/ExeTimer.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// Long enough for a loaded machine; only a hang would reach it.
constexpr auto TEST_PATIENCE = std::chrono::seconds(20);

// What the timer procedures did, in order.
class CTrace {
public:
    void Add(const std::string& event) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_events.push_back(event);
        m_changed.notify_all();
    }
    bool WaitCount(size_t count) {
        std::unique_lock<std::mutex> lock(m_lock);
        return m_changed.wait_for(lock, TEST_PATIENCE, [&] { return m_events.size() >= count; });
    }
    std::vector<std::string> Events() {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_events;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_events;
};

static CTrace* s_trace;

// Holds the timer thread inside a procedure until released, so that timers made
// meanwhile are all queued before the next pass.
class CBlocker {
public:
    CBlocker() { TimerCreate(&m_timer, Proc, 0, this, nullptr); }
    ~CBlocker() { TimerDelete(m_timer, false); }

    void WaitRunning() {
        std::unique_lock<std::mutex> lock(m_lock);
        m_changed.wait_for(lock, TEST_PATIENCE, [&] { return m_running; });
    }
    void Release() {
        std::lock_guard<std::mutex> guard(m_lock);
        m_released = true;
        m_changed.notify_all();
    }

private:
    static int Proc(void* param) {
        CBlocker* blocker = (CBlocker*)param;
        std::unique_lock<std::mutex> lock(blocker->m_lock);
        blocker->m_running = true;
        blocker->m_changed.notify_all();
        blocker->m_changed.wait_for(lock, TEST_PATIENCE, [&] { return blocker->m_released; });
        return TIMER_STOP;
    }

    ExeTimer* m_timer;
    std::mutex m_lock;
    std::condition_variable m_changed;
    bool m_running = false;
    bool m_released = false;
};

// A named timer that records each run; it returns the delays it was given, then stops.
struct TestTimer {
    std::string name;
    std::vector<int> delays;
    size_t runs = 0;
    ExeTimer* timer = nullptr;
};

static int RecordProc(void* param) {
    TestTimer* test = (TestTimer*)param;
    s_trace->Add(test->name);
    return test->runs < test->delays.size() ? test->delays[test->runs++] : TIMER_STOP;
}

static void WaitUntilPast(uint32_t due) {
    while (!ExeTimeIsLater(ExeTimeGetMs(), due))
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

class ExeTimerTest : public ::testing::Test {
protected:
    void SetUp() override { s_trace = &m_trace; }
    void TearDown() override {
        // Waiting: a procedure may still be reading its record.
        for (TestTimer* test : m_timers)
            TimerDelete(test->timer, true);
        for (TestTimer* test : m_timers)
            delete test;
        TimerShutdown(IO_INFINITE_WAIT);
        s_trace = nullptr;
    }

    TestTimer* Make(const char* name, int firstDelay, std::vector<int> delays = {}) {
        TestTimer* test = new TestTimer;
        test->name = name;
        test->delays = std::move(delays);
        m_timers.push_back(test);
        TimerCreate(&test->timer, RecordProc, firstDelay, test, nullptr);
        return test;
    }

    static constexpr unsigned IO_INFINITE_WAIT = 0xFFFFFFFF;
    CTrace m_trace;
    std::vector<TestTimer*> m_timers;
};

TEST_F(ExeTimerTest, DueTimersRunEarliestFirst) {
    CBlocker blocker;
    blocker.WaitRunning();
    uint32_t start = ExeTimeGetMs();
    Make("30", 30);
    Make("0a", 0);
    Make("10", 10);
    Make("0b", 0);
    WaitUntilPast(start + 30);
    blocker.Release();
    ASSERT_TRUE(m_trace.WaitCount(4));
    EXPECT_EQ(m_trace.Events(), (std::vector<std::string>{"0a", "0b", "10", "30"}));
}

TEST_F(ExeTimerTest, ZeroDelayRunsAgainAfterTimersAlreadyDue) {
    CBlocker blocker;
    blocker.WaitRunning();
    Make("again", 0, {0});
    Make("other", 0);
    blocker.Release();
    ASSERT_TRUE(m_trace.WaitCount(3));
    EXPECT_EQ(m_trace.Events(), (std::vector<std::string>{"again", "other", "again"}));
}

TEST_F(ExeTimerTest, ReturnValueRearmsOrStops) {
    TestTimer* test = Make("t", 0, {1, 2, 0});
    ASSERT_TRUE(m_trace.WaitCount(4));
    // Stopped, yet still a timer that can be set again.
    TimerSet(test->timer, 0, 0);
    ASSERT_TRUE(m_trace.WaitCount(5));
    EXPECT_EQ(m_trace.Events().size(), 5u);
}

TEST_F(ExeTimerTest, OrderHoldsAcrossTheClockBoundaries) {
    const uint32_t bases[] = {0x7FFFFFF0u, 0xFFFFFFF0u};
    for (uint32_t base : bases) {
        CTrace trace;
        s_trace = &trace;
        ExeTimeTestSetMs(base);
        CBlocker blocker;
        blocker.WaitRunning();
        uint32_t start = ExeTimeGetMs();
        Make("+0x20", 0x20);
        Make("+0x05", 0x05);
        Make("+0x10", 0x10);
        WaitUntilPast(start + 0x20);
        blocker.Release();
        ASSERT_TRUE(trace.WaitCount(3));
        EXPECT_EQ(trace.Events(), (std::vector<std::string>{"+0x05", "+0x10", "+0x20"})) << std::hex << base;
        // The timer thread waits across the boundary too.
        Make("later", 0x18);
        ASSERT_TRUE(trace.WaitCount(4));
        s_trace = &m_trace;
    }
}

TEST_F(ExeTimerTest, UnscheduleOnlyWithoutTheEarlierFlag) {
    CBlocker blocker;
    blocker.WaitRunning();
    TestTimer* kept = Make("kept", 0);
    TestTimer* removed = Make("removed", 0);
    TimerSet(kept->timer, TIMER_STOP, TIMER_SET_EARLIER);
    TimerSet(removed->timer, TIMER_STOP, 0);
    blocker.Release();
    Make("marker", 20);
    ASSERT_TRUE(m_trace.WaitCount(2));
    EXPECT_EQ(m_trace.Events(), (std::vector<std::string>{"kept", "marker"}));
}

TEST_F(ExeTimerTest, EarlierFlagNeverMovesATimerLater) {
    CBlocker blocker;
    blocker.WaitRunning();
    TestTimer* early = Make("early", 0);
    TestTimer* moved = Make("moved", 0);
    TestTimer* unscheduled = Make("unscheduled", TIMER_STOP);
    TimerSet(early->timer, 100000, TIMER_SET_EARLIER);
    TimerSet(moved->timer, 100000, 0);
    // Moving earlier works with the flag, and an unscheduled timer is simply set.
    TimerSet(unscheduled->timer, 10, TIMER_SET_EARLIER);
    Make("marker", 40);
    blocker.Release();
    ASSERT_TRUE(m_trace.WaitCount(3));
    EXPECT_EQ(m_trace.Events(), (std::vector<std::string>{"early", "unscheduled", "marker"}));
}

static PropContext s_context;

static int ContextProc(void* param) {
    s_trace->Add(PropContextGet() == param ? "own" : "other");
    return TIMER_STOP;
}

TEST_F(ExeTimerTest, ProceduresRunWithTheirOwnersContext) {
    ExeTimer* first;
    ExeTimer* second;
    TimerCreate(&first, ContextProc, 0, &s_context, &s_context);
    ASSERT_TRUE(m_trace.WaitCount(1));
    // The context is cleared after the procedure: a timer without one sees none.
    TimerCreate(&second, ContextProc, 0, nullptr, nullptr);
    ASSERT_TRUE(m_trace.WaitCount(2));
    EXPECT_EQ(m_trace.Events(), (std::vector<std::string>{"own", "own"}));
    TimerDelete(first, false);
    TimerDelete(second, false);
}

static std::vector<std::u16string> ReadLog(LogQueue* reader) {
    std::vector<std::u16string> lines;
    int severity;
    while (const char16_t* text = LogQueueRead(reader, &severity))
        lines.push_back(text);
    return lines;
}

static size_t CountWith(const std::vector<std::u16string>& lines, const char16_t* part) {
    size_t count = 0;
    for (const std::u16string& line : lines)
        count += line.find(part) != std::u16string::npos;
    return count;
}

TEST_F(ExeTimerTest, NegativeDelaysAreLoggedOncePerTimer) {
    LogQueue* reader = LogQueueCreate(0);
    TestTimer* test = Make("negative", 0, {-5});
    ASSERT_TRUE(m_trace.WaitCount(1));
    TimerSet(test->timer, -2, 0);
    TestTimer* other = Make("other", 0, {-3});
    ASSERT_TRUE(m_trace.WaitCount(2));
    // The rescheduling happens after the procedure returns: wait for the line.
    std::vector<std::u16string> lines;
    for (auto start = std::chrono::steady_clock::now();
         CountWith(lines, u"ExeTimer: negative sleep from ") < 2 && std::chrono::steady_clock::now() - start < TEST_PATIENCE;) {
        std::vector<std::u16string> more = ReadLog(reader);
        lines.insert(lines.end(), more.begin(), more.end());
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(CountWith(lines, u"ExeTimer: negative sleep from "), 2u);
    (void)other;
    LogQueueDestroy(reader);
}

static int SelfDeletingProc(void* param) {
    ExeTimer** timer = (ExeTimer**)param;
    TimerDelete(*timer, false);
    s_trace->Add("deleted");
    return 0;
}

TEST_F(ExeTimerTest, ProcedureMayDeleteItsOwnTimer) {
    static ExeTimer* timer;
    TimerCreate(&timer, SelfDeletingProc, 0, &timer, nullptr);
    ASSERT_TRUE(m_trace.WaitCount(1));
    Make("after", 0);
    ASSERT_TRUE(m_trace.WaitCount(2));
    EXPECT_EQ(m_trace.Events(), (std::vector<std::string>{"deleted", "after"}));
}

struct SlowProc {
    std::mutex lock;
    std::condition_variable changed;
    bool running = false;
    bool release = false;
};

static int SlowTimerProc(void* param) {
    SlowProc* slow = (SlowProc*)param;
    std::unique_lock<std::mutex> lock(slow->lock);
    slow->running = true;
    slow->changed.notify_all();
    slow->changed.wait_for(lock, TEST_PATIENCE, [&] { return slow->release; });
    s_trace->Add("procedure ended");
    return TIMER_STOP;
}

TEST_F(ExeTimerTest, DeleteWithWaitReturnsAfterTheRunningProcedure) {
    SlowProc slow;
    ExeTimer* timer;
    TimerCreate(&timer, SlowTimerProc, 0, &slow, nullptr);
    {
        std::unique_lock<std::mutex> lock(slow.lock);
        slow.changed.wait_for(lock, TEST_PATIENCE, [&] { return slow.running; });
    }
    std::thread deleter([&] {
        TimerDelete(timer, true);
        s_trace->Add("delete returned");
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    {
        std::lock_guard<std::mutex> guard(slow.lock);
        slow.release = true;
        slow.changed.notify_all();
    }
    deleter.join();
    EXPECT_EQ(m_trace.Events(), (std::vector<std::string>{"procedure ended", "delete returned"}));
}

TEST_F(ExeTimerTest, DeletingTwiceStops) {
    EXPECT_ASSERT(
        {
            CBlocker blocker;
            blocker.WaitRunning();
            ExeTimer* timer;
            TimerCreate(&timer, RecordProc, TIMER_STOP, nullptr, nullptr);
            TimerDelete(timer, false);
            TimerDelete(timer, false);
        },
        "!timer->deleteLink.IsLinked()");
}

TEST_F(ExeTimerTest, ShutdownStopsWhenATimerIsLeftQueued) {
    EXPECT_ASSERT(
        {
            ExeTimer* timer;
            TimerCreate(&timer, RecordProc, 100000, nullptr, nullptr);
            TimerShutdown(IO_INFINITE_WAIT);
        },
        "!s_timerProcs.Root()");
}
