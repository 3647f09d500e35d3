#include "Base/Os/Linux/Exe/OsRandom.h"

#include "Tests/Support/TestSupport.h"

#include <string.h>

TEST(OsRandom, FillsLargeAndEmptyBuffers) {
    static uint8_t a[100000], b[100000];
    ASSERT_TRUE(OsRandomBytes(a, sizeof(a)));
    ASSERT_TRUE(OsRandomBytes(b, sizeof(b)));
    EXPECT_NE(memcmp(a, b, sizeof(a)), 0);
    unsigned zeros = 0;
    for (uint8_t v : a)
        zeros += !v;
    EXPECT_LT(zeros, 1000u);  // about 390 expected
    EXPECT_TRUE(OsRandomBytes(nullptr, 0));
}
