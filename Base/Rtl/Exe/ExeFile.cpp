#include "Base/Rtl/Exe/ExeFile.h"

#include "Base/Compress/CmpApi.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/IoFile.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <pthread.h>
#include <shared_mutex>
#include <thread>
#include <vector>

enum : uint32_t {
    OP_READY,
    OP_READING,
    OP_READING_NOW,  // read on the opening thread, without the lock (IoFileReadCached)
};

enum : unsigned {
    KIND_STANDALONE,
    KIND_ARCHIVE,
};

// Reference and lock counts change without the layer's lock (std::atomic_ref): each lock holds
// a reference, so a caller can give its data back without taking the lock.
struct alignas(16) Buffer {
    int32_t refs;
    uint32_t lockCount;
    uint32_t totalBytes;
    uint32_t extraBytes;
    uint32_t crc;  // checked when the read completes; 0 = none
    uint32_t ioId;
    uint32_t op;
    bool corrupt;
    ExeFile* issuer;
};

// refs changes atomically; it reaches 0 only under the layer's lock (Release), so that an open
// of the path (FindOpen, under the lock) never finds an object on its way out. It counts the
// owners' references and the transfers in flight, and changes only with the lock exclusive,
// save a write's completion that drops a reference other than the last (ReleaseUnlessLast);
// an archive's open streams keep it as well, counted apart in the stream shards.
struct ExeFile {
    // Alone on its cache line: transfers change it as they are issued and retire, and the
    // fields that readers only read stay in their caches.
    alignas(64) int32_t refs;
    alignas(64) unsigned kind;
    unsigned flags;
    char16_t* path;
    NtFile* conn;
    uint32_t openError;
};

struct StandaloneFile : ExeFile {
    Buffer* buffer;
    uint64_t fileSize;
    uint64_t writtenLength;
};

struct ArchiveFile;

struct Stream {
    int32_t refs;
    uint32_t index;
    bool set;  // in its shard's chain under index
    ArchiveFile* archive;
    uint32_t fileId;
    unsigned stream;
    Buffer* buffer;
    Stream* next;  // in the shard's chain
};

// The archive's stream objects by MFT index, in shards, each a chain with a lock of its own on
// one cache line: readers holding the layer's lock shared (see LayerLock) find, add and drop
// stream objects under the shard's lock; holding the layer's lock exclusive covers every shard.
// Few streams are open at once, so the chains stay short.
// Each shard also counts the open stream objects of its indices, those left out of the chain
// too: while any is open the archive stays, and readers at once then change no count of the
// archive's own at every open and close, only their shard's, whose line they write anyway.
constexpr unsigned STREAM_SHARDS = 256;

struct alignas(64) StreamShard {
    pthread_mutex_t lock = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
    Stream* head = nullptr;
    uint32_t streams = 0;
};

class ShardGuard {
public:
    explicit ShardGuard(StreamShard& shard) : m_shard(shard) { pthread_mutex_lock(&m_shard.lock); }
    ~ShardGuard() { pthread_mutex_unlock(&m_shard.lock); }
    ShardGuard(const ShardGuard&) = delete;
    ShardGuard& operator=(const ShardGuard&) = delete;

private:
    StreamShard& m_shard;
};

struct ArchiveFile : ExeFile {
    ExeArchive* state;
    Stream* active;
    bool repairOnCorrupt;
    bool modified;
    bool writeFailed;
    // Set by an open that reads the stream itself: the active read is only marked, and left
    // to that open (deferredBuffer, at deferredOffset), instead of being queued.
    bool deferRead;
    Buffer* deferredBuffer;
    uint64_t deferredOffset;
    StreamShard shards[STREAM_SHARDS];
};

// The layer's lock, held only for bookkeeping. Held exclusive (lock) it covers everything;
// held shared (lock_shared) it keeps every exclusive holder out, which leaves the tables as
// they are: shared holders only read them, save the stream shards, which have locks of their
// own, and the atomic counts. The archive's reads take it shared, so that readers at once do
// not queue on one lock. It is a slot per group of threads: a shared holder takes its
// thread's slot, an exclusive one every slot in order. Each slot spins a moment before it
// sleeps, since sleeping and being woken cost far more than the wait, and threads that sleep
// on it one behind the other would form a convoy.
constexpr unsigned LOCK_SLOTS = 16;

class LayerLock {
public:
    void lock() {
        for (Slot& slot : m_slots)
            pthread_mutex_lock(&slot.mutex);
    }
    void unlock() {
        for (unsigned i = LOCK_SLOTS; i--;)
            pthread_mutex_unlock(&m_slots[i].mutex);
    }
    void lock_shared() { pthread_mutex_lock(&m_slots[ThreadSlot()].mutex); }
    void unlock_shared() { pthread_mutex_unlock(&m_slots[ThreadSlot()].mutex); }

private:
    struct alignas(64) Slot {
        pthread_mutex_t mutex = PTHREAD_ADAPTIVE_MUTEX_INITIALIZER_NP;
    };

    // Threads take the slots in turn as they first use the lock.
    static unsigned ThreadSlot() {
        static std::atomic<unsigned> s_next{0};
        static thread_local unsigned t_slot = s_next.fetch_add(1, std::memory_order_relaxed) % LOCK_SLOTS;
        return t_slot;
    }

    Slot m_slots[LOCK_SLOTS];
};

static StreamShard& ShardOf(ArchiveFile* a, uint32_t index) {
    return a->shards[index % STREAM_SHARDS];
}

// With the lock exclusive, which holds every shard's count still.
static bool HasOpenStreams(ExeFile* file) {
    if (file->kind != KIND_ARCHIVE)
        return false;
    for (const StreamShard& shard : ((ArchiveFile*)file)->shards)
        if (shard.streams)
            return true;
    return false;
}

// These three with the layer's lock exclusive, or shared and the shard's lock held.
// Null when absent.
static Stream* FindStreamAt(ArchiveFile* a, uint32_t index) {
    Stream* s = ShardOf(a, index).head;
    while (s && s->index != index)
        s = s->next;
    return s;
}

static void UnlinkStream(Stream* s) {
    for (Stream** at = &ShardOf(s->archive, s->index).head; *at; at = &(*at)->next) {
        if (*at == s) {
            *at = s->next;
            s->next = nullptr;
            return;
        }
    }
}

// Puts s in the table under its index, in place of any other there.
static void LinkStream(Stream* s) {
    if (Stream* other = FindStreamAt(s->archive, s->index))
        UnlinkStream(other);
    StreamShard& shard = ShardOf(s->archive, s->index);
    s->next = shard.head;
    shard.head = s;
}

static LayerLock& s_lock = *new LayerLock;
static std::vector<ExeFile*>& s_openFiles = *new std::vector<ExeFile*>;
// Bytes of every read and write issued and not yet completed. Atomic: a write that completes
// well gives its bytes back without the lock.
static std::atomic<uint64_t> s_pendingBytes;
// 0 = no throttling.
static uint64_t s_throttleLimit;

// The read state: set to OP_READY last, after the result, by a read on the opening thread
// without the lock, so it is read and written as an atomic.
static uint32_t OpOf(Buffer* b) {
    return std::atomic_ref<uint32_t>(b->op).load(std::memory_order_acquire);
}

static void SetOp(Buffer* b, uint32_t op) {
    std::atomic_ref<uint32_t>(b->op).store(op, std::memory_order_release);
}

static uint8_t* DataOf(Buffer* b) {
    return (uint8_t*)(b + 1);
}

static Buffer* BufferOf(const void* data) {
    return (Buffer*)data - 1;
}

// The block of a buffer freed on a thread is kept for that thread's next one that fits it
// (at most twice its size, so that a small buffer kept long wastes little): a reader takes and
// gives back a block of about the same size at every read, which costs the heap more than a
// read's own work. Blocks of at most what a read on the opening thread takes are kept, one
// per thread.
constexpr size_t BUFFER_KEEP_MAX = sizeof(Buffer) + IO_FILE_CACHED_READ_MAX + 2;

