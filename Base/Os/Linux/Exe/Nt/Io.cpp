#include "Base/Os/Linux/Exe/Nt/Io.h"

#include "Base/Os/Linux/Exe/AddrLookup.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTimer.h"
#include "Base/Os/Linux/Exe/Nt/NtFile.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Os/Linux/Exe/Nt/NtSocket.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/StrFormat.h"

#include <atomic>
#include <errno.h>
#include <mutex>
#include <stdarg.h>
#include <stdlib.h>

static constexpr unsigned FATAL_CHARS = 256;

// Filled at compile time, so it is complete before any code runs. The file and socket
// layers add their slots here.
static IoApi s_api = {
    .IoQuit = NtPoolQuit,
    .IoRun = NtPoolRun,
    .initialize = NtPoolInitialize,
    .IoDestroy = NtPoolDestroy,
    .IoSleep = NtPoolSleep,
    .IoPostCall = NtPoolPostCall,
    .IoPageAlloc = NtPoolPageAlloc,
    .IoPageFree = NtPoolPageFree,
    .IoFileOpen = NtFileOpen,
    .IoFileOpenEx = NtFileOpenEx,
    .IoFileClose = NtFileClose,
    .IoFileRead = NtFileRead,
    .IoFileWrite = NtFileWrite,
    .IoFileFlush = NtFileFlush,
    .IoFileGetSectorSize = NtFileGetSectorSize,
    .IoFileWait = NtFileWait,
    .IoFileNotify = NtFileNotify,
    .IoFileSetTime = NtFileSetTime,
    .IoSockConnect = NtSocketConnect,
    .IoSockConnectCancel = NtSocketConnectCancel,
    .IoSockWrite = NtSocketWrite,
    .IoSockWriteNotify = NtSocketWriteNotify,
    .IoSockDisconnect = NtSocketDisconnect,
    .IoSockDelete = NtSocketDelete,
    .IoSockSetNotifyProc = NtSocketSetNotifyProc,
    .IoSockSetWriteBufferSize = NtSocketSetWriteBufferSize,
    .IoSockSetNagle = NtSocketSetNagle,
    .IoListen = NtSocketListen,
    .IoListenClose = NtSocketListenClose,
    .IoListenSetBufferSizes = NtSocketListenSetBufferSizes,
};

static std::mutex s_initLock;
static std::atomic<bool> s_shutdownRegistered;
static std::atomic<uint32_t> s_perfCounters[NUM_IOPERF_COUNTERS];

// At exit, once; every wait without limit.
static void IoShutdown() {
    IoDestroy(IO_INFINITE);
    TimerShutdown(IO_INFINITE);
    AddrLookupShutdown(IO_INFINITE);
    ThreadShutdown(THREAD_SHUTDOWN_WAIT_MS);
}

const IoApi* IoGetApi() {
    return &s_api;
}

void IoInit() {
    if (!s_shutdownRegistered.exchange(true))
        atexit(IoShutdown);
    std::lock_guard<std::mutex> guard(s_initLock);
    s_api.initialize();
}

void IoRun() {
    s_api.IoRun();
}

void IoQuit() {
    s_api.IoQuit();
}

void IoCancelQuit() {
    NtPoolCancelQuit();
}

void IoDestroy(unsigned waitMs) {
    s_api.IoDestroy(waitMs);
}

void AssertCanWait() {
    if (!NtPoolCanWait())
        AssertFail("AssertCanWait", ASSERT_FILE, __LINE__);
}

void IoSleep(unsigned ms) {
    AssertCanWait();
    s_api.IoSleep(ms);
}

void IoPostCall(IoCallProc proc, void* param) {
    ASSERT(proc);
    // A call posted before the pool runs would have no queue to wait in.
    IoInit();
    s_api.IoPostCall(proc, param);
}

void* IoPageAlloc(size_t bytes) {
    return s_api.IoPageAlloc(bytes);
}

void IoPageFree(void* pointer) {
    s_api.IoPageFree(pointer);
}

void IoIdleProcAdd(IoIdleProc proc) {
    IoInit();
    NtPoolIdleProcAdd(proc);
}

void IoIdleProcRemove(IoIdleProc proc) {
    NtPoolIdleProcRemove(proc);
}

uint32_t IoErrorFromWin32() {
    int error = errno;
    switch (error) {
        case 0:
            return FILE_SUCCESS;
        case ENOENT:
            return FILE_ERROR_NOT_FOUND;
        case ENOTDIR:
        case ENAMETOOLONG:
        case ELOOP:
        case EILSEQ:
        case ENETUNREACH:
        case EHOSTUNREACH:
        case ENETDOWN:
            return FILE_ERROR_PATH;
        case EACCES:
        case EPERM:
        case EROFS:
        case EEXIST:
            return FILE_ERROR_ACCESS;
        case EBUSY:
        case ETXTBSY:
        case EWOULDBLOCK:
            return FILE_ERROR_SHARING;
        case EIO:
            return FILE_ERROR_DISK;
        case ENOSPC:
        case EDQUOT:
        case EFBIG:
            return FILE_ERROR_DISK_FULL;
        default:
            LogWrite(LOG_TYPE_PERF, "Unexpected Win32 error [%#x]", (unsigned)error);
            return FILE_ERROR_PATH;
    }
}

uint32_t IoPerfCounterGet(unsigned id) {
    ASSERT(id < NUM_IOPERF_COUNTERS);
    return s_perfCounters[id].load(std::memory_order_relaxed);
}

void IoPerfCounterAdd(unsigned id, int32_t delta) {
    ASSERT(id < NUM_IOPERF_COUNTERS);
    s_perfCounters[id].fetch_add((uint32_t)delta);
}

void IoFatal(const char* format, ...) {
    char message[FATAL_CHARS];
    va_list args;
    va_start(args, format);
    StrVPrintfA(message, FATAL_CHARS, format, args);
    va_end(args);
    AssertFail(message, nullptr, 0);
}
