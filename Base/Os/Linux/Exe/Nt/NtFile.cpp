#include "Base/Os/Linux/Exe/Nt/NtFile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTimer.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Math.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"

#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <signal.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <time.h>
#include <unistd.h>

// The program's files (the data archive, settings, saved pictures) are the player's own:
// created readable and writable by the owner only.
static constexpr mode_t FILE_CREATE_MODE = S_IRUSR | S_IWUSR;
static constexpr unsigned SYS_PATH_BYTES = 4096;
static constexpr unsigned DEFAULT_SECTOR_SIZE = 512;
static constexpr int RETRY_DELAY_MS = 10;
// Once the system lacked the resources for a request, it moves at most this much per call.
static constexpr uint32_t RETRY_PIECE_BYTES = 0x400000;
static constexpr unsigned SHUTDOWN_STEP_MS = 10;
static constexpr uint64_t WAIT_SPIN_NS = 50000;
static constexpr unsigned WAIT_SPIN_CLOCK_STEPS = 32;
static constexpr uint64_t SECONDS_1601_TO_1970 = 11644473600ull;
static constexpr uint64_t FILE_TIME_PER_SECOND = 10000000;

enum : uint32_t {
    XFER_WAITING,
    XFER_RUNNING,
    XFER_DONE,
};

struct RwOp : NtOp {
    IoFileRwResult result;
    uint32_t state;
    // A synchronous request's error word, written before its event is set.
    uint32_t* syncError;
    NtOp* deliverNext;
    // Bytes moved so far; a request issued again goes on from there.
    uint32_t moved;
    bool split;  // moved in pieces since the system lacked the resources for it whole
};

struct FlushOp : NtOp {
    IoFileFlushResult result;
    uint64_t truncateSize;
};

struct BarrierOp : NtOp {
    IoFileBarrierResult result;
};

static int64_t SysRead(int fd, void* buffer, size_t bytes, uint64_t offset) {
    return pread(fd, buffer, bytes, (off_t)offset);
}

static int64_t SysWrite(int fd, const void* buffer, size_t bytes, uint64_t offset) {
    return pwrite(fd, buffer, bytes, (off_t)offset);
}

static int SysSync(int fd) {
    return fdatasync(fd);
}

static int64_t SysReadNow(int fd, void* buffer, size_t bytes, uint64_t offset) {
    iovec piece = {buffer, bytes};
    return preadv2(fd, &piece, 1, (off_t)offset, RWF_NOWAIT);
}

static const NtFileSysCalls s_systemCalls = {SysRead, SysWrite, SysSync, SysReadNow};
static std::atomic<const NtFileSysCalls*> s_sysCalls{&s_systemCalls};

// The file-list lock guards both lists and the retry timer's creation. Taken after a
// file's lock, never before it.
static std::mutex s_fileListLock;
static TList<NtFile>& s_openFiles = *new TList<NtFile>(&NtFile::fileLink);
static TList<NtFile>& s_retryFiles = *new TList<NtFile>(&NtFile::pendLink);
static ExeTimer* s_retryTimer;
static std::atomic<int32_t> s_barriersPending;
// Cleared once the system turns down reads that refuse to wait.
static std::atomic<bool> s_noWaitReads{true};
static std::once_flag s_installed;

void NtFileSetSysCalls(const NtFileSysCalls* calls) {
    s_sysCalls.store(calls ? calls : &s_systemCalls);
}

static uint64_t FileTimeOf(const timespec& time) {
    return (uint64_t)((int64_t)time.tv_sec + (int64_t)SECONDS_1601_TO_1970) * FILE_TIME_PER_SECOND +
           (uint64_t)time.tv_nsec / 100;
}

static timespec TimespecOf(uint64_t fileTime) {
    timespec time;
    time.tv_sec = (time_t)((int64_t)(fileTime / FILE_TIME_PER_SECOND) - (int64_t)SECONDS_1601_TO_1970);
    time.tv_nsec = (long)(fileTime % FILE_TIME_PER_SECOND) * 100;
    return time;
}

static bool IsTransfer(uint32_t opType) {
    return opType == OP_FILE_READ || opType == OP_FILE_WRITE || opType == OP_QUEUED_FILE_READ ||
           opType == OP_QUEUED_FILE_WRITE;
}

// The system's answers to a request it could not take now; the request is tried again.
static bool IsShortage(int error) {
    return error == ENOMEM || error == EAGAIN || error == ENOBUFS;
}