// A thread's objects with destructors go at its end in the reverse order of their making, so a
// file or archive held by one made before this layer's first use on the thread (a static or
// thread-local owner) gives its buffers back after the cache has ended. The cache is therefore
// plain data, which lasts as long as the thread; its end frees the block and marks the cache
// over, and blocks given back later go to the heap at once. A cache with a destructor of its
// own kept its freed block, and a late close handed it to a new buffer while the heap reused
// it, or freed it a second time.
struct KeptBlock {
    void* block;
    size_t bytes;
    bool over;  // the thread is ending: nothing more is kept
};

static thread_local KeptBlock t_kept;

struct KeptBlockEnd {
    ~KeptBlockEnd() {
        KeptBlock& kept = t_kept;
        if (kept.block)
            MemFree(kept.block);
        kept.block = nullptr;
        kept.bytes = 0;
        kept.over = true;
    }
    void Arm() {}  // its first use on the thread has its destructor run at the thread's end
};

// Made on the thread's first kept block, so that its end frees that block.
static thread_local KeptBlockEnd t_keptEnd;

static void* TakeBlock(size_t bytes) {
    KeptBlock& kept = t_kept;
    if (kept.block && kept.bytes >= bytes && kept.bytes / 2 <= bytes) {
        void* block = kept.block;
        kept.block = nullptr;
        kept.bytes = 0;
        return block;
    }
    return MEM_ALLOC(bytes, 0);
}

static void GiveBlock(void* block) {
    KeptBlock& kept = t_kept;
    size_t bytes = MemSize(block);
    if (kept.over || bytes > BUFFER_KEEP_MAX || (kept.block && kept.bytes >= bytes)) {
        MemFree(block);
        return;
    }
    t_keptEnd.Arm();
    if (kept.block)
        MemFree(kept.block);
    kept.block = block;
    kept.bytes = bytes;
}

static Buffer* NewBuffer(uint32_t bytes) {
    Buffer* b = (Buffer*)TakeBlock(sizeof(Buffer) + (size_t)bytes + 2);
    MemZero(b, sizeof(Buffer));
    b->refs = 1;
    b->totalBytes = bytes;
    DataOf(b)[bytes] = 0;
    DataOf(b)[bytes + 1] = 0;
    return b;
}

static void AddBufferRef(Buffer* b) {
    std::atomic_ref<int32_t>(b->refs).fetch_add(1, std::memory_order_relaxed);
}

static void ReleaseBuffer(Buffer* b) {
    if (b && std::atomic_ref<int32_t>(b->refs).fetch_sub(1, std::memory_order_acq_rel) == 1) {
        ASSERT(!std::atomic_ref<uint32_t>(b->lockCount).load(std::memory_order_relaxed));
        GiveBlock(b);
    }
}

static void LockBuffer(Buffer* b) {
    std::atomic_ref<uint32_t>(b->lockCount).fetch_add(1, std::memory_order_relaxed);
    AddBufferRef(b);
}

static void UnlockBuffer(Buffer* b) {
    uint32_t before = std::atomic_ref<uint32_t>(b->lockCount).fetch_sub(1, std::memory_order_relaxed);
    ASSERT(before);
    ReleaseBuffer(b);
}

static void SetError(uint32_t* error, uint32_t value) {
    if (error)
        *error = value;
}

static void Destroy(ExeFile* file);

static void AddRef(ExeFile* file) {
    std::atomic_ref<int32_t>(file->refs).fetch_add(1, std::memory_order_relaxed);
}

static int32_t RefsOf(ExeFile* file) {
    return std::atomic_ref<int32_t>(file->refs).load(std::memory_order_relaxed);
}

// With the lock exclusive.
static void Release(ExeFile* file) {
    int32_t before = std::atomic_ref<int32_t>(file->refs).fetch_sub(1, std::memory_order_acq_rel);
    ASSERT(before > 0);
    if (before == 1 && !HasOpenStreams(file))
        Destroy(file);
}

static void IssueRead(ExeFile* file, Buffer* b, uint64_t offset) {
    ASSERT(OpOf(b) == OP_READY);
    AddBufferRef(b);
    AddRef(file);
    b->issuer = file;
    b->corrupt = false;
    SetOp(b, OP_READING);
    s_pendingBytes += b->totalBytes;
    b->ioId = IoFileRead(file->conn, DataOf(b), offset, b->totalBytes, IO_FILE_RW_NOTIFY, (uintptr_t)b);
    ASSERT(b->ioId);
}

static void IssueWrite(ExeFile* file, Buffer* b, uint64_t offset, const void* data, uint32_t bytes) {
    AddBufferRef(b);
    AddRef(file);
    s_pendingBytes += bytes;
    uint32_t id = IoFileWrite(file->conn, data, offset, bytes, IO_FILE_RW_NOTIFY, (uintptr_t)b);
    ASSERT(id);
}

static void IssueFlush(ExeFile* file, uint64_t truncateSize) {
    AddRef(file);
    IoFileFlush(file->conn, true, truncateSize, 0);
}

// crcFailed was worked out before the lock was taken (ReadFailed).
static void CompleteRead(Buffer* b, uint32_t error, bool crcFailed) {
    if (error || crcFailed) {
        b->corrupt = true;
        b->totalBytes = 0;
        b->extraBytes = 0;
        // Callers may read the empty result as text.
        DataOf(b)[0] = 0;
        DataOf(b)[1] = 0;
    }
    b->crc = 0;
    SetOp(b, OP_READY);
}

// The check of a completed read's data, without the layer's lock: while the read runs
// nothing else touches the buffer's data or its CRC, which was set before the read was
// issued. Checking under the lock would make every reader wait for each other's checks.
static bool ReadFailsCheck(const IoFileRwResult* rw) {
    Buffer* b = (Buffer*)rw->param;
    return !rw->error && b->crc && CrcCompute(0, rw->buffer, rw->bytes) != b->crc;
}

// Drops a reference that is not the last one, without the lock; false, having done nothing,
// when it would be the last (Release then drops it with the lock exclusive).
static bool ReleaseUnlessLast(ExeFile* file) {
    std::atomic_ref<int32_t> refs(file->refs);
    for (int32_t n = refs.load(std::memory_order_relaxed); n > 1;)
        if (refs.compare_exchange_weak(n, n - 1, std::memory_order_acq_rel, std::memory_order_relaxed))
            return true;
    return false;
}

// A write that completed well changes nothing the lock guards: its bytes, its buffer and its
// reference on the file are counted atomically. Taking the lock for each would make a store
// of many small files wait on the completions of its own writes, and them on it.
static bool CompleteWriteUnlocked(ExeFile* file, const IoFileRwResult* rw) {
    if (rw->error)
        return false;
    ASSERT(s_pendingBytes.load(std::memory_order_relaxed) >= rw->bytes);
    s_pendingBytes.fetch_sub(rw->bytes, std::memory_order_relaxed);
    ReleaseBuffer((Buffer*)rw->param);
    if (ReleaseUnlessLast(file))
        return true;
    std::lock_guard<LayerLock> guard(s_lock);
    Release(file);
    return true;
}

// Counts the flushes and markers that reached an archive, for ExeFileArchiveWaitCommitted,
// which sleeps until the next one instead of looking again and again. Taken after the
// layer's lock, or alone.
static std::mutex& s_commitLock = *new std::mutex;
static std::condition_variable& s_commitChanged = *new std::condition_variable;
static uint64_t s_commitSteps;

static void CommitStepped() {
    {
        std::lock_guard<std::mutex> guard(s_commitLock);
        ++s_commitSteps;
    }
    s_commitChanged.notify_all();
}

