#include "Base/Rtl/Log.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsPrivateFile.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/Time.h"

#include <atomic>
#include <new>
#include <stdio.h>

static constexpr uint32_t LOG_THROTTLE_MS = 10000;
// A UTF-16 unit becomes at most three UTF-8 bytes; the severity name and ": \n" fit in the rest.
static constexpr unsigned LOG_LINE_BYTES = LOG_MESSAGE_CHARS * 4;

static const char* const s_types[] = {"Debug", "Perf", "Error", "Fatal"};
static_assert(sizeof(s_types) / sizeof(s_types[0]) == LOG_NUM_LOGTYPES);

template <class T, size_t N>
static constexpr int arrsize(T (&)[N]) {
    return (int)N;
}

// A queued message (its text follows it in the same block) or a reader's marker.
struct LogEntry {
    TLink link;
    int32_t severity;  // LOG_TYPE_NONE for a marker
};

struct LogQueue {
    LogEntry entry;
    uint32_t reserved;
    uint32_t returned;  // the message right after the marker was handed out by the last read
};

struct LogRecent {
    TLink link;
    const char* file;
    int line;
    uint32_t timeMs;
    // the text follows
};

struct LogState {
    TList<LogEntry> queue{(ptrdiff_t)0};
    unsigned readers = 0;
    TArray<FILE*> files{64};
    TList<LogRecent> recent{(ptrdiff_t)0};
};

// The lock is taken again by the sinks that table updates and throttled writes call, so it
// is re-entrant. Its storage is static and never destroyed: threads may log until the end.
static CCritSect s_lock;
// Log calls read the table without the lock.
static std::atomic<LogSink> s_sinks[LOG_MAX_SINKS];
// Set once a reader exists: before that nothing is held, and the held-message walk must
// not be the one that creates the state.
static std::atomic<bool> s_hadReader;

static LogState* State() {
    static LogState* s_state = new LogState;
    return s_state;
}

static char16_t* EntryText(LogEntry* entry) {
    return (char16_t*)(entry + 1);
}

static char16_t* RecentText(LogRecent* recent) {
    return (char16_t*)(recent + 1);
}

static void InstallSink(LogSink sink) {
    CCritSectLock guard(&s_lock);
    for (std::atomic<LogSink>& entry : s_sinks) {
        if (!entry.load()) {
            entry.store(sink);
            return;
        }
    }
}

static void CallSinks(int severity, const char16_t* text) {
    for (std::atomic<LogSink>& entry : s_sinks)
        if (LogSink sink = entry.load())
            sink(severity, text);
}

static void FreeEntry(LogEntry* entry) {
    entry->~LogEntry();
    MemFree(entry);
}

// Messages before the first marker have been read by every reader.
static void Purge(LogState* state) {
    while (LogEntry* head = state->queue.Head()) {
        if (head->severity == LOG_TYPE_NONE)
            break;
        state->queue.Unlink(head);
        FreeEntry(head);
    }
}

static void QueueSink(int severity, const char16_t* text) {
    unsigned chars = StrLen(text) + 1;
    void* mem = MEM_ALLOC(sizeof(LogEntry) + chars * sizeof(char16_t), 0);
    LogEntry* message = new (mem) LogEntry;
    message->severity = severity;
    MemCopy(EntryText(message), text, chars * sizeof(char16_t));

    CCritSectLock guard(&s_lock);
    LogState* state = State();
    // A call that read the table just before the last reader left has no one to read it.
    if (!state->readers) {
        FreeEntry(message);
        return;
    }
    state->queue.Link(message);
}

static void FileSink(int severity, const char16_t* text) {
    ASSERT(severity < arrsize(s_types));
    char line[LOG_LINE_BYTES];
    StrPrintfA(line, sizeof(line), "%s: %S\n", s_types[severity], text);

    CCritSectLock guard(&s_lock);
    TArray<FILE*>& files = State()->files;
    for (unsigned i = 0; i < files.Count(); ++i) {
        fputs(line, files[i]);
        fflush(files[i]);
    }
}

