#include "Base/Os/Linux/Exe/Nt/NtConn.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

// A stand-in for the file layer: reads notify their owner at once, then run the walk;
// barriers only run the walk.
struct TestConn : NtConn {
    std::mutex traceLock;
    std::condition_variable traceChanged;
    std::vector<std::string> trace;
    bool destroyed = false;

    void Add(const std::string& event) {
        std::lock_guard<std::mutex> guard(traceLock);
        trace.push_back(event);
        traceChanged.notify_all();
    }
    bool WaitCount(size_t count) {
        std::unique_lock<std::mutex> lock(traceLock);
        return traceChanged.wait_for(lock, std::chrono::seconds(20), [&] { return trace.size() >= count; });
    }
};

static void ReadDone(NtConn* conn, NtOp* op, uint32_t bytes) {
    TestConn* test = (TestConn*)conn;
    test->Add("read " + std::to_string(op->id) + " completed " + std::to_string(test->completedId));
    (void)bytes;
    NtConnCompleteOp(conn, op);
}

static void BarrierDone(NtConn* conn, NtOp* op, uint32_t bytes) {
    TestConn* test = (TestConn*)conn;
    test->Add("barrier " + std::to_string(op->id) + (bytes == 0xFFFFFFFF ? " started by the walk" : " posted"));
    NtConnCompleteOp(conn, op);
}

static void DestroyConn(NtConn* conn) {
    ((TestConn*)conn)->destroyed = true;
}

class NtConnTest : public ::testing::Test {
protected:
    void SetUp() override {
        NtPoolSetOpProc(OP_FILE_READ, ReadDone);
        NtPoolSetOpProc(OP_FILE_NOTIFY, BarrierDone);
        NtConnSetDestroyProc(NT_FILE, DestroyConn);
        NtConnInit(&m_conn, NT_FILE);
        IoInit();
    }

    // Issues an operation as the file layer would: id, list place, reference, event.
    NtOp* Issue(uint32_t opType) {
        NtOp* op = new (MEM_ALLOC(sizeof(NtOp), MEM_FLAG_ZERO)) NtOp;
        op->opType = opType;
        op->pending.store(1);
        op->signalComplete = NtSignalCreate();
        NtSignalAddRef(op->signalComplete);
        m_signals.push_back(op->signalComplete);
        std::lock_guard<std::mutex> guard(m_conn.lock);
        op->id = NtConnNextId(&m_conn);
        m_conn.opList.Link(op);
        NtConnAddRef(&m_conn);
        return op;
    }

    // The walk sets an operation's event before it drops the operation's reference.
    bool OnlyOwnerReferenceLeft() {
        for (auto start = std::chrono::steady_clock::now(); m_conn.refCount.load() != 1;) {
            if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20))
                return false;
            std::this_thread::yield();
        }
        return true;
    }

    std::vector<bool> Signalled() {
        std::vector<bool> set;
        for (NtSignal* signal : m_signals)
            set.push_back(NtSignalWait(signal, 0));
        return set;
    }

    void TearDown() override {
        for (NtSignal* signal : m_signals)
            NtSignalRelease(signal);
    }

    TestConn m_conn;
    std::vector<NtSignal*> m_signals;
};

