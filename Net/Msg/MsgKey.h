#pragma once
// The key-agreement parameter block the connection uses unless a setting replaces it:
// u32 version (1), u32 generator, 64-byte modulus, 64-byte server public value, all
// little-endian. The modulus is a safe prime of 512 bits; the generator 2 spans its
// subgroup of prime order.

#include <stdint.h>

constexpr unsigned MSGCONN_KEY_BLOCK_BYTES = 136;
constexpr uint32_t MSGCONN_KEY_BLOCK_VERSION = 1;

extern const uint8_t MSGCONN_KEY_BLOCK_DEFAULT[MSGCONN_KEY_BLOCK_BYTES];

// The block new connections use: the built-in one until start-up sets another from a
// setting. Set before the first connection; the block is copied.
const uint8_t* MsgConnGetKeyBlock();
void MsgConnSetKeyBlock(const uint8_t block[MSGCONN_KEY_BLOCK_BYTES]);
// Version 1, a generator of 2 or more, an odd modulus and a server value between 1 and the
// modulus.
bool MsgConnKeyBlockIsValid(const uint8_t block[MSGCONN_KEY_BLOCK_BYTES]);
