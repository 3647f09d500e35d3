#include "Net/FileCli/FcApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTimer.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Rtl/Exe/ExeFile.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Event/EvtApi.h"
#include "Net/FileCli/FcArchive.h"
#include "Net/FileCli/FcDep.h"
#include "Net/FileCli/FcSrv.h"

#include <atomic>
#include <unordered_map>

enum : uint32_t {
    REC_FLAG_DOWNLOADED = 0x80000000,
    REC_FLAG_DAMAGED = 0x40000000,
};

enum : uint32_t {
    TASK_FLAG_NO_DEPENDENCIES = 1,
    TASK_FLAG_ALL_FILES = 4,
};

enum : uint32_t {
    STATE_SERVER = 1,
    STATE_SERVER_ONCE = 2,
    STATE_TASK = 4,
    STATE_DEP_LOADING = 8,
    STATE_DEP_READY = 0x10,
    STATE_DEP_PARSED = 0x40,
};

constexpr unsigned MAX_IN_FLIGHT = 32;
constexpr unsigned BATCH = FILESRV_MAX_REQUEST;

struct FileRec {
    std::atomic<int32_t> refs;
    uint32_t fileId;  // 0: a flush marker
    TLink reqLink;
    uint32_t baseId;
    uint32_t deltaFileId;
    uint32_t flags;
    unsigned failures;  // deliveries that failed their checks or their expansion
};

struct Task {
    TLink link;
    unsigned priority;
    uint32_t sequence;
    unsigned next;
    EventContext* eventContext;
    PropContext* propContext;
    uint32_t flags;
    bool failed;
    TArray<uint32_t> baseIds{64};
    TArray<FileRec*> files{64};
};

static CCritSect s_lock;
static TList<Task>& s_tasks = *new TList<Task>(&Task::link);
static std::unordered_map<uint32_t, FileRec*>& s_records = *new std::unordered_map<uint32_t, FileRec*>;
static TList<FileRec>& s_inFlight = *new TList<FileRec>(&FileRec::reqLink);
static unsigned s_inFlightCount;
static uint32_t s_programFileId;
static uint32_t s_depTableFileId;
static uint32_t s_spare;
static uint32_t s_flags;
static ExeFile* s_primary;
static ExeFile* s_static;
static PropContext* s_propContext;
static ExeTimer* s_depTimer;
static uint32_t s_indexTotal;
static uint32_t s_downloadIndex;
static uint32_t s_localCount;
static uint32_t s_bloatIndex;
static unsigned s_depFailures;
static bool s_depGaveUp;

static void SetServer(uint32_t programFileId, uint32_t depTableFileId, uint32_t spare);
static int FileArrived(uint32_t fileId, uint32_t crc, uint32_t outputBytes, uint32_t compressedBytes, void* data);
static void FlushDone(uint32_t fileId);

// Threads without a property context run no event context.
static EventContext* ActiveContext() {
    return PropIsDefault() ? nullptr : EventContextGetActive();
}

// Records.

static void AddRef(FileRec* rec) {
    rec->refs.fetch_add(1);
}

static void Release(FileRec* rec) {
    if (rec->refs.fetch_sub(1) != 1)
        return;
    ASSERT(!rec->reqLink.IsLinked());
    if (rec->fileId) {
        ++s_bloatIndex;
        if (!(rec->flags & REC_FLAG_DOWNLOADED)) {
            ++s_downloadIndex;
            ++s_localCount;
        }
        s_records.erase(rec->fileId);
    }
    rec->~FileRec();
    MemFree(rec);
}

static FileRec* NewRec(uint32_t fileId, uint32_t baseId) {
    FileRec* rec = new (MEM_ALLOC(sizeof(FileRec), MEM_FLAG_ZERO)) FileRec();
    rec->refs = 1;
    rec->fileId = fileId;
    rec->baseId = baseId;
    return rec;
}

static void ReleaseInFlight(FileRec* rec) {
    s_inFlight.Unlink(rec);
    if (rec->fileId && !--s_inFlightCount)
        FileSrvSetActive(false);
    Release(rec);
}

static void ReleaseAllInFlight() {
    while (FileRec* rec = s_inFlight.Head())
        ReleaseInFlight(rec);
}

// Tasks.

static PropContext* CallerContext() {
    PropContext* context = PropContextGet();
    return context && context != PROP_CONTEXT_NONE ? context : PropGetDefaultContext();
}

