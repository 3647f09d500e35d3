#pragma once
// CRC-32 of IEEE 802.3 (zlib's and PNG's): a seed of 0 starts a new CRC, a previous
// result continues it over more data.

#include <stddef.h>
#include <stdint.h>

uint32_t CrcCompute(uint32_t seed, const void* data, size_t bytes);
