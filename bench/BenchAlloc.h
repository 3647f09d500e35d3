#pragma once
// Heap allocations made by the calling thread so far: every block that the program's code
// asks of the C library's heap (the client heap's allocations and reallocations), counted
// through the linker's wrapping of malloc, calloc, realloc and aligned_alloc in MgBench.

#include <stdint.h>

uint64_t BenchAllocCount();
