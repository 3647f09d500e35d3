#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrBuffer.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrDialog.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrMinidump.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrSystem.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrThread.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsPrivateFile.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <setjmp.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <time.h>
#include <ucontext.h>
#include <unistd.h>

static const int s_fatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
static constexpr size_t ERR_ALT_STACK_BYTES = 256 * 1024;
static constexpr unsigned SYS_PATH_BYTES = MAX_PATH * 3;
static const char16_t ERR_LOG_NAME[] = u"Mossgate.log";
static const char16_t ERR_DUMP_NAME[] = u"Crash.dmp";
// Exceptions name the reporter itself as their source location.
static constexpr int ERR_EXCEPTION_LINE = 1;
// A long run's queue could fill the report by itself; the newest messages are the ones that count.
static constexpr unsigned ERR_MAX_LOG_MESSAGES = 256;
static constexpr unsigned ERR_CAPTURE_WAIT_MS = 1000;
static constexpr uint32_t ERR_CAPTURE_CLAIMED = 0x80000000u;

static ErrBuffer* s_buffer;
static std::atomic<bool> s_installed;
static std::atomic<bool> s_handlersSet;
// The thread writing a report (0: none); a fatal report keeps it until the process ends.
static std::atomic<int32_t> s_reportOwner;
static std::atomic<bool> s_fatal;
static thread_local sigjmp_buf* s_guard;
static thread_local void* s_altStack;
static int s_captureSignal;

static char s_dumpFolder[SYS_PATH_BYTES];
static std::atomic<bool> s_dumpFolderSet;

static CCritSect s_sectionsLock;
static char* s_sections;
static unsigned s_sectionsBytes;

static ErrThreadState s_crashState;

// One thread at a time answers the deadlock report's request: the request word names it
// and is claimed by its handler, so a late answer never lands in another thread's place.
static ErrThreadState s_captureState;
static std::atomic<uint32_t> s_captureRequest;
static std::atomic<uint32_t> s_captureDone;
static std::atomic<int32_t> s_captureTarget;
static uint32_t s_captureCounter;

static int32_t CurrentThreadId() {
    static thread_local int32_t s_tid;
    if (!s_tid)
        s_tid = (int32_t)syscall(SYS_gettid);
    return s_tid;
}

static void SleepMs(unsigned ms) {
    struct timespec step = {(time_t)(ms / 1000), (long)(ms % 1000) * 1000000};
    while (nanosleep(&step, &step) && errno == EINTR) {
    }
}

// A step of a report runs guarded: a fault inside it ends the step, not the report.
static void RunGuarded(void (*step)(void*), void* param) {
    sigjmp_buf guard;
    if (!sigsetjmp(guard, 1)) {
        s_guard = &guard;
        step(param);
    }
    s_guard = nullptr;
}

static void SayRaw(const char* text, unsigned bytes) {
    ErrSystemWriteAll(STDERR_FILENO, text, bytes);
}

// Signal handling and alternate stacks.

static void TrapHandler(int, siginfo_t*, void*) {
    // A breakpoint outside a debugger: execution goes on after the instruction.
}

static void FatalHandler(int signal, siginfo_t* info, void* context) {
    EdErrorExceptionFilter(signal, info, context);
}

static void CaptureHandler(int, siginfo_t*, void* context);

static void SetHandlers() {
    if (s_handlersSet.exchange(true))
        return;
    struct sigaction action = {};
    sigemptyset(&action.sa_mask);
    // Nested faults must reach the handler again: a guarded step recovers from them.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_NODEFER;
    action.sa_sigaction = FatalHandler;
    for (int signal : s_fatalSignals)
        sigaction(signal, &action, nullptr);

    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    action.sa_sigaction = TrapHandler;
    sigaction(SIGTRAP, &action, nullptr);

    s_captureSignal = SIGRTMIN + 3;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESTART;
    action.sa_sigaction = CaptureHandler;
    sigaction(s_captureSignal, &action, nullptr);
}

void EdErrorThreadInit() {
    if (s_altStack)
        return;
    // A guard page below the stack turns an overflow of the handler itself into a fault.
    size_t page = (size_t)sysconf(_SC_PAGESIZE);
    void* memory = mmap(nullptr, ERR_ALT_STACK_BYTES + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS,
                        -1, 0);
    if (memory == MAP_FAILED)
        return;
    mprotect(memory, page, PROT_NONE);
    stack_t stack = {};
    stack.ss_sp = (char*)memory + page;
    stack.ss_size = ERR_ALT_STACK_BYTES;
    if (sigaltstack(&stack, nullptr)) {
        munmap(memory, ERR_ALT_STACK_BYTES + page);
        return;
    }
    s_altStack = memory;
}