static void NotifyProc(NtFile*, unsigned code, void* result, uintptr_t* userWord) {
    if (code == IO_FILE_NOTIFY_WRITE && CompleteWriteUnlocked((ExeFile*)*userWord, (IoFileRwResult*)result))
        return;
    bool crcFailed = code == IO_FILE_NOTIFY_READ && ReadFailsCheck((IoFileRwResult*)result);
    std::lock_guard<LayerLock> guard(s_lock);
    ExeFile* file = (ExeFile*)*userWord;
    ArchiveFile* archive = file->kind == KIND_ARCHIVE ? (ArchiveFile*)file : nullptr;
    switch (code) {
        case IO_FILE_NOTIFY_READ:
        case IO_FILE_NOTIFY_WRITE: {
            IoFileRwResult* rw = (IoFileRwResult*)result;
            Buffer* b = (Buffer*)rw->param;
            ASSERT(s_pendingBytes.load(std::memory_order_relaxed) >= rw->bytes);
            s_pendingBytes.fetch_sub(rw->bytes, std::memory_order_relaxed);
            if (code == IO_FILE_NOTIFY_READ)
                CompleteRead(b, rw->error, crcFailed);
            else if (rw->error && archive)
                archive->writeFailed = true;
            ReleaseBuffer(b);
            break;
        }
        case IO_FILE_NOTIFY_FLUSH: {
            IoFileFlushResult* flush = (IoFileFlushResult*)result;
            if (archive) {
                if (flush->error)
                    archive->writeFailed = true;
                if (archive->state)
                    ExeArchiveNotify(archive->state, 0, archive->writeFailed);
                CommitStepped();
            }
            break;
        }
        case IO_FILE_NOTIFY_BARRIER:
            if (archive && archive->state)
                ExeArchiveNotify(archive->state, 2, archive->writeFailed);
            if (archive)
                CommitStepped();
            break;
        default:
            ASSERT_SWITCH(code);
    }
    Release(file);
}

// Waits, with the lock released, until the buffer's read has completed. The caller holds
// the lock through guard and a lock on the buffer.
// The guard holds the lock exclusive or shared.
template <class Guard>
static void WaitRead(Guard& guard, Buffer* b) {
    // Read once a round: a read on the opening thread ends without the lock.
    for (uint32_t op; (op = OpOf(b)) != OP_READY;) {
        // Such a read copies from memory and never waits for the disk.
        if (op == OP_READING_NOW) {
            guard.unlock();
            std::this_thread::yield();
            guard.lock();
            continue;
        }
        NtFile* conn = b->issuer->conn;
        uint32_t id = b->ioId;
        guard.unlock();
        IoFileWait(conn, id, IO_INFINITE);
        guard.lock();
    }
}

static void ThrottleWait(std::unique_lock<LayerLock>& guard) {
    for (unsigned ms = 0; s_throttleLimit && s_pendingBytes >= s_throttleLimit; ms = 1) {
        guard.unlock();
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        guard.lock();
    }
}

// Paths are told apart by case, as the file system does: folded, a.Bmp would reach the
// object of a.bmp and its bytes would land in the other file.
static ExeFile* FindOpen(const char16_t* path) {
    for (ExeFile* file : s_openFiles)
        if (!StrCmp(file->path, path))
            return file;
    return nullptr;
}

static void InitCommon(ExeFile* file, unsigned kind, const char16_t* path, unsigned flags) {
    file->refs = 1;
    file->kind = kind;
    file->flags = flags;
    unsigned chars = StrLen(path) + 1;
    file->path = (char16_t*)MEM_ALLOC(chars * sizeof(char16_t), 0);
    StrCopy(file->path, path, chars);
}

static void Destroy(ExeFile* file) {
    for (size_t i = 0; i < s_openFiles.size(); ++i) {
        if (s_openFiles[i] == file) {
            s_openFiles.erase(s_openFiles.begin() + (ptrdiff_t)i);
            break;
        }
    }
    uint64_t truncate = IO_FILE_DONT_TRUNCATE;
    if (file->kind == KIND_STANDALONE) {
        StandaloneFile* f = (StandaloneFile*)file;
        if (f->fileSize > f->writtenLength)
            truncate = f->writtenLength;
        ReleaseBuffer(f->buffer);
        if (file->conn)
            IoFileClose(file->conn, truncate);
        MemFree(file->path);
        delete f;
        return;
    }
    ArchiveFile* a = (ArchiveFile*)file;
    bool anyOpen = false;
    for (const StreamShard& shard : a->shards)
        anyOpen = anyOpen || shard.head;
    if (anyOpen) {
        LogWrite(LOG_TYPE_DEBUG, "Open files");
        for (const StreamShard& shard : a->shards)
            for (const Stream* s = shard.head; s; s = s->next)
                LogWrite(LOG_TYPE_DEBUG, "File 0x%x:0x%x", s->fileId, s->stream);
        ASSERT(!anyOpen);
    }
    if (a->state) {
        bool failed = ExeArchiveHasFailed(a->state);
        uint64_t end = ExeArchiveClose(a->state);
        // After a failed commit the end in memory may lie before space the old metadata use.
        if (a->modified && !failed && !a->writeFailed)
            truncate = end;
    }
    if (file->conn)
        IoFileClose(file->conn, truncate);
    MemFree(file->path);
    delete a;
}

static unsigned IoOpenFlags(unsigned flags) {
    if (flags & FILE_OPEN_WRITE)
        return IO_FILE_OPEN_CREATE;
    return (flags & FILE_OPEN_READ_ONLY) ? IO_FILE_OPEN_READONLY : IO_FILE_OPEN_EXISTING;
}

// The I/O interface takes full paths only, in their one normal form.
static bool Normalize(char16_t* full, const char16_t* path, uint32_t* error) {
    if (PathFromString(full, path, MAX_PATH))
        return true;
    SetError(error, FILE_ERROR_PATH);
    return false;
}

ExeFile* ExeFileOpen(const char16_t* givenPath, unsigned flags, uint32_t* error) {
    ASSERT(givenPath);
    char16_t path[MAX_PATH];
    if (!Normalize(path, givenPath, error))
        return nullptr;
    IoInit();
    std::unique_lock<LayerLock> guard(s_lock);
    ThrottleWait(guard);
    StandaloneFile* f = (StandaloneFile*)FindOpen(path);
    if (f) {
        if (f->kind != KIND_STANDALONE) {
            SetError(error, FILE_ERROR_OPEN_HERE);
            return nullptr;
        }
        if ((flags & FILE_OPEN_WRITE) && f->openError) {
            SetError(error, f->openError);
            return nullptr;
        }
        AddRef(f);
    } else {
        f = new StandaloneFile();
        InitCommon(f, KIND_STANDALONE, path, flags);
        uint64_t size = 0;
        f->conn = IoFileOpen(path, NotifyProc, &f->openError, IoOpenFlags(flags), (uintptr_t)f, &size, nullptr);
        if (!f->conn || size > UINT32_MAX) {
            SetError(error, f->conn ? FILE_ERROR_ACCESS : f->openError);
            Destroy(f);
            return nullptr;
        }
        f->fileSize = f->writtenLength = size;
        s_openFiles.push_back(f);
    }
    if ((flags & FILE_OPEN_READ) && !f->buffer) {
        f->buffer = NewBuffer((uint32_t)f->fileSize);
        if (f->fileSize)
            IssueRead(f, f->buffer, 0);
    }
    SetError(error, FILE_SUCCESS);
    return f;
}

void ExeFileClose(ExeFile* file) {
    ASSERT(file);
    std::lock_guard<LayerLock> guard(s_lock);
    Release(file);
}

bool ExeFileDelete(const char16_t* givenPath, uint32_t* error) {
    ASSERT(givenPath);
    char16_t path[MAX_PATH];
    if (!Normalize(path, givenPath, error))
        return false;
    std::lock_guard<LayerLock> guard(s_lock);
    if (FindOpen(path)) {
        SetError(error, FILE_ERROR_OPEN_HERE);
        return false;
    }
    if (!IoFileDelete(path)) {
        SetError(error, FILE_ERROR_DELETE);
        return false;
    }
    SetError(error, FILE_SUCCESS);
    return true;
}

