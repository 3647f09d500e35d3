#pragma once
// The I/O interface: everything the file, archive, socket and network code asks of the
// system goes through the table IoApi, complete before any code runs. Each slot is
// reached through the wrapper of the same name. Files and sockets add their own wrappers
// beside this header; their slots stay empty until those layers exist.

#include <stddef.h>
#include <stdint.h>

struct NetAddr;
struct NtFile;
struct NtSocket;
struct NtListenSocket;

// I/O error codes, returned by file opens and flushes.
enum : uint32_t {
    FILE_SUCCESS = 0,
    FILE_ERROR_NOT_FOUND = 2,
    FILE_ERROR_PATH = 3,
    FILE_ERROR_ACCESS = 4,
    FILE_ERROR_SHARING = 5,
    // Transfers and flushes that failed; the owner hears of them in the result.
    FILE_ERROR_DISK = 7,
    FILE_ERROR_DISK_FULL = 8,    // no space left, or the file-size limit reached
    FILE_ERROR_END_OF_FILE = 9,  // a read found the file shorter than it was
};

// Performance counters, changed with interlocked operations.
enum : unsigned {
    IOPERF_UNUSED,
    IOPERF_THREADS_RUNNING,
    IOPERF_THREADS_STARTED,
    IOPERF_SOCK_CONNECTS_PENDING,
    IOPERF_SOCK_CONNECTS_STARTED,
    IOPERF_SOCK_ACCEPTED,
    IOPERF_SOCK_CLOSED_BACKLOG,
    IOPERF_SOCK_CLOSED_UNIDENTIFIED,
    IOPERF_SOCK_BYTES_SENDING,
    IOPERF_SOCK_BYTES_QUEUED,
    IOPERF_SOCK_OBJECTS,
    IOPERF_FILE_BYTES_READING,
    IOPERF_FILE_BYTES_WRITING,
    IOPERF_FILE_OBJECTS,
    IOPERF_LOOKUPS_PENDING,
    IOPERF_LOOKUPS_STARTED,
    IOPERF_SOCK_ACCEPTED_UNHANDLED,
    NUM_IOPERF_COUNTERS
};

constexpr unsigned IO_INFINITE = 0xFFFFFFFF;

// now is the worker's precise millisecond clock, worker counts from 1. Returns the ms
// after which the procedure wants to run again: 0 at once, IO_INFINITE only when woken.
typedef unsigned (*IoIdleProc)(unsigned now, unsigned worker);
typedef void (*IoCallProc)(void* param);

// Notify procedures of files and sockets. The user word is the owner's, set at open or
// connect; it is pointer-sized so that owners can keep their object there.
typedef void (*IoFileNotifyProc)(NtFile* file, unsigned code, void* result, uintptr_t* userWord);
typedef int (*IoSockNotifyProc)(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord);

struct IoApi {
    void (*IoQuit)() = nullptr;
    void (*IoRun)() = nullptr;
    void (*initialize)() = nullptr;
    void (*IoDestroy)(unsigned waitMs) = nullptr;
    void (*IoSleep)(unsigned ms) = nullptr;
    void (*IoPostCall)(IoCallProc proc, void* param) = nullptr;
    void* (*IoPageAlloc)(size_t bytes) = nullptr;
    void (*IoPageFree)(void* pointer) = nullptr;

