#include "Net/FileCli/FcArchive.h"

#include "Base/Compress/CmpApi.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTimer.h"
#include "Base/Rtl/Crc.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Event/EvtApi.h"
#include "Net/FileCli/FcApi.h"
#include "Net/FileCli/FcDep.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

constexpr uint32_t BLOAT_UNKNOWN = 0x80000000;
constexpr unsigned SAVED_STREAM = 255;
constexpr uint32_t TRAILER_BYTES = 12;
// Tidying an entry's ids settles in a few rounds; the bound keeps a read-only archive, whose
// changes never happen, from looping.
constexpr unsigned TIDY_ROUNDS = 8;

// A whole file that arrives is expanded, checked and packed for the archive on the helper
// threads while the worker commits the files before it: those steps depend on the file's
// bytes alone, and they are most of a download's time. The worker still takes the records
// one at a time in their order and stores exactly what it would have made itself.
struct Prep {
    // Set before the job is queued.
    const void* data;
    uint32_t compressedBytes;
    uint32_t outputBytes;
    uint32_t crc;
    uint32_t fileId;
    bool pack;
    bool (*keepsData)(uint32_t bytes, const void* data);  // null: pack whenever pack is set
    // Set by the job before done.
    bool decompressed;
    bool checked;
    void* out;
    ExeFilePacked* packed;
    bool done;  // under s_prepLock
};

struct WorkRec {
    uint32_t fileId;  // 0 marks a band's end
    TLink workLink;
    unsigned priority;
    unsigned list;
    uint32_t baseId;
    uint32_t deltaFileId;
    uintptr_t deltaOpened;
    uintptr_t savedOpened;
    bool savedDataOnDisk;
    uint32_t crc;
    uint32_t outputBytes;
    uint32_t compressedBytes;  // 0 once decompressed
    void* incrementalBloat;
    void* data;
    uint32_t bloatFlags;
    Prep* prep;  // reads data while it runs
    ExeFilePacked* packed;  // the stored form of data, once expanded, when made ahead
};

static std::mutex& s_lock = *new std::mutex;
static ExeFile* s_primary;
static ExeFile* s_static;
static std::unordered_map<uint32_t, WorkRec*>& s_records = *new std::unordered_map<uint32_t, WorkRec*>;
static TList<WorkRec>* s_lists;
static WorkRec s_markers[2][FILECLI_NUM_PRIORITY];
static unsigned s_minPriority;
static bool s_incremental;
static std::atomic<bool> s_busy;
static EventContext* s_clientContext;
static ExeTimer* s_bgTimer;
static FcBloatProcs s_bloat;

constexpr unsigned PREP_THREADS_MAX = 8;
static std::mutex& s_prepLock = *new std::mutex;
static std::condition_variable& s_prepChanged = *new std::condition_variable;
static std::deque<Prep*>& s_prepQueue = *new std::deque<Prep*>;
static std::vector<std::thread>& s_prepThreads = *new std::vector<std::thread>;
static bool s_prepQuit;
static std::atomic<bool> s_prepEnabled{true};

static void Wake();

static void PrepRun(Prep* prep) {
    void* out = nullptr;
    bool decompressed = CmpDecompressAlloc(&out, prep->outputBytes, FILE_MAX_UNCOMPRESSED, prep->data,
                                           prep->compressedBytes, nullptr, 0);
    bool checked = false;
    ExeFilePacked* packed = nullptr;
    if (decompressed) {
        uint8_t id[4];
        MemStore32(id, prep->fileId);
        checked = CrcCompute(CrcCompute(0, out, prep->outputBytes), id, 4) == prep->crc;
        if (checked && prep->pack && (!prep->keepsData || prep->keepsData(prep->outputBytes, out)))
            packed = ExeFilePack(out, prep->outputBytes, 0);
    }
    std::lock_guard<std::mutex> guard(s_prepLock);
    prep->out = out;
    prep->decompressed = decompressed;
    prep->checked = checked;
    prep->packed = packed;
    prep->done = true;
    s_prepChanged.notify_all();
}

static void PrepThread() {
    std::unique_lock<std::mutex> lock(s_prepLock);
    for (;;) {
        s_prepChanged.wait(lock, [] { return s_prepQuit || !s_prepQueue.empty(); });
        if (s_prepQueue.empty())
            return;
        Prep* prep = s_prepQueue.front();
        s_prepQueue.pop_front();
        lock.unlock();
        PrepRun(prep);
        // The worker may be waiting for this file.
        Wake();
        lock.lock();
    }
}