uint64_t ExeFileGetSize(ExeFile* file) {
    ASSERT(file);
    std::lock_guard<LayerLock> guard(s_lock);
    ASSERT(file->kind == KIND_STANDALONE);
    return ((StandaloneFile*)file)->fileSize;
}

bool ExeFileIsReadDone(ExeFile* file) {
    ASSERT(file);
    std::lock_guard<LayerLock> guard(s_lock);
    StandaloneFile* f = (StandaloneFile*)file;
    ASSERT(f->buffer);
    return OpOf(f->buffer) == OP_READY;
}

void* ExeFileReadAll(ExeFile* file, uint32_t* bytes) {
    ASSERT(file);
    ASSERT(bytes);
    std::unique_lock<LayerLock> guard(s_lock);
    StandaloneFile* f = (StandaloneFile*)file;
    ASSERT(f->kind == KIND_STANDALONE);
    ASSERT(f->buffer);
    Buffer* b = f->buffer;
    LockBuffer(b);
    WaitRead(guard, b);
    *bytes = b->corrupt ? 0 : b->totalBytes;
    return DataOf(b);
}

void ExeFileWrite(ExeFile* file, const void* data, uint32_t bytes, bool replaceSafely) {
    ASSERT(file);
    ASSERT(data || !bytes);
    std::unique_lock<LayerLock> guard(s_lock);
    ThrottleWait(guard);
    StandaloneFile* f = (StandaloneFile*)file;
    ASSERT(f->kind == KIND_STANDALONE);
    Buffer* b = NewBuffer(bytes);
    if (bytes)
        MemCopy(DataOf(b), data, bytes);
    ReleaseBuffer(f->buffer);
    f->buffer = b;
    // The file's transfers run in issue order and a flush holds back the writes behind it,
    // so the requests can go out at once.
    uint64_t old = f->writtenLength;
    if (replaceSafely && bytes != old) {
        if (bytes < old) {
            if (bytes)
                IssueWrite(f, b, 0, DataOf(b), bytes);
            IssueFlush(f, bytes);
            f->fileSize = bytes;
        } else {
            IssueWrite(f, b, old, DataOf(b) + old, (uint32_t)(bytes - old));
            if (old) {
                IssueFlush(f, IO_FILE_DONT_TRUNCATE);
                IssueWrite(f, b, 0, DataOf(b), (uint32_t)old);
            }
        }
    } else if (bytes) {
        IssueWrite(f, b, 0, DataOf(b), bytes);
    }
    if (bytes > f->fileSize)
        f->fileSize = bytes;
    f->writtenLength = bytes;
}

static void FreeDataLocked(void* data) {
    UnlockBuffer(BufferOf(data));
}

void ExeFileFreeData(void* data) {
    ASSERT(data);
    FreeDataLocked(data);
}

char16_t* ExeFileDataToText(void* data, uint32_t bytes, uint32_t* textBytes) {
    ASSERT(data);
    ASSERT(textBytes);
    const uint8_t* source = (const uint8_t*)data;
    if (bytes >= 2 && source[0] == 0xFF && source[1] == 0xFE) {
        *textBytes = bytes;
        return (char16_t*)data;
    }
    Buffer* b;
    if (bytes >= 2 && source[0] == 0xFE && source[1] == 0xFF) {
        b = NewBuffer(bytes);
        uint8_t* out = DataOf(b);
        uint32_t i = 0;
        for (; i + 1 < bytes; i += 2) {
            out[i] = source[i + 1];
            out[i + 1] = source[i];
        }
        if (i < bytes)
            out[i] = source[i];
        *textBytes = bytes;
    } else {
        uint64_t total = (uint64_t)bytes * 2 + 2;
        ASSERT(total <= UINT32_MAX - 2);
        b = NewBuffer((uint32_t)total);
        char16_t* text = (char16_t*)DataOf(b);
        MemZero(text, (size_t)total);
        text[0] = 0xFEFF;
        // The system's narrow text is UTF-8, whose own mark is not part of the text.
        unsigned skip = bytes >= 3 && source[0] == 0xEF && source[1] == 0xBB && source[2] == 0xBF ? 3 : 0;
        unsigned length = 0;
        while (skip + length < bytes && source[skip + length])
            ++length;
        StrUtf8ToUtf16N(text + 1, bytes + 1, (const char*)source + skip, length);
        *textBytes = (uint32_t)total;
    }
    b->lockCount = 1;
    FreeDataLocked(data);
    return (char16_t*)DataOf(b);
}

static ArchiveFile* ArchiveOf(ExeFile* file) {
    ASSERT(file);
    ASSERT(file->kind == KIND_ARCHIVE);
    return (ArchiveFile*)file;
}

static void CbFlush(void* user) {
    IssueFlush((ExeFile*)user, IO_FILE_DONT_TRUNCATE);
}

static void CbReadActive(void* user, uint64_t offset, void* buffer, uint32_t) {
    ArchiveFile* a = (ArchiveFile*)user;
    ASSERT(a->active);
    ASSERT(buffer == DataOf(a->active->buffer));
    Buffer* b = a->active->buffer;
    if (a->deferRead && b->totalBytes <= IO_FILE_CACHED_READ_MAX) {
        ASSERT(OpOf(b) == OP_READY);
        SetOp(b, OP_READING_NOW);
        a->deferredBuffer = b;
        a->deferredOffset = offset;
        return;
    }
    IssueRead(a, b, offset);
}

static bool CbRead(void* user, uint64_t offset, void* buffer, uint32_t bytes) {
    return !bytes || IoFileRead(((ExeFile*)user)->conn, buffer, offset, bytes, IO_FILE_RW_SYNC, 0);
}

static void CbNotify(void* user) {
    ExeFile* file = (ExeFile*)user;
    AddRef(file);
    IoFileNotify(file->conn, true, 0);
}

static void CbWrite(void* user, uint64_t offset, const void* data, uint32_t bytes) {
    ArchiveFile* a = (ArchiveFile*)user;
    a->modified = true;
    if (a->active && data == DataOf(a->active->buffer)) {
        IssueWrite(a, a->active->buffer, offset, data, bytes);
        return;
    }
    Buffer* b = NewBuffer(bytes);
    MemCopy(DataOf(b), data, bytes);
    IssueWrite(a, b, offset, DataOf(b), bytes);
    ReleaseBuffer(b);
}

static bool CbWriteSync(void* user, uint64_t offset, const void* data, uint32_t bytes) {
    ((ArchiveFile*)user)->modified = true;
    return IoFileWrite(((ExeFile*)user)->conn, data, offset, bytes, IO_FILE_RW_SYNC, 0) != 0;
}

static ArchiveFile* OpenArchiveFile(const char16_t* path, unsigned flags, ExeArchiveProgressProc progress,
                                    uint32_t* error, bool* mustRebuild) {
    ArchiveFile* a = new ArchiveFile();
    InitCommon(a, KIND_ARCHIVE, path, flags);
    uint64_t size = 0;
    a->conn = IoFileOpen(path, NotifyProc, &a->openError, IoOpenFlags(flags), (uintptr_t)a, &size, nullptr);
    if (!a->conn) {
        *error = a->openError;
        Destroy(a);
        return nullptr;
    }
    bool writable = (flags & FILE_OPEN_WRITE) && !a->openError;
    a->repairOnCorrupt = writable;
    ExeArchiveCallbacks cb = {a, nullptr, CbReadActive, CbRead, nullptr, nullptr, nullptr};
    if (writable) {
        cb.flush = CbFlush;
        cb.notify = CbNotify;
        cb.write = CbWrite;
        cb.writeSync = CbWriteSync;
    }
    a->state = ExeArchiveOpen(size, writable, &cb, progress, mustRebuild);
    if (!a->state) {
        a->modified = false;
        *error = FILE_ERROR_NO_ARCHIVE;
        Destroy(a);
        return nullptr;
    }
    return a;
}