static uint32_t TransferError(int error) {
    switch (error) {
        case ENOSPC:
        case EFBIG:
        case EDQUOT:
            return FILE_ERROR_DISK_FULL;
        default:
            return FILE_ERROR_DISK;
    }
}

// The start cursor and the running writes are changed under the file's lock but read without
// it by cached reads (NtFileReadCached), hence these stores.
static void SetStartCursor(NtFile* file, NtOp* op) {
    std::atomic_ref<NtOp*>(file->startCursor).store(op);
}

static void AddWritesRunning(NtFile* file, int32_t change) {
    std::atomic_ref<uint32_t>(file->writesRunning).store(file->writesRunning + (uint32_t)change);
}

// The slot of the calling thread: threads take the slots in turn as they first read.
static std::atomic<uint32_t>& CachedReadSlot(NtFile* file) {
    static std::atomic<unsigned> s_next{0};
    static thread_local unsigned t_slot = s_next.fetch_add(1, std::memory_order_relaxed) % NtFile::CACHED_READ_SLOTS;
    return file->cachedReads[t_slot].count;
}

static bool AnyCachedReads(NtFile* file) {
    for (const NtFile::CachedReadSlot& slot : file->cachedReads)
        if (slot.count.load())
            return true;
    return false;
}

// With the file's lock held, as every function below that changes a file's lists.
static NtOp* NextWaiting(NtFile* file, NtOp* op) {
    for (op = file->opList.Next(op); op; op = file->opList.Next(op))
        if (IsTransfer(op->opType) && ((RwOp*)op)->state == XFER_WAITING)
            return op;
    return nullptr;
}

// Starts transfers in issue order while the rule allows. A held-back or retried one (a
// queued type) stops the walk until it is issued again.
static void StartTransfers(NtFile* file) {
    while (NtOp* op = file->startCursor) {
        bool write = op->opType == OP_FILE_WRITE;
        if (!write && op->opType != OP_FILE_READ)
            return;
        if (write ? file->transfersRunning : file->writesRunning)
            return;
        if (write) {
            // Announced before the cached reads are counted: one that begins from now on
            // sees the write and stays away, and the last of those running starts it.
            AddWritesRunning(file, 1);
            if (AnyCachedReads(file)) {
                AddWritesRunning(file, -1);
                return;
            }
        }
        ((RwOp*)op)->state = XFER_RUNNING;
        ++file->transfersRunning;
        SetStartCursor(file, NextWaiting(file, op));
        NtPoolPost(file, op, 0);
    }
}

static void Reissue(NtFile* file, NtOp* op) {
    op->opType = op->opType == OP_QUEUED_FILE_READ ? OP_FILE_READ : OP_FILE_WRITE;
    StartTransfers(file);
}

static int RetryTimerProc(void*) {
    if (!s_fileListLock.try_lock())
        return RETRY_DELAY_MS;
    NtFile* file = s_retryFiles.Head();
    if (file)
        s_retryFiles.Unlink(file);
    s_fileListLock.unlock();
    if (!file)
        return TIMER_STOP;

    // The queued first operation holds a reference, and only this timer issues it.
    std::lock_guard<std::mutex> guard(file->lock);
    ASSERT((file->opList.Head()->opType == OP_QUEUED_FILE_READ) ||
           (file->opList.Head()->opType == OP_QUEUED_FILE_WRITE));
    Reissue(file, file->opList.Head());
    return 0;
}

// A transfer the system could not take now waits to be issued again: by the retry timer
// when it is the file's first operation, else by the delivery walk when it becomes first.
static void QueueForRetry(NtFile* file, RwOp* op) {
    op->opType = op->opType == OP_FILE_READ ? OP_QUEUED_FILE_READ : OP_QUEUED_FILE_WRITE;
    op->state = XFER_WAITING;
    // The cursor goes back to the earliest transfer that has not started.
    NtOp* cursor = file->startCursor;
    for (NtOp* scan = file->opList.Head(); scan && scan != cursor; scan = file->opList.Next(scan)) {
        if (scan == op) {
            SetStartCursor(file, op);
            break;
        }
    }
    if (file->opList.Head() != op)
        return;

    std::lock_guard<std::mutex> guard(s_fileListLock);
    if (!file->pendLink.IsLinked())
        s_retryFiles.Link(file);
    if (!s_retryTimer)
        TimerCreate(&s_retryTimer, RetryTimerProc, TIMER_STOP, nullptr, nullptr);
    TimerSet(s_retryTimer, RETRY_DELAY_MS, TIMER_SET_EARLIER);
}

