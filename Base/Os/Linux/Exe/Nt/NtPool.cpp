#include "Base/Os/Linux/Exe/Nt/NtPool.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/NtConn.h"
#include "Base/Os/Linux/Exe/Nt/NtFile.h"
#include "Base/Os/Linux/Exe/Nt/NtPort.h"
#include "Base/Os/Linux/Exe/Nt/NtSocket.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Prop.h"

#include <atomic>
#include <errno.h>
#include <mutex>
#include <new>
#include <pthread.h>
#include <sched.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

typedef uint32_t dword;

struct CallOp : NtOp {
    IoCallProc proc;
    void* param;
};

static std::atomic<bool> s_started;
static std::atomic<bool> s_running;
static NtPort* s_port;
static unsigned s_workerCount;
static ThreadHandle* s_workers[NT_POOL_MAX_WORKERS];
// Starts at minus half the workers: a worker holds an idle slot while the count it raised
// is at most 0.
static std::atomic<int32_t> s_idleSlots;
static size_t s_pageSizeMask;
static NtOpProc s_opProcs[NUM_OP_TYPES];

static std::mutex s_idleLock;
static TArray<IoIdleProc>& IdleProcs() {
    static TArray<IoIdleProc>& s_idleProcs = *new TArray<IoIdleProc>();
    return s_idleProcs;
}

// Set on workers outside idle procedures, where waiting is not allowed.
static thread_local bool s_tlsFailWaitCall;
static thread_local bool s_tlsWorker;

// The exit event: manual reset.
static pthread_mutex_t s_exitMutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t s_exitCond = PTHREAD_COND_INITIALIZER;
static bool s_exitSet;

unsigned NtPoolWorkersFor(unsigned processors) {
    unsigned workers = 2 * processors;
    return workers < NT_POOL_MAX_WORKERS ? workers : NT_POOL_MAX_WORKERS;
}

unsigned NtPoolIdleSlotsFor(unsigned workers) {
    return workers / 2;
}

unsigned NtPoolSpinnersFor(unsigned workers) {
    return workers / 4;
}

unsigned NtPoolWorkerCount() {
    return s_started.load() ? s_workerCount : 0;
}

bool NtPoolIsWorker() {
    return s_tlsWorker;
}

bool NtPoolCanWait() {
    return !s_tlsFailWaitCall;
}

void NtPoolSetOpProc(uint32_t opType, NtOpProc proc) {
    ASSERT(opType < NUM_OP_TYPES);
    s_opProcs[opType] = proc;
}

void NtPoolPost(NtConn* conn, NtOp* op, uint32_t bytes) {
    NtPortPost(s_port, conn, op, bytes);
}

void NtPoolDispatch(NtConn* conn, NtOp* op, uint32_t bytes) {
    uint32_t opType = op->opType;
    switch (opType) {
        case OP_SOCK_WRITE:
        case OP_SOCK_READ:
        case OP_FILE_READ:
        case OP_FILE_WRITE:
            ASSERT(bytes != (dword) -1);
            break;
        case OP_CALL: {
            CallOp* call = (CallOp*)op;
            call->proc(call->param);
            NtSignal* signalComplete = call->signalComplete;
            ASSERT(!signalComplete);
            call->link.Unlink();
            MemFree(call);
            return;
        }
        case OP_SOCK_CONNECT:
        case OP_FILE_NOTIFY:
        case OP_FILE_FLUSH:
        case OP_QUEUED_SOCK_WRITE:
        case OP_QUEUED_FILE_WRITE:
        case OP_QUEUED_FILE_READ:
            break;
        default:
            ASSERT_SWITCH(opType);
    }
    NtOpProc proc = s_opProcs[opType];
    ASSERT(proc);
    proc(conn, op, bytes);
}

bool NtPoolWatch(int fd, uint32_t events, NtWatch* watch) {
    return NtPortWatch(s_port, fd, events, watch);
}

void NtPoolUnwatch(int fd) {
    NtPortUnwatch(s_port, fd);
}

// Runs every idle procedure once; returns the smallest delay they asked for.
static unsigned RunIdleProcs(unsigned now, unsigned worker) {
    static thread_local TArray<IoIdleProc> s_procs;
    PropContextSet(nullptr);
    {
        std::lock_guard<std::mutex> guard(s_idleLock);
        TArray<IoIdleProc>& idleProcs = IdleProcs();
        s_procs.SetCount(0);
        s_procs.Add(idleProcs.Ptr(), idleProcs.Count());
    }
    s_tlsFailWaitCall = false;
    unsigned result = IO_INFINITE;
    for (unsigned i = 0; i < s_procs.Count(); ++i) {
        unsigned delay = s_procs[i](now, worker);
        if (delay < result)
            result = delay;
    }
    s_tlsFailWaitCall = true;
    PropContextSet(nullptr);
    return result;
}

