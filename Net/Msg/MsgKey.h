#pragma once
// The key-agreement parameter block the connection uses unless a setting replaces it:
// u32 version (1), u32 generator, 64-byte modulus, 64-byte server public value, all
// little-endian. The modulus is a safe prime of 512 bits; the generator 2 spans its
// subgroup of prime order.

#include <stdint.h>

constexpr unsigned MSGCONN_KEY_BLOCK_BYTES = 136;
constexpr uint32_t MSGCONN_KEY_BLOCK_VERSION = 1;

extern const uint8_t MSGCONN_KEY_BLOCK_DEFAULT[MSGCONN_KEY_BLOCK_BYTES];
