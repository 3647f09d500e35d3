#pragma once
// A thread's registers and stack walk, taken from a signal's context or the caller's own,
// and the report's thread section. Capturing is safe in a signal handler: the walk is
// libunwind's local unwinder, and memory is read through the kernel so that a bad address
// fails the read instead of faulting.

#include <stdint.h>

struct ErrBuffer;

constexpr unsigned ERR_MAX_FRAMES = 100;
constexpr unsigned ERR_FRAME_NAME_BYTES = 128;
constexpr unsigned ERR_REGISTER_COUNT = 23;  // the kernel's general registers, in its order
constexpr unsigned ERR_CODE_ROWS = 6;
constexpr unsigned ERR_CODE_BYTES = ERR_CODE_ROWS * 16;

struct ErrFrame {
    uint64_t pc;
    uint64_t sp;
    uint64_t offset;  // pc's distance from the start of its function
    char name[ERR_FRAME_NAME_BYTES];  // the function's symbol; empty when unknown
};

struct ErrThreadState {
    int32_t threadId;
    uint32_t frameCount;
    uint64_t registers[ERR_REGISTER_COUNT];
    uint64_t codeAddress;                  // pc - 32
    uint8_t code[ERR_CODE_BYTES];
    uint8_t codeRowRead[ERR_CODE_ROWS];    // 1 for rows that could be read
    ErrFrame frames[ERR_MAX_FRAMES];
};

// context: a ucontext_t (a signal's, or filled by libunwind's getcontext). A signal's
// context starts the walk at the faulting instruction.
void ErrThreadCapture(ErrThreadState* state, void* context, bool signalFrame);
// Reads the code bytes around the state's pc; another thread may do it for the owner.
void ErrThreadReadCode(ErrThreadState* state);

// "*--> <name>Thread 0x<id> <--*", the registers, "Code" and "Trace".
void EdErrorWriteThread(ErrBuffer* buffer, const char16_t* name, const ErrThreadState* state);

// Copies readable memory without faulting; false when any of it cannot be read.
bool ErrReadMemory(void* dest, uint64_t address, unsigned bytes);