// The errno that ended the transfer early, 0 when it finished or a read met the file's end.
// A shortage of the system's resources is met once by going on in pieces at once; one met
// by a piece too is left to the retry, which goes on from the bytes already moved.
static int Transfer(int fd, uint32_t sectorSizeMask, RwOp* op, bool write) {
    const NtFileSysCalls* sys = s_sysCalls.load();
    uint8_t* buffer = (uint8_t*)op->result.buffer;
    uint64_t offset = op->result.offset;
    uint32_t bytes = op->result.bytes;
    uint32_t done = op->moved;
    int error = 0;
    // The system moves at most about 2 GiB per call, and may move less.
    while (done < bytes) {
        uint32_t piece = bytes - done;
        if (op->split && piece > RETRY_PIECE_BYTES)
            piece = RETRY_PIECE_BYTES;
        int64_t result = write ? sys->write(fd, buffer + done, piece, offset + done)
                               : sys->read(fd, buffer + done, piece, offset + done);
        if (result > 0) {
            done += (uint32_t)result;
            // Unbuffered requests stay on sectors: a read that ends off one met the file's end.
            if (done & sectorSizeMask)
                break;
            continue;
        }
        if (!result) {
            // A write that moves nothing would never end.
            if (write)
                error = EIO;
            break;
        }
        int callError = errno;
        if (callError == EINTR)
            continue;
        if (IsShortage(callError) && !op->split) {
            op->split = true;
            continue;
        }
        error = callError;
        break;
    }
    op->moved = done;
    return error;
}

// Notifies completed transfers one at a time, in the order they completed, and retires
// each. The caller took a file reference for the duration.
static void Deliver(NtFile* file) {
    for (;;) {
        file->lock.lock();
        RwOp* op = (RwOp*)file->deliverHead;
        if (!op) {
            file->delivering = false;
            file->lock.unlock();
            break;
        }
        file->deliverHead = op->deliverNext;
        if (!file->deliverHead)
            file->deliverTail = nullptr;
        // Cleared first: the owner may close the file from its notify procedure.
        bool notify = op->notify;
        op->notify = false;
        file->lock.unlock();

        bool write = op->opType == OP_FILE_WRITE;
        if (notify)
            file->notifyProc(file, write ? IO_FILE_NOTIFY_WRITE : IO_FILE_NOTIFY_READ, &op->result, &file->userWord);
        IoPerfCounterAdd(write ? IOPERF_FILE_BYTES_WRITING : IOPERF_FILE_BYTES_READING,
                         (int32_t)(0u - op->result.bytes));
        NtConnCompleteOp(file, op);
    }
    NtConnRelease(file);
}

static void TransferProc(NtConn* conn, NtOp* base, uint32_t) {
    NtFile* file = (NtFile*)conn;
    RwOp* op = (RwOp*)base;
    bool write = op->opType == OP_FILE_WRITE;
    int error = Transfer(file->handle, file->sectorSizeMask, op, write);
    uint32_t moved = op->moved;

    if (IsShortage(error)) {
        std::lock_guard<std::mutex> guard(file->lock);
        --file->transfersRunning;
        if (write)
            AddWritesRunning(file, -1);
        QueueForRetry(file, op);
        return;
    }

    uint32_t status = FILE_SUCCESS;
    if (error)
        status = TransferError(error);
    if (!write && moved < op->result.bytes) {
        MemZero((uint8_t*)op->result.buffer + moved, op->result.bytes - moved);
        // Unbuffered reads of a file's last sector end early by design; a buffered read
        // ends early only when the file became shorter.
        if (!error && !file->sectorSizeMask)
            status = FILE_ERROR_END_OF_FILE;
    }
    if (error)
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Disk %s failed %u", write ? "write" : "read", (unsigned)error);
    else if (status)
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Disk %s failed", "read");
    op->result.error = status;

    NtSignal* done = op->overlapped.hEvent;
    if (done) {
        *op->syncError = status;
        op->overlapped.hEvent = nullptr;
    }

    file->lock.lock();
    --file->transfersRunning;
    if (write)
        AddWritesRunning(file, -1);
    op->state = XFER_DONE;
    StartTransfers(file);
    op->deliverNext = nullptr;
    if (file->deliverTail)
        ((RwOp*)file->deliverTail)->deliverNext = op;
    else
        file->deliverHead = op;
    file->deliverTail = op;
    bool deliver = !file->delivering;
    file->delivering = true;
    if (deliver)
        NtConnAddRef(file);
    file->lock.unlock();

    if (done) {
        NtSignalSet(done);
        NtSignalRelease(done);
    }
    if (deliver)
        Deliver(file);
}

