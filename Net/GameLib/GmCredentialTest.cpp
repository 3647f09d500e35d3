#include "Net/GameLib/GmCredential.h"

#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const char* hex) {
    std::vector<uint8_t> out;
    for (; hex[0] && hex[1]; hex += 2)
        out.push_back((uint8_t)std::stoi(std::string(hex, 2), nullptr, 16));
    return out;
}

}  // namespace

// Expected digests are SHA-1 of the UTF-16LE text, each 4-byte group reversed, worked
// out apart from this code.
TEST(GmCredential, DigestsOfPasswordThenFoldedAccount) {
    struct Case {
        std::u16string account, password;
        const char* digest;
    };
    const Case cases[] = {
        {u"User@Example.com", u"secret1", "486c24dcae9d05553cd84ff04421d1ddf2440980"},
        {std::u16string(70, u'A'), std::u16string(120, u'p'), "0bf6e627d2f13ddd096a1898bc20d765c64e8715"},  // cut to 63, 100
        {u"\u00c4BC", u"p\u00e4ssw\u00f6rd", "cf94a1108fb52cd73b541e938d0fca6cb5f2db68"},  // only A-Z fold
    };
    for (const Case& c : cases) {
        uint8_t digest[GM_DIGEST_BYTES];
        GmCredentialDigest(c.account.c_str(), c.password.c_str(), digest);
        EXPECT_EQ(std::vector<uint8_t>(digest, digest + 20), Bytes(c.digest));
    }
}

TEST(GmCredential, ChallengeProof) {
    std::vector<uint8_t> digest = Bytes("486c24dcae9d05553cd84ff04421d1ddf2440980");
    uint8_t proof[GM_DIGEST_BYTES];
    GmChallengeProof(0x12345678, 0x9ABCDEF0, digest.data(), proof);
    EXPECT_EQ(std::vector<uint8_t>(proof, proof + 20), Bytes("79da63a51895d45236387258a7aac61b92b880eb"));
}

TEST(GmCredential, PasswordLength) {
    EXPECT_FALSE(GmPasswordLengthValid(u""));
    EXPECT_FALSE(GmPasswordLengthValid(u"123456"));
    EXPECT_TRUE(GmPasswordLengthValid(u"1234567"));
    EXPECT_TRUE(GmPasswordLengthValid(std::u16string(500, u'x').c_str()));
}