ExeFile* ExeFileArchiveOpen(const char16_t* givenPath, unsigned flags, uint32_t* error,
                            ExeArchiveProgressProc progress) {
    ASSERT(givenPath);
    char16_t path[MAX_PATH];
    if (!Normalize(path, givenPath, error))
        return nullptr;
    flags |= FILE_OPEN_READ;
    IoInit();
    std::lock_guard<LayerLock> guard(s_lock);
    if (ExeFile* open = FindOpen(path)) {
        if (open->kind != KIND_ARCHIVE) {
            SetError(error, FILE_ERROR_OPEN_HERE);
            return nullptr;
        }
        if ((flags & FILE_OPEN_WRITE) && open->openError) {
            SetError(error, open->openError);
            return nullptr;
        }
        AddRef(open);
        SetError(error, FILE_SUCCESS);
        return open;
    }
    uint32_t code = FILE_SUCCESS;
    bool mustRebuild = false;
    ArchiveFile* a = OpenArchiveFile(path, flags, progress, &code, &mustRebuild);
    if (!a && mustRebuild) {
        // Nothing could be recovered: the damaged file stays beside the new one.
        unsigned chars = StrLen(path) + 5;
        char16_t* aside = (char16_t*)MEM_ALLOC(chars * sizeof(char16_t), 0);
        StrCopy(aside, path, chars);
        StrCopy(aside + StrLen(path), u".bad", 5);
        if (OsFileMove(path, aside)) {
            LogWriteW(LOG_TYPE_ERROR, u"Archive %s is damaged beyond repair; kept as %s", path, aside);
            a = OpenArchiveFile(path, flags, progress, &code, &mustRebuild);
        }
        MemFree(aside);
    }
    if (!a) {
        SetError(error, code);
        return nullptr;
    }
    s_openFiles.push_back(a);
    SetError(error, FILE_SUCCESS);
    return a;
}

void ExeFileArchiveAddRef(ExeFile* archive) {
    std::lock_guard<LayerLock> guard(s_lock);
    AddRef(ArchiveOf(archive));
}

void ExeFileArchiveRelease(ExeFile* archive) {
    std::lock_guard<LayerLock> guard(s_lock);
    ArchiveFile* a = ArchiveOf(archive);
    // Changes held back by a turned-off auto flush are committed before the archive goes.
    if (RefsOf(a) == 1 && !HasOpenStreams(a) && a->state)
        ExeArchiveSetAutoFlush(a->state, true);
    Release(a);
}

unsigned ExeFileArchiveGetFlags(ExeFile* archive) {
    std::lock_guard<LayerLock> guard(s_lock);
    ArchiveFile* a = ArchiveOf(archive);
    return a->openError ? a->flags & ~FILE_OPEN_WRITE : a->flags;
}

bool ExeFileArchiveFindFile(ExeFile* archive, uint32_t fileId, unsigned stream) {
    ASSERT(fileId);
    std::lock_guard<LayerLock> guard(s_lock);
    return ExeArchiveFindStream(ArchiveOf(archive)->state, fileId, stream) != 0;
}

// A stream object of index has gone, with the lock exclusive: the last of an archive no owner
// holds any more ends it.
static void DropStreamCount(ArchiveFile* a, uint32_t index) {
    StreamShard& shard = ShardOf(a, index);
    ASSERT(shard.streams);
    --shard.streams;
    if (!RefsOf(a) && !HasOpenStreams(a))
        Destroy(a);
}

// True when that was the last open: the caller gives back the stream's count (DropStreamCount).
static bool ReleaseStream(Stream* s) {
    if (--s->refs)
        return false;
    if (s->set)
        UnlinkStream(s);
    ReleaseBuffer(s->buffer);
    delete s;
    return true;
}

// Stream objects whose entry no longer belongs to their file (deleted, or its index reused)
// leave the table, so that the index never finds them again.
static void DetachStale(ArchiveFile* a) {
    for (StreamShard& shard : a->shards) {
        for (Stream** at = &shard.head; *at;) {
            Stream* s = *at;
            if (ExeArchiveFindStream(a->state, s->fileId, s->stream) != s->index) {
                s->set = false;
                *at = s->next;
                s->next = nullptr;
            } else {
                at = &s->next;
            }
        }
    }
}

// Opens the stream for reading (its read starts at once), taking a stream and an archive
// reference; null when the stream does not exist.
static Stream* OpenStreamLocked(ArchiveFile* a, uint32_t fileId, unsigned stream) {
    uint32_t index, size, extraBytes;
    if (!ExeArchiveOpenStream(a->state, fileId, stream, &index, &size, &extraBytes))
        return nullptr;
    Stream* s = FindStreamAt(a, index);
    if (!s) {
        s = new Stream{0, index, true, a, fileId, stream, NewBuffer(size), nullptr};
        s->buffer->extraBytes = extraBytes;
        LinkStream(s);
        a->active = s;
        // The CRC is in place before the read is issued: the completion checks it unlocked.
        ExeArchiveReadStream(a->state, index, DataOf(s->buffer), &s->buffer->crc);
        a->active = nullptr;
    }
    if (++s->refs == 1)
        ++ShardOf(a, index).streams;
    return s;
}

// A read of bytes the system holds in memory takes less than handing it to a worker and
// waiting for the completion. It runs without the lock: until it is marked done nothing else
// touches the buffer or its result, which the others read once they see it done, and the
// caller's reference on b keeps the buffer should a store replace the stream's meanwhile.
// Called without the lock; gives the reference back.
static void ReadNowOrQueue(ArchiveFile* a, Stream* s, Buffer* b, uint64_t offset, unsigned generation) {
    ASSERT(OpOf(b) == OP_READING_NOW);
    if (IoFileReadCached(a->conn, DataOf(b), offset, b->totalBytes)) {
        CompleteRead(b, FILE_SUCCESS, b->crc && CrcCompute(0, DataOf(b), b->totalBytes) != b->crc);
        ReleaseBuffer(b);
        return;
    }
    // Queued instead. The space of a stream still in the archive, or dropped by no commit
    // since, holds its bytes; otherwise it may hold another's now, and the read fails.
    std::lock_guard<LayerLock> guard(s_lock);
    SetOp(b, OP_READY);
    bool current = s->set && ExeArchiveFindStream(a->state, s->fileId, s->stream) == s->index;
    if (current || ExeArchiveGetGeneration(a->state) == generation)
        IssueRead(a, b, offset);
    else
        CompleteRead(b, FILE_ERROR_DISK, false);
    ReleaseBuffer(b);
}

// The open for reading with the lock shared, which is all an open needs unless it must wait
// for the throttle or queue a read: then it returns false, having done nothing, and the
// caller opens with the lock exclusive. Otherwise *result is the open's result.
static bool OpenShared(ArchiveFile* a, uint32_t fileId, unsigned stream, unsigned flags, uintptr_t* opened,
                       bool* result) {
    Stream* s;
    Buffer* b;
    uint64_t offset;
    unsigned generation;
    {
        std::shared_lock<LayerLock> guard(s_lock);
        if (s_throttleLimit && s_pendingBytes >= s_throttleLimit)
            return false;
        uint32_t index, size, extraBytes;
        if (!ExeArchiveOpenStream(a->state, fileId, stream, &index, &size, &extraBytes)) {
            *result = (flags & FILE_OPEN_WRITE) != 0;
            return true;
        }
        uint32_t crc = 0;
        offset = 0;
        if (size)
            ExeArchiveGetStreamPlace(a->state, index, &offset, &crc);
        StreamShard& shard = ShardOf(a, index);
        bool made = false;
        {
            ShardGuard shardGuard(shard);
            s = FindStreamAt(a, index);
            if (!s) {
                if (size > IO_FILE_CACHED_READ_MAX)
                    return false;
                // Marked as being read before the others can find it; the CRC is in place
                // before the read, whose end checks it unlocked.
                s = new Stream{0, index, true, a, fileId, stream, NewBuffer(size), nullptr};
                s->buffer->extraBytes = extraBytes;
                s->buffer->crc = crc;
                if (size)
                    SetOp(s->buffer, OP_READING_NOW);
                LinkStream(s);
                made = true;
            }
            if (++s->refs == 1)
                ++shard.streams;
        }
        *opened = (uintptr_t)s;
        *result = true;
        // Only the open that made the stream object reads it; others wait for that read.
        if (!made || !size)
            return true;
        // Taken while a store cannot replace the stream's buffer.
        b = s->buffer;
        generation = ExeArchiveGetGeneration(a->state);
        AddBufferRef(b);
    }
    ReadNowOrQueue(a, s, b, offset, generation);
    return true;
}

