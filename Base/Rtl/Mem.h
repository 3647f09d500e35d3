#pragma once
// Byte functions over the client heap; the program's new and delete go through it too.

#include "Base/Os/Linux/Exe/ExeHeap.h"

#include <stddef.h>

// The ranges must not overlap; callers assert it.
void MemCopy(void* dst, const void* src, size_t bytes);
void MemSet(void* p, int value, size_t bytes);
void MemZero(void* p, size_t bytes);
// −1, 0 or 1, by the first differing byte taken as unsigned.
int MemCmp(const void* a, const void* b, size_t bytes);