static void FlushProc(NtConn* conn, NtOp* base, uint32_t) {
    NtFile* file = (NtFile*)conn;
    FlushOp* op = (FlushOp*)base;
    int systemError = 0;
    if (s_sysCalls.load()->sync(file->handle))
        systemError = errno;
    if (op->truncateSize != IO_FILE_DONT_TRUNCATE && ftruncate(file->handle, (off_t)op->truncateSize) && !systemError)
        systemError = errno;
    op->result.error = FILE_SUCCESS;
    if (systemError) {
        LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Disk %s failed %u", "flush", (unsigned)systemError);
        errno = systemError;
        op->result.error = IoErrorFromWin32();
    }

    file->lock.lock();
    --file->queueWrites;
    for (NtOp* next = file->opList.Next(op); next && next->opType != OP_FILE_FLUSH; next = file->opList.Next(next))
        if (next->opType == OP_QUEUED_FILE_WRITE)
            next->opType = OP_FILE_WRITE;
    StartTransfers(file);
    bool notify = op->notify;
    op->notify = false;
    file->lock.unlock();

    if (notify)
        file->notifyProc(file, IO_FILE_NOTIFY_FLUSH, &op->result, &file->userWord);
    s_barriersPending.fetch_sub(1);
    NtConnCompleteOp(file, op);
}

static void BarrierProc(NtConn* conn, NtOp* base, uint32_t) {
    NtFile* file = (NtFile*)conn;
    BarrierOp* op = (BarrierOp*)base;
    file->lock.lock();
    bool notify = op->notify;
    op->notify = false;
    file->lock.unlock();

    if (notify)
        file->notifyProc(file, IO_FILE_NOTIFY_BARRIER, &op->result, &file->userWord);
    s_barriersPending.fetch_sub(1);
    NtConnCompleteOp(file, op);
}

// A retried transfer that became the file's first operation, started by the delivery walk.
static void QueuedProc(NtConn* conn, NtOp* op, uint32_t) {
    NtFile* file = (NtFile*)conn;
    std::lock_guard<std::mutex> guard(file->lock);
    Reissue(file, op);
}

static void DestroyFile(NtConn* conn) {
    NtFile* file = (NtFile*)conn;
    if (file->handle != NT_INVALID_HANDLE)
        close(file->handle);
    file->opList.UnlinkAll();
    if (file->fileLink.IsLinked()) {
        std::lock_guard<std::mutex> guard(s_fileListLock);
        file->fileLink.Unlink();
    }
    file->~NtFile();
    MemFree(file);
    IoPerfCounterAdd(IOPERF_FILE_OBJECTS, -1);
}

static void Install() {
    NtPoolSetOpProc(OP_FILE_READ, TransferProc);
    NtPoolSetOpProc(OP_FILE_WRITE, TransferProc);
    NtPoolSetOpProc(OP_FILE_NOTIFY, BarrierProc);
    NtPoolSetOpProc(OP_FILE_FLUSH, FlushProc);
    NtPoolSetOpProc(OP_QUEUED_FILE_WRITE, QueuedProc);
    NtPoolSetOpProc(OP_QUEUED_FILE_READ, QueuedProc);
    NtConnSetDestroyProc(NT_FILE, DestroyFile);
    // A write past the file-size limit then fails like one on a full disk, instead of
    // ending the process.
    struct sigaction action = {};
    action.sa_handler = SIG_IGN;
    sigaction(SIGXFSZ, &action, nullptr);
}

static unsigned SectorSize(int fd, const struct stat& info) {
    struct statx details;
    if (!statx(fd, "", AT_EMPTY_PATH, STATX_DIOALIGN, &details) && (details.stx_mask & STATX_DIOALIGN) &&
        details.stx_dio_offset_align) {
        unsigned offsetAlign = details.stx_dio_offset_align;
        unsigned memoryAlign = details.stx_dio_mem_align;
        return offsetAlign > memoryAlign ? offsetAlign : memoryAlign;
    }
    // No direct I/O here: the block size is a sector size every request can keep to.
    return info.st_blksize > 0 ? (unsigned)info.st_blksize : DEFAULT_SECTOR_SIZE;
}

