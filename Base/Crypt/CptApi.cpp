#include "Base/Crypt/CptApi.h"

#include "Base/Crypt/CptRc4.h"
#include "Base/Crypt/CptSha.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Mem.h"

// Key-material mixing: this program's own protocol constants, one per round of the
// mixing step. Anything enciphered with a derived key was made with exactly these;
// changing one makes every such piece of data unreadable.
static const uint32_t CRYPT_DERIVE_ROUND_CONSTANTS[4] = {0x5A3C96E1, 0x2F7B4D08, 0xC1E5A937, 0x86D20F5B};
constexpr unsigned CRYPT_DERIVE_ROUNDS = 8;

static inline uint32_t Rol(uint32_t x, unsigned n) {
    return (x << n) | (x >> (32 - n));
}

void CryptHashPieces(unsigned algorithm, void* digest, unsigned pieces, const unsigned* bytes,
                     const void* const* data) {
    ASSERT(digest);
    switch (algorithm) {
        case CRYPT_ALGORITHM_SHA1: {
            CptSha1Info shsInfo;
            CptSha1Init(&shsInfo);
            for (unsigned i = 0; i < pieces; ++i)
                CptSha1Update(&shsInfo, data[i], bytes[i]);
            CptSha1Final(&shsInfo, (uint8_t*)digest);
            break;
        }
        case CRYPT_ALGORITHM_SHA256: {
            CptSha256Info shsInfo;
            CptSha256Init(&shsInfo);
            for (unsigned i = 0; i < pieces; ++i)
                CptSha256Update(&shsInfo, data[i], bytes[i]);
            CptSha256Final(&shsInfo, (uint8_t*)digest);
            break;
        }
        default:
            ASSERT_SWITCH(algorithm);
    }
}

void CryptHash(unsigned algorithm, void* digest, unsigned bytes, const void* data) {
    CryptHashPieces(algorithm, digest, 1, &bytes, &data);
}

constexpr uint32_t CRYPT_KEY_ACCESS = HandleKey("cryp");
static const char CRYPT_KEY_TYPE_NAME[] = "HCryptKey";

namespace {

// The object behind an HCryptKey.
class CCryptKey : public CRefObject {
public:
    virtual void Cipher(TArray<uint8_t>* output, unsigned bytes, const void* input) = 0;
};

class CRc4Key : public CCryptKey {
public:
    CRc4Key(unsigned bytes, const void* data) { CptRc4Init(&m_state, bytes, data); }
    ~CRc4Key() override { MemZero(&m_state, sizeof(m_state)); }

    void Cipher(TArray<uint8_t>* output, unsigned bytes, const void* input) override {
        output->SetCount(bytes);
        CptRc4Process(&m_state, output->Ptr(), input, bytes);
    }

private:
    CptRc4State m_state;
};

}  // namespace

HCryptKey CryptKeyCreate(unsigned algorithm, unsigned bytes, const void* data) {
    switch (algorithm) {
        case CRYPT_ALGORITHM_RC4:
            break;
        default:
            ASSERT_SWITCH(algorithm);
    }
    ASSERT(bytes);
    ASSERT(data);
    return HandleCreate(new CRc4Key(bytes, data), CRYPT_KEY_TYPE_NAME, CRYPT_KEY_ACCESS);
}

void CryptKeyCipher(HCryptKey key, TArray<uint8_t>* output, unsigned bytes, const void* input) {
    ASSERT(input || !bytes);
    CCryptKey* object = static_cast<CCryptKey*>(HandleGetObject(key, CRYPT_KEY_ACCESS));
    ASSERT(object);
    object->Cipher(output, bytes, input);
}

void CryptKeyClose(HCryptKey key) {
    HandleClose(key);
}

void CryptKeyDerive(unsigned algorithm, unsigned bytes, const void* input, TArray<uint8_t>* output) {
    switch (algorithm) {
        case CRYPT_ALGORITHM_RC4:
            break;
        default:
            ASSERT_SWITCH(algorithm);
    }
    ASSERT(bytes);
    ASSERT(input);
    const uint8_t* in = (const uint8_t*)input;
    output->SetCount(CRYPT_KEY_MATERIAL_BYTES);
    uint8_t* out = output->Ptr();
    for (unsigned k = 0; k < CRYPT_KEY_MATERIAL_BYTES; ++k)
        out[k] = in[k % bytes];
    for (unsigned k = CRYPT_KEY_MATERIAL_BYTES; k < bytes; ++k)
        out[k % CRYPT_KEY_MATERIAL_BYTES] ^= in[k];

    // A few SHA-1-style rounds over the five words, added back in.
    uint32_t w[5];
    MemCopy(w, out, sizeof(w));
    uint32_t a = w[0], b = w[1], c = w[2], d = w[3], e = w[4];
    for (unsigned round = 0; round < CRYPT_DERIVE_ROUNDS; ++round) {
        uint32_t f = round < CRYPT_DERIVE_ROUNDS / 2 ? d ^ (b & (c ^ d)) : (b & c) | (d & (b | c));
        uint32_t t = Rol(a, 5) + f + e + CRYPT_DERIVE_ROUND_CONSTANTS[round % 4] + w[round % 5];
        e = d;
        d = c;
        c = Rol(b, 30);
        b = a;
        a = t;
    }
    w[0] += a;
    w[1] += b;
    w[2] += c;
    w[3] += d;
    w[4] += e;
    MemCopy(out, w, sizeof(w));
}
