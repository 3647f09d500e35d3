#pragma once
// The client heap: every allocation of the program, tagged with the caller's file and line.
// Nothing here returns null for lack of memory; running out stops the program.

#include <stddef.h>
#include <stdint.h>

enum : uint32_t {
    MEM_FLAG_INPLACE = 1,  // resize only where the block lies
    MEM_FLAG_ZERO = 2,     // zero-fill a new block
};

// Requests must be smaller than this.
constexpr size_t MAX_ALLOC = 0x7FFFFFFF;

struct MemStatus {
    uint32_t totalPhysMb;
    uint32_t availPhysMb;
    uint32_t totalPageFileMb;
    uint32_t availPageFileMb;
    uint32_t totalVirtualMb;
    uint32_t availVirtualMb;
    uint32_t memoryLoad;  // percent of physical memory in use
};

void* MemAlloc(size_t bytes, uint32_t flags, const char* file, int line);
void* MemDup(const void* source, size_t bytes, uint32_t flags, const char* file, int line);
// With MEM_FLAG_INPLACE: the same block when it now holds bytes, else null and the block is unchanged.
void* MemRealloc(void* block, size_t bytes, uint32_t flags, const char* file, int line);
void MemFree(void* block);
size_t MemSize(const void* block);

[[noreturn]] void MemOutOfMemory(const char* file, int line);
void MemReportsOff();
bool MemReportsAreOff();
void MemGetStatus(MemStatus* status);

#define MEM_ALLOC(bytes, flags) MemAlloc((bytes), (flags), __FILE_NAME__, __LINE__)
#define MEM_REALLOC(block, bytes, flags) MemRealloc((block), (bytes), (flags), __FILE_NAME__, __LINE__)