static int OpenFlags(unsigned access, unsigned creation) {
    int flags = O_CLOEXEC;
    if ((access & IO_FILE_ACCESS_READ) && (access & IO_FILE_ACCESS_WRITE))
        flags |= O_RDWR;
    else if (access & IO_FILE_ACCESS_WRITE)
        flags |= O_WRONLY;
    else
        flags |= O_RDONLY;
    switch (creation) {
        case IO_FILE_CREATION_NEW:
            return flags | O_CREAT | O_EXCL;
        case IO_FILE_CREATION_ALWAYS:
        case IO_FILE_CREATION_OPEN_ALWAYS:
            return flags | O_CREAT;
        case IO_FILE_CREATION_OPEN_EXISTING:
        case IO_FILE_CREATION_TRUNCATE_EXISTING:
            return flags;
        default:
            ASSERT_SWITCH(creation);
    }
}

// The descriptor, or −1 with *error set.
static int OpenHandle(const char* sysPath, unsigned access, unsigned creation, unsigned sharing, unsigned attributes,
                      uint32_t* error, struct stat* info) {
    int flags = OpenFlags(access, creation);
    int fd = open(sysPath, flags | ((attributes & IO_FILE_ATTR_UNBUFFERED) ? O_DIRECT : 0), FILE_CREATE_MODE);
    // File systems without direct I/O: the requests keep to sectors all the same.
    if (fd < 0 && errno == EINVAL && (attributes & IO_FILE_ATTR_UNBUFFERED))
        fd = open(sysPath, flags, FILE_CREATE_MODE);
    if (fd < 0) {
        *error = errno == EISDIR ? FILE_ERROR_NOT_FOUND : IoErrorFromWin32();
        return -1;
    }
    if (fstat(fd, info)) {
        *error = IoErrorFromWin32();
        close(fd);
        return -1;
    }
    if (!S_ISREG(info->st_mode)) {
        *error = FILE_ERROR_NOT_FOUND;
        close(fd);
        return -1;
    }

    // No sharing: a lock on the whole file, held by this open file description until the
    // owner closes the file (NtFileClose). A file system without such locks leaves the file
    // unlocked.
    if (!(sharing & (IO_FILE_SHARE_READ | IO_FILE_SHARE_WRITE))) {
        struct flock lock = {};
        lock.l_type = (access & IO_FILE_ACCESS_WRITE) ? F_WRLCK : F_RDLCK;
        lock.l_whence = SEEK_SET;
        if (fcntl(fd, F_OFD_SETLK, &lock) && (errno == EAGAIN || errno == EACCES)) {
            *error = FILE_ERROR_SHARING;
            close(fd);
            return -1;
        }
    }
    // Emptied only now, so that a file someone else holds is never cut.
    if (creation == IO_FILE_CREATION_ALWAYS || creation == IO_FILE_CREATION_TRUNCATE_EXISTING) {
        if (ftruncate(fd, 0)) {
            *error = IoErrorFromWin32();
            close(fd);
            return -1;
        }
        info->st_size = 0;
    }
    if (attributes & IO_FILE_ATTR_RANDOM_ACCESS)
        posix_fadvise(fd, 0, 0, POSIX_FADV_RANDOM);
    return fd;
}

static NtFile* MakeFile(int fd, const struct stat& info, const char16_t* path, IoFileNotifyProc notify,
                        unsigned attributes, uintptr_t param, uint64_t* size, uint64_t* lastWriteTime) {
    NtFile* file = new (MEM_ALLOC(sizeof(NtFile), MEM_FLAG_ZERO)) NtFile();
    NtConnInit(file, NT_FILE);
    file->handle = fd;
    file->fileHandle = fd;
    file->userWord = param;
    file->notifyProc = notify;
    StrCopy(file->path, path, MAX_PATH);
    if (attributes & IO_FILE_ATTR_UNBUFFERED) {
        unsigned sectorSize = SectorSize(fd, info);
        ASSERT(MathIsPow2(sectorSize));
        file->sectorSizeMask = sectorSize - 1;
    }
    IoPerfCounterAdd(IOPERF_FILE_OBJECTS, 1);
    {
        std::lock_guard<std::mutex> guard(s_fileListLock);
        s_openFiles.Link(file);
    }
    if (size)
        *size = (uint64_t)info.st_size;
    if (lastWriteTime)
        *lastWriteTime = FileTimeOf(info.st_mtim);
    return file;
}

