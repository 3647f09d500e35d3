#pragma once
// Crash reports. Every fatal stop hands its report here; the full reporter
// (system sections, dump, dialog) takes this entry over when it is built.

// Writes a report of the given kind ("Assertion") whose first section is text.
// Must work without the heap.
void ErrReportWrite(const char* kind, const char* text);

// The reporter's own source file, named in reports whose caller gave none.
const char* ErrReportSourceFile();

// The deadlock report, called with the thread-registry lock held; the program goes on.
// Until the full reporter exists it only logs.
void EdErrorReportDeadlock();
