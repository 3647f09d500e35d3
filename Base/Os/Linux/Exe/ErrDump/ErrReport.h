#pragma once
// The error reporter: every fatal stop ends here. A report is plain text built in memory
// taken beforehand (the crash, the system, the loaded modules, the thread's registers,
// the code bytes at the fault and the stack walk, the recent log messages, and the
// sections other modules added); it is appended to the error log "Mossgate.log" in the
// user-data folder, a dump "Crash.dmp" goes beside it in the dump folder, and the crash
// dialog may mail it. Fatal signals (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT) are caught
// on an alternate stack; a breakpoint (SIGTRAP) outside a debugger just continues.
// The signal path allocates nothing, uses no stdio, and never waits for a lock.

// Start-up: reserves the report's memory and catches the fatal signals on this thread's
// alternate stack. Later calls do nothing.
void EdErrorInstall();
// Every other thread that runs program code gives itself an alternate stack, so that even
// its stack overflowing is reported; Exit frees it.
void EdErrorThreadInit();
void EdErrorThreadExit();

// Appends "*--> name <--*\r\n" and "text\r\n" to the sections copied into every crash report.
void EdErrorAddSection(const char* name, const char* text);
// The added sections as they stand, cut to bytes - 1 and terminated; returns their full length.
unsigned EdErrorCopySections(char* text, unsigned bytes);
// A section written at crash time by the crashing thread, after the recent log messages:
// proc fills text (at most bytes) and returns the bytes written, 0 for no section. It runs
// inside the fatal-signal report, so it must not wait for locks. One at a time; later
// calls replace it.
typedef unsigned (*EdErrorContextProc)(char* text, unsigned bytes);
void EdErrorSetContextProc(const char* name, EdErrorContextProc proc);
// The crash dialog's texts 0 to 9 (ErrDialog.h); other indexes are ignored.
void EdErrorSetText(unsigned index, const char16_t* text);
// Once: relative paths are taken below the program's folder; the folder is created. Until
// then the dump goes to the current folder.
void EdErrorSetDumpFolder(const char16_t* path);
// The reply address mailed with a report when the user agrees.
void EdErrorSetFromAddress(const char16_t* address);
// The crash-report mail server ("host" or "host:port", 25 without one), the recipients
// (";"-separated) and the sender; until they are set no report can be mailed. False when
// they do not fit.
bool EdErrorSetMailServer(const char* server, const char* recipients, const char* sender);

// The assertion stop's report (AssertFail ends here): context is the ucontext_t that
// AssertFail captured for its own frame. Ends the process with exit code 1.
[[noreturn]] void EdErrorReportAssert(const char* expression, const char* file, int line, void* context);
// The fatal signals' handler (signal, siginfo_t, ucontext_t).
void EdErrorExceptionFilter(int signal, void* info, void* context);
// The deadlock report, called with the thread-registry lock held: every registered thread's
// registers and stack walk, taken by a signal sent to it. The program goes on.
void EdErrorReportDeadlock();

// The reporter's own source file, named in reports whose caller gave none.
const char* ErrReportSourceFile();