TEST_F(NtConnTest, ReversedCompletionsNotifyAtOnceAndRetireInIssueOrder) {
    NtOp* ops[3] = {Issue(OP_FILE_READ), Issue(OP_FILE_READ), Issue(OP_FILE_READ)};
    NtPoolPost(&m_conn, ops[2], 10);
    ASSERT_TRUE(m_conn.WaitCount(1));
    NtPoolPost(&m_conn, ops[1], 10);
    ASSERT_TRUE(m_conn.WaitCount(2));
    // The walk that follows a notification may still run: wait until it has looked.
    while (ops[1]->pending.load())
        std::this_thread::yield();
    EXPECT_EQ(m_conn.completedId, 0u);
    EXPECT_EQ(Signalled(), (std::vector<bool>{false, false, false}));

    NtPoolPost(&m_conn, ops[0], 10);
    ASSERT_TRUE(NtSignalWait(m_signals[2], IO_INFINITE));
    EXPECT_EQ(m_conn.trace, (std::vector<std::string>{"read 3 completed 0", "read 2 completed 0", "read 1 completed 0"}));
    EXPECT_EQ(m_conn.completedId, 3u);
    EXPECT_EQ(Signalled(), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(m_conn.opList.Head(), nullptr);
    ASSERT_TRUE(OnlyOwnerReferenceLeft());
    EXPECT_FALSE(m_conn.destroyed);
    NtConnRelease(&m_conn);
    EXPECT_TRUE(m_conn.destroyed);
}

TEST_F(NtConnTest, BarrierRunsOnlyAfterEveryEarlierOperation) {
    NtOp* first = Issue(OP_FILE_READ);
    Issue(OP_FILE_NOTIFY);  // not first, so never posted: the walk starts it
    NtOp* third = Issue(OP_FILE_READ);
    NtPoolPost(&m_conn, third, 10);
    ASSERT_TRUE(m_conn.WaitCount(1));
    while (third->pending.load())
        std::this_thread::yield();
    NtPoolPost(&m_conn, first, 10);
    ASSERT_TRUE(NtSignalWait(m_signals[2], IO_INFINITE));
    EXPECT_EQ(m_conn.trace,
              (std::vector<std::string>{"read 3 completed 0", "read 1 completed 0", "barrier 2 started by the walk"}));
    EXPECT_EQ(m_conn.completedId, 3u);
    ASSERT_TRUE(OnlyOwnerReferenceLeft());
    NtConnRelease(&m_conn);
    EXPECT_TRUE(m_conn.destroyed);
}

TEST_F(NtConnTest, IdsSkipZeroWhenTheyWrap) {
    m_conn.nextId = 0xFFFFFFFE;
    m_conn.completedId = 0xFFFFFFFE;
    NtOp* last = Issue(OP_FILE_READ);
    NtOp* wrapped = Issue(OP_FILE_READ);
    EXPECT_EQ(last->id, 0xFFFFFFFFu);
    EXPECT_EQ(wrapped->id, 1u);
    NtPoolPost(&m_conn, last, 1);
    NtPoolPost(&m_conn, wrapped, 1);
    ASSERT_TRUE(NtSignalWait(m_signals[1], IO_INFINITE));
    EXPECT_EQ(m_conn.completedId, 1u);
    ASSERT_TRUE(OnlyOwnerReferenceLeft());
    NtConnRelease(&m_conn);
}

TEST(NtConn, ReleasingAnUnknownKindOnlyLogs) {
    LogQueue* reader = LogQueueCreate(0);
    NtConn conn;
    NtConnInit(&conn, NT_SOCKET_DELETED);
    NtConnRelease(&conn);
    int severity;
    const char16_t* text = LogQueueRead(reader, &severity);
    ASSERT_TRUE(text);
    std::u16string line(text);
    EXPECT_EQ(line.rfind(u"NtConnCompleteOp ", 0), 0u);
    EXPECT_EQ(line.substr(line.size() - 2), u" 2");
    EXPECT_EQ(severity, LOG_TYPE_ERROR);
    LogQueueDestroy(reader);
}

TEST(NtConn, DispatchChecksTheOperation) {
    NtOp op = {};
    op.opType = NUM_OP_TYPES;
    EXPECT_ASSERT(NtPoolDispatch(nullptr, &op, 0), "No valid case for switch variable 'opType'");
    const uint32_t counted[] = {OP_SOCK_WRITE, OP_SOCK_READ, OP_FILE_READ, OP_FILE_WRITE};
    for (uint32_t opType : counted) {
        op.opType = opType;
        EXPECT_ASSERT(NtPoolDispatch(nullptr, &op, 0xFFFFFFFF), "bytes != (dword) -1");
    }
}

TEST(NtSignal, ManualResetSharedByWaiters) {
    NtSignal* signal = NtSignalCreate();
    EXPECT_FALSE(NtSignalWait(signal, 0));
    EXPECT_FALSE(NtSignalWait(signal, 5));
    NtSignalSet(signal);
    EXPECT_TRUE(NtSignalWait(signal, 0));
    EXPECT_TRUE(NtSignalWait(signal, IO_INFINITE));
    NtSignalReset(signal);
    EXPECT_FALSE(NtSignalWait(signal, 0));
    NtSignalRelease(signal);
}
