#include "Base/Os/Linux/Exe/Nt/NtConn.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtCond.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <new>
#include <pthread.h>

struct NtSignal {
    std::atomic<int32_t> refCount;
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    bool set;
};

static NtConnDestroyProc s_destroyProcs[NUM_NT_IO_TYPES];

NtSignal* NtSignalCreate() {
    NtSignal* signal = (NtSignal*)MEM_ALLOC(sizeof(NtSignal), 0);
    new (&signal->refCount) std::atomic<int32_t>(1);
    pthread_mutex_init(&signal->mutex, nullptr);
    NtCondInit(&signal->cond);
    signal->set = false;
    return signal;
}

void NtSignalAddRef(NtSignal* signal) {
    signal->refCount.fetch_add(1);
}

void NtSignalRelease(NtSignal* signal) {
    if (signal->refCount.fetch_sub(1) != 1)
        return;
    pthread_cond_destroy(&signal->cond);
    pthread_mutex_destroy(&signal->mutex);
    MemFree(signal);
}

void NtSignalSet(NtSignal* signal) {
    pthread_mutex_lock(&signal->mutex);
    signal->set = true;
    pthread_cond_broadcast(&signal->cond);
    pthread_mutex_unlock(&signal->mutex);
}

void NtSignalReset(NtSignal* signal) {
    pthread_mutex_lock(&signal->mutex);
    signal->set = false;
    pthread_mutex_unlock(&signal->mutex);
}

bool NtSignalWait(NtSignal* signal, unsigned waitMs) {
    pthread_mutex_lock(&signal->mutex);
    bool set = NtCondWait(&signal->cond, &signal->mutex, &signal->set, waitMs);
    pthread_mutex_unlock(&signal->mutex);
    return set;
}

void NtConnInit(NtConn* conn, uint32_t ioType) {
    conn->ioType = ioType;
    conn->handle = NT_INVALID_HANDLE;
    conn->userWord = 0;
    conn->completedId = 0;
    conn->nextId = 0;
    conn->refCount.store(1);
}

uint32_t NtConnNextId(NtConn* conn) {
    if (!++conn->nextId)
        conn->nextId = 1;
    return conn->nextId;
}

void NtConnAddRef(NtConn* conn) {
    conn->refCount.fetch_add(1);
}

void NtConnRelease(NtConn* conn) {
    if (conn->refCount.fetch_sub(1) != 1)
        return;
    uint32_t ioType = conn->ioType;
    NtConnDestroyProc destroy = ioType < NUM_NT_IO_TYPES ? s_destroyProcs[ioType] : nullptr;
    if (destroy)
        destroy(conn);
    else
        LogWrite(LOG_TYPE_ERROR, "NtConnCompleteOp %p %u", (void*)conn, ioType);
}

void NtConnSetDestroyProc(uint32_t ioType, NtConnDestroyProc proc) {
    ASSERT(ioType < NUM_NT_IO_TYPES);
    s_destroyProcs[ioType] = proc;
}

void NtConnCompleteOp(NtConn* conn, NtOp* op) {
    conn->lock.lock();
    if (conn->opList.Head() != op) {
        // An earlier operation is still out: this one waits for it.
        op->pending.store(0);
        conn->lock.unlock();
        return;
    }

    NtOp* next;
    for (;;) {
        NtSignal* signal = op->signalComplete;
        if (op->id) {
            uint32_t completed = conn->completedId + 1;
            // Waiters may watch it without the lock (NtFileWait).
            std::atomic_ref<uint32_t>(conn->completedId).store(completed ? completed : 1, std::memory_order_release);
        }
        conn->opList.Unlink(op);
        MemFree(op);
        if (signal) {
            NtSignalSet(signal);
            NtSignalRelease(signal);
        }
        next = conn->opList.Head();
        if (!next || next->pending.load())
            break;
        // next completed earlier and still holds its reference, so this cannot be the last.
        conn->refCount.fetch_sub(1);
        op = next;
    }
    // Barriers and queued operations are posted only when first in the list, so one that is
    // not first is started here, now that everything before it is done.
    bool start = next && next->opType >= OP_FILE_NOTIFY;
    conn->lock.unlock();

    NtConnRelease(conn);
    if (start)
        NtPoolDispatch(conn, next, 0xFFFFFFFF);
}
