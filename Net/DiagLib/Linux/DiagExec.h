#pragma once
// The diagnostic run's report text and cancellation, and its child processes: tools
// started by argument vector (never through a shell), their output and error appended
// to the report line by line.

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>

struct DiagReport {
    std::mutex lock;  // held for every append: readers, connects and the tests share it
    std::string text;
};

// Set once; wakes every wait of the run.
struct DiagCancel {
    std::atomic<bool> canceled{false};
    std::mutex lock;
    std::condition_variable changed;
    int wakeFds[2] = {-1, -1};  // a pipe: readable once cancelled, for poll
};

constexpr unsigned DIAG_EXEC_CHUNK_BYTES = 8192;
constexpr unsigned DIAG_EXEC_LINE_MAX = 4096;  // longest formatted line

void DiagReportAppend(DiagReport* report, const char* format, ...) __attribute__((format(printf, 2, 3)));
void DiagReportAppendBytes(DiagReport* report, const char* data, size_t bytes);

bool DiagCancelInit(DiagCancel* cancel);
void DiagCancelSet(DiagCancel* cancel);
void DiagCancelFree(DiagCancel* cancel);

// argv ends with null; argv[0] is looked up on PATH. Appends "*--> command line <--*",
// the child's output, and what went wrong. Cancel (may be null) ends the child's whole
// process group. Returns the exit code, or -1 when it did not run to its end.
int DiagExecRun(DiagReport* report, const char* const* argv, DiagCancel* cancel);