NtFile* NtFileOpen(const char16_t* fullPath, IoFileNotifyProc notify, uint32_t* error, unsigned flags,
                   uintptr_t param, uint64_t* size, uint64_t* lastWriteTime) {
    std::call_once(s_installed, Install);
    char sysPath[SYS_PATH_BYTES];
    if (!OsPathToSystem(sysPath, sizeof(sysPath), fullPath)) {
        *error = FILE_ERROR_PATH;
        return nullptr;
    }
    unsigned attributes = (flags & IO_FILE_OPEN_UNBUFFERED) ? IO_FILE_ATTR_UNBUFFERED | IO_FILE_ATTR_RANDOM_ACCESS : 0;
    struct stat info;
    int fd = -1;
    if (flags & IO_FILE_OPEN_READONLY) {
        *error = FILE_ERROR_SHARING;
    } else {
        bool create = (flags & IO_FILE_OPEN_CREATE) && !(flags & IO_FILE_OPEN_EXISTING);
        fd = OpenHandle(sysPath, IO_FILE_ACCESS_READ | IO_FILE_ACCESS_WRITE,
                        create ? IO_FILE_CREATION_OPEN_ALWAYS : IO_FILE_CREATION_OPEN_EXISTING, 0, attributes, error,
                        &info);
        if (fd >= 0)
            *error = FILE_SUCCESS;
    }
    if (fd < 0) {
        if (flags & IO_FILE_OPEN_CREATE)
            return nullptr;
        uint32_t readError;
        fd = OpenHandle(sysPath, IO_FILE_ACCESS_READ, IO_FILE_CREATION_OPEN_EXISTING, IO_FILE_SHARE_READ, attributes,
                        &readError, &info);
        if (fd < 0) {
            *error = readError;
            return nullptr;
        }
    }
    return MakeFile(fd, info, fullPath, notify, attributes, param, size, lastWriteTime);
}

NtFile* NtFileOpenEx(const char16_t* path, IoFileNotifyProc notify, uint32_t* error, unsigned access,
                     unsigned creation, unsigned sharing, unsigned attributes, uintptr_t param, uint64_t* size,
                     uint64_t* lastWriteTime) {
    std::call_once(s_installed, Install);
    char sysPath[SYS_PATH_BYTES];
    if (!OsPathToSystem(sysPath, sizeof(sysPath), path)) {
        *error = FILE_ERROR_PATH;
        return nullptr;
    }
    if (attributes & IO_FILE_ATTR_UNBUFFERED)
        attributes |= IO_FILE_ATTR_RANDOM_ACCESS;
    struct stat info;
    int fd = OpenHandle(sysPath, access, creation, sharing, attributes, error, &info);
    if (fd < 0)
        return nullptr;
    *error = FILE_SUCCESS;
    return MakeFile(fd, info, path, notify, attributes, param, size, lastWriteTime);
}

void NtFileClose(NtFile* file, uint64_t truncateSize) {
    {
        std::lock_guard<std::mutex> guard(s_fileListLock);
        ASSERT(!file->pendLink.IsLinked());
    }
    {
        std::lock_guard<std::mutex> guard(file->lock);
        for (NtOp* op = file->opList.Head(); op; op = file->opList.Next(op))
            if (op->notify)
                AssertFail("IoFileClose", ASSERT_FILE, __LINE__);
        if (truncateSize != IO_FILE_DONT_TRUNCATE && ftruncate(file->handle, (off_t)truncateSize))
            LOG_WRITE_THROTTLED(LOG_TYPE_ERROR, "Disk %s failed %u", "truncate", (unsigned)errno);
        // A no-sharing open's lock ends with the owner's open, not with the descriptor, which
        // stays until the last delivery: an open of the path just after this close must not
        // meet it. A file opened without the lock has none to drop.
        struct flock unlock = {};
        unlock.l_type = F_UNLCK;
        unlock.l_whence = SEEK_SET;
        fcntl(file->handle, F_OFD_SETLK, &unlock);
        file->fileHandle = INVALID_HANDLE_VALUE;
    }
    {
        std::lock_guard<std::mutex> guard(s_fileListLock);
        file->fileLink.Unlink();
    }
    NtConnRelease(file);
}

