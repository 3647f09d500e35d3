#pragma once
// Files only this user may read or write: the log, the error log and the crash dump. Their
// names may sit in a folder others can write to (the temporary folder, a shared current
// folder), so a name someone planted there is refused: a symbolic link, a pipe or device,
// another user's file, or a second name of some other file. Nothing here allocates or uses
// stdio except OsPrivateFileOpenStream, so the crash report may call OsPrivateFileOpen from
// a signal handler.

#include <stdio.h>

enum : unsigned {
    OS_PRIVATE_FILE_TRUNCATE = 1,  // emptied once it is known to be ours
    OS_PRIVATE_FILE_APPEND = 2,    // every write goes to the end
};

// Opens or creates the file for writing with rights 0600 (an older file of ours with wider
// rights is narrowed). The descriptor, or −1 with errno set; a refused name gives EPERM
// (ELOOP for a symbolic link).
int OsPrivateFileOpen(const char* sysPath, unsigned flags);
// The same as a stdio stream for writing; null on failure.
FILE* OsPrivateFileOpenStream(const char* sysPath, unsigned flags);
