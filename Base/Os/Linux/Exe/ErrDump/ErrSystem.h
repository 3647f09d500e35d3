#pragma once
// The report's header and system sections, and the loaded modules that they list and that
// stack walks are named by. Everything but ErrSystemPrepare is safe in a signal handler.

#include <stdint.h>

struct ErrBuffer;

constexpr unsigned ERR_MAX_MODULES = 1024;
constexpr unsigned ERR_MODULE_PATH_BYTES = 256;

struct ErrModule {
    uint64_t start;  // load address: where the file's first mapping begins
    uint64_t end;
    char path[ERR_MODULE_PATH_BYTES];  // cut when longer
};

// Facts taken once, outside any report: the local time's offset and the program's name.
void ErrSystemPrepare();
const char* ErrSystemProgramName();

// Reads the mapped files afresh; the count of modules.
unsigned ErrSystemReadModules();
unsigned ErrSystemModuleCount();
const ErrModule* ErrSystemGetModule(unsigned index);
const ErrModule* ErrSystemFindModule(uint64_t address);

// Writes all the bytes to the descriptor, going on after interrupted writes; false when
// some could not be written.
bool ErrSystemWriteAll(int fd, const char* text, unsigned bytes);

// The header ("App: ..."), the computer's name and addresses, "System" and "DllList".
void EdErrorWriteSystem(ErrBuffer* buffer, const char16_t* dumpName);
