#include "Base/Os/Linux/Exe/ExeAssert.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"

#define UNW_LOCAL_ONLY
#include <libunwind.h>

#include <unistd.h>

static thread_local bool s_inAssert;

void AssertFail(const char* expression, const char* file, int line) {
    // A failure while this thread reports must not return into the failed code.
    if (s_inAssert)
        _exit(1);
    s_inAssert = true;
    // The report shows this frame as where the program stopped.
    unw_context_t context;
    unw_getcontext(&context);
    EdErrorReportAssert(expression, file, line, &context);
}