static Task* TaskFind(uint32_t sequence, PropContext* context) {
    for (Task* task = s_tasks.Head(); task; task = s_tasks.Next(task))
        if (task->propContext == context && (!sequence || task->sequence == sequence))
            return task;
    return nullptr;
}

static Task* TaskMake(unsigned priority, bool atHead) {
    PropContext* context = CallerContext();
    uint32_t sequence = (uint32_t)(uintptr_t)PropGetSlot(PROP_SLOT_FILE_CLIENT) + 1;
    if (!sequence)
        sequence = 1;
    PropSetSlot(PROP_SLOT_FILE_CLIENT, (void*)(uintptr_t)sequence);
    ASSERT(!TaskFind(sequence, context));
    Task* task = new Task();
    task->priority = priority;
    task->sequence = sequence;
    task->eventContext = ActiveContext();
    task->propContext = context;
    Task* before = nullptr;
    if (atHead) {
        before = s_tasks.Head();
    } else {
        for (before = s_tasks.Head(); before && before->priority >= priority; before = s_tasks.Next(before)) {
        }
    }
    ASSERT(!task->link.IsLinked());
    s_tasks.Link(task, LIST_LINK_BEFORE, before);
    return task;
}

static void TaskFree(Task* task) {
    for (unsigned i = 0; i < task->files.Count(); ++i)
        Release(task->files[i]);
    task->files.Clear();
    task->baseIds.Clear();
    s_tasks.Unlink(task);
    delete task;
}

// A property context's end takes its tasks with it; it is current while its slots go.
static void TaskSlotFree(void*) {
    PropContext* context = CallerContext();
    CCritSectLock guard(&s_lock);
    for (Task* task = s_tasks.Head(); task;) {
        Task* following = s_tasks.Next(task);
        if (task->propContext == context)
            TaskFree(task);
        task = following;
    }
}
[[maybe_unused]] static unsigned s_slotDestroy = PropRegisterSlotDestroy(PROP_SLOT_FILE_CLIENT, TaskSlotFree);

static void TaskFail(Task* task, const char* reason) {
    if (task->failed)
        return;
    LogWrite(LOG_TYPE_ERROR, "File client task %u failed: %s", task->sequence, reason);
    task->failed = true;
    for (unsigned i = 0; i < task->files.Count(); ++i)
        Release(task->files[i]);
    task->files.Clear();
    task->baseIds.Clear();
    task->next = 0;
}

static void AddFiles(Task* task, const TArray<FcPair>& pairs, FcDepScratch** scratch) {
    for (unsigned i = 0; i < pairs.Count() && !task->failed; ++i) {
        const FcPair& pair = pairs[i];
        if (!pair.fileId)
            continue;
        // Only the server names these (its program or table file): the table's own entries
        // never name the client's files.
        if (FcIsLocalId(pair.fileId) || FcIsLocalId(pair.baseId)) {
            LogWrite(LOG_TYPE_ERROR, "File client: the server names file %#x:%#x, which the client keeps for itself",
                     pair.fileId, pair.baseId);
            TaskFail(task, "the server named a file the client keeps for itself");
            break;
        }
        // Ids are positive 31-bit numbers: only the server's table can name one beyond, and no
        // file of that id can be stored or asked for.
        if ((int32_t)pair.fileId < 0 || (int32_t)pair.baseId <= 0) {
            LogWrite(LOG_TYPE_ERROR, "File client: the dependency table names file %#x:%#x, out of range; skipped",
                     pair.fileId, pair.baseId);
            continue;
        }
        uint32_t delta;
        bool saved;
        if (FcArchiveQuery(scratch, task->priority, pair.fileId, pair.baseId, &delta, &saved))
            continue;
        FileRec* rec;
        auto found = s_records.find(pair.fileId);
        if (found != s_records.end()) {
            rec = found->second;
            AddRef(rec);
        } else {
            rec = NewRec(pair.fileId, pair.baseId);
            s_records[pair.fileId] = rec;
            ++s_indexTotal;
            if (saved) {
                rec->flags |= REC_FLAG_DOWNLOADED;
                ++s_downloadIndex;
                ++s_localCount;
            }
        }
        task->files.Add(rec);
    }
}

static Task* PairTask(uint32_t fileId, uint32_t baseId) {
    Task* task = TaskMake(2, true);
    TArray<FcPair> pairs;
    pairs.Add(FcPair{fileId, baseId});
    FcDepScratch* scratch = nullptr;
    AddFiles(task, pairs, &scratch);
    FcDepFreeScratch(scratch);
    return task;
}

