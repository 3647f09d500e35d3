#include "Base/Os/Linux/Exe/ExeAssert.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static thread_local bool s_inAssert;

#if defined(MG_FUZZ)
static void Say(const char* text) {
    if (write(STDERR_FILENO, text, strlen(text)) < 0)
        return;
}

// The fuzzer keeps the input of a run that ends by a signal, not of one that exits: the
// stop names the check and aborts, past the reporter, whose handlers would end it in an
// exit. The fuzzer's own handler sees the abort.
[[noreturn]] static void FuzzStop(const char* expression, const char* file, int line) {
    char number[16];
    unsigned at = sizeof(number);
    number[--at] = 0;
    unsigned value = line > 0 ? (unsigned)line : 0;
    do {
        number[--at] = (char)('0' + value % 10);
        value /= 10;
    } while (value && at);
    Say("Assertion: ");
    Say(expression ? expression : "");
    Say("\r\n");
    Say(file ? file : "");
    Say("(");
    Say(number + at);
    Say(")\r\n");
    abort();
}
#endif

void AssertFail(const char* expression, const char* file, int line) {
#if defined(MG_FUZZ)
    FuzzStop(expression, file, line);
#endif
    // A failure while this thread reports must not return into the failed code.
    if (s_inAssert)
        _exit(1);
    s_inAssert = true;
    // The report shows this frame as where the program stopped.
    unw_context_t context;
    unw_getcontext(&context);
    EdErrorReportAssert(expression, file, line, &context);
}
