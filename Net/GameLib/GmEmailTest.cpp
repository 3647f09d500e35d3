#include "Net/GameLib/GmEmail.h"

#include "Tests/Support/TestSupport.h"

#include <string>

TEST(GmEmail, Addresses) {
    struct Case {
        std::u16string src;
        unsigned flags;
        unsigned result;
        std::u16string dst;
    };
    const Case cases[] = {
        {u"ann.lee@example.com", 0, 0, u"ann.lee@example.com"},
        {u"Ann.Lee@Example.COM", 0, 0, u"ann.lee@example.com"},
        {u"a+tag_1-x@mail.example2.org", 0, 0, u"a+tag_1-x@mail.example2.org"},
        {u"@example.com", 0, 27, u"@example.com"},
        {u"ann@example", 0, 27, u"ann@example"},
        {u"ann@example", GM_EMAIL_FLAG_NO_DOT, 0, u"ann@example"},
        {u"ann lee@example.com", 0, 28, u"ann#lee@example.com"},
        {u"ann@@example.com", 0, 28, u"ann@#example.com"},
        {u"ann@ex@ample.com", 0, 28, u"ann@ex#ample.com"},
        {u"ann..lee@example.com", 0, 28, u"ann.#lee@example.com"},
        {u"ann@.example.com", 0, 28, u"ann@#example.com"},
        {u"ann@ex+ample.com", 0, 28, u"ann@ex#ample.com"},
        {u"ann@example.com.", 0, 28, u"ann@example.com#"},
        {u"ann@example.com_", 0, 28, u"ann@example.com#"},
        {u"ann;x\\example.com", GM_EMAIL_FLAG_EXTRA_CHARS, 0, u"ann;x\\example.com"},
        {u"ann;x@example.com", 0, 28, u"ann#x@example.com"},
        {u"", 0, 27, u""},
    };
    for (const Case& c : cases) {
        char16_t dst[64];
        EXPECT_EQ(GmEmailCheckCopy(dst, c.src.c_str(), 64, c.flags), c.result) << std::string(c.src.begin(), c.src.end());
        EXPECT_EQ(std::u16string(dst), c.dst) << std::string(c.src.begin(), c.src.end());
    }
}

TEST(GmEmail, TooLongIsCutAndTerminated) {
    char16_t dst[8];
    EXPECT_EQ(GmEmailCheckCopy(dst, u"a@b.cdefgh", 8, 0), 30u);
    EXPECT_EQ(std::u16string(dst), u"a@b.cde");
    EXPECT_EQ(GmEmailCheckCopy(dst, u"a@b.cde", 8, 0), 0u);  // exactly fits with its terminator
}

TEST(GmEmail, CharacterSet) {
    for (char16_t c : std::u16string(u"+-.0123456789@_abcdefghijklmnopqrstuvwxyz"))
        EXPECT_TRUE(ValidateEmailChar(c, 0)) << (char)c;
    for (char16_t c : std::u16string(u" A!#$%&'*/=?^`{|}~;\\\u00e9"))
        EXPECT_FALSE(ValidateEmailChar(c, 0)) << (unsigned)c;
    EXPECT_TRUE(ValidateEmailChar(u';', GM_EMAIL_FLAG_EXTRA_CHARS));
    EXPECT_TRUE(ValidateEmailChar(u'\\', GM_EMAIL_FLAG_EXTRA_CHARS));
}
