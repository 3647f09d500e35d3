#include "Base/Rtl/Guid.h"

#include "Base/Rtl/Mem.h"

#include "Tests/Support/TestSupport.h"

#include <string>

static const Guid SAMPLE = {0x12345678, 0x9ABC, 0xDEF0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF}};

TEST(Guid, TextRoundTrip) {
    char16_t text[GUID_TEXT_CHARS];
    EXPECT_EQ(GuidToString(&SAMPLE, text, GUID_TEXT_CHARS), 36u);
    EXPECT_EQ(std::u16string(text), u"12345678-9ABC-DEF0-0123-456789ABCDEF");

    char narrow[GUID_TEXT_CHARS];
    for (unsigned i = 0; i < GUID_TEXT_CHARS; ++i)
        narrow[i] = (char)text[i];
    Guid back;
    EXPECT_TRUE(GuidFromString(&back, narrow));
    EXPECT_EQ(MemCmp(&back, &SAMPLE, sizeof(Guid)), 0);

    EXPECT_EQ(GuidToString(&SAMPLE, text, 9), 8u);
    EXPECT_EQ(std::u16string(text), u"12345678");
}

TEST(Guid, ParsingAcceptsCaseAPrefixAndDashesAnywhere) {
    struct Case {
        const char* text;
        bool ok;
    };
    const Case cases[] = {
        {"12345678-9abc-def0-0123-456789abcdef", true},
        {"0x123456789ABCDEF00123456789ABCDEF", true},
        {"1234-5678-9ABC-DEF0-0123-4567-89AB-CDEF", true},
        {"123456789ABCDEF00123456789ABCDEF trailing", true},
        {"{12345678-9ABC-DEF0-0123-456789ABCDEF}", false},  // a brace is neither digit nor separator
        {"12345678-9ABC-DEF0-0123-456789ABCDE", false},     // one digit short
        {"12345678-9ABC-DEF0-0123-456789ABCDEG", false},
        {"12345678 9ABC-DEF0-0123-456789ABCDEF", false},
        {"0X123456789ABCDEF00123456789ABCDEF", false},
        {"", false},
    };
    for (const Case& c : cases) {
        Guid guid;
        MemSet(&guid, 0xFF, sizeof(guid));
        EXPECT_EQ(GuidFromString(&guid, c.text), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(MemCmp(&guid, &SAMPLE, sizeof(Guid)), 0) << c.text;
        } else {
            const Guid zero = {};
            EXPECT_EQ(MemCmp(&guid, &zero, sizeof(Guid)), 0) << c.text;
        }
    }
}
