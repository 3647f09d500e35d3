#include "Base/Services/Base64.h"

#include "Tests/Support/TestSupport.h"

#include <string.h>

#include <random>
#include <string>
#include <vector>

static std::string Encode(const std::string& bytes) {
    std::vector<char> text(bytes.size() * 4 / 3 + 4, '?');
    unsigned chars = Base64Encode(bytes.data(), (unsigned)bytes.size(), text.data(), (unsigned)text.size());
    EXPECT_EQ(chars, strlen(text.data()) + 1);
    return text.data();
}

static std::string Decode(const std::string& text) {
    std::vector<char> bytes(text.size() * 3 / 4 + 3);
    unsigned got = Base64Decode(text.data(), (unsigned)text.size(), bytes.data(), (unsigned)bytes.size());
    return std::string(bytes.data(), got);
}

TEST(Base64, StandardVectors) {
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {"abc", "YWJj"},
        {std::string("\xFB\xFF\xBF", 3), "+/+/"},
        {std::string("\0\0", 2), "AAA="},
    };
    for (const auto& [bytes, text] : cases) {
        EXPECT_EQ(Encode(bytes), text);
        EXPECT_EQ(Decode(text), bytes) << text;
    }
}

TEST(Base64, DecodingEndsAtPaddingOrAForeignCharacter) {
    const std::pair<std::string, std::string> cases[] = {
        {"YWI=", "ab"},
        {"YQ==", "a"},
        {"YQ==YWJj", "a"},          // nothing after the padding
        {"YWJjYQ", "abc"},          // a tail shorter than a group is ignored
        {"+-+-", "\xFB\xFF\xBF"},   // "-" stands for "/"
        {"YW*j", "a"},
        {"Y*Jj", ""},
        {"YWJ\xC3", "ab"},          // beyond 7-bit ASCII
        {"YWJj\nYWJj", "abc"},
        {"=WJj", ""},
    };
    for (const auto& [text, bytes] : cases)
        EXPECT_EQ(Decode(text), bytes) << text;
}

TEST(Base64, RandomBytesRoundTrip) {
    std::mt19937 random(4648);
    for (unsigned length = 0; length < 100; ++length) {
        std::string bytes(length, 0);
        for (char& ch : bytes)
            ch = (char)random();
        std::string text = Encode(bytes);
        EXPECT_EQ(text.size(), (length + 2) / 3 * 4);
        EXPECT_EQ(Decode(text), bytes);
    }
}

TEST(Base64, BuffersBelowTheirSizesStop) {
    char text[8];
    EXPECT_ASSERT(Base64Encode("abcd", 4, text, 8), "destChars >= (uint64_t)bytes * 4 / 3 + 4");
    uint8_t bytes[5];
    EXPECT_ASSERT(Base64Decode("YWJjYWJj", 8, bytes, 5), "destBytes >= (uint64_t)chars * 3 / 4 + 3");
}
