#pragma once
// The registry: keys holding string and DWORD values, kept in a small text file of our own.
// The user's root is "Mossgate/Registry" in the settings folder ($XDG_CONFIG_HOME); the
// machine's root is the same name in the system's configuration folder (the first of
// $XDG_CONFIG_DIRS, else /etc/xdg), which the program only reads. Every call reads the
// file afresh and a change rewrites it whole under a lock, so processes may share it.
// Reads give empty or 0 results on any failure; writes and deletes report nothing.

#include "Base/Rtl/Array.h"

#include <stddef.h>
#include <stdint.h>

struct OsRegKey;

extern OsRegKey* const OS_REG_MACHINE;
extern OsRegKey* const OS_REG_USER;

enum : unsigned {
    OS_REG_ACCESS_READ = 1,
    OS_REG_ACCESS_WRITE = 2,
    OS_REG_ACCESS_ALL = 3,
};

// keyName: one or more names joined by "\" (empty names are skipped); names compare
// ignoring case. Both give null on failure; creating makes every missing parent, and a
// key for writing cannot be had under the machine's root. Close every key they return.
OsRegKey* OsRegOpenKey(OsRegKey* key, const char16_t* keyName, unsigned access);
OsRegKey* OsRegCreateKey(OsRegKey* key, const char16_t* keyName, unsigned access);
void OsRegClose(OsRegKey* key);  // null allowed

// A null key does nothing in these. A key with subkeys is not deleted.
void OsRegDeleteKey(OsRegKey* key, const char16_t* keyName);
void OsRegDeleteValue(OsRegKey* key, const char16_t* value);

// The empty value name is the key's default value. A string is read only from a string
// value, cut to chars and always terminated.
void OsRegReadString(OsRegKey* key, const char16_t* value, unsigned chars, char16_t* string);
bool OsRegReadDword(OsRegKey* key, const char16_t* value, uint32_t* result);
void OsRegWriteString(OsRegKey* key, const char16_t* value, const char16_t* string);
void OsRegWriteDword(OsRegKey* key, const char16_t* value, uint32_t dword);

// "Software\<programName>" under the machine's root, else under the user's.
void OsRegReadProgramString(const char16_t* programName, const char16_t* valueName, char16_t* dest, unsigned chars);

// The file's own form, for the fuzz target and the tests: text read as the file would be,
// written back as a save would write it.
void IOsRegRewrite(const char* text, size_t bytes, TArray<char>* saved);
