#include "Base/Crypt/CptSha.h"

#include "Tests/Support/TestSupport.h"

// The low-level contexts let a test start from a bit count near the 32-bit wrap.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/sha.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const char* hex) {
    std::vector<uint8_t> out;
    for (; hex[0] && hex[1]; hex += 2)
        out.push_back((uint8_t)std::stoi(std::string(hex, 2), nullptr, 16));
    return out;
}

// SHA-1's digest form here: each 4-byte group of the standard digest reversed.
std::vector<uint8_t> WordsReversed(const uint8_t* standard) {
    std::vector<uint8_t> out(20);
    for (int i = 0; i < 20; ++i)
        out[i] = standard[(i & ~3) + 3 - (i & 3)];
    return out;
}

std::vector<uint8_t> OurSha1(const std::vector<std::vector<uint8_t>>& pieces) {
    CptSha1Info info;
    CptSha1Init(&info);
    for (const auto& piece : pieces)
        CptSha1Update(&info, piece.data(), piece.size());
    std::vector<uint8_t> digest(20);
    CptSha1Final(&info, digest.data());
    return digest;
}

std::vector<uint8_t> OurSha256(const std::vector<std::vector<uint8_t>>& pieces) {
    CptSha256Info info;
    CptSha256Init(&info);
    for (const auto& piece : pieces)
        CptSha256Update(&info, piece.data(), piece.size());
    std::vector<uint8_t> digest(32);
    CptSha256Final(&info, digest.data());
    return digest;
}

// Each test runs once with the CPU's SHA instructions (when it has them) and once without.
class CptShaTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        if (ICptShaSetAccelerated(GetParam()) != GetParam())
            GTEST_SKIP() << "this CPU has no SHA instructions";
    }
    void TearDown() override { ICptShaSetAccelerated(true); }
};

}  // namespace

TEST_P(CptShaTest, KnownVectors) {
    struct Case {
        const char* text;
        const char* sha1;  // standard form
        const char* sha256;
    };
    const Case cases[] = {
        {"", "da39a3ee5e6b4b0d3255bfef95601890afd80709",
         "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "a9993e364706816aba3e25717850c26c9cd0d89d",
         "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq", "84983e441c3bd26ebaae4aa1f95129e5e54670f1",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> text(c.text, c.text + strlen(c.text));
        EXPECT_EQ(OurSha1({text}), WordsReversed(Bytes(c.sha1).data())) << c.text;
        EXPECT_EQ(OurSha256({text}), Bytes(c.sha256)) << c.text;
    }
    // The reversed form, spelled out.
    std::vector<uint8_t> abc = {'a', 'b', 'c'};
    EXPECT_EQ(OurSha1({abc}), Bytes("363e99a96a81064771253eba6cc250789dd8d09c"));
    EXPECT_EQ(OurSha1({{'a', 'b'}, {'c'}}), OurSha1({abc}));
    EXPECT_EQ(OurSha256({{'a'}, {}, {'b', 'c'}}), OurSha256({abc}));

    // A million 'a's.
    std::vector<uint8_t> million(1000000, 'a');
    EXPECT_EQ(OurSha1({million}), WordsReversed(Bytes("34aa973cd4c4daa4f61eeb2bdbad27316534016f").data()));
    EXPECT_EQ(OurSha256({million}), Bytes("cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"));
}

TEST_P(CptShaTest, AgreesWithOpenSslOverRandomPieces) {
    std::mt19937 random(1141);
    for (int iter = 0; iter < 400; ++iter) {
        size_t total = random() % (iter < 200 ? 300 : 5000);
        std::vector<uint8_t> data(total);
        for (uint8_t& b : data)
            b = (uint8_t)random();
        std::vector<std::vector<uint8_t>> pieces;
        for (size_t at = 0; at < total;) {
            size_t take = std::min(total - at, (size_t)(random() % 150));
            pieces.emplace_back(data.begin() + at, data.begin() + at + take);
            at += take;
        }
        uint8_t expected[32];
        SHA1(data.data(), data.size(), expected);
        ASSERT_EQ(OurSha1(pieces), WordsReversed(expected)) << total << " bytes in " << pieces.size() << " pieces";
        SHA256(data.data(), data.size(), expected);
        ASSERT_EQ(OurSha256(pieces), std::vector<uint8_t>(expected, expected + 32))
            << total << " bytes in " << pieces.size() << " pieces";
    }
}

// A bit count just below 2^32 carries into the high word, which the padding then holds.
TEST_P(CptShaTest, BitCountCarriesIntoTheHighWord) {
    std::vector<uint8_t> data(300);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (uint8_t)(i * 7);

    CptSha1Info ours;
    CptSha1Init(&ours);
    ours.countLo = 0xFFFFFE00;
    CptSha1Update(&ours, data.data(), data.size());
    EXPECT_EQ(ours.countHi, 1u);
    EXPECT_EQ(ours.countLo, 0xFFFFFE00u + 300 * 8);
    uint8_t digest[32], expected[32];
    CptSha1Final(&ours, digest);
    SHA_CTX ref;
    SHA1_Init(&ref);
    ref.Nl = 0xFFFFFE00;
    SHA1_Update(&ref, data.data(), data.size());
    SHA1_Final(expected, &ref);
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + 20), WordsReversed(expected));

    CptSha256Info ours256;
    CptSha256Init(&ours256);
    ours256.countLo = 0xFFFFFE00;
    CptSha256Update(&ours256, data.data(), data.size());
    EXPECT_EQ(ours256.countHi, 1u);
    CptSha256Final(&ours256, digest);
    SHA256_CTX ref256;
    SHA256_Init(&ref256);
    ref256.Nl = 0xFFFFFE00;
    SHA256_Update(&ref256, data.data(), data.size());
    SHA256_Final(expected, &ref256);
    EXPECT_EQ(std::vector<uint8_t>(digest, digest + 32), std::vector<uint8_t>(expected, expected + 32));
}

INSTANTIATE_TEST_SUITE_P(Paths, CptShaTest, ::testing::Values(true, false),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "ShaInstructions" : "Portable";
                         });

static void UpdateNullContext() {
    CptSha1Update(nullptr, "x", 1);
}

static void FinalNullDigest() {
    CptSha256Info info;
    CptSha256Init(&info);
    CptSha256Final(&info, nullptr);
}

static void UpdateNullData() {
    CptSha1Info info;
    CptSha1Init(&info);
    CptSha1Update(&info, nullptr, 3);
}

TEST(CptShaDeath, NullArgumentsStop) {
    TestSupportUseSafeDeathTests();
    EXPECT_ASSERT(UpdateNullContext(), "shsInfo");
    EXPECT_ASSERT(FinalNullDigest(), "digest");
    EXPECT_ASSERT(UpdateNullData(), "buffer || !bytes");
    CptSha1Info info;
    CptSha1Init(&info);
    CptSha1Update(&info, nullptr, 0);  // an empty piece may have no data
}