static void PrepStart() {
    std::lock_guard<std::mutex> guard(s_prepLock);
    s_prepQuit = false;
    unsigned cores = std::thread::hardware_concurrency();
    unsigned count = std::clamp(cores / 2, 1u, PREP_THREADS_MAX);
    for (unsigned i = 0; i < count; ++i)
        s_prepThreads.emplace_back(PrepThread);
}

static void PrepStop() {
    {
        std::lock_guard<std::mutex> guard(s_prepLock);
        s_prepQuit = true;
        s_prepChanged.notify_all();
    }
    for (std::thread& thread : s_prepThreads)
        thread.join();
    s_prepThreads.clear();
}

// False, queueing nothing, once the helpers stop (or before they start): the worker then
// does the job itself.
static bool PrepQueue(Prep* prep) {
    std::lock_guard<std::mutex> guard(s_prepLock);
    if (s_prepQuit || s_prepThreads.empty())
        return false;
    s_prepQueue.push_back(prep);
    s_prepChanged.notify_all();
    return true;
}

static bool PrepDone(Prep* prep) {
    std::lock_guard<std::mutex> guard(s_prepLock);
    return prep->done;
}

// Waits for the record's job, whose results are then the caller's to take or drop.
static void PrepWait(WorkRec* rec) {
    std::unique_lock<std::mutex> lock(s_prepLock);
    s_prepChanged.wait(lock, [rec] { return rec->prep->done; });
}

static void PrepDrop(WorkRec* rec) {
    if (!rec->prep)
        return;
    PrepWait(rec);
    MemFree(rec->prep->out);
    ExeFilePackedFree(rec->prep->packed);
    delete rec->prep;
    rec->prep = nullptr;
}

void IFcArchiveSetPrepare(bool on) {
    s_prepEnabled = on;
}

// Threads without a property context run no event context.
static EventContext* ActiveContext() {
    return PropIsDefault() ? nullptr : EventContextGetActive();
}

static void Wake() {
    if (s_bgTimer)
        TimerSet(s_bgTimer, 0, TIMER_SET_EARLIER);
}

static void LinkInBand(WorkRec* rec, unsigned list) {
    rec->list = list;
    s_lists[list].Link(rec, LIST_LINK_BEFORE, &s_markers[list][rec->priority]);
}

static void SetUpLists() {
    if (!s_lists)
        s_lists = new TList<WorkRec>[2]{TList<WorkRec>(&WorkRec::workLink), TList<WorkRec>(&WorkRec::workLink)};
    for (unsigned list = 0; list < 2; ++list) {
        s_lists[list].UnlinkAll();
        for (unsigned p = FILECLI_NUM_PRIORITY; p--;) {
            WorkRec* marker = &s_markers[list][p];
            marker->fileId = 0;
            marker->priority = p;
            s_lists[list].Link(marker);
        }
    }
}

void FcArchiveSetBloatProcs(const FcBloatProcs* procs) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_bloat = procs ? *procs : FcBloatProcs{};
}

// Steps.

// A delivery that failed its checks or its expansion is fetched again, until it has failed
// too often: then the tasks that need it fail and its record is done. True when fetched again.
static bool Refetch(WorkRec* rec, const char* reason) {
    if (FileCliRetry(rec->fileId, rec->baseId))
        return true;
    FileCliFail(rec->fileId, rec->baseId, reason);
    return false;
}

static void CloseStreams(WorkRec* rec) {
    if (rec->deltaOpened)
        ExeFileArchiveCloseFile(s_primary, rec->deltaFileId | FILE_ID_RESERVED_BIT, 0, &rec->deltaOpened);
    if (rec->savedOpened)
        ExeFileArchiveCloseFile(s_primary, rec->fileId, SAVED_STREAM, &rec->savedOpened);
}

static void CloseDelta(WorkRec* rec) {
    if (rec->deltaOpened)
        ExeFileArchiveCloseFile(s_primary, rec->deltaFileId | FILE_ID_RESERVED_BIT, 0, &rec->deltaOpened);
    rec->deltaFileId = 0;
}