    NtFile* (*IoFileOpen)(const char16_t* fullPath, IoFileNotifyProc notify, uint32_t* error, unsigned flags,
                          uintptr_t param, uint64_t* size, uint64_t* lastWriteTime) = nullptr;
    NtFile* (*IoFileOpenEx)(const char16_t* path, IoFileNotifyProc notify, uint32_t* error, unsigned access,
                            unsigned creation, unsigned sharing, unsigned attributes, uintptr_t param,
                            uint64_t* size, uint64_t* lastWriteTime) = nullptr;
    void (*IoFileClose)(NtFile* file, uint64_t truncateSize) = nullptr;
    uint32_t (*IoFileRead)(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes, unsigned flags,
                           uintptr_t param) = nullptr;
    uint32_t (*IoFileWrite)(NtFile* file, const void* buffer, uint64_t offset, uint32_t bytes, unsigned flags,
                            uintptr_t param) = nullptr;
    uint32_t (*IoFileFlush)(NtFile* file, bool notify, uint64_t truncateSize, uintptr_t param) = nullptr;
    unsigned (*IoFileGetSectorSize)(NtFile* file) = nullptr;
    bool (*IoFileWait)(NtFile* file, uint32_t ioId, unsigned timeoutMs) = nullptr;
    uint32_t (*IoFileNotify)(NtFile* file, bool notify, uintptr_t param) = nullptr;
    void (*IoFileSetTime)(NtFile* file, uint64_t lastWriteTime) = nullptr;

    void (*IoSockConnect)(uint32_t* cancelId, const NetAddr* target, IoSockNotifyProc notify, const NetAddr* local,
                          uintptr_t userValue, const void* data, unsigned bytes, unsigned timeoutMs,
                          unsigned localPort, unsigned sendBufferSize, unsigned receiveBufferSize) = nullptr;
    void (*IoSockConnectCancel)(IoSockNotifyProc notify, uint32_t cancelId) = nullptr;
    int (*IoSockWrite)(NtSocket* sock, const void* data, unsigned bytes) = nullptr;
    int (*IoSockWriteNotify)(NtSocket* sock, const void* buffer, unsigned bytes, uintptr_t param) = nullptr;
    void (*IoSockDisconnect)(NtSocket* sock, unsigned reason) = nullptr;
    void (*IoSockDelete)(NtSocket* sock) = nullptr;
    void (*IoSockSetNotifyProc)(NtSocket* sock, IoSockNotifyProc notify) = nullptr;
    void (*IoSockSetWriteBufferSize)(NtSocket* sock, unsigned bytes) = nullptr;
    void (*IoSockSetNagle)(NtSocket* sock, bool enable) = nullptr;
    NtListenSocket* (*IoListen)(unsigned port, IoSockNotifyProc notify, unsigned sendBufferSize,
                                unsigned receiveBufferSize, const NetAddr* local) = nullptr;
    void (*IoListenClose)(NtListenSocket* listen) = nullptr;
    void (*IoListenSetBufferSizes)(NtListenSocket* listen, unsigned sendBufferSize, unsigned receiveBufferSize) = nullptr;
};
static_assert(sizeof(IoApi) == 30 * sizeof(void*), "the interface has 30 slots");

// The table, for the wrappers of the file and socket layers.
const IoApi* IoGetApi();

// Starts the pool on first use and registers the I/O shutdown with the exit list.
void IoInit();

// The main thread's run step: returns at once when the pool never started, else after IoQuit.
void IoRun();
void IoQuit();
// Withdraws a quit that no run has taken yet, for a layer that raised it when its last user
// ended and now has a new one.
void IoCancelQuit();
void IoDestroy(unsigned waitMs);
// Waiting: a worker may wait only inside idle procedures.
void IoSleep(unsigned ms);
void AssertCanWait();
void IoPostCall(IoCallProc proc, void* param);
// Whole pages of read/write memory, page-aligned.
void* IoPageAlloc(size_t bytes);
void IoPageFree(void* pointer);

void IoIdleProcAdd(IoIdleProc proc);
void IoIdleProcRemove(IoIdleProc proc);

// The I/O error code of the calling thread's last system error (errno here; the name is
// the interface's).
uint32_t IoErrorFromWin32();
uint32_t IoPerfCounterGet(unsigned id);
// For the I/O layers, which keep the counters.
void IoPerfCounterAdd(unsigned id, int32_t delta);

// Formats into 256 characters and stops as an assertion without a source file.
[[noreturn]] void IoFatal(const char* format, ...);
