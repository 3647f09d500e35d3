#pragma once
// The 256-word table of the byte hash that the 32-bit hash keys and the compressor share.

#include <stddef.h>
#include <stdint.h>

extern const uint32_t HASH_TABLE[256];

// One byte into a running hash.
inline uint32_t HashTableStep(uint32_t hash, uint8_t byte) {
    return hash + (HASH_TABLE[hash >> 24] ^ HASH_TABLE[byte] ^ (hash >> 6));
}

// The bytes in memory order into a running hash.
uint32_t HashTableBytes(uint32_t hash, const void* data, size_t bytes);