static void FreeData(WorkRec* rec) {
    PrepDrop(rec);
    ExeFilePackedFree(rec->packed);
    rec->packed = nullptr;
    MemFree(rec->data);
    rec->data = nullptr;
}

static void Save(WorkRec* rec) {
    PrepDrop(rec);
    uint32_t bytes = rec->compressedBytes ? rec->compressedBytes : rec->outputBytes;
    ASSERT(bytes);
    uint32_t padded = (bytes + 3) & ~3u;
    uint8_t* block = (uint8_t*)MEM_ALLOC(padded + TRAILER_BYTES, MEM_FLAG_ZERO);
    MemCopy(block, rec->data, bytes);
    MemStore32(block + padded, rec->crc);
    MemStore32(block + padded + 4, rec->outputBytes);
    MemStore32(block + padded + 8, rec->compressedBytes);
    rec->savedDataOnDisk = ExeFileArchiveWriteFile(s_primary, rec->fileId, SAVED_STREAM, block,
                                                   padded + TRAILER_BYTES, FILE_STORE_AS_IS, nullptr);
    if (!rec->savedDataOnDisk)
        LogWrite(LOG_TYPE_ERROR, "File %#x:%#x not saved: the archive takes no changes", rec->fileId, rec->baseId);
    MemFree(block);
    FreeData(rec);
}

// Reads stream 255 back; false when it is damaged (it is then deleted).
static bool ReadSaved(WorkRec* rec, uint32_t bytes, const uint8_t* p) {
    if (bytes <= TRAILER_BYTES)
        return false;
    uint32_t crc = MemLoad32(p + bytes - 12), output = MemLoad32(p + bytes - 8), compressed = MemLoad32(p + bytes - 4);
    uint32_t n = compressed ? compressed : output;
    if (!n || n > bytes - TRAILER_BYTES || output > FILE_MAX_UNCOMPRESSED || compressed > output)
        return false;
    rec->data = MEM_ALLOC(n, 0);
    MemCopy(rec->data, p, n);
    rec->crc = crc;
    rec->outputBytes = output;
    rec->compressedBytes = compressed;
    return true;
}

static bool IsDepTable(uint32_t baseId) {
    return baseId == FILECLI_BASE_DEP_TABLE || baseId == FILECLI_BASE_DEP_TABLE_OLD;
}

static bool ByBase(const FcPair& a, const FcPair& b) {
    return a.baseId < b.baseId;
}

// A new dependency table that came as a delta: files the old table had and the new one lacks
// leave the archive.
static void DropRemovedFiles(uint32_t oldBytes, const void* oldData, uint32_t newBytes, const void* newData) {
    TArray<FcPair> before, after;
    if (FcDepParsePairs(oldBytes, oldData, &before) || FcDepParsePairs(newBytes, newData, &after))
        return;
    std::sort(before.Ptr(), before.Term(), ByBase);
    std::sort(after.Ptr(), after.Term(), ByBase);
    unsigned j = 0;
    for (unsigned i = 0; i < before.Count(); ++i) {
        uint32_t baseId = before[i].baseId;
        while (j < after.Count() && after[j].baseId < baseId)
            ++j;
        if (j < after.Count() && after[j].baseId == baseId)
            continue;
        // An old table that named the client's own files takes nothing of them with it.
        for (uint32_t id : {before[i].fileId, baseId})
            for (uint32_t form : {id, id | FILE_ID_RESERVED_BIT})
                if (!FcIsLocalId(form))
                    ExeFileArchiveDelete(s_primary, form);
    }
}

enum DecompressResult { DECOMPRESS_DONE, DECOMPRESS_REFETCH, DECOMPRESS_GAVE_UP };

