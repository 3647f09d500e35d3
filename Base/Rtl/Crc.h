#pragma once
// CRC-32 of IEEE 802.3 (zlib's and PNG's): a seed of 0 starts a new CRC, a previous
// result continues it over more data.

#include <stddef.h>
#include <stdint.h>

uint32_t CrcCompute(uint32_t seed, const void* data, size_t bytes);

// Ways of computing it, each giving the same result: table lookups anywhere, or carry-less
// multiplication where the processor has it, on 128-bit or 256-bit registers. Each path
// needs the processor features of the ones before it; the fastest it runs is used.
enum : unsigned {
    CRC_PATH_TABLE,
    CRC_PATH_CLMUL,
    CRC_PATH_CLMUL_AVX2,
    CRC_PATHS,
};

// The fastest path this processor runs.
unsigned CrcGetSupported();
// The path in use: the supported one unless capped lower, so that tests and benchmarks can
// run each path.
unsigned CrcGetPath();
void CrcSetPath(unsigned path);
