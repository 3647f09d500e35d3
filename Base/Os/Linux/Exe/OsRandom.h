#pragma once
// The kernel's random bytes, for seeding.

#include <stddef.h>

// Fills the buffer; false when the kernel gave none (the caller mixes in other sources).
bool OsRandomBytes(void* buffer, size_t bytes);
