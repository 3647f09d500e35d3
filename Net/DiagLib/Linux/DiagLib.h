#pragma once
// The network diagnostic utility: runs the tests of the player's network set-up on a
// thread of its own ("Diag") and writes everything it learns to a text report. This is
// the headless form; a dialog shows the same run's progress and cancels it.
//
// Test hosts come from the "Diag" section of the settings profile (file 1 of the default
// archive): AddressHost (test 2, "name[:port]"), ServerHost (test 3, one value per host),
// ConnectPorts (test 3, default 6112, 80), TraceHost (test 4).

#include <stdint.h>

enum : unsigned {
    DIAG_TEST_ADAPTERS,
    DIAG_TEST_CONNECTIONS,
    DIAG_TEST_EXTERNAL_ADDRESS,
    DIAG_TEST_SERVERS,
    DIAG_TEST_ROUTES,
    DIAG_TESTS,
};

enum : unsigned {
    DIAG_STATUS_TESTING = 0,
    DIAG_STATUS_COMPLETE = 1,
};

struct DiagRun;

// Called on "Diag" as each test starts and ends.
typedef void (*DiagStatusProc)(uintptr_t param, unsigned test, unsigned status);

const char16_t* DiagGetLogFileName();  // "NetworkDiag.log"
const char* DiagGetTestLabel(unsigned test);

// Needs the I/O layer (IoInit). Returns at once; null when the thread cannot start.
DiagRun* DiagLibStart(const char16_t* reportPath, DiagStatusProc status, uintptr_t param);
// From any thread; a running command is ended.
void DiagLibCancel(DiagRun* run);
// Whether the run has ended (its report written or failed).
bool DiagLibIsDone(DiagRun* run);
// Waits for the end, frees the run; true when the report was written.
bool DiagLibFinish(DiagRun* run, bool* canceled);

// The whole run on the calling thread's behalf; true when the report was written.
bool DiagLibRun(const char16_t* reportPath);
// The same run in a small modal window with each test's status and one button: "&Cancel"
// while it runs, "&View results" at the end, which opens the report with the desktop's
// viewer. The close box cancels. False when no window can be shown (no display); the run
// has then not started.
bool DiagLibRunDialog(const char16_t* reportPath);
