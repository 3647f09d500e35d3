#pragma once
// The file half of the I/O interface: files whose reads and writes are queued with an
// offset and the owner's buffer and completed on the worker pool. Each completion reaches
// the owner's notify procedure on a worker as soon as it happens; operation ids retire
// strictly in issue order. Flushes and notifications wait for every earlier operation of
// their file, and writes queued behind a flush wait for it. A failed transfer never stops
// the program: its result carries the error.

#include "Base/Os/Linux/Exe/Nt/Io.h"

#include <stdint.h>

// IoFileOpen's flags; CREATE and READONLY together are invalid.
enum : unsigned {
    IO_FILE_OPEN_CREATE = 1,
    IO_FILE_OPEN_UNBUFFERED = 2,  // requests must be whole sectors at sector-aligned addresses
    IO_FILE_OPEN_EXISTING = 4,
    IO_FILE_OPEN_READONLY = 8,
};

// IoFileOpenEx's access, creation, sharing and attribute words.
enum : unsigned {
    IO_FILE_ACCESS_READ = 1,
    IO_FILE_ACCESS_WRITE = 2,
};
enum : unsigned {
    IO_FILE_CREATION_NEW = 1,  // fails when the file exists
    IO_FILE_CREATION_ALWAYS = 2,  // an existing file is emptied
    IO_FILE_CREATION_OPEN_EXISTING = 3,
    IO_FILE_CREATION_OPEN_ALWAYS = 4,
    IO_FILE_CREATION_TRUNCATE_EXISTING = 5,
};
// Sharing nothing locks the whole file (exclusively when writing, shared when only
// reading) until it closes; an open whose lock conflicts fails with FILE_ERROR_SHARING.
// Any sharing takes no lock.
enum : unsigned {
    IO_FILE_SHARE_READ = 1,
    IO_FILE_SHARE_WRITE = 2,
    IO_FILE_SHARE_DELETE = 4,  // files can always be deleted here
};
enum : unsigned {
    IO_FILE_ATTR_UNBUFFERED = 1,
    IO_FILE_ATTR_RANDOM_ACCESS = 2,
};

// Read and write flags; both together are invalid.
enum : unsigned {
    IO_FILE_RW_NOTIFY = 1,  // notify the owner on completion
    IO_FILE_RW_SYNC = 2,    // return once the transfer is done
};

// Notify codes.
enum : unsigned {
    IO_FILE_NOTIFY_FLUSH = 0,
    IO_FILE_NOTIFY_READ = 1,
    IO_FILE_NOTIFY_BARRIER = 2,
    IO_FILE_NOTIFY_WRITE = 3,
};

constexpr uint64_t IO_FILE_DONT_TRUNCATE = 0xFFFFFFFFFFFFFFFFull;

// What the notify procedure's result points to, by code.
struct IoFileRwResult {
    uintptr_t param;
    uint32_t ioId;
    // FILE_SUCCESS, FILE_ERROR_DISK, FILE_ERROR_DISK_FULL, or FILE_ERROR_END_OF_FILE for a
    // buffered read that found the file shorter. Bytes not read are zeros.
    uint32_t error;
    uint64_t offset;
    void* buffer;
    uint32_t bytes;  // the whole request
};
struct IoFileFlushResult {
    uintptr_t param;
    uint32_t ioId;
    uint32_t error;
};
struct IoFileBarrierResult {
    uintptr_t param;
    uint32_t ioId;
};

// fullPath must be full already. Null on failure, with *error set. A file returned with
// FILE_ERROR_SHARING or FILE_ERROR_ACCESS was opened for reading only. size and
// lastWriteTime (a file time) may be null.
NtFile* IoFileOpen(const char16_t* fullPath, IoFileNotifyProc notifyProc, uint32_t* error, unsigned flags,
                   uintptr_t param, uint64_t* size, uint64_t* lastWriteTime);
NtFile* IoFileOpenEx(const char16_t* path, IoFileNotifyProc notifyProc, uint32_t* error, unsigned access,
                     unsigned creation, unsigned sharing, unsigned attributes, uintptr_t param, uint64_t* size,
                     uint64_t* lastWriteTime);
// Truncates when asked, then gives up the owner's reference. No operation may still want
// a notification; the others finish on their own.
void IoFileClose(NtFile* file, uint64_t truncateSize);

// The operation id (never 0). A synchronous request returns once its transfer is done,
// and returns 0 when the transfer failed.
uint32_t IoFileRead(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes, unsigned flags, uintptr_t param);
uint32_t IoFileWrite(NtFile* file, const void* buffer, uint64_t offset, uint32_t bytes, unsigned flags,
                     uintptr_t param);
// The largest read IoFileReadCached takes on: a larger one is copied on a worker.
constexpr uint32_t IO_FILE_CACHED_READ_MAX = 0x10000;
// Reads the bytes at once on the calling thread when the system has all of them in memory
// and the read could start now (no write of the file runs or waits, no transfer waits);
// false otherwise, having read nothing useful, and the caller queues the read instead. It
// never waits for the disk, so the workers stay the only threads that do. Not counted
// among the file's operations: it takes no id and nothing is notified.
bool IoFileReadCached(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes);
// After every earlier operation: the file's data reach the disk, then the file is cut at
// truncateSize unless that is IO_FILE_DONT_TRUNCATE.
uint32_t IoFileFlush(NtFile* file, bool notify, uint64_t truncateSize, uintptr_t param);
// After every earlier operation: the owner is notified with IO_FILE_NOTIFY_BARRIER.
uint32_t IoFileNotify(NtFile* file, bool notify, uintptr_t param);
// True once the operation and every earlier one have been delivered; a time-out of 0
// never blocks.
bool IoFileWait(NtFile* file, uint32_t ioId, unsigned timeoutMs);

unsigned IoFileGetSectorSize(NtFile* file);  // unbuffered files only
void IoFileSetTime(NtFile* file, uint64_t lastWriteTime);
bool IoFileDelete(const char16_t* path);