static uint32_t QueueTransfer(NtFile* file, uint32_t opType, void* buffer, uint64_t offset, uint32_t bytes,
                              unsigned flags, uintptr_t param) {
    RwOp* op = new (MEM_ALLOC(sizeof(RwOp), MEM_FLAG_ZERO)) RwOp();
    op->opType = opType;
    op->overlapped.offset = offset;
    op->notify = flags & IO_FILE_RW_NOTIFY;
    op->pending.store(1);
    op->result.param = param;
    op->result.offset = offset;
    op->result.buffer = buffer;
    op->result.bytes = bytes;
    uint32_t syncError = FILE_SUCCESS;
    NtSignal* done = nullptr;
    if (flags & IO_FILE_RW_SYNC) {
        done = NtSignalCreate();
        // The operation's reference, dropped once it has set the event.
        NtSignalAddRef(done);
        op->overlapped.hEvent = done;
        op->syncError = &syncError;
    }
    NtConnAddRef(file);
    IoPerfCounterAdd(opType == OP_FILE_READ ? IOPERF_FILE_BYTES_READING : IOPERF_FILE_BYTES_WRITING, (int32_t)bytes);

    uint32_t id;
    {
        std::lock_guard<std::mutex> guard(file->lock);
        id = op->id = op->result.ioId = NtConnNextId(file);
        file->opList.Link(op);
        if (opType == OP_FILE_WRITE && file->queueWrites) {
            op->opType = OP_QUEUED_FILE_WRITE;
            ASSERT(!file->queueWrites || !op->overlapped.hEvent);
        }
        if (!file->startCursor)
            SetStartCursor(file, op);
        StartTransfers(file);
    }
    if (done) {
        NtSignalWait(done, IO_INFINITE);
        NtSignalRelease(done);
        if (syncError)
            return 0;
    }
    return id;
}

bool NtFileReadCached(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes) {
    // Unbuffered reads always go to the disk.
    const NtFileSysCalls* sys = s_sysCalls.load();
    if (!bytes || bytes > IO_FILE_CACHED_READ_MAX || file->sectorSizeMask || !sys->readNow ||
        !s_noWaitReads.load(std::memory_order_relaxed))
        return false;
    // Only where a queued read would start at once. Counted first, without the lock, which
    // readers at once would queue on: a write that starts later sees the count and waits, as
    // for any earlier transfer (StartTransfers), and one that started is seen here.
    std::atomic<uint32_t>& count = CachedReadSlot(file);
    count.fetch_add(1);
    int64_t done = -1;
    bool mayStart = !std::atomic_ref<NtOp*>(file->startCursor).load() &&
                    !std::atomic_ref<uint32_t>(file->writesRunning).load();
    if (mayStart) {
        do
            done = sys->readNow(file->handle, buffer, bytes, offset);
        while (done < 0 && errno == EINTR);
        if (done < 0 && (errno == EOPNOTSUPP || errno == ENOSYS))
            s_noWaitReads.store(false, std::memory_order_relaxed);
    }
    // The last in its slot starts what waits; StartTransfers sees any still running elsewhere,
    // and the last of those starts it in turn.
    if (count.fetch_sub(1) == 1 && std::atomic_ref<NtOp*>(file->startCursor).load()) {
        std::lock_guard<std::mutex> guard(file->lock);
        StartTransfers(file);
    }
    return done == (int64_t)bytes;
}

uint32_t NtFileRead(NtFile* file, void* buffer, uint64_t offset, uint32_t bytes, unsigned flags, uintptr_t param) {
    return QueueTransfer(file, OP_FILE_READ, buffer, offset, bytes, flags, param);
}

uint32_t NtFileWrite(NtFile* file, const void* buffer, uint64_t offset, uint32_t bytes, unsigned flags,
                     uintptr_t param) {
    return QueueTransfer(file, OP_FILE_WRITE, (void*)buffer, offset, bytes, flags, param);
}

// Barriers run once every earlier operation has been delivered: posted now when first,
// else started by the delivery walk.
static uint32_t QueueBarrier(NtFile* file, NtOp* op, uint32_t* resultId) {
    op->pending.store(1);
    NtConnAddRef(file);
    s_barriersPending.fetch_add(1);
    std::lock_guard<std::mutex> guard(file->lock);
    uint32_t id = op->id = *resultId = NtConnNextId(file);
    file->opList.Link(op);
    if (op->opType == OP_FILE_FLUSH)
        ++file->queueWrites;
    if (file->opList.Head() == op)
        NtPoolPost(file, op, 0);
    return id;
}