void EdErrorThreadExit() {
    if (!s_altStack)
        return;
    stack_t stack = {};
    stack.ss_flags = SS_DISABLE;
    sigaltstack(&stack, nullptr);
    munmap(s_altStack, ERR_ALT_STACK_BYTES + (size_t)sysconf(_SC_PAGESIZE));
    s_altStack = nullptr;
}

// The unwinder sets itself up on first use; that happens now rather than inside a signal.
static void WarmUnwinder() {
    unw_context_t context;
    unw_getcontext(&context);
    ErrThreadCapture(&s_captureState, &context, false);
    s_captureState.frameCount = 0;
}

void EdErrorInstall() {
    // A program started by the fault path as its crash dialog shows it and ends here.
    ErrDialogRunIfAsked();
    if (s_installed.exchange(true))
        return;
    ErrSystemPrepare();
    s_buffer = ErrBufferCreate();
    uint8_t probe;
    ErrReadMemory(&probe, (uint64_t)(uintptr_t)&probe, 1);
    WarmUnwinder();
    EdErrorThreadInit();
    SetHandlers();
}

// Settings.

void EdErrorAddSection(const char* name, const char* text) {
    if (!name || !text)
        return;
    unsigned add = StrLenA(name) + StrLenA(text) + 16;
    CCritSectLock guard(&s_sectionsLock);
    s_sections = (char*)MEM_REALLOC(s_sections, s_sectionsBytes + add + 1, 0);
    s_sectionsBytes += StrPrintfA(s_sections + s_sectionsBytes, add + 1, "*--> %s <--*\r\n%s\r\n", name, text);
}

unsigned EdErrorCopySections(char* text, unsigned bytes) {
    CCritSectLock guard(&s_sectionsLock);
    if (bytes) {
        unsigned n = s_sectionsBytes < bytes - 1 ? s_sectionsBytes : bytes - 1;
        if (n)
            memcpy(text, s_sections, n);
        text[n] = 0;
    }
    return s_sectionsBytes;
}

void EdErrorSetText(unsigned index, const char16_t* text) {
    ErrDialogSetText(index, text);
}

void EdErrorSetDumpFolder(const char16_t* path) {
    if (!path || !path[0] || s_dumpFolderSet.load())
        return;
    char16_t full[MAX_PATH];
    if (PathIsRelative(path)) {
        char16_t program[MAX_PATH];
        if (!PathGetProgramName(program, MAX_PATH))
            return;
        char16_t* name = (char16_t*)PathFindFileName(program);
        *name = 0;
        char16_t joined[MAX_PATH * 2];
        StrPrintf(joined, MAX_PATH * 2, u"%s%s", program, path);
        if (!PathFromString(full, joined, MAX_PATH))
            return;
    } else if (!PathFromString(full, path, MAX_PATH)) {
        return;
    }
    PathCreateDirectory(full, 0);
    if (!OsPathToSystem(s_dumpFolder, sizeof(s_dumpFolder), full))
        return;
    s_dumpFolderSet.store(true);
}

void EdErrorSetFromAddress(const char16_t* address) {
    ErrDialogSetFromAddress(address);
}

bool EdErrorSetMailServer(const char* server, const char* recipients, const char* sender) {
    return ErrDialogSetMailServer(server, recipients, sender);
}

const char* ErrReportSourceFile() {
    return __FILE_NAME__;
}

// Files.

// Every missing folder of a system path's folder part, without the heap.
static void CreateParents(char* sysPath) {
    for (char* p = sysPath + 1; *p; ++p) {
        if (*p != '/')
            continue;
        *p = 0;
        mkdir(sysPath, 0700);
        *p = '/';
    }
}

static bool LogSystemPath(ErrBuffer* buffer, char* sys) {
    OsGetUserDataFolder(MAX_PATH, buffer->logPath);
    unsigned length = StrLen(buffer->logPath);
    StrPrintf(buffer->logPath + length, MAX_PATH - length, u"%s%s", length ? u"\\" : u"", ERR_LOG_NAME);
    return OsPathToSystem(sys, SYS_PATH_BYTES, buffer->logPath);
}

static bool AppendToLog(ErrBuffer* buffer) {
    char sys[SYS_PATH_BYTES];
    if (!LogSystemPath(buffer, sys))
        return false;
    CreateParents(sys);
    int fd = OsPrivateFileOpen(sys, OS_PRIVATE_FILE_APPEND);
    if (fd < 0)
        return false;
    bool written = ErrSystemWriteAll(fd, buffer->text, buffer->used);
    close(fd);
    return written;
}

