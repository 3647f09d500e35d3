#pragma once
// The installation's folders: the process's user-data folder, where the error reporter
// writes its log and dump, and the folder the program is installed in.

#include <stdint.h>

// Sets the folder once (later calls are ignored) and creates it with its parents.
void OsSetUserDataFolder(const char16_t* path);
// The folder, without a trailing separator; while none is set, the program's own folder.
// Allocates nothing and takes no lock, so a signal handler may call it.
void OsGetUserDataFolder(unsigned chars, char16_t* dest);

// The folder for the program's user data at start-up: the user's data folder with the
// product's name (the installer's, in the user's language, once its strings are set). Empty
// when the data folder cannot be had. A null out or zero chars is the caller's mistake.
void InGetUserDataPath(char16_t* out, unsigned chars);

// The installation folder, for the installer (Base/Os/Linux/Install/InInstall.h).

// The installed program's folder; else the program's own folder unless the program is the
// setup ("TnSetup", "TnSetupFull"); else the first folder that can be prepared of the user's
// data folder and the home folder, each with the product name.
void InFolderGetDefault(unsigned chars, char16_t* out);
// 0, with the full path in path, when the folder exists (or can be made) and can be written;
// else the system's error number. A folder made only for the test is removed again with the
// parents made for it.
unsigned InFolderPrepare(char16_t* path, unsigned chars);
// True when the folder can take the installation: prepared, with enough free space. Else
// false with the message for the user (install string 4, 5 or 13) in message.
bool InFolderValidate(unsigned chars, char16_t* path, unsigned messageChars, char16_t* message);

// Free space the installation needs, in MB of 1,000,000 bytes.
constexpr unsigned IN_FOLDER_REQUIRED_MB = 3600;
// The space check alone: true when freeBytes is enough, else the message.
bool IInFolderCheckSpace(uint64_t freeBytes, unsigned messageChars, char16_t* message);
