#pragma once
// Locks: the re-entrant critical section (the log's lock among others) and the
// reader/writer lock CLock. Both sit on futexes and need no set-up, so a static lock is
// ready before any constructor runs and stays usable while the process exits.

#include <atomic>
#include <stdint.h>

// Re-entrant: the owning thread may enter again and leaves as often as it entered.
class CCritSect {
public:
    constexpr CCritSect() {}
    CCritSect(const CCritSect&) = delete;
    CCritSect& operator=(const CCritSect&) = delete;

    void Enter();
    void Leave();
    // Never waits: true when the lock was free or is this thread's already.
    bool TryEnter();
    // Lets a signal handler tell whether it interrupted this thread inside the lock.
    bool IsOwnedByCurrentThread() const;

private:
    std::atomic<uint32_t> m_state{0};  // 0 free, 1 held, 2 held with sleepers
    std::atomic<int32_t> m_owner{0};   // system thread id
    uint32_t m_depth = 0;
};

class CCritSectLock {
public:
    explicit CCritSectLock(CCritSect* crit) : m_crit(crit) { crit->Enter(); }
    ~CCritSectLock() { m_crit->Leave(); }
    CCritSectLock(const CCritSectLock&) = delete;
    CCritSectLock& operator=(const CCritSectLock&) = delete;

private:
    CCritSect* m_crit;
};

// Many readers or one writer; waiting writers keep new readers out.
class CLock {
public:
    CLock() = default;
    ~CLock();
    CLock(const CLock&) = delete;
    CLock& operator=(const CLock&) = delete;

    void ReadLock();
    void ReadUnlock();
    void WriteLock();
    void WriteUnlock();

private:
    // Bits 0-9 readers holding, 10-19 readers waiting, 20-29 writers waiting, 31 a writer holds.
    std::atomic<uint32_t> m_status{0};
    std::atomic<uint32_t> m_readerSem{0};    // semaphore count
    std::atomic<uint32_t> m_writerEvent{0};  // auto-reset event
};