static void DumpSystemPath(char* sys) {
    char name[16];
    StrUtf16ToUtf8(name, sizeof(name), ERR_DUMP_NAME);
    if (s_dumpFolderSet.load())
        StrPrintfA(sys, SYS_PATH_BYTES, "%s/%s", s_dumpFolder, name);
    else
        StrCopyA(sys, name, SYS_PATH_BYTES);
}

// Sections shared by the reports.

struct LogWalk {
    ErrBuffer* buffer;
    unsigned count;
    unsigned skip;
    const char16_t* recent[4];
    unsigned next;
};

static void CountMessage(int, const char16_t*, void* param) {
    ++((LogWalk*)param)->count;
}

static void WriteMessage(int severity, const char16_t* text, void* param) {
    LogWalk* walk = (LogWalk*)param;
    if (walk->skip) {
        --walk->skip;
        return;
    }
    for (const char16_t* seen : walk->recent)
        if (seen && !StrCmp(seen, text))
            return;
    ErrBufferPrintf(walk->buffer, "(%u) %S\r\n", (unsigned)severity, text);
    walk->recent[walk->next++ % 4] = text;
}

static void EdErrorWriteErrorLogs(ErrBuffer* buffer) {
    ErrBufferSection(buffer, "Error Logs");
    LogWalk walk = {buffer, 0, 0, {}, 0};
    if (LogQueueWalkHeld(CountMessage, &walk)) {
        walk.skip = walk.count > ERR_MAX_LOG_MESSAGES ? walk.count - ERR_MAX_LOG_MESSAGES : 0;
        LogQueueWalkHeld(WriteMessage, &walk);
    }
    ErrBufferAppend(buffer, "\r\n", 2);
}

static void WriteAddedSections(ErrBuffer* buffer) {
    if (s_sectionsLock.IsOwnedByCurrentThread() || !s_sectionsLock.TryEnter())
        return;
    if (s_sections)
        ErrBufferAppend(buffer, s_sections, s_sectionsBytes);
    s_sectionsLock.Leave();
}

// The assertion and exception reports.

struct FatalReport {
    ErrBuffer* buffer;
    const char* kind;
    const char* expression;
    const char* file;
    int line;
    int signal;
    int signalCode;
    uint64_t faultAddress;
    bool faultWrite;
    bool hasAddress;
    void* context;
    unsigned crashEnd;
    unsigned threadStart;
    unsigned threadEnd;
    bool logWritten;
};

static const char* SignalName(int signal) {
    switch (signal) {
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "";
    }
}

static void StepCrash(void* param) {
    FatalReport* report = (FatalReport*)param;
    ErrBuffer* buffer = report->buffer;
    ErrBufferSection(buffer, "Crash");
    if (report->expression) {
        ErrBufferPrintf(buffer, "%s: %s\r\n%s(%d)\r\n", report->kind, report->expression, report->file, report->line);
    } else {
        ErrBufferPrintf(buffer, "%s: %08x %s\r\n", report->kind, (unsigned)report->signal, SignalName(report->signal));
        if (report->hasAddress)
            ErrBufferPrintf(buffer, "Memory at address %p could not be %s\r\n", (void*)report->faultAddress,
                            report->faultWrite ? "written" : "read");
    }
    ErrBufferAppend(buffer, "\r\n", 2);
}

static void StepSystem(void* param) {
    EdErrorWriteSystem(((FatalReport*)param)->buffer, ERR_DUMP_NAME);
}

static void StepCapture(void* param) {
    FatalReport* report = (FatalReport*)param;
    ErrThreadCapture(&s_crashState, report->context, !report->expression);
}

static void StepThread(void* param) {
    FatalReport* report = (FatalReport*)param;
    ErrThreadReadCode(&s_crashState);
    report->threadStart = report->buffer->used;
    EdErrorWriteThread(report->buffer, u"", &s_crashState);
    report->threadEnd = report->buffer->used;
}

static void StepErrorLogs(void* param) {
    EdErrorWriteErrorLogs(((FatalReport*)param)->buffer);
}

static std::atomic<EdErrorContextProc> s_contextProc;
static std::atomic<const char*> s_contextName;

void EdErrorSetContextProc(const char* name, EdErrorContextProc proc) {
    s_contextName.store(name);
    s_contextProc.store(proc);
}