// True when the call site has not logged this text within the throttle time; remembers it.
static bool RecentCheck(const char* file, int line, const char16_t* text) {
    TList<LogRecent>& recent = State()->recent;
    uint32_t now = TimeGetMs();
    while (LogRecent* head = recent.Head()) {
        if (now - head->timeMs < LOG_THROTTLE_MS)
            break;
        recent.Unlink(head);
        head->~LogRecent();
        MemFree(head);
    }
    for (LogRecent* entry = recent.Head(); entry; entry = recent.Next(entry))
        if (entry->file == file && entry->line == line && !StrCmp(RecentText(entry), text))
            return false;

    unsigned chars = StrLen(text) + 1;
    void* mem = MEM_ALLOC(sizeof(LogRecent) + chars * sizeof(char16_t), 0);
    LogRecent* entry = new (mem) LogRecent;
    entry->file = file;
    entry->line = line;
    entry->timeMs = now;
    MemCopy(RecentText(entry), text, chars * sizeof(char16_t));
    recent.Link(entry);
    return true;
}

static void WriteThrottled(int severity, const char* file, int line, const char16_t* text) {
    CCritSectLock guard(&s_lock);
    if (RecentCheck(file, line, text))
        CallSinks(severity, text);
}

// Checks a write and formats its text; narrow formats are UTF-8.
static void FormatText(char16_t* text, int severity, const char* format, va_list args) {
    ASSERT(format);
    ASSERT(severity >= 0 && severity < LOG_NUM_LOGTYPES);
    char narrow[LOG_MESSAGE_CHARS];
    StrVPrintfA(narrow, LOG_MESSAGE_CHARS, format, args);
    StrUtf8ToUtf16(text, LOG_MESSAGE_CHARS, narrow);
}

static void FormatText(char16_t* text, int severity, const char16_t* format, va_list args) {
    ASSERT(format);
    ASSERT(severity >= 0 && severity < LOG_NUM_LOGTYPES);
    StrVPrintf(text, LOG_MESSAGE_CHARS, format, args);
}

void LogWrite(int severity, const char* format, ...) {
    char16_t text[LOG_MESSAGE_CHARS];
    va_list args;
    va_start(args, format);
    FormatText(text, severity, format, args);
    va_end(args);
    CallSinks(severity, text);
}

void LogWriteW(int severity, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    LogWriteV(severity, format, args);
    va_end(args);
}

void LogWriteV(int severity, const char16_t* format, va_list argListPtr) {
    ASSERT(format);
    ASSERT(argListPtr);
    char16_t text[LOG_MESSAGE_CHARS];
    FormatText(text, severity, format, argListPtr);
    CallSinks(severity, text);
}

void LogWriteThrottled(int severity, const char* file, int line, const char* format, ...) {
    char16_t text[LOG_MESSAGE_CHARS];
    va_list args;
    va_start(args, format);
    FormatText(text, severity, format, args);
    va_end(args);
    WriteThrottled(severity, file, line, text);
}

void LogWriteThrottledW(int severity, const char* file, int line, const char16_t* format, ...) {
    char16_t text[LOG_MESSAGE_CHARS];
    va_list args;
    va_start(args, format);
    FormatText(text, severity, format, args);
    va_end(args);
    WriteThrottled(severity, file, line, text);
}

LogQueue* LogQueueCreate(unsigned flags) {
    void* mem = MEM_ALLOC(sizeof(LogQueue), 0);
    LogQueue* logQ = new (mem) LogQueue;
    logQ->entry.severity = LOG_TYPE_NONE;
    logQ->reserved = 0;
    logQ->returned = 0;

    CCritSectLock guard(&s_lock);
    LogState* state = State();
    if (flags & LOG_QUEUE_FLAG_FROM_HEAD)
        state->queue.Link(&logQ->entry, LIST_LINK_AFTER, nullptr);
    else
        state->queue.Link(&logQ->entry, LIST_LINK_BEFORE, nullptr);
    if (!state->readers++)
        InstallSink(QueueSink);
    s_hadReader.store(true);
    return logQ;
}

