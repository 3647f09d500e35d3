#pragma once
// The process's entropy pool, from which every random value of the network code comes
// (key-exchange secrets, nonces). Any thread may draw from it.

#include <stddef.h>
#include <stdint.h>

// Stirs the buffer's present bytes into the pool and replaces them with bytes drawn from it.
void EntropyRandom(size_t bytes, void* buffer);
void EntropyRandom32(uint32_t* buffer);