// False while the task waits for the dependency table.
static bool Expand(Task* task, FcDepScratch** scratch) {
    if (!task->baseIds.Count())
        return true;
    if (s_depGaveUp) {
        TaskFail(task, "no dependency table");
        return true;
    }
    if (!(s_flags & STATE_DEP_READY))
        return false;
    TArray<FcPair> pairs(64);
    if (task->flags & TASK_FLAG_ALL_FILES) {
        FcDepListAll(&pairs);
    } else {
        for (unsigned i = 0; i < task->baseIds.Count(); ++i) {
            ASSERT(task->baseIds[i]);
            pairs.Add(FcPair{0, task->baseIds[i]});
        }
    }
    FcDepSort(&pairs, scratch, (task->flags & TASK_FLAG_NO_DEPENDENCIES) != 0);
    AddFiles(task, pairs, scratch);
    task->baseIds.Clear();
    return true;
}

static void PumpTasks() {
    if (!(s_flags & STATE_SERVER))
        return;
    FcDepScratch* scratch = nullptr;
    FileSrvRequestEntry batch[BATCH];
    unsigned n = 0;
    bool full = false;
    for (Task* task = s_tasks.Head(); task && !full; task = s_tasks.Next(task)) {
        if (task->failed)
            continue;
        if (!Expand(task, &scratch))
            break;
        while (task->next < task->files.Count()) {
            FileRec* rec = task->files[task->next];
            uint32_t delta;
            bool saved;
            bool present = FcArchiveQuery(&scratch, task->priority, rec->fileId, rec->baseId, &delta, &saved);
            if (!present && !saved && !rec->reqLink.IsLinked()) {
                if (s_inFlightCount >= MAX_IN_FLIGHT || (!n && MAX_IN_FLIGHT - s_inFlightCount < BATCH)) {
                    full = true;
                    break;
                }
                rec->deltaFileId = (rec->flags & REC_FLAG_DAMAGED) ? 0 : delta;
                AddRef(rec);
                s_inFlight.Link(rec);
                if (!s_inFlightCount++)
                    FileSrvSetActive(true);
                batch[n++] = {rec->fileId, rec->deltaFileId};
                if (n == BATCH) {
                    FileSrvRequest(n, batch);
                    n = 0;
                }
            }
            ++task->next;
        }
    }
    if (n)
        FileSrvRequest(n, batch);
    FcDepFreeScratch(scratch);
}

static void Complete(unsigned minScan) {
    FcDepScratch* scratch = nullptr;
    for (Task* task = s_tasks.Head(); task;) {
        Task* following = s_tasks.Next(task);
        if (task->failed || task->baseIds.Count()) {
            task = following;
            continue;
        }
        unsigned bound = task->next > minScan ? task->next : minScan;
        if (bound > task->files.Count())
            bound = task->files.Count();
        for (unsigned i = 0; i < bound;) {
            FileRec* rec = task->files[i];
            uint32_t delta;
            bool saved;
            if (FcArchiveQuery(&scratch, task->priority, rec->fileId, rec->baseId, &delta, &saved) && !saved) {
                task->files.DeleteOrdered(i);
                if (i < task->next)
                    --task->next;
                --bound;
                Release(rec);
            } else {
                ++i;
            }
        }
        if (!task->files.Count()) {
            if (task->eventContext)
                EventSignal(task->eventContext, task->sequence);
            TaskFree(task);
        }
        task = following;
    }
    FcDepFreeScratch(scratch);
}

static void Update(bool completed) {
    PumpTasks();
    if (completed)
        Complete(0);
}

// The dependency table.

static void DepTableReady() {
    s_flags |= STATE_DEP_PARSED;
    FcArchiveRemoveStale();
    s_flags |= STATE_DEP_READY;
}

static void DepTableGiveUp(const char* reason) {
    LogWrite(LOG_TYPE_ERROR, "Dependency table %#x: %s; the tasks that need it fail", s_depTableFileId, reason);
    s_depGaveUp = true;
    for (Task* task = s_tasks.Head(); task; task = s_tasks.Next(task))
        if (task->baseIds.Count())
            TaskFail(task, "no dependency table");
}