bool ExeFileArchiveOpenFile(ExeFile* archive, uint32_t fileId, unsigned stream, unsigned flags, uintptr_t* opened) {
    ASSERT(fileId);
    ASSERT(opened);
    ASSERT(!*opened);
    ArchiveFile* a = ArchiveOf(archive);
    if (!(flags & (FILE_OPEN_READ | FILE_OPEN_WRITE))) {
        std::shared_lock<LayerLock> guard(s_lock);
        return ExeArchiveFindStream(a->state, fileId, stream) != 0;
    }
    if (!(flags & FILE_OPEN_READ))
        return true;
    bool result;
    if (OpenShared(a, fileId, stream, flags, opened, &result))
        return result;
    std::unique_lock<LayerLock> guard(s_lock);
    ThrottleWait(guard);
    a->deferRead = true;
    Stream* s = OpenStreamLocked(a, fileId, stream);
    a->deferRead = false;
    Buffer* b = a->deferredBuffer;
    a->deferredBuffer = nullptr;
    if (!s)
        return (flags & FILE_OPEN_WRITE) != 0;
    *opened = (uintptr_t)s;
    // Only the open that made the stream object reads it; others wait for that read.
    if (!b)
        return true;
    ASSERT(b == s->buffer && OpOf(b) == OP_READING_NOW);
    uint64_t offset = a->deferredOffset;
    unsigned generation = ExeArchiveGetGeneration(a->state);
    AddBufferRef(b);
    guard.unlock();
    ReadNowOrQueue(a, s, b, offset, generation);
    return true;
}

void ExeFileArchiveCloseFile(ExeFile* archive, uint32_t, unsigned, uintptr_t* opened) {
    ASSERT(opened);
    ArchiveFile* a = ArchiveOf(archive);
    if (!*opened)
        return;
    Stream* s = (Stream*)*opened;
    uint32_t index = s->index;
    StreamShard& shard = ShardOf(a, index);
    bool last, orphaned = false;
    {
        std::shared_lock<LayerLock> guard(s_lock);
        ShardGuard shardGuard(shard);
        last = !--s->refs;
        if (last && s->set)
            UnlinkStream(s);
        // The archive's own count holds still with the lock shared. Once no owner holds the
        // archive, the stream's count goes with the lock exclusive, where the last one ends it.
        if (last) {
            orphaned = !RefsOf(a);
            if (!orphaned)
                --shard.streams;
        }
    }
    // Out of every table now: freed without the lock, which the other readers want.
    *opened = 0;
    if (last) {
        ReleaseBuffer(s->buffer);
        delete s;
    }
    if (orphaned) {
        std::lock_guard<LayerLock> guard(s_lock);
        DropStreamCount(a, index);
    }
}

static void CloseStreamLocked(Stream* s) {
    ArchiveFile* a = s->archive;
    uint32_t index = s->index;
    if (ReleaseStream(s))
        DropStreamCount(a, index);
}

static Stream* FindStreamObject(ArchiveFile* a, uint32_t fileId, unsigned stream) {
    uint32_t index = ExeArchiveFindStream(a->state, fileId, stream);
    Stream* s = index ? FindStreamAt(a, index) : nullptr;
    if (!s) {
        LogWrite(LOG_TYPE_ERROR, "File 0x%x stream 0x%x deleted while open for reading", fileId, stream);
        ASSERT(s);
    }
    return s;
}

bool ExeFileArchiveIsReadDone(ExeFile* archive, uint32_t fileId, unsigned stream) {
    std::lock_guard<LayerLock> guard(s_lock);
    return OpOf(FindStreamObject(ArchiveOf(archive), fileId, stream)->buffer) == OP_READY;
}

bool ExeFileArchiveIsStreamReadDone(uintptr_t opened) {
    ASSERT(opened);
    std::lock_guard<LayerLock> guard(s_lock);
    return OpOf(((Stream*)opened)->buffer) == OP_READY;
}

static bool DecodeTrailer(Buffer* b, uint32_t* payload, uint32_t* uncompressed, bool* compressed) {
    *compressed = false;
    if (b->extraBytes > b->totalBytes)
        return false;
    *payload = b->totalBytes - b->extraBytes;
    const uint8_t* data = DataOf(b);
    uint64_t at = *payload;
    uint64_t end = b->totalBytes;
    while (end - at >= 4) {
        uint16_t length, tag;
        MemCopy(&length, data + at, 2);
        MemCopy(&tag, data + at + 2, 2);
        // A record shorter than its head could never advance the walk.
        if (length < 4 || length > end - at)
            return false;
        if (tag == ARCHIVE_TAG_UNCOMPRESSED_SIZE) {
            if (length != 8)
                return false;
            MemCopy(uncompressed, data + at + 4, 4);
            *compressed = true;
        } else if (tag >= ARCHIVE_TAG_MANDATORY) {
            return false;
        }
        at += length;
    }
    return at == end;
}

// The stored form of the stream once read, locked for the caller; the guard holds the lock
// exclusive or shared.
template <class Guard>
static Buffer* ReadStored(Guard& guard, Stream* s) {
    for (;;) {
        Buffer* b = s->buffer;
        LockBuffer(b);
        WaitRead(guard, b);
        if (b == s->buffer)
            return b;
        UnlockBuffer(b);
    }
}

static void* ReadStreamLocked(std::unique_lock<LayerLock>& guard, Stream* s, uint32_t* bytes) {
    Buffer* b = ReadStored(guard, s);
    *bytes = 0;
    bool good = !b->corrupt;
    if (good && !b->extraBytes) {
        *bytes = b->totalBytes;
        return DataOf(b);
    }
    uint32_t payload = 0, uncompressed = 0;
    bool compressed = false;
    good = good && DecodeTrailer(b, &payload, &uncompressed, &compressed);
    // The contents replace the stored form in a buffer of their own, so that the two zeros
    // follow them; the stored buffer may still be the source of a write, and stays as it is.
    Buffer* out = nullptr;
    if (good && !compressed) {
        out = NewBuffer(payload);
        MemCopy(DataOf(out), DataOf(b), payload);
    } else if (good && payload <= uncompressed && uncompressed <= FILE_MAX_UNCOMPRESSED) {
        // The stored size is untrusted: a block is never longer than its data, and no file
        // of ours is larger than the cap.
        out = NewBuffer(uncompressed);
        if (!CmpDecompress(DataOf(out), uncompressed, DataOf(b), payload, nullptr, 0)) {
            ReleaseBuffer(out);
            out = nullptr;
        }
    }
    if (!out) {
        LogWrite(LOG_TYPE_ERROR, "File 0x%x stream 0x%x is corrupt", s->fileId, s->stream);
        ArchiveFile* a = s->archive;
        if (a->repairOnCorrupt && a->state)
            ExeArchiveSetRepairFlag(a->state);
        out = NewBuffer(0);
        out->corrupt = true;
    }
    UnlockBuffer(b);
    ReleaseBuffer(s->buffer);
    s->buffer = out;
    LockBuffer(out);
    *bytes = out->totalBytes;
    return DataOf(out);
}

