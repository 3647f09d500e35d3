#include "bench/BenchAlloc.h"

#include <stddef.h>

static thread_local uint64_t s_allocCount;

uint64_t BenchAllocCount() {
    return s_allocCount;
}

extern "C" {
void* __real_malloc(size_t bytes);
void* __real_calloc(size_t count, size_t bytes);
void* __real_realloc(void* block, size_t bytes);
void* __real_aligned_alloc(size_t alignment, size_t bytes);

void* __wrap_malloc(size_t bytes) {
    ++s_allocCount;
    return __real_malloc(bytes);
}

void* __wrap_calloc(size_t count, size_t bytes) {
    ++s_allocCount;
    return __real_calloc(count, bytes);
}

void* __wrap_realloc(void* block, size_t bytes) {
    ++s_allocCount;
    return __real_realloc(block, bytes);
}

void* __wrap_aligned_alloc(size_t alignment, size_t bytes) {
    ++s_allocCount;
    return __real_aligned_alloc(alignment, bytes);
}
}
