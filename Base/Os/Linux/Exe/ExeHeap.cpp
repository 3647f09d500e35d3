#include "Base/Os/Linux/Exe/ExeHeap.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <atomic>
#include <fcntl.h>
#include <malloc.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

// The C library's heap is thread-safe: the front end adds no lock. It keeps no
// per-block records, so there is nothing to walk for memory-error or leak reports.
static std::atomic<int> s_outOfMemory;
static std::atomic<int> s_reportsOff;

static void CheckBound(size_t bytes) {
    ASSERT(bytes < MAX_ALLOC);
}

void* MemAlloc(size_t bytes, uint32_t flags, const char* file, int line) {
    CheckBound(bytes);
    void* block = (flags & MEM_FLAG_ZERO) ? calloc(1, bytes ? bytes : 1) : malloc(bytes ? bytes : 1);
    if (!block)
        MemOutOfMemory(file, line);
    return block;
}

void* MemDup(const void* source, size_t bytes, uint32_t flags, const char* file, int line) {
    void* block = MemAlloc(bytes, flags, file, line);
    if (bytes)
        memcpy(block, source, bytes);
    return block;
}

void* MemRealloc(void* block, size_t bytes, uint32_t flags, const char* file, int line) {
    CheckBound(bytes);
    if (!block)
        return MemAlloc(bytes, flags, file, line);

    // The C library has no in-place resize: a block can only keep what it already holds.
    if (flags & MEM_FLAG_INPLACE)
        return malloc_usable_size(block) >= bytes ? block : nullptr;

    // A zero size would free the block; keep a live one so callers can go on using it.
    void* moved = realloc(block, bytes ? bytes : 1);
    if (!moved)
        MemOutOfMemory(file, line);
    return moved;
}

void MemFree(void* block) {
    free(block);
}

size_t MemSize(const void* block) {
    return malloc_usable_size(const_cast<void*>(block));
}

void MemOutOfMemory(const char* file, int line) {
    // Only the first thread reports; any other ends itself at once.
    if (s_outOfMemory.exchange(1))
        syscall(SYS_exit, 1);
    AssertFail("Out of memory", file, line);
}

void MemReportsOff() {
    s_reportsOff.store(1);
}

bool MemReportsAreOff() {
    return s_reportsOff.load() != 0;
}

// Reads "Key: value kB" figures without touching the heap.
static uint64_t ReadProcFigureKb(const char* path, const char* key) {
    char text[8192];
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    ssize_t got = read(fd, text, sizeof(text) - 1);
    close(fd);
    if (got <= 0)
        return 0;
    text[got] = 0;
    size_t keyLen = strlen(key);
    for (const char* p = text; p && *p; p = strchr(p, '\n'), p = p ? p + 1 : nullptr) {
        if (!strncmp(p, key, keyLen) && p[keyLen] == ':')
            return strtoull(p + keyLen + 1, nullptr, 10);
    }
    return 0;
}

static uint32_t KbToMb(uint64_t kb) {
    uint64_t mb = kb >> 10;
    return mb > UINT32_MAX ? UINT32_MAX : (uint32_t)mb;
}

void MemGetStatus(MemStatus* status) {
    uint64_t totalPhys = ReadProcFigureKb("/proc/meminfo", "MemTotal");
    uint64_t availPhys = ReadProcFigureKb("/proc/meminfo", "MemAvailable");
    uint64_t totalSwap = ReadProcFigureKb("/proc/meminfo", "SwapTotal");
    uint64_t freeSwap = ReadProcFigureKb("/proc/meminfo", "SwapFree");

    // The address space the process may use: its limit, or the 47-bit user space.
    uint64_t totalVirtual = (uint64_t)1 << 37;
    struct rlimit limit;
    if (!getrlimit(RLIMIT_AS, &limit) && limit.rlim_cur != RLIM_INFINITY)
        totalVirtual = limit.rlim_cur >> 10;
    uint64_t usedVirtual = ReadProcFigureKb("/proc/self/status", "VmSize");

    status->totalPhysMb = KbToMb(totalPhys);
    status->availPhysMb = KbToMb(availPhys);
    status->totalPageFileMb = KbToMb(totalPhys + totalSwap);
    status->availPageFileMb = KbToMb(availPhys + freeSwap);
    status->totalVirtualMb = KbToMb(totalVirtual);
    status->availVirtualMb = KbToMb(totalVirtual > usedVirtual ? totalVirtual - usedVirtual : 0);
    status->memoryLoad = totalPhys ? (uint32_t)((totalPhys - (availPhys < totalPhys ? availPhys : totalPhys)) * 100 / totalPhys) : 0;
}
