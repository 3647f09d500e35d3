#include "Base/Os/Linux/Exe/OsLock.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <errno.h>
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

static constexpr uint32_t READER_ONE = 1;
static constexpr uint32_t READER_MASK = 0x3FF;
static constexpr uint32_t READER_WAIT_ONE = 1u << 10;
static constexpr uint32_t READER_WAIT_SHIFT = 10;
static constexpr uint32_t WRITER_WAIT_ONE = 1u << 20;
static constexpr uint32_t WRITER_WAIT_MASK = 0x3FFu << 20;
static constexpr uint32_t WRITER_HELD = 1u << 31;
static constexpr uint32_t WRITER_BITS = WRITER_WAIT_MASK | WRITER_HELD;

// The thread id, cached: a signal handler asks for it too, and the call is not free.
static int32_t CurrentThreadId() {
    static thread_local int32_t s_tid;
    if (!s_tid)
        s_tid = (int32_t)gettid();
    return s_tid;
}

// 0, or the error of a wait that failed for another reason than a changed word or a signal.
static int FutexWait(std::atomic<uint32_t>* word, uint32_t expected) {
    long rc = syscall(SYS_futex, (uint32_t*)word, FUTEX_WAIT_PRIVATE, expected, nullptr, nullptr, 0);
    if (rc && errno != EAGAIN && errno != EINTR)
        return errno;
    return 0;
}

static bool FutexWake(std::atomic<uint32_t>* word, int count) {
    return syscall(SYS_futex, (uint32_t*)word, FUTEX_WAKE_PRIVATE, count, nullptr, nullptr, 0) >= 0;
}

void CCritSect::Enter() {
    int32_t self = CurrentThreadId();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return;
    }
    uint32_t state = 0;
    if (!m_state.compare_exchange_strong(state, 1, std::memory_order_acquire)) {
        // Mark the lock contended whenever this thread may sleep, so the holder wakes one.
        if (state != 2)
            state = m_state.exchange(2, std::memory_order_acquire);
        while (state) {
            int rc = FutexWait(&m_state, 2);
            ASSERT(!rc);
            state = m_state.exchange(2, std::memory_order_acquire);
        }
    }
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
}

bool CCritSect::TryEnter() {
    int32_t self = CurrentThreadId();
    if (m_owner.load(std::memory_order_relaxed) == self) {
        ++m_depth;
        return true;
    }
    uint32_t state = 0;
    if (!m_state.compare_exchange_strong(state, 1, std::memory_order_acquire))
        return false;
    m_owner.store(self, std::memory_order_relaxed);
    m_depth = 1;
    return true;
}

void CCritSect::Leave() {
    ASSERT(IsOwnedByCurrentThread());
    if (--m_depth)
        return;
    m_owner.store(0, std::memory_order_relaxed);
    if (m_state.exchange(0, std::memory_order_release) == 2) {
        bool rc = FutexWake(&m_state, 1);
        ASSERT(rc);
    }
}

bool CCritSect::IsOwnedByCurrentThread() const {
    return m_owner.load(std::memory_order_relaxed) == CurrentThreadId();
}

static void SemaphoreWait(std::atomic<uint32_t>* count) {
    for (;;) {
        uint32_t value = count->load(std::memory_order_acquire);
        while (value) {
            if (count->compare_exchange_weak(value, value - 1, std::memory_order_acquire))
                return;
        }
        int rc = FutexWait(count, 0);
        ASSERT(!rc);
    }
}

static void SemaphorePost(std::atomic<uint32_t>* count, uint32_t n) {
    count->fetch_add(n, std::memory_order_release);
    bool rc = FutexWake(count, (int)n);
    ASSERT(rc);
}

static void EventWait(std::atomic<uint32_t>* event) {
    while (!event->exchange(0, std::memory_order_acquire)) {
        int rc = FutexWait(event, 0);
        ASSERT(!rc);
    }
}

static void EventSet(std::atomic<uint32_t>* event) {
    event->store(1, std::memory_order_release);
    bool rc = FutexWake(event, 1);
    ASSERT(rc);
}

CLock::~CLock() {
    ASSERT(!m_status);
}

void CLock::ReadLock() {
    uint32_t status = m_status.load(std::memory_order_relaxed);
    for (;;) {
        if (status & WRITER_BITS) {
            // Whoever clears the writer bits counts this reader as holding before waking it.
            if (m_status.compare_exchange_weak(status, status + READER_WAIT_ONE, std::memory_order_acquire)) {
                SemaphoreWait(&m_readerSem);
                return;
            }
        } else if (m_status.compare_exchange_weak(status, status + READER_ONE, std::memory_order_acquire)) {
            return;
        }
    }
}

void CLock::ReadUnlock() {
    uint32_t status = m_status.load(std::memory_order_relaxed);
    for (;;) {
        if (!(status & READER_MASK))
            AssertFail("CLock: reader not owned", ASSERT_FILE, __LINE__);
        if (m_status.compare_exchange_weak(status, status - READER_ONE, std::memory_order_release))
            break;
    }
    if ((status & READER_MASK) == READER_ONE && (status & WRITER_WAIT_MASK))
        EventSet(&m_writerEvent);
}

void CLock::WriteLock() {
    bool counted = false;
    uint32_t status = m_status.load(std::memory_order_relaxed);
    for (;;) {
        if (!(status & (READER_MASK | WRITER_HELD))) {
            uint32_t next = (status | WRITER_HELD) - (counted ? WRITER_WAIT_ONE : 0);
            if (m_status.compare_exchange_weak(status, next, std::memory_order_acquire))
                return;
            continue;
        }
        if (!counted) {
            if (!m_status.compare_exchange_weak(status, status + WRITER_WAIT_ONE, std::memory_order_relaxed))
                continue;
            counted = true;
        }
        EventWait(&m_writerEvent);
        status = m_status.load(std::memory_order_relaxed);
    }
}

void CLock::WriteUnlock() {
    uint32_t status = m_status.load(std::memory_order_relaxed);
    uint32_t wake;
    for (;;) {
        ASSERT(status & WRITER_HELD);
        uint32_t next = status & ~WRITER_HELD;
        wake = 0;
        // Waiting writers go first; otherwise every waiting reader now holds the lock.
        if (!(status & WRITER_WAIT_MASK)) {
            wake = (status >> READER_WAIT_SHIFT) & READER_MASK;
            next = next - wake * READER_WAIT_ONE + wake * READER_ONE;
        }
        if (m_status.compare_exchange_weak(status, next, std::memory_order_release))
            break;
    }
    if (status & WRITER_WAIT_MASK)
        EventSet(&m_writerEvent);
    else if (wake)
        SemaphorePost(&m_readerSem, wake);
}
