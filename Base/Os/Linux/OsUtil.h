#pragma once
// Small system services used across the client: the user's and the computer's names, the
// x87 precision rule kept across message dispatch, and the processor and memory
// self-check with its fatal message.

#include <stddef.h>
#include <stdint.h>

// The logged-on user's name (at most 256 characters) and the computer's name (at most
// 15), as wide strings of at most chars units with the terminator; empty when unknown.
void OsGetUserName(unsigned chars, char16_t* dest);
void OsGetComputerName(unsigned chars, char16_t* dest);
void OsZeroMemory(void* buffer, size_t bytes);
// Does nothing: no file of ours is ever made writable for every user.
bool OsFileSetNullDacl(const char16_t* path);

// The x87 precision bits (mask 0x300) of the control word; Set returns the old bits and
// loads the control word only when they differ.
constexpr unsigned OS_FPU_PRECISION_MASK = 0x300;
constexpr unsigned OS_FPU_PRECISION_SINGLE = 0x000;
constexpr unsigned OS_FPU_PRECISION_DOUBLE = 0x200;
constexpr unsigned OS_FPU_PRECISION_EXTENDED = 0x300;
unsigned OsFpuGetPrecision();
unsigned OsFpuSetPrecision(unsigned bits);
// How many times Set has loaded the control word (it skips the load when nothing changes).
unsigned OsFpuLoadCount();

// The product name in the fatal message and its caption (at most 255 bytes kept);
// "The application" until set.
void OsSetAppName(const char* name);
const char* OsGetAppName();
// Runs the self-check for about milliseconds: 1 while the processor and memory have always
// computed as expected, 0 after any mismatch (for the rest of the run).
int OsHardwareCheck(unsigned milliseconds);
// Shows the fatal message, turns the leak reports off and ends the process with exit code 1.
[[noreturn]] void OsHardwareFault();

// The self-check's workings, for its tests and its table: one pass of one block from a
// filled buffer, and the expected state of each pass.
constexpr unsigned OS_CHECK_BLOCKS = 8;
constexpr unsigned OS_CHECK_BLOCK_DOUBLES = 65536;
constexpr unsigned OS_CHECK_PASSES = 1024;
uint32_t OsHardwareCheckBlock(double* block, uint32_t state, unsigned pass);
uint32_t OsHardwareCheckExpected(unsigned pass);
// Makes the next block step compute a wrong state, as a faulty processor would.
void OsHardwareCheckInjectFault();
