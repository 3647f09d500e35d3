#include "Base/Crypt/CptApi.h"

#include "Base/Rtl/Handle.h"

#include "Tests/Support/TestSupport.h"

#include <nettle/arcfour.h>
#include <openssl/sha.h>

#include <random>
#include <string.h>
#include <vector>

TEST(CptApi, HashesPiecesAsOneText) {
    const char* text = "The quick brown fox jumps over the lazy dog";
    const unsigned bytes[] = {4, 0, 15, (unsigned)strlen(text) - 19};
    const void* pieces[] = {text, nullptr, text + 4, text + 19};
    uint8_t whole[32], split[32], reference[32];

    CryptHash(CRYPT_ALGORITHM_SHA1, whole, (unsigned)strlen(text), text);
    CryptHashPieces(CRYPT_ALGORITHM_SHA1, split, 4, bytes, pieces);
    EXPECT_EQ(memcmp(whole, split, 20), 0);
    SHA1((const uint8_t*)text, strlen(text), reference);
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(whole[i], reference[(i & ~3) + 3 - (i & 3)]) << i;  // words little-endian

    CryptHash(CRYPT_ALGORITHM_SHA256, whole, (unsigned)strlen(text), text);
    CryptHashPieces(CRYPT_ALGORITHM_SHA256, split, 4, bytes, pieces);
    SHA256((const uint8_t*)text, strlen(text), reference);
    EXPECT_EQ(memcmp(whole, reference, 32), 0);
    EXPECT_EQ(memcmp(split, reference, 32), 0);
}

TEST(CptApi, KeysContinueOneStream) {
    std::mt19937 random(2);
    std::vector<uint8_t> key(16), plain(1000);
    for (uint8_t& b : key)
        b = (uint8_t)random();
    for (uint8_t& b : plain)
        b = (uint8_t)random();
    std::vector<uint8_t> expected(plain.size());
    arcfour_ctx ref;
    arcfour_set_key(&ref, key.size(), key.data());
    arcfour_crypt(&ref, plain.size(), expected.data(), plain.data());

    HCryptKey handle = CryptKeyCreate(CRYPT_ALGORITHM_RC4, (unsigned)key.size(), key.data());
    TArray<uint8_t> out;
    std::vector<uint8_t> got;
    for (unsigned at = 0; at < plain.size(); at += 300) {
        unsigned n = std::min(300u, (unsigned)plain.size() - at);
        CryptKeyCipher(handle, &out, n, plain.data() + at);
        ASSERT_EQ(out.Count(), n);
        got.insert(got.end(), out.Ptr(), out.Ptr() + n);
    }
    EXPECT_EQ(got, expected);
    CryptKeyCipher(handle, &out, 0, nullptr);
    EXPECT_EQ(out.Count(), 0u);
    CryptKeyClose(handle);
}

TEST(CptApi, DerivedKeyMaterial) {
    TArray<uint8_t> a, b, c;
    const uint8_t three[] = {1, 2, 3};
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 3, three, &a);
    ASSERT_EQ(a.Count(), CRYPT_KEY_MATERIAL_BYTES);
    // The same 20 bytes spelled out give the same material: the input is repeated first.
    uint8_t repeated[20];
    for (int k = 0; k < 20; ++k)
        repeated[k] = three[k % 3];
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 20, repeated, &b);
    EXPECT_EQ(memcmp(a.Ptr(), b.Ptr(), 20), 0);

    // Bytes past 20 are folded in by XOR.
    uint8_t long45[45], folded[20];
    for (int k = 0; k < 45; ++k)
        long45[k] = (uint8_t)(k * 37 + 11);
    for (int k = 0; k < 20; ++k)
        folded[k] = long45[k] ^ long45[k + 20] ^ (k < 5 ? long45[k + 40] : 0);
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 45, long45, &a);
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 20, folded, &c);
    EXPECT_EQ(memcmp(a.Ptr(), c.Ptr(), 20), 0);

    // The mixing step changes the bytes, and every input byte matters.
    EXPECT_NE(memcmp(c.Ptr(), folded, 20), 0);
    folded[19] ^= 1;
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 20, folded, &b);
    EXPECT_NE(memcmp(b.Ptr(), c.Ptr(), 20), 0);

    // A fixed input gives fixed material: the mixing constants are part of the protocol.
    const uint8_t zeros[20] = {};
    CryptKeyDerive(CRYPT_ALGORITHM_RC4, 20, zeros, &a);
    const uint8_t expected[20] = {0xA6, 0xB2, 0xD7, 0x06, 0x72, 0x62, 0x14, 0x2A, 0x47, 0xB9,
                                  0x23, 0x00, 0x9D, 0x33, 0x43, 0xDE, 0x4F, 0x89, 0x8E, 0xD4};
    EXPECT_EQ(memcmp(a.Ptr(), expected, 20), 0);
}

static void HashUnknownAlgorithm() {
    uint8_t digest[32];
    CryptHash(7, digest, 1, "x");
}

static void KeyOfAHash() {
    CryptKeyCreate(CRYPT_ALGORITHM_SHA1, 1, "x");
}

static void KeyWithoutBytes() {
    CryptKeyCreate(CRYPT_ALGORITHM_RC4, 0, "x");
}

static void CipherWithAnotherHandle() {
    class CThing : public CRefObject {};
    HandleRec* other = HandleCreate(new CThing, "HFile", HandleKey("file"));
    TArray<uint8_t> out;
    CryptKeyCipher(other, &out, 1, "x");
}

TEST(CptApiDeath, MisuseStops) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(HashUnknownAlgorithm(), "No valid case for switch variable 'algorithm'");
    EXPECT_ASSERT(KeyOfAHash(), "No valid case for switch variable 'algorithm'");
    EXPECT_ASSERT(KeyWithoutBytes(), "bytes");
    EXPECT_DEATH(CipherWithAnotherHandle(), "accessKey");
}
