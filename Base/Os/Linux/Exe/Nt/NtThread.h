#pragma once
// Named threads and their registry. Every thread made by ThreadCreate is registered
// while it runs, so the deadlock report can list it and shutdown can wait for it.

#include "Base/Rtl/List.h"

#include <stdint.h>

struct ThreadHandle;
struct ThreadRec;

constexpr unsigned THREAD_NAME_CHARS = 16;

typedef unsigned (*ThreadProc)(ThreadRec* thread);

struct ThreadRec {
    TLink link;
    ThreadProc proc;
    ThreadHandle* handle;
    void* data;
    int32_t systemId;  // the kernel's thread id, set under the registry lock once the thread runs
    char16_t name[THREAD_NAME_CHARS];
};

// The handle stays the caller's: wait on it and close it. A failure to create the
// thread stops the program.
ThreadHandle* ThreadCreate(ThreadProc proc, void* data, const char16_t* name);
// True when the thread has ended within waitMs (IO_INFINITE: no limit).
bool ThreadWait(ThreadHandle* handle, unsigned waitMs);
void ThreadClose(ThreadHandle* handle);

// The registry lock; the watchdog holds it while it writes a report.
void ThreadRegistryLock();
void ThreadRegistryUnlock();
// With the lock held: the registered threads, oldest first.
ThreadRec* ThreadRegistryFirst();
ThreadRec* ThreadRegistryNext(ThreadRec* thread);

// Part of the I/O shutdown: stops the watchdog, waits in 10 ms steps for up to waitMs
// until no registered thread runs, and reports a deadlock when some still do.
void ThreadShutdown(unsigned waitMs);
constexpr unsigned THREAD_SHUTDOWN_WAIT_MS = 10000;