void* ExeFileArchiveReadFile(ExeFile* archive, uint32_t fileId, unsigned stream, uint32_t* bytes) {
    ASSERT(bytes);
    std::unique_lock<LayerLock> guard(s_lock);
    Stream* s = FindStreamObject(ArchiveOf(archive), fileId, stream);
    return ReadStreamLocked(guard, s, bytes);
}

void* ExeFileArchiveReadStream(uintptr_t opened, uint32_t* bytes) {
    ASSERT(opened);
    ASSERT(bytes);
    Stream* s = (Stream*)opened;
    // A stream stored as it is and read well is handed out as it is, which the lock shared
    // allows; the others have their buffer replaced, which needs it exclusive.
    {
        std::shared_lock<LayerLock> guard(s_lock);
        Buffer* b = ReadStored(guard, s);
        if (!b->corrupt && !b->extraBytes) {
            *bytes = b->totalBytes;
            return DataOf(b);
        }
        UnlockBuffer(b);
    }
    std::unique_lock<LayerLock> guard(s_lock);
    return ReadStreamLocked(guard, s, bytes);
}

// Stores b (taken over) as the stored form of the stream and keeps it as the open stream's
// buffer; returns the stream's MFT index, 0 when the archive takes no more changes.
static uint32_t StoreLocked(ArchiveFile* a, uint32_t fileId, unsigned stream, Buffer* b, uintptr_t* opened);

// The stored form of the caller's bytes: compressed with its trailer when that saves room,
// else the bytes as they are. It depends on the bytes alone, so it may be made on any thread.
static Buffer* MakeStored(const void* data, uint32_t bytes, unsigned storeFlags) {
    Buffer* b = nullptr;
    if (!(storeFlags & FILE_STORE_AS_IS) && bytes > 8) {
        b = NewBuffer(bytes);
        size_t packed = 0;
        CmpCompress(DataOf(b), &packed, data, bytes, nullptr, 0, 0);
        if (packed + 8 <= bytes) {
            uint8_t* tail = DataOf(b) + packed;
            uint16_t head[2] = {8, ARCHIVE_TAG_UNCOMPRESSED_SIZE};
            MemCopy(tail, head, 4);
            MemCopy(tail + 4, &bytes, 4);
            b->totalBytes = (uint32_t)packed + 8;
            b->extraBytes = 8;
        } else {
            ReleaseBuffer(b);
            b = nullptr;
        }
    }
    if (!b) {
        b = NewBuffer(bytes);
        if (bytes)
            MemCopy(DataOf(b), data, bytes);
    }
    return b;
}

// Stores b, a stored form, taken over.
static bool WriteStored(ExeFile* archive, uint32_t fileId, unsigned stream, Buffer* b, uintptr_t* opened) {
    ArchiveFile* a = ArchiveOf(archive);
    std::unique_lock<LayerLock> guard(s_lock);
    ThrottleWait(guard);
    if (!ExeArchiveIsWritable(a->state)) {
        ReleaseBuffer(b);
        return false;
    }
    return StoreLocked(a, fileId, stream, b, opened) != 0;
}

static bool FitsStore(uint32_t fileId, unsigned stream, uint32_t bytes) {
    if (bytes <= FILE_MAX_UNCOMPRESSED)
        return true;
    LogWrite(LOG_TYPE_ERROR, "File 0x%x stream 0x%x of %u bytes is too large to store", fileId, stream, bytes);
    return false;
}

bool ExeFileArchiveWriteFile(ExeFile* archive, uint32_t fileId, unsigned stream, const void* data, uint32_t bytes,
                             unsigned storeFlags, uintptr_t* opened) {
    ASSERT(fileId);
    ASSERT(data || !bytes);
    if (!FitsStore(fileId, stream, bytes))
        return false;
    (void)ArchiveOf(archive);
    // The stored form is made before the lock is taken: compressing a large file under the
    // lock would hold up every reader.
    return WriteStored(archive, fileId, stream, MakeStored(data, bytes, storeFlags), opened);
}

struct ExeFilePacked {
    Buffer* stored;
    uint32_t bytes;  // the caller's, for the size check at the store
};

ExeFilePacked* ExeFilePack(const void* data, uint32_t bytes, unsigned storeFlags) {
    ASSERT(data || !bytes);
    ExeFilePacked* packed = new ExeFilePacked{nullptr, bytes};
    if (bytes <= FILE_MAX_UNCOMPRESSED)
        packed->stored = MakeStored(data, bytes, storeFlags);
    return packed;
}

void ExeFilePackedFree(ExeFilePacked* packed) {
    if (!packed)
        return;
    ReleaseBuffer(packed->stored);
    delete packed;
}

bool ExeFileArchiveWritePacked(ExeFile* archive, uint32_t fileId, unsigned stream, ExeFilePacked* packed,
                               uintptr_t* opened) {
    ASSERT(fileId);
    ASSERT(packed);
    Buffer* b = packed->stored;
    uint32_t bytes = packed->bytes;
    delete packed;
    if (!FitsStore(fileId, stream, bytes)) {
        ReleaseBuffer(b);
        return false;
    }
    return WriteStored(archive, fileId, stream, b, opened);
}

static uint32_t StoreLocked(ArchiveFile* a, uint32_t fileId, unsigned stream, Buffer* b, uintptr_t* opened) {
    a->modified = true;
    uint32_t existing = ExeArchiveFindStream(a->state, fileId, stream);
    Stream* s = existing ? FindStreamAt(a, existing) : nullptr;
    if (!s)
        s = new Stream{0, 0, false, a, fileId, stream, nullptr, nullptr};
    ReleaseBuffer(s->buffer);
    s->buffer = b;
    a->active = s;
    uint32_t index = ExeArchiveWriteStream(a->state, fileId, stream, DataOf(b), b->totalBytes, b->extraBytes);
    a->active = nullptr;
    if (index && !s->set) {
        s->index = index;
        s->set = true;
        LinkStream(s);
    }
    ASSERT(!index || s->index == index);
    if (index && opened && !*opened) {
        if (++s->refs == 1)
            ++ShardOf(a, index).streams;
        *opened = (uintptr_t)s;
    }
    // Never opened: it was never counted.
    if (!s->refs) {
        ++s->refs;
        ReleaseStream(s);
    }
    DetachStale(a);
    return index;
}

bool ExeFileArchiveLink(ExeFile* archive, uint32_t linkId, uint32_t existingId) {
    std::lock_guard<LayerLock> guard(s_lock);
    ArchiveFile* a = ArchiveOf(archive);
    a->modified = true;
    bool found = ExeArchiveLinkFile(a->state, linkId, existingId);
    DetachStale(a);
    return found;
}

bool ExeFileArchiveDelete(ExeFile* archive, uint32_t fileId) {
    std::lock_guard<LayerLock> guard(s_lock);
    ArchiveFile* a = ArchiveOf(archive);
    a->modified = true;
    bool existed = ExeArchiveDeleteFile(a->state, fileId);
    DetachStale(a);
    return existed;
}

bool ExeFileArchiveGetIdRange(ExeFile* archive, uint32_t fileId, uint32_t* lowest, uint32_t* highest) {
    ASSERT(lowest);
    ASSERT(highest);
    std::lock_guard<LayerLock> guard(s_lock);
    return ExeArchiveGetIdRange(ArchiveOf(archive)->state, fileId, lowest, highest);
}

void ExeFileArchiveSetAutoFlush(ExeFile* archive, bool on) {
    std::lock_guard<LayerLock> guard(s_lock);
    ExeArchiveSetAutoFlush(ArchiveOf(archive)->state, on);
}