static DecompressResult Decompress(WorkRec* rec) {
    ExeFilePacked* made = nullptr;
    ExeFilePacked** packed = &made;
    const void* old = nullptr;
    uint32_t oldBytes = 0;
    if (rec->deltaOpened)
        old = ExeFileArchiveReadStream(rec->deltaOpened, &oldBytes);
    void* out = nullptr;
    bool ok, checked;
    if (Prep* prep = rec->prep) {
        // Made from these very bytes, with no delta source.
        PrepWait(rec);
        ok = prep->decompressed;
        checked = prep->checked;
        out = prep->out;
        *packed = prep->packed;
        prep->out = nullptr;
        prep->packed = nullptr;
        PrepDrop(rec);
    } else {
        ok = CmpDecompressAlloc(&out, rec->outputBytes, FILE_MAX_UNCOMPRESSED, rec->data, rec->compressedBytes, old,
                                oldBytes);
        checked = false;
        if (ok) {
            uint8_t id[4];
            MemStore32(id, rec->fileId);
            checked = CrcCompute(CrcCompute(0, out, rec->outputBytes), id, 4) == rec->crc;
        }
    }
    if (ok) {
        ok = checked;
        if (!ok)
            LogWrite(LOG_TYPE_ERROR, "File %#x:%#x failed its check", rec->fileId, rec->baseId);
    } else {
        LogWrite(LOG_TYPE_ERROR, "File %#x:%#x did not decompress", rec->fileId, rec->baseId);
    }
    if (ok && IsDepTable(rec->baseId) && old)
        DropRemovedFiles(oldBytes, old, rec->outputBytes, out);
    if (old)
        ExeFileFreeData((void*)old);
    CloseDelta(rec);
    FreeData(rec);
    if (!ok) {
        MemFree(out);
        ExeFilePackedFree(*packed);
        *packed = nullptr;
        rec->savedDataOnDisk = false;
        return Refetch(rec, "it failed its check too often") ? DECOMPRESS_REFETCH : DECOMPRESS_GAVE_UP;
    }
    rec->data = out;
    rec->packed = made;
    rec->compressedBytes = 0;
    return DECOMPRESS_DONE;
}

enum CommitResult { COMMIT_DONE, COMMIT_PENDING };

static CommitResult Commit(WorkRec* rec, bool flush, bool stepwise) {
    if (!rec->incrementalBloat) {
        ASSERT(!rec->savedOpened);
        CloseDelta(rec);
        rec->savedDataOnDisk = false;
        ExeFileArchiveDelete(s_primary, rec->fileId);
    }
    TArray<uint8_t> expanded(64 * 1024);
    bool failed = false;
    if (s_bloat.bloat) {
        void** state = (stepwise || rec->incrementalBloat) ? &rec->incrementalBloat : nullptr;
        while (!s_bloat.bloat(rec->fileId, rec->outputBytes, rec->data, &failed, &expanded, state)) {
            if (!flush)
                return COMMIT_PENDING;
        }
        rec->incrementalBloat = nullptr;
    }
    if (failed) {
        LogWrite(LOG_TYPE_ERROR, "File %#x:%#x failed its expansion", rec->fileId, rec->baseId);
        FreeData(rec);
        rec->savedDataOnDisk = false;
        return Refetch(rec, "it failed its expansion too often") ? COMMIT_PENDING : COMMIT_DONE;
    }
    const void* data = expanded.Count() ? (const void*)expanded.Ptr() : rec->data;
    uint32_t bytes = expanded.Count() ? expanded.Count() : rec->outputBytes;
    // A full disk turns the archive read-only: the file fails, the program goes on.
    ExeFilePacked* packed = rec->packed;
    rec->packed = nullptr;
    bool stored;
    if (packed && data == rec->data) {
        stored = ExeFileArchiveWritePacked(s_primary, rec->fileId, 0, packed, nullptr);
    } else {
        ExeFilePackedFree(packed);
        stored = ExeFileArchiveWriteFile(s_primary, rec->fileId, 0, data, bytes, 0, nullptr);
    }
    if (!stored) {
        FileCliFail(rec->fileId, rec->baseId, "the archive takes no changes");
        return COMMIT_DONE;
    }
    uint32_t lowest, highest;
    for (unsigned i = 0; i < TIDY_ROUNDS && ExeFileArchiveGetIdRange(s_primary, rec->fileId, &lowest, &highest) &&
                         highest > rec->fileId;
         ++i)
        ExeFileArchiveDelete(s_primary, highest);
    if (!ExeFileArchiveLink(s_primary, rec->baseId, rec->fileId)) {
        FileCliFail(rec->fileId, rec->baseId, "its base id could not be linked");
        return COMMIT_DONE;
    }
    if (IsDepTable(rec->baseId)) {
        uint32_t error = FileCliOnDepTable(rec->baseId, bytes, data);
        FileCliCheckCorrupt(rec->fileId, rec->baseId, error);
    }
    return COMMIT_DONE;
}

