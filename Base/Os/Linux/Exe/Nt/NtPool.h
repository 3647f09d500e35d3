#pragma once
// The worker pool behind the I/O interface: "NtWorker" threads waiting on one completion
// queue. Each operation type has a handler, which the file and socket layers install; a
// handler runs the delivery walk (NtConnCompleteOp) where its kind needs one.

#include "Base/Os/Linux/Exe/Nt/Io.h"

#include <stdint.h>

struct NtConn;
struct NtOp;
struct NtWatch;

constexpr unsigned NT_POOL_MAX_WORKERS = 32;

// The pool's slots of the interface table.
void NtPoolQuit();
void NtPoolCancelQuit();
void NtPoolRun();
void NtPoolInitialize();
void NtPoolDestroy(unsigned waitMs);
void NtPoolSleep(unsigned ms);
void NtPoolPostCall(IoCallProc proc, void* param);
void* NtPoolPageAlloc(size_t bytes);
void NtPoolPageFree(void* pointer);

// Idle procedures (the wrappers start the pool first).
void NtPoolIdleProcAdd(IoIdleProc proc);
void NtPoolIdleProcRemove(IoIdleProc proc);

// Twice the processors, at most 32; half of them (rounded down) may run idle procedures.
unsigned NtPoolWorkersFor(unsigned processors);
unsigned NtPoolIdleSlotsFor(unsigned workers);
// Workers that may watch the queue for a moment before they sleep: a quarter of them, so
// that most still sleep where socket events reach them, and none with a single processor.
unsigned NtPoolSpinnersFor(unsigned workers);
unsigned NtPoolWorkerCount();  // 0 before the pool started
bool NtPoolIsWorker();         // the calling thread is a worker
bool NtPoolCanWait();          // not a worker, or one running idle procedures

// bytes is 0xFFFFFFFF when the walk starts a barrier or queued operation itself.
typedef void (*NtOpProc)(NtConn* conn, NtOp* op, uint32_t bytes);
void NtPoolSetOpProc(uint32_t opType, NtOpProc proc);

// Queues op's completion, with bytes, for a worker.
void NtPoolPost(NtConn* conn, NtOp* op, uint32_t bytes);
// Handles op as if its completion packet had arrived on this thread.
void NtPoolDispatch(NtConn* conn, NtOp* op, uint32_t bytes);

// Descriptors watched on the pool's queue (one-shot; see NtPort.h).
bool NtPoolWatch(int fd, uint32_t events, NtWatch* watch);
void NtPoolUnwatch(int fd);

// Part of the timer shutdown: no idle procedure may still be registered.
void NtPoolAssertNoIdleProcs();