const char16_t* LogQueueRead(LogQueue* logQ, int* severity) {
    ASSERT(logQ);
    CCritSectLock guard(&s_lock);
    LogState* state = State();

    LogEntry* result = nullptr;
    for (LogEntry* entry = state->queue.Next(&logQ->entry); entry; entry = state->queue.Next(entry)) {
        if (entry->severity == LOG_TYPE_NONE)
            continue;
        // The marker still stands before the message handed out last time.
        if (logQ->returned) {
            logQ->returned = 0;
            continue;
        }
        result = entry;
        break;
    }
    // Standing just before the result keeps its text alive until this reader's next read.
    state->queue.Link(&logQ->entry, LIST_LINK_BEFORE, result);
    Purge(state);

    if (!result) {
        *severity = LOG_TYPE_NONE;
        logQ->returned = 0;
        return nullptr;
    }
    *severity = result->severity;
    logQ->returned = 1;
    return EntryText(result);
}

void LogQueueDestroy(LogQueue* logQ) {
    ASSERT(logQ);
    CCritSectLock guard(&s_lock);
    LogState* state = State();
    state->queue.Unlink(&logQ->entry);
    logQ->~LogQueue();
    MemFree(logQ);
    Purge(state);
    if (!--state->readers)
        LogRemoveSink(QueueSink);
}

unsigned LogFileOpen(const char16_t* path) {
    char sysPath[MAX_PATH * 3];
    if (!OsPathToSystem(sysPath, sizeof(sysPath), path))
        return 0;
    // Emptied as the log is begun afresh, but never through a name someone else planted.
    FILE* file = OsPrivateFileOpenStream(sysPath, OS_PRIVATE_FILE_TRUNCATE);
    if (!file)
        return 0;

    CCritSectLock guard(&s_lock);
    TArray<FILE*>& files = State()->files;
    unsigned index = files.Add(file);
    if (!index)
        InstallSink(FileSink);
    return index + 1;
}

void LogFileClose(unsigned number) {
    CCritSectLock guard(&s_lock);
    TArray<FILE*>& files = State()->files;
    if (number < 1 || number > files.Count())
        return;
    FILE* file = files[number - 1];
    files.DeleteUnordered(number - 1);
    fclose(file);
    if (!files.Count())
        LogRemoveSink(FileSink);
}

bool LogQueueWalkHeld(LogHeldProc proc, void* param) {
    // The crash report calls this from a signal handler: it may have stopped this very
    // thread inside the lock, and it must neither wait nor touch the heap.
    if (!s_hadReader.load())
        return true;
    if (s_lock.IsOwnedByCurrentThread() || !s_lock.TryEnter())
        return false;
    for (LogEntry* entry = State()->queue.Head(); entry; entry = State()->queue.Next(entry))
        if (entry->severity != LOG_TYPE_NONE)
            proc(entry->severity, EntryText(entry), param);
    s_lock.Leave();
    return true;
}

void LogRemoveSink(LogSink sink) {
    CCritSectLock guard(&s_lock);
    for (std::atomic<LogSink>& entry : s_sinks) {
        if (entry.load() == sink) {
            entry.store(nullptr);
            return;
        }
    }
}

const char* LogGetTypeName(int severity) {
    if (severity < 0 || severity >= LOG_NUM_LOGTYPES)
        return nullptr;
    return s_types[severity];
}

void LogShutdown() {
    CCritSectLock guard(&s_lock);
    LogState* state = State();

    // Readers may outlive the log; only the messages are the log's to free.
    while (LogEntry* entry = state->queue.Head()) {
        state->queue.Unlink(entry);
        if (entry->severity != LOG_TYPE_NONE)
            FreeEntry(entry);
    }
    while (LogRecent* entry = state->recent.Head()) {
        state->recent.Unlink(entry);
        entry->~LogRecent();
        MemFree(entry);
    }
    for (unsigned i = 0; i < state->files.Count(); ++i)
        fclose(state->files[i]);
    state->files.Clear();
    LogRemoveSink(FileSink);
}
