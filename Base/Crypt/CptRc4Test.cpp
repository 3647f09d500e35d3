#include "Base/Crypt/CptRc4.h"

#include "Tests/Support/TestSupport.h"

#include <nettle/arcfour.h>

#include <random>
#include <string.h>
#include <vector>

TEST(CptRc4, PublishedVectors) {
    struct Case {
        const char* key;
        const char* plain;
        std::vector<uint8_t> cipher;
    };
    const Case cases[] = {
        {"Key", "Plaintext", {0xBB, 0xF3, 0x16, 0xE8, 0xD9, 0x40, 0xAF, 0x0A, 0xD3}},
        {"Wiki", "pedia", {0x10, 0x21, 0xBF, 0x04, 0x20}},
        {"Secret", "Attack at dawn", {0x45, 0xA0, 0x1F, 0x64, 0x5F, 0xC3, 0x5B, 0x38, 0x35, 0x52, 0x54, 0x4B, 0x9B, 0xF5}},
    };
    for (const Case& c : cases) {
        CptRc4State state;
        CptRc4Init(&state, (unsigned)strlen(c.key), c.key);
        std::vector<uint8_t> out(strlen(c.plain));
        CptRc4Process(&state, out.data(), c.plain, out.size());
        EXPECT_EQ(out, c.cipher) << c.key;
    }
}

TEST(CptRc4, AgreesWithNettleAcrossCalls) {
    std::mt19937 random(4);
    for (int iter = 0; iter < 300; ++iter) {
        std::vector<uint8_t> key(1 + random() % 256);
        for (uint8_t& b : key)
            b = (uint8_t)random();
        CptRc4State ours;
        CptRc4Init(&ours, (unsigned)key.size(), key.data());
        arcfour_ctx ref;
        arcfour_set_key(&ref, key.size(), key.data());

        // One stream in pieces, some ciphered in place.
        for (int piece = 0; piece < 8; ++piece) {
            std::vector<uint8_t> in(random() % 700);
            for (uint8_t& b : in)
                b = (uint8_t)random();
            std::vector<uint8_t> expected(in.size()), got(in.size());
            arcfour_crypt(&ref, in.size(), expected.data(), in.data());
            if (piece & 1) {
                got = in;
                CptRc4Process(&ours, got.data(), got.data(), got.size());
            } else {
                CptRc4Process(&ours, got.data(), in.data(), in.size());
            }
            ASSERT_EQ(got, expected) << "key of " << key.size() << " bytes, piece " << piece;
        }
    }
}

static void InitWithoutKeyBytes() {
    CptRc4State state;
    CptRc4Init(&state, 0, "k");
}

static void InitWithoutKey() {
    CptRc4State state;
    CptRc4Init(&state, 4, nullptr);
}

TEST(CptRc4Death, KeyMustHaveBytes) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(InitWithoutKeyBytes(), "bytes");
    EXPECT_ASSERT(InitWithoutKey(), "data");
}