void ExeFileArchiveListFiles(ExeFile* archive, ExeArchiveListing** records, unsigned* count) {
    std::lock_guard<LayerLock> guard(s_lock);
    ExeArchiveListFiles(ArchiveOf(archive)->state, records, count);
}

bool ExeFileArchiveWaitCommitted(ExeFile* archive) {
    AssertCanWait();
    for (;;) {
        // Read before the look, so that a step between the two ends the wait at once.
        uint64_t seen;
        {
            std::lock_guard<std::mutex> guard(s_commitLock);
            seen = s_commitSteps;
        }
        {
            std::lock_guard<LayerLock> guard(s_lock);
            ArchiveFile* a = ArchiveOf(archive);
            if (ExeArchiveHasFailed(a->state))
                return false;
            ExeArchiveCommitPending(a->state);
            if (ExeArchiveIsCommitted(a->state))
                return true;
        }
        // Bounded all the same: it looks again now and then whatever it is told.
        std::unique_lock<std::mutex> guard(s_commitLock);
        s_commitChanged.wait_for(guard, std::chrono::milliseconds(2), [seen] { return s_commitSteps != seen; });
    }
}

bool ExeFileArchiveIsWritable(ExeFile* archive) {
    std::lock_guard<LayerLock> guard(s_lock);
    return ExeArchiveIsWritable(ArchiveOf(archive)->state);
}

enum : uint8_t {
    COPY_FLAG_COPY = 1,
    COPY_FLAG_LAST = 2,
    // The destination holds the file already: its missing streams go straight into it.
    COPY_FLAG_INTO_EXISTING = 4,
};

constexpr uint64_t THROTTLE_COPY_LIMIT = 0x4000000;

static bool ByIdAndStream(const ExeArchiveListing& x, const ExeArchiveListing& y) {
    return x.lowestId != y.lowestId ? x.lowestId < y.lowestId : x.stream < y.stream;
}

// Marks the records to copy and the last stream of each file; returns the bytes to copy.
static uint64_t MarkCopies(ExeArchiveListing* source, unsigned count, ExeArchiveListing* dest, unsigned destCount) {
    std::sort(source, source + count, ByIdAndStream);
    std::sort(dest, dest + destCount, ByIdAndStream);
    uint64_t total = 0;
    unsigned d = 0;
    int candidate = -1;
    bool held = false;
    for (unsigned i = 0; i < count; ++i) {
        ExeArchiveListing& r = source[i];
        if (!i || r.highestId != source[i - 1].highestId) {
            if (candidate >= 0)
                source[candidate].copyFlags |= COPY_FLAG_LAST;
            candidate = (int)i;
            ExeArchiveListing key = {0, 0, 0, 0, 0, r.lowestId, 0};
            const ExeArchiveListing* at = std::lower_bound(dest, dest + destCount, key, ByIdAndStream);
            held = at != dest + destCount && at->lowestId == r.lowestId;
        } else if (candidate >= 0 && r.offset > source[candidate].offset) {
            candidate = (int)i;
        }
        while (d < destCount && ByIdAndStream(dest[d], r))
            ++d;
        r.copyFlags = 0;
        // Reserved ids are the source's own bookkeeping, and the copy names its files in
        // progress with them: copying both would mix them up.
        if (r.highestId & FILE_ID_RESERVED_BIT) {
            candidate = -1;
            continue;
        }
        if (d >= destCount || dest[d].lowestId != r.lowestId || dest[d].stream != r.stream) {
            r.copyFlags = COPY_FLAG_COPY;
            total += r.weight;
        }
        // Renaming the copy over a file the destination holds would drop the streams it
        // already has, which were not copied.
        if (held) {
            r.copyFlags |= COPY_FLAG_INTO_EXISTING;
            candidate = -1;
        }
    }
    if (candidate >= 0)
        source[candidate].copyFlags |= COPY_FLAG_LAST;
    return total;
}

static bool SameFile(ArchiveFile* a, uint32_t x, uint32_t y) {
    uint32_t xLow, xHigh, yLow, yHigh;
    return ExeArchiveGetIdRange(a->state, x, &xLow, &xHigh) && ExeArchiveGetIdRange(a->state, y, &yLow, &yHigh) &&
           xLow == yLow && xHigh == yHigh;
}

// Gives the copied file, complete under its temporary id, the ids it has in the source.
static void RenameCopy(ArchiveFile* a, uint32_t lowestId, uint32_t highestId, uint32_t temp) {
    uint32_t low, high;
    // Nothing of the file could be read: what the destination has stays.
    if (!ExeArchiveGetIdRange(a->state, temp, &low, &high))
        return;
    a->modified = true;
    while (ExeArchiveGetIdRange(a->state, lowestId, &low, &high) && !SameFile(a, lowestId, temp)) {
        ExeArchiveDeleteFile(a->state, high);
        uint32_t twin = high | FILE_ID_RESERVED_BIT;
        if (!SameFile(a, twin, temp))
            ExeArchiveDeleteFile(a->state, twin);
    }
    ExeArchiveLinkFile(a->state, highestId, temp);
    ExeArchiveLinkFile(a->state, lowestId, temp);
    if (temp != highestId && temp != lowestId)
        ExeArchiveDeleteFile(a->state, temp);
    DetachStale(a);
}

void ExeFileArchiveCopyFiles(ExeFile* source, ExeFile* dest, ExeArchiveListing* listing, unsigned count,
                             ExeFileCopyProgressProc progress, void* param, bool* canceled) {
    ASSERT(listing);
    ASSERT(count);
    ASSERT(progress);
    ASSERT(canceled);
    std::unique_lock<LayerLock> guard(s_lock);
    ArchiveFile* from = ArchiveOf(source);
    ArchiveFile* to = ArchiveOf(dest);
    ExeArchiveListing* destListing;
    unsigned destCount;
    ExeArchiveListFiles(to->state, &destListing, &destCount);
    uint64_t total = MarkCopies(listing, count, destListing, destCount);
    MemFree(destListing);

    std::sort(listing, listing + count,
              [](const ExeArchiveListing& x, const ExeArchiveListing& y) { return x.offset < y.offset; });
    *canceled = false;
    ExeArchiveSetAutoFlush(to->state, false);
    s_throttleLimit = THROTTLE_COPY_LIMIT;
    // Callers keep their references, but the copy must not depend on it.
    AddRef(from);
    AddRef(to);
    uint64_t done = 0;
    for (unsigned i = 0; i < count; ++i) {
        const ExeArchiveListing& r = listing[i];
        uint32_t temp = r.copyFlags & COPY_FLAG_INTO_EXISTING ? r.lowestId : r.highestId | FILE_ID_RESERVED_BIT;
        if (r.copyFlags & COPY_FLAG_COPY) {
            ThrottleWait(guard);
            if (Stream* s = OpenStreamLocked(from, r.highestId, r.stream)) {
                Buffer* b = ReadStored(guard, s);
                // Empty streams are files too; only a stream that failed its check is left out.
                if (!b->corrupt) {
                    Buffer* copy = NewBuffer(b->totalBytes);
                    MemCopy(DataOf(copy), DataOf(b), b->totalBytes);
                    copy->extraBytes = b->extraBytes;
                    StoreLocked(to, temp, r.stream, copy, nullptr);
                }
                UnlockBuffer(b);
                CloseStreamLocked(s);
            }
            done += r.weight;
            // Unlocked, so that the callback may use the file layer.
            guard.unlock();
            bool goOn = progress(param, done, total) != 0;
            guard.lock();
            if (!goOn) {
                *canceled = true;
                break;
            }
        }
        if ((r.copyFlags & (COPY_FLAG_COPY | COPY_FLAG_LAST)) == (COPY_FLAG_COPY | COPY_FLAG_LAST))
            RenameCopy(to, r.lowestId, r.highestId, temp);
    }
    s_throttleLimit = 0;
    ExeArchiveSetAutoFlush(to->state, true);
    Release(from);
    Release(to);
}