// A table that failed its checks leaves the archive and is fetched again, a bounded number of
// times: it came from a server and must not stop the program.
static void DepTableCorrupt(uint32_t fileId, uint32_t error) {
    LogWrite(LOG_TYPE_ERROR, "File %#x:%#x corrupt (%u)", fileId, FILECLI_BASE_DEP_TABLE, error);
    ExeFileArchiveDelete(s_primary, fileId);
    ExeFileArchiveDelete(s_primary, FILECLI_BASE_DEP_TABLE);
    ExeFileArchiveSetAutoFlush(s_primary, true);
    if (++s_depFailures < FILECLI_DEP_TABLE_TRIES) {
        // Whole, and examined again by the task that holds it.
        auto found = s_records.find(fileId);
        if (found != s_records.end())
            found->second->flags |= REC_FLAG_DAMAGED;
        for (Task* task = s_tasks.Head(); task; task = s_tasks.Next(task))
            task->next = 0;
        return;
    }
    DepTableGiveUp("corrupt every time");
    for (Task* task = s_tasks.Head(); task; task = s_tasks.Next(task))
        for (unsigned i = 0; i < task->files.Count(); ++i)
            if (task->files[i]->fileId == fileId) {
                TaskFail(task, "corrupt dependency table");
                break;
            }
}

static uint32_t LoadFrom(ExeFile* archive, uint32_t fileId, bool* found) {
    *found = false;
    uintptr_t opened = 0;
    if (!archive || !ExeFileArchiveFindFile(archive, fileId, 0) ||
        !ExeFileArchiveOpenFile(archive, fileId, 0, FILE_OPEN_READ, &opened) || !opened)
        return 0;
    *found = true;
    uint32_t bytes = 0;
    const void* data = ExeFileArchiveReadStream(opened, &bytes);
    uint32_t error = FcDepLoad(bytes, data);
    ExeFileFreeData((void*)data);
    ExeFileArchiveCloseFile(archive, fileId, 0, &opened);
    return error;
}

static int DepLoadProc(void*) {
    CCritSectLock guard(&s_lock);
    uint32_t fileId = s_depTableFileId;
    if (!fileId) {
        DepTableGiveUp("the server names none");
    } else if (FcIsLocalId(fileId)) {
        // Read as a table it would fail, and a failed table leaves the archive.
        DepTableGiveUp("the server names a file the client keeps for itself");
    } else {
        bool found;
        uint32_t error = LoadFrom(s_static, fileId, &found);
        if (found && !error) {
            DepTableReady();
        } else {
            if (found)
                LogWrite(LOG_TYPE_ERROR,
                         "Static archive contained corrupt depend table for file %u. Attempting to load from primary "
                         "archive.",
                         fileId);
            error = LoadFrom(s_primary, fileId, &found);
            if (found && !error)
                DepTableReady();
            else {
                if (found)
                    DepTableCorrupt(fileId, error);
                if (!s_depGaveUp)
                    PairTask(fileId, FILECLI_BASE_DEP_TABLE);
            }
        }
    }
    Update(true);
    return TIMER_STOP;
}

static void StartDepLoad() {
    s_flags |= STATE_DEP_LOADING | STATE_TASK;
    if (!s_depTimer)
        TimerCreate(&s_depTimer, DepLoadProc, 0, nullptr, s_propContext);
    else
        TimerSet(s_depTimer, 0, 0);
}

// Calls from the connection.

static void SetServer(uint32_t programFileId, uint32_t depTableFileId, uint32_t spare) {
    CCritSectLock guard(&s_lock);
    if (programFileId) {
        if (!s_programFileId) {
            s_programFileId = programFileId;
            s_depTableFileId = depTableFileId;
            s_spare = spare;
            const FcPair fixed[] = {{programFileId, FILECLI_BASE_PROGRAM}, {depTableFileId, FILECLI_BASE_DEP_TABLE}};
            FcDepSetFixedFiles(fixed, depTableFileId ? 2 : 1);
        }
        s_flags |= STATE_SERVER | STATE_SERVER_ONCE;
        if ((s_flags & STATE_TASK) && !(s_flags & STATE_DEP_LOADING))
            StartDepLoad();
        Update(true);
        return;
    }
    s_flags &= ~STATE_SERVER;
    for (Task* task = s_tasks.Head(); task; task = s_tasks.Next(task))
        task->next = 0;
    ReleaseAllInFlight();
}