uint32_t NtFileFlush(NtFile* file, bool notify, uint64_t truncateSize, uintptr_t param) {
    FlushOp* op = new (MEM_ALLOC(sizeof(FlushOp), MEM_FLAG_ZERO)) FlushOp();
    op->opType = OP_FILE_FLUSH;
    op->notify = notify;
    op->truncateSize = truncateSize;
    op->result.param = param;
    return QueueBarrier(file, op, &op->result.ioId);
}

uint32_t NtFileNotify(NtFile* file, bool notify, uintptr_t param) {
    BarrierOp* op = new (MEM_ALLOC(sizeof(BarrierOp), MEM_FLAG_ZERO)) BarrierOp();
    op->opType = OP_FILE_NOTIFY;
    op->notify = notify;
    op->result.param = param;
    return QueueBarrier(file, op, &op->result.ioId);
}

unsigned NtFileGetSectorSize(NtFile* file) {
    return file->sectorSizeMask + 1;
}

static bool IsDelivered(NtFile* file, uint32_t ioId) {
    uint32_t completed = std::atomic_ref<uint32_t>(file->completedId).load(std::memory_order_acquire);
    return (int32_t)(completed - ioId) >= 0;
}

// A short transfer is delivered within microseconds, sooner than a sleeping waiter could
// be woken: the waiter watches the completed id for a moment first.
static bool SpinUntilDelivered(NtFile* file, uint32_t ioId) {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    uint64_t end = (uint64_t)now.tv_sec * 1000000000 + (uint64_t)now.tv_nsec + WAIT_SPIN_NS;
    for (;;) {
        for (unsigned i = 0; i < WAIT_SPIN_CLOCK_STEPS; ++i) {
            if (IsDelivered(file, ioId))
                return true;
#if defined(__x86_64__) || defined(__i386__)
            __builtin_ia32_pause();
#endif
        }
        clock_gettime(CLOCK_MONOTONIC, &now);
        if ((uint64_t)now.tv_sec * 1000000000 + (uint64_t)now.tv_nsec >= end)
            return false;
    }
}

bool NtFileWait(NtFile* file, uint32_t ioId, unsigned timeoutMs) {
    if (timeoutMs && SpinUntilDelivered(file, ioId))
        return true;
    NtSignal* signal;
    {
        std::lock_guard<std::mutex> guard(file->lock);
        if ((int32_t)(file->completedId - ioId) >= 0)
            return true;
        if (!timeoutMs)
            return false;
        NtOp* op = file->opList.Head();
        while (op && op->id != ioId)
            op = file->opList.Next(op);
        if (!op)
            return true;
        // The walk sets the event and drops the operation's reference.
        if (!op->signalComplete)
            op->signalComplete = NtSignalCreate();
        signal = op->signalComplete;
        NtSignalAddRef(signal);
    }
    bool done = NtSignalWait(signal, timeoutMs);
    NtSignalRelease(signal);
    return done;
}

void NtFileSetTime(NtFile* file, uint64_t lastWriteTime) {
    timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1] = TimespecOf(lastWriteTime);
    std::lock_guard<std::mutex> guard(file->lock);
    futimens(file->handle, times);
}

void NtFileShutdown() {
    for (;;) {
        bool busy = s_barriersPending.load() || IoPerfCounterGet(IOPERF_FILE_BYTES_READING) ||
                    IoPerfCounterGet(IOPERF_FILE_BYTES_WRITING);
        if (!busy) {
            std::lock_guard<std::mutex> guard(s_fileListLock);
            busy = s_retryFiles.Head() != nullptr;
        }
        if (!busy)
            break;
        NtPoolSleep(SHUTDOWN_STEP_MS);
    }

    char16_t path[MAX_PATH] = {};
    bool open = false;
    ExeTimer* timer;
    {
        std::lock_guard<std::mutex> guard(s_fileListLock);
        if (NtFile* file = s_openFiles.Head()) {
            StrCopy(path, file->path, MAX_PATH);
            open = true;
        }
        timer = s_retryTimer;
        s_retryTimer = nullptr;
    }
    if (open)
        IoFatal("Error: file '%S' still open", path);
    if (timer)
        TimerDelete(timer, true);
}
