#include "Base/Services/StrList.h"

#include "Tests/Support/TestSupport.h"

#include <string.h>

TEST(StrList, WalksTerminatedStrings) {
    const char block[] = "one\0\0three\0tail";  // "tail" has no terminator inside the block
    const char* cursor = block;
    const char* end = block + sizeof(block) - 1;
    EXPECT_STREQ(StrListNextA(&cursor, end), "one");
    EXPECT_STREQ(StrListNextA(&cursor, end), "");
    EXPECT_STREQ(StrListNextA(&cursor, end), "three");
    const char* before = cursor;
    EXPECT_EQ(StrListNextA(&cursor, end), nullptr);
    EXPECT_EQ(cursor, before);

    const char16_t wide[] = u"ab\0c";
    const char16_t* w = wide;
    const char16_t* wend = wide + 5;  // includes the literal's own terminator
    EXPECT_EQ(StrListNext(&w, wend), wide);
    EXPECT_EQ(w, wide + 3);
    EXPECT_EQ(StrListNext(&w, wend), wide + 3);
    EXPECT_EQ(StrListNext(&w, wend), nullptr);
    EXPECT_EQ(w, wend);
}

TEST(StrList, CopyWords) {
    const uint32_t src[] = {1, 0xFFFFFFFF, 3};
    uint32_t dst[4] = {9, 9, 9, 9};
    MemCopyWords(dst, src, 3);
    EXPECT_EQ(memcmp(dst, src, sizeof(src)), 0);
    EXPECT_EQ(dst[3], 9u);
}
