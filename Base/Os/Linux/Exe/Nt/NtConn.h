#pragma once
// The common heads of the pool's I/O objects. A connection (file or socket) keeps its
// pending operations in issue order; completions may arrive in any order, but the
// delivery walk retires operations, and advances the completed id, strictly in order.

#include "Base/Rtl/List.h"

#include <atomic>
#include <mutex>
#include <stdint.h>

enum : uint32_t {
    NT_FILE = 0,
    NT_SOCKET = 1,
    NT_SOCKET_DELETED = 2,
    NUM_NT_IO_TYPES = 3,
};

enum : uint32_t {
    OP_SOCK_CONNECT = 0,
    OP_SOCK_WRITE = 1,
    OP_SOCK_READ = 2,
    OP_FILE_READ = 3,
    OP_FILE_WRITE = 4,
    OP_CALL = 5,
    OP_FILE_NOTIFY = 6,
    OP_FILE_FLUSH = 7,
    OP_QUEUED_SOCK_WRITE = 8,
    OP_QUEUED_FILE_WRITE = 9,
    OP_QUEUED_FILE_READ = 10,
    NUM_OP_TYPES = 11,
};

constexpr int NT_INVALID_HANDLE = -1;

// A manual-reset completion event shared by its waiters; freed with its last reference.
struct NtSignal;
NtSignal* NtSignalCreate();  // one reference
void NtSignalAddRef(NtSignal* signal);
void NtSignalRelease(NtSignal* signal);
void NtSignalSet(NtSignal* signal);
void NtSignalReset(NtSignal* signal);
// True when set within waitMs (IO_INFINITE: no limit).
bool NtSignalWait(NtSignal* signal, unsigned waitMs);

// Where and, for synchronous requests, what to signal.
struct NtOverlapped {
    uint64_t offset;
    NtSignal* hEvent;
};

struct NtOp {
    NtOverlapped overlapped;
    uint32_t opType;
    uint32_t id;  // 0 for operations that are not counted
    bool notify;
    // 1 from issue until a worker has seen the completion; 0 while it waits for earlier ones.
    std::atomic<uint32_t> pending;
    NtSignal* signalComplete;
    TLink link;

    // The completion queue's own fields while the operation is posted.
    NtOp* portNext;
    void* portKey;
    uint32_t portBytes;
};

struct NtConn {
    std::mutex lock;
    uint32_t ioType;
    int handle;
    uintptr_t userWord;
    TList<NtOp> opList{&NtOp::link};
    uint32_t completedId;  // written under the lock with release order (std::atomic_ref)
    uint32_t nextId;
    // Files: the owner plus every operation in flight; sockets: every outstanding I/O.
    std::atomic<int32_t> refCount;
};

// Zeroes the head (reference count 1, handle invalid).
void NtConnInit(NtConn* conn, uint32_t ioType);
// Under the connection's lock: the next operation id, never 0.
uint32_t NtConnNextId(NtConn* conn);
void NtConnAddRef(NtConn* conn);
// At 0 the connection is destroyed by the procedure of its kind.
void NtConnRelease(NtConn* conn);
typedef void (*NtConnDestroyProc)(NtConn* conn);
void NtConnSetDestroyProc(uint32_t ioType, NtConnDestroyProc proc);

// The delivery walk, after op's completion was handled. Called without the connection's
// lock; drops the reference each retired operation held.
void NtConnCompleteOp(NtConn* conn, NtOp* op);