// 0 nothing to do now, 1 finished, 2 come back, 3 needs the client context.
static unsigned Step(WorkRec* rec, unsigned thread, bool flush, bool stepwise) {
    if (flush && !rec->incrementalBloat) {
        if (rec->data)
            Save(rec);
        return 1;
    }
    if (rec->savedDataOnDisk && !rec->data) {
        if (!rec->savedOpened &&
            (!ExeFileArchiveOpenFile(s_primary, rec->fileId, SAVED_STREAM, FILE_OPEN_READ, &rec->savedOpened) ||
             !rec->savedOpened)) {
            rec->savedDataOnDisk = false;
            return 0;
        }
        if (!ExeFileArchiveIsStreamReadDone(rec->savedOpened))
            return 2;
        uint32_t bytes = 0;
        const uint8_t* p = (const uint8_t*)ExeFileArchiveReadStream(rec->savedOpened, &bytes);
        bool valid = ReadSaved(rec, bytes, p);
        ExeFileFreeData((void*)p);
        ExeFileArchiveCloseFile(s_primary, rec->fileId, SAVED_STREAM, &rec->savedOpened);
        if (!valid) {
            LogWrite(LOG_TYPE_ERROR, "Saved data of file %#x:%#x are damaged", rec->fileId, rec->baseId);
            rec->savedDataOnDisk = false;
            ExeFileArchiveDelete(s_primary, rec->fileId);
            return Refetch(rec, "its data were damaged too often") ? 0 : 1;
        }
    }
    if (rec->data && rec->compressedBytes) {
        // Its job wakes the worker when it ends; the records behind wait their turn.
        if (rec->prep && !PrepDone(rec->prep))
            return 0;
        if (rec->deltaFileId && !rec->deltaOpened) {
            if (!ExeFileArchiveOpenFile(s_primary, rec->deltaFileId | FILE_ID_RESERVED_BIT, 0, FILE_OPEN_READ,
                                        &rec->deltaOpened) ||
                !rec->deltaOpened)
                rec->deltaFileId = 0;
        }
        if (rec->deltaOpened && !ExeFileArchiveIsStreamReadDone(rec->deltaOpened))
            return 2;
        if (DecompressResult result = Decompress(rec); result != DECOMPRESS_DONE)
            return result == DECOMPRESS_REFETCH ? 0 : 1;
    }
    if (rec->data) {
        if (rec->bloatFlags & BLOAT_UNKNOWN)
            rec->bloatFlags = s_bloat.getFlags ? s_bloat.getFlags(rec->outputBytes, rec->data) : 0;
        if (rec->bloatFlags & FCBLOAT_CLIENT_CONTEXT) {
            if (!s_clientContext) {
                Save(rec);
                return 1;
            }
            if (thread != THREAD_CLIENT || ActiveContext() != s_clientContext)
                return 3;
        }
        bool steps = stepwise && (rec->bloatFlags & FCBLOAT_STEPWISE);
        return Commit(rec, flush, steps) == COMMIT_DONE ? 1 : 2;
    }
    return 0;
}

static void FreeRecord(WorkRec* rec) {
    CloseStreams(rec);
    FreeData(rec);
    rec->workLink.Unlink();
    s_records.erase(rec->fileId);
    rec->~WorkRec();
    MemFree(rec);
}

unsigned FcArchiveWork(unsigned thread, bool flush) {
    ASSERT(thread < 2);
    std::unique_lock<std::mutex> lock(s_lock);
    if (!s_primary)
        return 0;
    for (WorkRec* rec = s_lists[thread].Head(); rec;) {
        if (!rec->fileId) {
            rec = s_lists[thread].Next(rec);
            continue;
        }
        if (!flush && (rec->priority < s_minPriority ||
                       (s_incremental && !(rec->bloatFlags & BLOAT_UNKNOWN) && (rec->bloatFlags & FCBLOAT_STEPWISE))))
            return 0;
        bool stepwise = s_incremental && !flush;
        lock.unlock();
        unsigned state = Step(rec, thread, flush, stepwise);
        lock.lock();
        switch (state) {
            case 0:
                if (!flush)
                    return 0;
                [[fallthrough]];
            case 1:
                FreeRecord(rec);
                return FCARCHIVE_FINISHED | FCARCHIVE_AGAIN;
            case 2:
                return FCARCHIVE_AGAIN;
            case 3: {
                ASSERT(thread == THREAD_BG);
                WorkRec* next = s_lists[thread].Next(rec);
                LinkInBand(rec, THREAD_CLIENT);
                rec = next;
                break;
            }
            default:
                ASSERT_SWITCH(state);
        }
    }
    return 0;
}

