#pragma once
// The crash dump "Crash.dmp": a small file of our own that a developer's tool reads next
// to the report. It holds what the report holds, in binary: the kind of stop, each
// captured thread's registers, code bytes and stack walk, and the loaded modules. It holds
// no other memory. The file is always overwritten and readable by its owner only.
//
// Layout, little-endian:
//   header (ERR_DUMP_HEADER_BYTES): "MGCD", u32 version, u32 kind, u32 signal, i32 signal
//     code, u32 process id, u64 fault address, u64 time (seconds since 1970 UTC), u32
//     thread count, u32 module count, u32 build number, u32 reserved (0)
//   per thread: u32 thread id, u32 frame count, name (16 bytes, UTF-8, zero-filled),
//     23 × u64 registers (the kernel's order: r8-r15, rdi, rsi, rbp, rbx, rdx, rax, rcx,
//     rsp, rip, eflags, cs/gs/fs/ss, err, trapno, oldmask, cr2), u64 code address,
//     96 code bytes, u8 × 6 rows read, u16 reserved (0), frame count × {u64 pc, u64 sp}
//   per module: u64 start, u64 end, u16 path bytes, path (UTF-8, not terminated)

#include <stddef.h>
#include <stdint.h>

struct ErrThreadState;

constexpr char ERR_DUMP_MAGIC[4] = {'M', 'G', 'C', 'D'};
constexpr uint32_t ERR_DUMP_VERSION = 1;
constexpr unsigned ERR_DUMP_HEADER_BYTES = 56;
constexpr unsigned ERR_DUMP_NAME_BYTES = 16;

enum : uint32_t {
    ERR_DUMP_KIND_ASSERTION = 1,
    ERR_DUMP_KIND_SIGNAL = 2,
    ERR_DUMP_KIND_DEADLOCK = 3,
};

struct ErrDumpHeader {
    uint32_t version;
    uint32_t kind;
    uint32_t signal;
    int32_t signalCode;
    uint32_t processId;
    uint64_t faultAddress;
    uint64_t time;
    uint32_t threadCount;
    uint32_t moduleCount;
    uint32_t buildId;
};

// Opens (creates or empties) the dump and writes the header with no threads yet; the
// writer is a single static one, so one dump at a time. False when the file cannot be made.
bool ErrDumpBegin(const char* sysPath, uint32_t kind, uint32_t signal, int32_t signalCode, uint64_t faultAddress);
void ErrDumpAddThread(const ErrThreadState* state, const char16_t* name);
// Adds the modules last read (ErrSystemReadModules), sets the counts and closes the file.
void ErrDumpEnd();

// Reads a header; false when the bytes are not a dump of this version.
bool ErrDumpReadHeader(const void* bytes, size_t size, ErrDumpHeader* header);
