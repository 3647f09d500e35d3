#pragma once
// The crypt layer's interface by algorithm number: hashing over pieces of bytes, RC4
// cipher keys behind typed handles, and key material for them.

#include "Base/Rtl/Array.h"

#include <stdint.h>

enum : unsigned {
    CRYPT_ALGORITHM_SHA1 = 0,    // 20-byte digest, state words little-endian
    CRYPT_ALGORITHM_SHA256 = 1,  // 32-byte digest
    CRYPT_ALGORITHM_RC4 = 2,     // cipher keys
};

constexpr unsigned CRYPT_KEY_MATERIAL_BYTES = 20;

struct HandleRec;
typedef HandleRec* HCryptKey;

// The digest of the pieces' concatenation.
void CryptHashPieces(unsigned algorithm, void* digest, unsigned pieces, const unsigned* bytes,
                     const void* const* data);
void CryptHash(unsigned algorithm, void* digest, unsigned bytes, const void* data);

// RC4's key schedule over bytes (> 0) of key.
HCryptKey CryptKeyCreate(unsigned algorithm, unsigned bytes, const void* data);
// output = input XOR the key's next bytes of stream; successive calls continue one stream.
void CryptKeyCipher(HCryptKey key, TArray<uint8_t>* output, unsigned bytes, const void* input);
void CryptKeyClose(HCryptKey key);

// 20 bytes of key material from any number (> 0) of input bytes.
void CryptKeyDerive(unsigned algorithm, unsigned bytes, const void* input, TArray<uint8_t>* output);