static bool TryBusy() {
    bool expected = false;
    return s_busy.compare_exchange_strong(expected, true);
}

static int BgTick(void*) {
    if (!TryBusy())
        return 1;
    unsigned result = FcArchiveWork(THREAD_BG, false);
    s_busy = false;
    FileCliUpdate(result & FCARCHIVE_FINISHED);
    if (!(result & FCARCHIVE_AGAIN))
        return TIMER_STOP;
    std::lock_guard<std::mutex> guard(s_lock);
    return s_incremental ? 1 : 0;
}

unsigned FcArchivePumpClient() {
    ASSERT(s_clientContext && s_clientContext == ActiveContext());
    if (!TryBusy())
        return 0;
    unsigned result = FcArchiveWork(THREAD_CLIENT, false);
    s_busy = false;
    return result;
}

bool FcArchiveHasClientContext() {
    std::lock_guard<std::mutex> guard(s_lock);
    return s_clientContext != nullptr;
}

static void OnContextEnd(const EventHeader*, const void*) {
    while (!TryBusy())
        std::this_thread::yield();
    std::unique_lock<std::mutex> lock(s_lock);
    while (WorkRec* rec = s_lists ? s_lists[THREAD_CLIENT].Head() : nullptr) {
        while (rec && !rec->fileId)
            rec = s_lists[THREAD_CLIENT].Next(rec);
        if (!rec)
            break;
        lock.unlock();
        Step(rec, THREAD_CLIENT, true, false);
        lock.lock();
        FreeRecord(rec);
    }
    s_clientContext = nullptr;
    s_busy = false;
}

void FcArchiveSetClientContext() {
    std::lock_guard<std::mutex> guard(s_lock);
    s_clientContext = ActiveContext();
    if (s_clientContext)
        EventSetHandler(EVENT_QUIT, OnContextEnd, 0);
}

void FcArchiveStart(ExeFile* primary, ExeFile* staticArchive, PropContext* context) {
    ASSERT(primary);
    {
        std::lock_guard<std::mutex> guard(s_lock);
        ASSERT(!s_primary);
        s_primary = primary;
        s_static = staticArchive;
        s_minPriority = 0;
        s_incremental = false;
        SetUpLists();
    }
    TimerCreate(&s_bgTimer, BgTick, 0, nullptr, context);
    // After the timer, which each job wakes as it ends.
    PrepStart();
}

void FcArchiveStop() {
    // The jobs end first: each wakes the worker's timer.
    PrepStop();
    if (s_bgTimer) {
        TimerDelete(s_bgTimer, true);
        s_bgTimer = nullptr;
    }
    if (!s_primary)
        return;
    while (!TryBusy())
        std::this_thread::yield();
    while (FcArchiveWork(THREAD_BG, true)) {
    }
    while (FcArchiveWork(THREAD_CLIENT, true)) {
    }
    s_busy = false;
    std::lock_guard<std::mutex> guard(s_lock);
    ASSERT(s_records.empty());
    s_primary = s_static = nullptr;
}

static bool Present(ExeFile* archive, uint32_t fileId, uint32_t baseId) {
    uint32_t lowest, highest;
    return archive && ExeFileArchiveFindFile(archive, fileId, 0) &&
           ExeFileArchiveGetIdRange(archive, fileId, &lowest, &highest) && lowest == baseId && highest == fileId;
}

static void MoveToReserved(uint32_t id) {
    ExeFileArchiveLink(s_primary, id | FILE_ID_RESERVED_BIT, id);
    ExeFileArchiveDelete(s_primary, id);
}