static int FileArrived(uint32_t fileId, uint32_t crc, uint32_t outputBytes, uint32_t compressedBytes, void* data) {
    ASSERT(data && outputBytes && compressedBytes);
    CCritSectLock guard(&s_lock);
    auto found = s_records.find(fileId);
    if (found == s_records.end()) {
        MemFree(data);
        return 0;
    }
    FileRec* rec = found->second;
    AddRef(rec);
    FcArchiveFileArrived(fileId, rec->deltaFileId, crc, outputBytes, compressedBytes, data);
    if (!(rec->flags & REC_FLAG_DOWNLOADED)) {
        rec->flags |= REC_FLAG_DOWNLOADED;
        ++s_downloadIndex;
    }
    if (rec->reqLink.IsLinked())
        ReleaseInFlight(rec);
    Release(rec);
    Update(true);
    return 1;
}

static void FlushDone(uint32_t fileId) {
    CCritSectLock guard(&s_lock);
    FileRec* start = s_inFlight.Head();
    for (FileRec* rec = s_inFlight.Head(); rec && rec->fileId; rec = s_inFlight.Next(rec)) {
        if (fileId && rec->fileId == fileId) {
            start = s_inFlight.Next(rec);
            break;
        }
    }
    while (FileRec* rec = start) {
        start = s_inFlight.Next(rec);
        bool marker = !rec->fileId;
        ReleaseInFlight(rec);
        if (marker)
            break;
    }
    for (Task* task = s_tasks.Head(); task; task = s_tasks.Next(task))
        task->next = 0;
    Update(false);
}

// Interface.

void FileCliStart(ExeFile* primary, ExeFile* staticArchive, unsigned nameFlags) {
    ASSERT(primary);
    {
        CCritSectLock guard(&s_lock);
        ASSERT(!s_primary);
        FcArchiveSetClientContext();
        s_primary = primary;
        s_static = staticArchive;
        s_propContext = PropContextCreate(PROP_CONTEXT_FLAG_NO_CONSTRUCT);
        s_flags = 0;
        s_indexTotal = s_downloadIndex = s_localCount = s_bloatIndex = 0;
        s_depFailures = 0;
        s_depGaveUp = false;
    }
    FcArchiveStart(primary, staticArchive, s_propContext);
    FileSrvStart(nameFlags, IFileCliServerClient(), s_propContext);
}

const FileSrvClient* IFileCliServerClient() {
    static const FileSrvClient client = {SetServer, FileArrived, FlushDone};
    return &client;
}

void FileCliStop() {
    FileSrvStop();
    if (s_depTimer) {
        TimerDelete(s_depTimer, true);
        s_depTimer = nullptr;
    }
    FcArchiveStop();
    CCritSectLock guard(&s_lock);
    ReleaseAllInFlight();
    while (Task* task = s_tasks.Head())
        TaskFree(task);
    if (s_propContext)
        PropContextDestroy(s_propContext);
    s_propContext = nullptr;
    s_primary = s_static = nullptr;
    s_programFileId = s_depTableFileId = s_spare = 0;
    s_flags = 0;
    FcDepClear();
}

uint32_t FileCliAddTask(const uint32_t* baseIds, unsigned count, unsigned flags) {
    ASSERT(baseIds);
    CCritSectLock guard(&s_lock);
    unsigned priority = flags & 3;
    ASSERT(priority < FILECLI_NUM_PRIORITY);
    s_flags |= STATE_TASK;
    if ((s_flags & STATE_SERVER_ONCE) && !(s_flags & STATE_DEP_LOADING))
        StartDepLoad();
    Task* task = TaskMake(priority, false);
    if (flags & FILECLI_TASK_NO_DEPENDENCIES)
        task->flags |= TASK_FLAG_NO_DEPENDENCIES;
    if (flags & FILECLI_TASK_ALL_FILES)
        task->flags |= TASK_FLAG_ALL_FILES;
    if (count)
        task->baseIds.Add(baseIds, count);
    else if (flags & FILECLI_TASK_ALL_FILES)
        task->baseIds.Add(FILECLI_BASE_DEP_TABLE);
    uint32_t sequence = task->sequence;
    Update(true);
    return sequence;
}

void FileCliCancel(uint32_t sequence) {
    CCritSectLock guard(&s_lock);
    if (Task* task = TaskFind(sequence, CallerContext()))
        TaskFree(task);
    if (!s_tasks.Head()) {
        FileRec* marker = NewRec(0, 0);
        s_inFlight.Link(marker);
        FileSrvCancelAll();
    }
    FcArchiveResetPriorities();
    Complete(~0u);
}

EFileCliState FileCliGetTaskState(uint32_t sequence) {
    CCritSectLock guard(&s_lock);
    Task* task = TaskFind(sequence, CallerContext());
    if (!task)
        return FILECLI_STATE_DONE;
    if (task->failed)
        return FILECLI_STATE_CONNECT_FAILURE;
    return FileSrvGetState();
}