static void StepContextSection(void* param) {
    EdErrorContextProc proc = s_contextProc.load();
    const char* name = s_contextName.load();
    if (!proc || !name)
        return;
    char text[1024];
    unsigned bytes = proc(text, sizeof(text));
    if (!bytes)
        return;
    ErrBuffer* buffer = ((FatalReport*)param)->buffer;
    ErrBufferSection(buffer, name);
    ErrBufferAppend(buffer, text, bytes < sizeof(text) ? bytes : sizeof(text));
    ErrBufferAppend(buffer, "\r\n", 2);
}

static void StepAddedSections(void* param) {
    WriteAddedSections(((FatalReport*)param)->buffer);
}

static void StepDump(void* param) {
    FatalReport* report = (FatalReport*)param;
    char sys[SYS_PATH_BYTES];
    DumpSystemPath(sys);
    uint32_t kind = report->expression ? ERR_DUMP_KIND_ASSERTION : ERR_DUMP_KIND_SIGNAL;
    if (!ErrDumpBegin(sys, kind, (uint32_t)report->signal, report->signalCode, report->faultAddress))
        return;
    ErrDumpAddThread(&s_crashState, u"");
    ErrDumpEnd();
}

static void StepAppend(void* param) {
    FatalReport* report = (FatalReport*)param;
    report->logWritten = AppendToLog(report->buffer);
}

// Standard error gets the crash section and the thread's, and where the report went.
static void StepTell(void* param) {
    FatalReport* report = (FatalReport*)param;
    ErrBuffer* buffer = report->buffer;
    SayRaw(buffer->text, report->crashEnd);
    if (report->threadEnd > report->threadStart)
        SayRaw(buffer->text + report->threadStart, report->threadEnd - report->threadStart);
    char path[SYS_PATH_BYTES];
    if (!OsPathToSystem(path, sizeof(path), buffer->logPath))
        path[0] = 0;
    char line[SYS_PATH_BYTES + 64];
    unsigned bytes = StrPrintfA(line, sizeof(line), "%s %s\r\n",
                                report->logWritten ? "The report was appended to" : "The report could not be written to",
                                path);
    SayRaw(line, bytes);
}

static void StepDialog(void* param) {
    FatalReport* report = (FatalReport*)param;
    if (!ErrDialogCanShow())
        return;
    ErrDialogReport dialog = {report->kind, report->file, report->line, report->buffer->text, report->buffer->used};
    ErrDialogShow(&dialog);
}

// Takes the reporter for a fatal report; a thread that loses waits for the process to end.
static void AcquireFatal() {
    int32_t self = CurrentThreadId();
    if (s_reportOwner.load() == self) {
        // A failure while this thread reports: it must not return into the failed code.
        _exit(1);
    }
    if (s_fatal.exchange(true)) {
        for (;;)
            pause();
    }
    // A deadlock report in progress finishes first.
    int32_t expected = 0;
    while (!s_reportOwner.compare_exchange_weak(expected, self)) {
        expected = 0;
        SleepMs(1);
    }
}

[[noreturn]] static void WriteFatal(FatalReport* report) {
    AcquireFatal();
    ErrBuffer* buffer = s_buffer ? s_buffer : ErrBufferCreate();
    if (!buffer)
        _exit(1);
    ErrBufferClear(buffer);
    buffer->logPath[0] = 0;
    report->buffer = buffer;

    RunGuarded(StepCrash, report);
    report->crashEnd = buffer->used;
    RunGuarded(StepSystem, report);
    RunGuarded(StepCapture, report);
    RunGuarded(StepThread, report);
    RunGuarded(StepErrorLogs, report);
    RunGuarded(StepContextSection, report);
    RunGuarded(StepAddedSections, report);
    RunGuarded(StepDump, report);
    RunGuarded(StepAppend, report);
    RunGuarded(StepTell, report);
    RunGuarded(StepDialog, report);

    if (buffer != s_buffer)
        ErrBufferDestroy(buffer);
    MemReportsOff();
    _exit(1);
}

void EdErrorReportAssert(const char* expression, const char* file, int line, void* context) {
    // Faults while reporting must come back to the reporter, installed or not.
    if (!s_installed.load())
        ErrSystemPrepare();
    SetHandlers();
    FatalReport report = {};
    report.kind = "Assertion";
    report.expression = expression ? expression : "";
    report.file = file ? file : ErrReportSourceFile();
    report.line = line;
    report.context = context;
    WriteFatal(&report);
}