// The base id's older versions become delta sources; returns the delta file id.
static uint32_t Tidy(uint32_t fileId, uint32_t baseId) {
    for (unsigned round = 0; round < TIDY_ROUNDS; ++round) {
        bool changed = false;
        for (uint32_t id : {baseId, baseId | FILE_ID_RESERVED_BIT}) {
            uint32_t lowest, highest;
            if (!ExeFileArchiveGetIdRange(s_primary, id, &lowest, &highest))
                continue;
            uint32_t low = lowest & ~FILE_ID_RESERVED_BIT, high = highest & ~FILE_ID_RESERVED_BIT;
            if (low < baseId || high > fileId) {
                for (uint32_t drop : {id, lowest, highest})
                    ExeFileArchiveDelete(s_primary, drop);
                changed = true;
                continue;
            }
            if (lowest != fileId && !(lowest & FILE_ID_RESERVED_BIT)) {
                MoveToReserved(lowest);
                changed = true;
            }
            if (highest != fileId && highest != lowest && !(highest & FILE_ID_RESERVED_BIT)) {
                MoveToReserved(highest);
                changed = true;
            }
        }
        if (changed)
            continue;
        uint32_t lowest, highest;
        if (!ExeFileArchiveGetIdRange(s_primary, baseId | FILE_ID_RESERVED_BIT, &lowest, &highest))
            return 0;
        uint32_t low = lowest & ~FILE_ID_RESERVED_BIT, high = highest & ~FILE_ID_RESERVED_BIT;
        if (high == fileId)
            return 0;
        uint32_t delta = high < fileId ? high : low < fileId ? low : 0;
        if (delta && ExeFileArchiveFindFile(s_primary, delta | FILE_ID_RESERVED_BIT, 0))
            return delta;
        // A delta source without its data is no source.
        ExeFileArchiveDelete(s_primary, baseId | FILE_ID_RESERVED_BIT);
        if (delta)
            ExeFileArchiveDelete(s_primary, delta | FILE_ID_RESERVED_BIT);
    }
    return 0;
}

static bool RaisePriority(FcDepScratch** scratch, WorkRec* rec, unsigned priority) {
    if (priority <= rec->priority)
        return false;
    TArray<FcPair> pairs;
    pairs.Add(FcPair{rec->fileId, rec->baseId});
    FcDepSort(&pairs, scratch, false);
    // A file the table does not know still takes the new priority itself.
    pairs.Add(FcPair{rec->fileId, rec->baseId});
    for (unsigned i = 0; i < pairs.Count(); ++i) {
        auto found = s_records.find(pairs[i].fileId);
        if (found == s_records.end() || found->second->priority >= priority)
            continue;
        WorkRec* r = found->second;
        r->priority = priority;
        LinkInBand(r, r->list);
    }
    return true;
}

bool FcArchiveQuery(FcDepScratch** scratch, unsigned priority, uint32_t fileId, uint32_t baseId,
                    uint32_t* deltaFileId, bool* saved) {
    ASSERT(priority < FILECLI_NUM_PRIORITY);
    ASSERT((int)fileId > 0);
    ASSERT((int)baseId > 0);
    ASSERT(deltaFileId && saved);
    bool wake = false;
    bool present = false;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        *deltaFileId = 0;
        *saved = false;
        if (!s_primary)
            return false;
        auto found = s_records.find(fileId);
        if (found != s_records.end()) {
            WorkRec* rec = found->second;
            wake = RaisePriority(scratch, rec, priority);
            *deltaFileId = rec->deltaFileId;
            *saved = rec->data || rec->savedDataOnDisk;
        } else if (Present(s_primary, fileId, baseId) || Present(s_static, fileId, baseId)) {
            present = true;
        } else {
            WorkRec* rec = new (MEM_ALLOC(sizeof(WorkRec), MEM_FLAG_ZERO)) WorkRec();
            rec->fileId = fileId;
            rec->baseId = baseId;
            rec->priority = priority;
            rec->bloatFlags = BLOAT_UNKNOWN;
            rec->deltaFileId = Tidy(fileId, baseId);
            LinkInBand(rec, THREAD_BG);
            s_records[fileId] = rec;
            *deltaFileId = rec->deltaFileId;
            if (ExeFileArchiveFindFile(s_primary, fileId, SAVED_STREAM)) {
                rec->savedDataOnDisk = true;
                *saved = true;
                wake = priority >= s_minPriority;
            }
        }
    }
    if (wake)
        Wake();
    return present;
}

