#pragma once
// The installation's folders: the process's user-data folder, where the error reporter
// writes its log and dump.

// Sets the folder once (later calls are ignored) and creates it with its parents.
void OsSetUserDataFolder(const char16_t* path);
// The folder, without a trailing separator; while none is set, the program's own folder.
// Allocates nothing and takes no lock, so a signal handler may call it.
void OsGetUserDataFolder(unsigned chars, char16_t* dest);
