#include "Base/Crypt/CptRc4.h"

#include "Tests/Support/TestSupport.h"

#include <nettle/arcfour.h>

#include <random>
#include <string.h>
#include <vector>

namespace {

// Each test runs with the 8-bit add of the long-input generator (where built) and without.
class CptRc4Test : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (ICptRc4SetByteAdd(GetParam()) != GetParam())
            GTEST_SKIP() << "no 8-bit add generator in this build";
    }
    void TearDown() override { ICptRc4SetByteAdd(true); }
};

}  // namespace

TEST_P(CptRc4Test, PublishedVectors) {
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

TEST_P(CptRc4Test, AgreesWithNettleAcrossCalls) {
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

// Lengths on both sides of where the generator changes, pieces that start at every phase
// of the i counter (so the eight-byte rounds wrap the table at each position), in place and
// not, and one long run that leaves the state for a short piece after it.
TEST_P(CptRc4Test, AgreesWithNettleAtEveryPhaseAndLength) {
    std::mt19937 random(9);
    const size_t lengths[] = {0, 1, 7, 8, 9, 63, 64, 65, 71, 72, 255, 256, 4096 + 3, 70000};
    for (size_t lead = 0; lead < 256; lead += 1 + lead / 16) {
        std::vector<uint8_t> key(5 + lead % 40);
        for (uint8_t& b : key)
            b = (uint8_t)random();
        CptRc4State ours;
        CptRc4Init(&ours, (unsigned)key.size(), key.data());
        arcfour_ctx ref;
        arcfour_set_key(&ref, key.size(), key.data());
        std::vector<uint8_t> skip(lead), skipped(lead);
        CptRc4Process(&ours, skipped.data(), skip.data(), lead);
        arcfour_crypt(&ref, lead, skip.data(), skip.data());
        ASSERT_EQ(skipped, skip) << "lead " << lead;
        for (size_t bytes : lengths) {
            std::vector<uint8_t> in(bytes);
            for (uint8_t& b : in)
                b = (uint8_t)random();
            std::vector<uint8_t> expected(bytes), got = in;
            arcfour_crypt(&ref, bytes, expected.data(), in.data());
            if (bytes & 1)
                CptRc4Process(&ours, got.data(), got.data(), bytes);
            else
                CptRc4Process(&ours, got.data(), in.data(), bytes);
            ASSERT_EQ(got, expected) << "lead " << lead << ", " << bytes << " bytes";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Paths, CptRc4Test, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ByteAdd" : "Portable";
                         });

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
