#pragma once
// SHA-1 and SHA-256 (FIPS 180) with incremental updates. The SHA-1 digest is its five
// state words stored little-endian, so each 4-byte group is reversed against the
// standard's byte string: the protocol's peers use that form. SHA-256 digests are the
// standard bytes.

#include <stddef.h>
#include <stdint.h>

constexpr unsigned CPT_SHA1_DIGEST_BYTES = 20;
constexpr unsigned CPT_SHA256_DIGEST_BYTES = 32;

struct CptSha1Info {
    uint32_t digest[5];
    uint32_t countLo;  // bits
    uint32_t countHi;
    uint8_t data[64];
};

struct CptSha256Info {
    uint32_t blockBytes;
    uint32_t countLo;  // bits
    uint32_t countHi;
    uint32_t state[8];
    uint8_t block[64];
};

void CptSha1Init(CptSha1Info* shsInfo);
void CptSha1Update(CptSha1Info* shsInfo, const void* buffer, size_t bytes);
void CptSha1Final(CptSha1Info* shsInfo, uint8_t* digest);

void CptSha256Init(CptSha256Info* shsInfo);
void CptSha256Update(CptSha256Info* shsInfo, const void* buffer, size_t bytes);
void CptSha256Final(CptSha256Info* shsInfo, uint8_t* digest);

// The CPU's SHA instructions are used where it has them. Turning them off selects the
// portable code (tests run both); returns whether they are in use afterwards.
bool ICptShaSetAccelerated(bool on);