EFileCliState FileCliGetState(uint32_t* programFileId) {
    CCritSectLock guard(&s_lock);
    if (programFileId)
        *programFileId = s_programFileId;
    return s_programFileId ? FILECLI_STATE_DONE : FileSrvGetState();
}

EFileCliState FileCliGetProgress(FileCliProgress* progress) {
    ASSERT(progress);
    CCritSectLock guard(&s_lock);
    FileSrvGetFileProgress(progress);
    progress->downloadIndex = s_downloadIndex;
    progress->localCount = s_localCount;
    progress->bloatIndex = s_bloatIndex;
    progress->totalFileCount = s_indexTotal;
    bool waiting = !s_programFileId;
    for (Task* task = s_tasks.Head(); task && !waiting; task = s_tasks.Next(task))
        waiting = task->baseIds.Count() != 0;
    progress->waiting = waiting;
    if (s_programFileId && !s_tasks.Head() && s_records.empty()) {
        ASSERT(s_downloadIndex == s_indexTotal && s_bloatIndex == s_indexTotal);
        return FILECLI_STATE_DONE;
    }
    return FileSrvGetState();
}

uint32_t FileCliCheckProgramFile() {
    CCritSectLock guard(&s_lock);
    ASSERT(s_programFileId);
    uint32_t sequence = PairTask(s_programFileId, FILECLI_BASE_PROGRAM)->sequence;
    Update(true);
    return sequence;
}

unsigned FileCliGetPort() {
    return FileSrvGetPort();
}

PropContext* FileCliGetPropContext() {
    return s_propContext;
}

void FileCliSetMode(uint32_t mode) {
    unsigned limit = mode & 3;
    FcArchiveSetWorkLimit(limit < FILECLI_NUM_PRIORITY ? limit : FILECLI_NUM_PRIORITY - 1, (mode & 0x40000000) != 0);
    FileSrvSetMode(mode >> 31);
}

bool FileCliPump() {
    if (!s_primary || !FcArchiveHasClientContext())
        return false;
    unsigned result = FcArchivePumpClient();
    FileCliUpdate(result & FCARCHIVE_FINISHED);
    return (result & FCARCHIVE_FINISHED) != 0;
}

void FileCliUpdate(bool completed) {
    CCritSectLock guard(&s_lock);
    Update(completed);
}

bool FileCliRetry(uint32_t fileId, uint32_t baseId) {
    CCritSectLock guard(&s_lock);
    if (!s_primary)
        return true;
    auto found = s_records.find(fileId);
    FileRec* rec = found != s_records.end() ? found->second : nullptr;
    if (rec) {
        if (++rec->failures >= FILECLI_FILE_TRIES)
            return false;
        if (rec->flags & REC_FLAG_DAMAGED)
            FileSrvDropCurrent();
        else
            rec->flags |= REC_FLAG_DAMAGED;
    }
    PairTask(fileId, baseId);
    if (!rec) {
        // No task needed it any more: the record the retry made counts this failure.
        found = s_records.find(fileId);
        if (found != s_records.end())
            found->second->failures = 1;
    }
    Update(true);
    return true;
}

uint32_t FileCliOnDepTable(uint32_t baseId, uint32_t bytes, const void* data) {
    // Only the current table's form is read; the old one is kept as it came.
    if (baseId != FILECLI_BASE_DEP_TABLE)
        return 0;
    CCritSectLock guard(&s_lock);
    uint32_t error = FcDepLoad(bytes, data);
    if (!error)
        DepTableReady();
    return error;
}

void FileCliCheckCorrupt(uint32_t fileId, uint32_t baseId, uint32_t error) {
    if (!error)
        return;
    CCritSectLock guard(&s_lock);
    if (baseId == FILECLI_BASE_DEP_TABLE)
        DepTableCorrupt(fileId, error);
}

void FileCliFail(uint32_t fileId, uint32_t baseId, const char* reason) {
    CCritSectLock guard(&s_lock);
    LogWrite(LOG_TYPE_ERROR, "File %#x:%#x failed: %s", fileId, baseId, reason);
    for (Task* task = s_tasks.Head(); task; task = s_tasks.Next(task))
        for (unsigned i = 0; i < task->files.Count(); ++i)
            if (task->files[i]->fileId == fileId) {
                TaskFail(task, reason);
                break;
            }
    if (baseId == FILECLI_BASE_DEP_TABLE)
        DepTableGiveUp(reason);
}