void FcArchiveFileArrived(uint32_t fileId, uint32_t deltaFileId, uint32_t crc, uint32_t outputBytes,
                          uint32_t compressedBytes, void* data) {
    ASSERT(fileId);
    ASSERT(!data || (outputBytes && compressedBytes));
    bool wake = false;
    {
        std::lock_guard<std::mutex> guard(s_lock);
        auto found = s_primary ? s_records.find(fileId) : s_records.end();
        WorkRec* rec = found != s_records.end() ? found->second : nullptr;
        // A server may deliver a file twice: only an idle record takes data.
        if (!rec || rec->data || rec->savedDataOnDisk || rec->savedOpened || rec->incrementalBloat ||
            !rec->workLink.IsLinked()) {
            if (s_primary)
                LogWrite(LOG_TYPE_ERROR, "File %#x arrived with no record waiting for it", fileId);
            MemFree(data);
            return;
        }
        if (deltaFileId != rec->deltaFileId) {
            CloseDelta(rec);
            rec->deltaFileId = deltaFileId;
        }
        rec->crc = crc;
        rec->outputBytes = outputBytes;
        rec->compressedBytes = compressedBytes;
        rec->data = data;
        if (rec->priority < s_minPriority) {
            Save(rec);
        } else if (data && !deltaFileId && rec->list == THREAD_BG && s_prepEnabled) {
            // The background worker is woken by the job; a record moved to the client
            // context's list is worked there, whenever that context pumps, as before.
            // With an expansion, only the files it says it keeps as they are are packed.
            bool pack = !s_bloat.bloat || s_bloat.keepsData;
            Prep* prep = new Prep{data,  compressedBytes, outputBytes, crc,     fileId, pack, s_bloat.keepsData,
                                  false, false,           nullptr,     nullptr, false};
            if (PrepQueue(prep)) {
                rec->prep = prep;
            } else {
                delete prep;
                wake = true;
            }
        } else {
            wake = true;
        }
    }
    if (wake)
        Wake();
}

void FcArchiveSetWorkLimit(unsigned minPriority, bool incremental) {
    ASSERT(minPriority < FILECLI_NUM_PRIORITY);
    {
        std::lock_guard<std::mutex> guard(s_lock);
        s_minPriority = minPriority;
        s_incremental = incremental;
    }
    Wake();
}

void FcArchiveResetPriorities() {
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_lists)
        return;
    for (unsigned list = 0; list < 2; ++list) {
        for (WorkRec* rec = s_lists[list].Head(); rec; rec = s_lists[list].Next(rec))
            if (rec->fileId)
                rec->priority = 0;
        s_lists[list].Link(&s_markers[list][1], LIST_LINK_AFTER, nullptr);
        s_lists[list].Link(&s_markers[list][2], LIST_LINK_AFTER, nullptr);
    }
}

void FcArchiveRemoveStale() {
    std::lock_guard<std::mutex> guard(s_lock);
    if (!s_primary)
        return;
    ExeFileArchiveSetAutoFlush(s_primary, false);
    TArray<FcPair> pairs;
    FcDepListAll(&pairs);
    std::sort(pairs.Ptr(), pairs.Term(), ByBase);
    ExeArchiveListing* listing = nullptr;
    unsigned count = 0;
    ExeFileArchiveListFiles(s_primary, &listing, &count);
    std::sort(listing, listing + count,
              [](const ExeArchiveListing& a, const ExeArchiveListing& b) { return a.lowestId < b.lowestId; });
    uint32_t last = 0;
    for (unsigned i = 0; i < count; ++i) {
        uint32_t lowest = listing[i].lowestId, highest = listing[i].highestId;
        // The fixed files, the client's own among them, are never stale.
        static_assert(FILECLI_FIXED_BASE_MAX >= 11);
        if (lowest == last || lowest <= FILECLI_FIXED_BASE_MAX || (lowest & FILE_ID_RESERVED_BIT))
            continue;
        last = lowest;
        const FcPair* found = std::lower_bound(pairs.Ptr(), pairs.Term(), FcPair{0, lowest}, ByBase);
        if (found == pairs.Term() || found->baseId != lowest || found->fileId == highest)
            continue;
        MoveToReserved(lowest);
        if (highest != lowest)
            MoveToReserved(highest);
    }
    MemFree(listing);
    ExeFileArchiveSetAutoFlush(s_primary, true);
}
