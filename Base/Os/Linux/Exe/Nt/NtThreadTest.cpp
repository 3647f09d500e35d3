#include "Base/Os/Linux/Exe/Nt/NtThread.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <pthread.h>
#include <string.h>
#include <string>
#include <thread>
#include <vector>

struct Gate {
    std::atomic<bool> open{false};
    std::atomic<bool> entered{false};
    char systemName[16] = {};
    bool registered = false;
    void* data = nullptr;
};

static unsigned GateProc(ThreadRec* thread) {
    Gate* gate = (Gate*)thread->data;
    gate->data = thread->data;
    pthread_getname_np(pthread_self(), gate->systemName, sizeof(gate->systemName));
    ThreadRegistryLock();
    for (ThreadRec* rec = ThreadRegistryFirst(); rec; rec = ThreadRegistryNext(rec))
        gate->registered |= rec == thread;
    ThreadRegistryUnlock();
    gate->entered = true;
    while (!gate->open)
        std::this_thread::yield();
    return 0;
}

static bool IsRegistered(const char16_t* name) {
    bool found = false;
    ThreadRegistryLock();
    for (ThreadRec* rec = ThreadRegistryFirst(); rec; rec = ThreadRegistryNext(rec))
        found |= std::u16string(rec->name) == name;
    ThreadRegistryUnlock();
    return found;
}

TEST(NtThread, RunsNamedAndRegisteredUntilItEnds) {
    Gate gate;
    uint32_t started = IoPerfCounterGet(IOPERF_THREADS_STARTED);
    ThreadHandle* handle = ThreadCreate(GateProc, &gate, u"GateThread");
    while (!gate.entered)
        std::this_thread::yield();
    EXPECT_EQ(gate.data, &gate);
    EXPECT_STREQ(gate.systemName, "GateThread");
    EXPECT_TRUE(gate.registered);
    EXPECT_TRUE(IsRegistered(u"GateThread"));
    EXPECT_EQ(IoPerfCounterGet(IOPERF_THREADS_STARTED), started + 1);
    EXPECT_FALSE(ThreadWait(handle, 0));

    gate.open = true;
    EXPECT_TRUE(ThreadWait(handle, IO_INFINITE));
    EXPECT_TRUE(ThreadWait(handle, 0));
    EXPECT_FALSE(IsRegistered(u"GateThread"));
    ThreadClose(handle);
}

TEST(NtThread, LongNamesAreCut) {
    Gate gate;
    gate.open = true;
    ThreadHandle* handle = ThreadCreate(GateProc, &gate, u"AVeryLongThreadNameIndeed");
    EXPECT_TRUE(ThreadWait(handle, IO_INFINITE));
    ThreadClose(handle);
    EXPECT_STREQ(gate.systemName, "AVeryLongThread");
}

TEST(NtThread, ClosingWithoutWaitingLeavesTheThreadRunning) {
    Gate gate;
    ThreadHandle* handle = ThreadCreate(GateProc, &gate, u"Detached");
    ThreadClose(handle);
    while (!gate.entered)
        std::this_thread::yield();
    gate.open = true;
    while (IsRegistered(u"Detached"))
        std::this_thread::yield();
}

TEST(NtThread, ShutdownReportsThreadsThatDoNotEnd) {
    std::string errorLog = TestUseErrorLogFolder();
    Gate gate;
    ThreadHandle* handle = ThreadCreate(GateProc, &gate, u"Stuck");
    while (!gate.entered)
        std::this_thread::yield();
    LogQueue* reader = LogQueueCreate(0);
    ThreadShutdown(50);
    std::vector<std::u16string> lines;
    int severity;
    while (const char16_t* text = LogQueueRead(reader, &severity))
        lines.push_back(text);
    LogQueueDestroy(reader);
    ASSERT_GE(lines.size(), 1u);
    EXPECT_EQ(lines[0], u"Deadlock on shutdown");
    std::string report = TestReadFile(errorLog);
    EXPECT_EQ(report.find("*--> Crash <--*\r\nCheck Deadlock\r\n"), 0u);
    EXPECT_NE(report.find("*--> StuckThread 0x"), std::string::npos);

    gate.open = true;
    EXPECT_TRUE(ThreadWait(handle, IO_INFINITE));
    ThreadClose(handle);
}
