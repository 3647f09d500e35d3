// Stops on purpose in one of the ways the error reporter covers, as the program would:
// reporter installed, a main log queue, recent messages and an added section.
//   ErrCrashProgram <mode> [--mail host:port]
// Modes: null abort assert overflow fpe ill breakpoint thread deadlock shutdown.
// The user-data and dump folders are "Tarnwold" in the user's data folder.

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InFolder.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"

#include <atomic>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define CRASH_FUNCTION __attribute__((noinline, no_sanitize("address", "undefined")))

static int* volatile s_nowhere;
static volatile int s_zero;
static int s_blockPipe[2];
static std::atomic<int> s_blocked;

CRASH_FUNCTION static void CrashNullWrite() {
    *s_nowhere = 1;
}

CRASH_FUNCTION static void CrashAbort() {
    abort();
}

__attribute__((noinline)) static void CheckValue(int value) {
    ASSERT(value == 7);
}

CRASH_FUNCTION static int CrashOverflow(int depth) {
    volatile char pad[512];
    pad[0] = (char)depth;
    if (depth < 0)
        return 0;
    return CrashOverflow(depth + 1) + pad[0];
}

CRASH_FUNCTION static int CrashDivide() {
    return 10 / s_zero;
}

CRASH_FUNCTION static void CrashIllegal() {
    __builtin_trap();
}

CRASH_FUNCTION static void HitBreakpoint() {
    __asm__ volatile("int3");
}

static unsigned CrashingThread(ThreadRec*) {
    CrashNullWrite();
    return 0;
}

__attribute__((noinline)) static unsigned BlockedThread(ThreadRec*) {
    char byte;
    ++s_blocked;
    ssize_t got = read(s_blockPipe[0], &byte, 1);
    return (unsigned)got;
}

static void SetFolders() {
    char16_t data[MAX_PATH];
    if (!GetPersonalDir(data, MAX_PATH))
        exit(3);
    char16_t folder[MAX_PATH];
    StrPrintf(folder, MAX_PATH, u"%s\\Tarnwold", data);
    OsSetUserDataFolder(folder);
    EdErrorSetDumpFolder(folder);
}

int main(int argc, char** argv) {
    // First, as the program does: started as the crash dialog, it shows that and ends.
    EdErrorInstall();
    if (argc < 2)
        return 2;
    const char* mode = argv[1];
    LogQueue* mainLog = LogQueueCreate(0);
    SetFolders();
    for (int i = 2; i + 1 < argc; i += 2) {
        if (!strcmp(argv[i], "--mail") &&
            !EdErrorSetMailServer(argv[i + 1], "crash@mossgate.example; dev@mossgate.example",
                                  "client@mossgate.example"))
            return 2;
    }
    EdErrorSetFromAddress(u"player@example.com");
    EdErrorAddSection("Game Context", "context line\r\n.leading dot\r\n..two dots");
    LogWrite(LOG_TYPE_ERROR, "Recent message before %s", mode);
    LogWrite(LOG_TYPE_ERROR, "first half\nsecond half");
    LogWrite(LOG_TYPE_DEBUG, "repeated message");
    LogWrite(LOG_TYPE_DEBUG, "repeated message");

    if (!strcmp(mode, "null"))
        CrashNullWrite();
    else if (!strcmp(mode, "abort"))
        CrashAbort();
    else if (!strcmp(mode, "assert"))
        CheckValue(3);
    else if (!strcmp(mode, "overflow"))
        return CrashOverflow(0);
    else if (!strcmp(mode, "fpe"))
        return CrashDivide();
    else if (!strcmp(mode, "ill"))
        CrashIllegal();
    else if (!strcmp(mode, "breakpoint")) {
        HitBreakpoint();
        printf("continued after the breakpoint\n");
        return 0;
    } else if (!strcmp(mode, "thread")) {
        ThreadHandle* thread = ThreadCreate(CrashingThread, nullptr, u"Crasher");
        ThreadWait(thread, 60000);
        return 4;
    } else if (!strcmp(mode, "deadlock") || !strcmp(mode, "shutdown")) {
        if (pipe(s_blockPipe))
            return 3;
        ThreadHandle* first = ThreadCreate(BlockedThread, nullptr, u"Sleeper");
        ThreadHandle* second = ThreadCreate(BlockedThread, nullptr, u"Waiter");
        while (s_blocked.load() < 2)
            usleep(1000);
        if (!strcmp(mode, "deadlock")) {
            ThreadRegistryLock();
            EdErrorReportDeadlock();
            ThreadRegistryUnlock();
        } else {
            ThreadShutdown(100);
        }
        close(s_blockPipe[1]);
        ThreadWait(first, 60000);
        ThreadWait(second, 60000);
        ThreadClose(first);
        ThreadClose(second);
        printf("went on after the report\n");
        LogQueueDestroy(mainLog);
        return 0;
    }
    return 5;
}