void EdErrorExceptionFilter(int signal, void* info, void* context) {
    if (sigjmp_buf* guard = s_guard) {
        s_guard = nullptr;
        siglongjmp(*guard, 1);
    }
    const siginfo_t* si = (const siginfo_t*)info;
    const ucontext_t* uc = (const ucontext_t*)context;
    FatalReport report = {};
    report.kind = "Exception";
    report.file = ErrReportSourceFile();
    report.line = ERR_EXCEPTION_LINE;
    report.signal = signal;
    report.signalCode = si ? si->si_code : 0;
    report.context = context;
    if (si && (signal == SIGSEGV || signal == SIGBUS)) {
        report.hasAddress = true;
        report.faultAddress = (uint64_t)(uintptr_t)si->si_addr;
        // The page-fault error code: bit 1 set for a write.
        report.faultWrite = uc && (uc->uc_mcontext.gregs[REG_ERR] & 2);
    } else if (si) {
        report.faultAddress = (uint64_t)(uintptr_t)si->si_addr;
    }
    WriteFatal(&report);
}

// The deadlock report.

static void CaptureHandler(int, siginfo_t*, void* context) {
    uint32_t request = s_captureRequest.load();
    if (!request || (request & ERR_CAPTURE_CLAIMED) || s_captureTarget.load() != CurrentThreadId())
        return;
    if (!s_captureRequest.compare_exchange_strong(request, request | ERR_CAPTURE_CLAIMED))
        return;
    int savedErrno = errno;
    struct Capture {
        void* context;
    } capture = {context};
    RunGuarded([](void* param) { ErrThreadCapture(&s_captureState, ((Capture*)param)->context, true); }, &capture);
    s_captureDone.store(request);
    s_captureRequest.store(0);
    errno = savedErrno;
}

static bool CaptureThread(int32_t threadId) {
    s_captureState.frameCount = 0;
    if (threadId == CurrentThreadId()) {
        unw_context_t context;
        unw_getcontext(&context);
        ErrThreadCapture(&s_captureState, &context, false);
        return true;
    }
    uint32_t id = ++s_captureCounter & ~ERR_CAPTURE_CLAIMED;
    if (!id)
        id = ++s_captureCounter & ~ERR_CAPTURE_CLAIMED;
    s_captureDone.store(0);
    s_captureTarget.store(threadId);
    s_captureRequest.store(id);
    if (syscall(SYS_tgkill, getpid(), threadId, s_captureSignal)) {
        s_captureRequest.store(0);
        return false;
    }
    for (unsigned waited = 0; waited < ERR_CAPTURE_WAIT_MS; ++waited) {
        if (s_captureDone.load() == id)
            return true;
        SleepMs(1);
    }
    // Not yet claimed: withdrawn. Claimed: its handler is running and will finish.
    uint32_t expected = id;
    if (s_captureRequest.compare_exchange_strong(expected, 0))
        return false;
    while (s_captureDone.load() != id)
        SleepMs(1);
    return true;
}

void EdErrorReportDeadlock() {
    int32_t self = CurrentThreadId();
    int32_t expected = 0;
    if (s_fatal.load() || !s_reportOwner.compare_exchange_strong(expected, self))
        return;
    SetHandlers();
    if (!s_installed.load())
        ErrSystemPrepare();
    ErrBuffer* buffer = s_buffer ? s_buffer : ErrBufferCreate();
    if (!buffer) {
        s_reportOwner.store(0);
        return;
    }
    ErrBufferClear(buffer);
    ErrBufferSection(buffer, "Crash");
    ErrBufferAppend(buffer, "Check Deadlock\r\n\r\n", 18);
    EdErrorWriteSystem(buffer, ERR_DUMP_NAME);

    char dumpPath[SYS_PATH_BYTES];
    DumpSystemPath(dumpPath);
    ErrDumpBegin(dumpPath, ERR_DUMP_KIND_DEADLOCK, 0, 0, 0);
    for (ThreadRec* thread = ThreadRegistryFirst(); thread; thread = ThreadRegistryNext(thread)) {
        int32_t threadId = thread->systemId;
        if (threadId && CaptureThread(threadId)) {
            ErrThreadReadCode(&s_captureState);
            EdErrorWriteThread(buffer, thread->name, &s_captureState);
            ErrDumpAddThread(&s_captureState, thread->name);
        } else {
            ErrBufferPrintf(buffer, "*--> %SThread %#x <--*\r\n%s\r\n\r\n", thread->name, (unsigned)threadId,
                            threadId ? "(did not answer)" : "(not started)");
        }
    }
    ErrDumpEnd();
    EdErrorWriteErrorLogs(buffer);
    AppendToLog(buffer);
    if (buffer != s_buffer)
        ErrBufferDestroy(buffer);
    s_reportOwner.store(0);
}
