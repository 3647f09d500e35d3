#pragma once
// Files on the worker pool: the slots behind IoFile.h. Workers make the transfers with
// pread and pwrite; only cached reads (NtFileReadCached) run on the caller's thread. A
// file's transfers start in issue order, a read once no earlier write is running and a
// write once nothing earlier is, so a read sees every earlier write and a write never
// overtakes an earlier transfer. Completed transfers are delivered to the
// owner one at a time per file, in the order they completed.

#include "Base/Os/Linux/Exe/Nt/IoFile.h"
#include "Base/Os/Linux/Exe/Nt/NtConn.h"
#include "Base/Os/Linux/Exe/OsPath.h"

#include <atomic>
#include <stddef.h>
#include <stdint.h>

constexpr int INVALID_HANDLE_VALUE = NT_INVALID_HANDLE;

struct NtFile : NtConn {
    IoFileNotifyProc notifyProc;
    TLink fileLink;  // open files, under the file-list lock
    TLink pendLink;  // files whose first operation waits to be retried, same lock
    uint32_t queueWrites;  // flushes pending; writes behind them are held back
    uint32_t sectorSizeMask;  // unbuffered files: sector size − 1
    // The owner's handle, invalid once IoFileClose ran. The descriptor itself (handle) stays
    // open until the last operation has been delivered, so no transfer meets a closed one.
    int fileHandle;
    NtOp* startCursor;  // the first transfer that has not started
    uint32_t transfersRunning;
    uint32_t writesRunning;
    NtOp* deliverHead;
    NtOp* deliverTail;
    bool delivering;  // a worker is delivering completions of this file
    char16_t path[MAX_PATH];
    // IoFileReadCached calls running, without the lock: counted in one slot per group of
    // threads, each on a cache line of its own (the stride keeps them apart however the
    // object lies), so that readers at once do not all write one line. The sum is the count.
    struct CachedReadSlot {
        std::atomic<uint32_t> count;
        char pad[60];
    };
    static constexpr unsigned CACHED_READ_SLOTS = 16;
    CachedReadSlot cachedReads[CACHED_READ_SLOTS];
};

// The interface's slots.
NtFile* NtFileOpen(const char16_t* fullPath, IoFileNotifyProc notify, uint32_t* error, unsigned flags,
                   uintptr_t param, uint64_t* size, uint64_t* lastWriteTime);
NtFile* NtFileOpenEx(const char16_t* path, IoFileNotifyProc notify, uint32_t* error, unsigned access,
                     unsigned creation, unsigned sharing, unsigned attributes, uintptr_t param, uint64_t* size,
                     uint64_t* lastWriteTime);
void NtFileClose(NtFile* file, uint64_t truncateSize);
uint32_t NtFileRead(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes, unsigned flags, uintptr_t param);
uint32_t NtFileWrite(NtFile* file, const void* buffer, uint64_t offset, uint32_t bytes, unsigned flags,
                     uintptr_t param);
bool NtFileReadCached(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes);
uint32_t NtFileFlush(NtFile* file, bool notify, uint64_t truncateSize, uintptr_t param);
unsigned NtFileGetSectorSize(NtFile* file);
bool NtFileWait(NtFile* file, uint32_t ioId, unsigned timeoutMs);
uint32_t NtFileNotify(NtFile* file, bool notify, uintptr_t param);
void NtFileSetTime(NtFile* file, uint64_t lastWriteTime);

// Part of the pool's shutdown, while the workers still run: waits until no barrier,
// transfer or retry is left, stops when a file is still open, deletes the retry timer.
void NtFileShutdown();

// The system calls behind transfers and flushes, replaceable so that tests can make them
// fail or wait; each returns −1 with errno set on failure. Null restores the system's own.
struct NtFileSysCalls {
    int64_t (*read)(int fd, void* buffer, size_t bytes, uint64_t offset);
    int64_t (*write)(int fd, const void* buffer, size_t bytes, uint64_t offset);
    int (*sync)(int fd);
    // A read that fails with EAGAIN rather than wait for the disk; null turns IoFileReadCached
    // down, so that every read goes through the calls above.
    int64_t (*readNow)(int fd, void* buffer, size_t bytes, uint64_t offset);
};
void NtFileSetSysCalls(const NtFileSysCalls* calls);
