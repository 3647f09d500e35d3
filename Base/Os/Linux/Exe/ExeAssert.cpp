#include "Base/Os/Linux/Exe/ExeAssert.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeHeap.h"

#include <atomic>
#include <stdio.h>
#include <sys/mman.h>
#include <unistd.h>

static constexpr size_t REPORT_BYTES = 4096;

static std::atomic<int> s_reporting;
static thread_local bool s_inAssert;

void AssertFail(const char* expression, const char* file, int line) {
    // A failure while this thread reports must not return into the failed code.
    if (s_inAssert)
        _exit(1);
    s_inAssert = true;

    // Only the first thread reports; the others wait for the process to end.
    if (s_reporting.exchange(1))
        for (;;)
            pause();

    if (!expression)
        expression = "";
    if (!file)
        file = ErrReportSourceFile();

    // The heap may be what failed: the report buffer comes straight from the system.
    void* mem = mmap(nullptr, REPORT_BYTES, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mem == MAP_FAILED)
        _exit(1);
    char* buffer = (char*)mem;
    snprintf(buffer, REPORT_BYTES, "%s: %s\r\n%s(%d)\r\n", "Assertion", expression, file, line);
    ErrReportWrite("Assertion", buffer);

    munmap(mem, REPORT_BYTES);
    MemReportsOff();
    _exit(1);
}