static unsigned WorkerProc(ThreadRec* thread) {
    s_tlsWorker = true;
    s_tlsFailWaitCall = true;
    ExeClock clock;
    ExeClockInit(&clock);
    unsigned worker = (unsigned)(uintptr_t)thread->data + 1;
    unsigned waitMs = IO_INFINITE;
    bool holdsSlot = false;

    while (s_running.load(std::memory_order_relaxed)) {
        NtPacket packet;
        int got = NtPortGet(s_port, waitMs, &packet);
        if (got == NT_PORT_WATCH) {
            NtWatch* watch = (NtWatch*)packet.key;
            watch->proc(watch, packet.bytes);
            waitMs = 0;
            continue;
        }
        if (got == NT_PORT_PACKET && packet.op) {
            NtPoolDispatch((NtConn*)packet.key, packet.op, packet.bytes);
            // Drain the queue before turning to idle work.
            waitMs = 0;
            continue;
        }

        if (!holdsSlot) {
            if (s_idleSlots.fetch_add(1) + 1 <= 0) {
                holdsSlot = true;
            } else {
                s_idleSlots.fetch_sub(1);
                waitMs = IO_INFINITE;
                continue;
            }
        }
        unsigned delay = RunIdleProcs(ExeClockGetMs(&clock), worker);
        if (delay == 0) {
            waitMs = 0;
        } else {
            s_idleSlots.fetch_sub(1);
            holdsSlot = false;
            waitMs = delay;
        }
    }
    if (holdsSlot)
        s_idleSlots.fetch_sub(1);
    s_tlsFailWaitCall = false;
    s_tlsWorker = false;
    return 0;
}

static unsigned ProcessorCount() {
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof(set), &set) == 0 && CPU_COUNT(&set) > 0)
        return (unsigned)CPU_COUNT(&set);
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? (unsigned)count : 1;
}

void NtPoolInitialize() {
    if (s_started.load())
        return;

    pthread_mutex_lock(&s_exitMutex);
    s_exitSet = false;
    pthread_mutex_unlock(&s_exitMutex);

    s_port = NtPortCreate();
    if (!s_port)
        IoFatal("CreateIoCompletionPort %#x", (unsigned)errno);

    s_pageSizeMask = (size_t)sysconf(_SC_PAGESIZE) - 1;
    s_workerCount = NtPoolWorkersFor(ProcessorCount());
    s_idleSlots.store(-(int32_t)NtPoolIdleSlotsFor(s_workerCount));
    NtPortSetSpinners(s_port, NtPoolSpinnersFor(s_workerCount));

    // Written before any worker reads them.
    s_running.store(true);
    s_started.store(true);
    for (unsigned i = 0; i < s_workerCount; ++i)
        s_workers[i] = ThreadCreate(WorkerProc, (void*)(uintptr_t)i, u"NtWorker");
}

void NtPoolDestroy(unsigned waitMs) {
    if (!s_started.load() || !s_running.load())
        return;
    // The files' last operations complete on the workers, so they drain first.
    NtFileShutdown();
    NtSocketStop(waitMs);
    if (!s_running.exchange(false))
        return;
    NtPortPostEmpty(s_port, s_workerCount);
    for (unsigned i = 0; i < s_workerCount; ++i) {
        ThreadWait(s_workers[i], waitMs);
        ThreadClose(s_workers[i]);
        s_workers[i] = nullptr;
    }
    NtPortDestroy(s_port);
    s_port = nullptr;
}

void NtPoolQuit() {
    pthread_mutex_lock(&s_exitMutex);
    s_exitSet = true;
    pthread_cond_broadcast(&s_exitCond);
    pthread_mutex_unlock(&s_exitMutex);
}

void NtPoolCancelQuit() {
    pthread_mutex_lock(&s_exitMutex);
    s_exitSet = false;
    pthread_mutex_unlock(&s_exitMutex);
}

void NtPoolRun() {
    if (!s_started.load())
        return;
    if (s_running.load())
        NtPortPostEmpty(s_port, s_workerCount);
    pthread_mutex_lock(&s_exitMutex);
    while (!s_exitSet)
        pthread_cond_wait(&s_exitCond, &s_exitMutex);
    pthread_mutex_unlock(&s_exitMutex);
}

void NtPoolSleep(unsigned ms) {
    // A zero sleep gives the processor away, as waiting callers expect, instead of returning at once.
    if (!ms) {
        sched_yield();
        return;
    }
    timespec step = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000};
    while (nanosleep(&step, &step) && errno == EINTR) {
    }
}

void NtPoolPostCall(IoCallProc proc, void* param) {
    CallOp* call = new (MEM_ALLOC(sizeof(CallOp), MEM_FLAG_ZERO)) CallOp;
    call->opType = OP_CALL;
    call->pending.store(1);
    call->proc = proc;
    call->param = param;
    NtPortPost(s_port, nullptr, call, 0);
}

// A header page in front of the block remembers its size for the release.
void* NtPoolPageAlloc(size_t bytes) {
    ASSERT(s_pageSizeMask);
    size_t page = s_pageSizeMask + 1;
    size_t total = ((bytes + s_pageSizeMask) & ~s_pageSizeMask) + page;
    if (total < bytes)
        MemOutOfMemory(ASSERT_FILE, __LINE__);
    void* base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
        MemOutOfMemory(ASSERT_FILE, __LINE__);
    *(size_t*)base = total;
    return (char*)base + page;
}

void NtPoolPageFree(void* pointer) {
    if (!pointer)
        return;
    char* base = (char*)pointer - (s_pageSizeMask + 1);
    munmap(base, *(size_t*)base);
}

void NtPoolIdleProcAdd(IoIdleProc proc) {
    std::lock_guard<std::mutex> guard(s_idleLock);
    IdleProcs().Add(proc);
}

void NtPoolIdleProcRemove(IoIdleProc proc) {
    std::lock_guard<std::mutex> guard(s_idleLock);
    TArray<IoIdleProc>& idleProcs = IdleProcs();
    for (unsigned i = 0; i < idleProcs.Count(); ++i) {
        if (idleProcs[i] == proc) {
            idleProcs.DeleteUnordered(i);
            return;
        }
    }
}

void NtPoolAssertNoIdleProcs() {
    std::lock_guard<std::mutex> guard(s_idleLock);
    TArray<IoIdleProc>& s_idleProcs = IdleProcs();
    ASSERT(!s_idleProcs.Count());
}
