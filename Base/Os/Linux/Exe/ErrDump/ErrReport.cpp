#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"

#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Rtl/Log.h"

#include <string.h>
#include <unistd.h>

static void WriteAll(int fd, const char* text, size_t bytes) {
    while (bytes) {
        ssize_t written = write(fd, text, bytes);
        if (written <= 0)
            return;
        text += written;
        bytes -= (size_t)written;
    }
}

void ErrReportWrite(const char* kind, const char* text) {
    // Until the full reporter exists the report goes to standard error only.
    (void)kind;
    static const char s_section[] = "Crash\r\n";
    WriteAll(STDERR_FILENO, s_section, sizeof(s_section) - 1);
    WriteAll(STDERR_FILENO, text, strlen(text));
}

const char* ErrReportSourceFile() {
    return __FILE_NAME__;
}

void EdErrorReportDeadlock() {
    // Until the full report exists: the report's first line and the registered threads.
    LogWrite(LOG_TYPE_ERROR, "Check Deadlock");
    for (ThreadRec* thread = ThreadRegistryFirst(); thread; thread = ThreadRegistryNext(thread))
        LogWrite(LOG_TYPE_ERROR, "Thread %S", thread->name);
}
