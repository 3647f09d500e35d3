#pragma once
// The program's pool of reusable scratch buffers, for code that needs temporary memory
// often. Buffers up to SPACE_REUSE_MAX bytes return to the pool; larger ones to the heap.
// Any thread may use it.

#include <stddef.h>

constexpr size_t SPACE_REUSE_MAX = 65536;

// bytes > 0; zero-filled when asked.
void* SpaceAlloc(size_t bytes, bool zero);
// Only buffers from SpaceAlloc.
void SpaceFree(void* buffer);
