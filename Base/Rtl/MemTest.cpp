#include "Base/Rtl/Mem.h"

#include "Tests/Support/TestSupport.h"

#include <memory>

TEST(Mem, CompareByFirstDifferingUnsignedByte) {
    struct Case {
        const char* a;
        const char* b;
        size_t bytes;
        int expected;
    };
    const Case cases[] = {
        {"abcdefgh", "abcdefgh", 8, 0},
        {"abcdefgh", "abcdefgX", 8, 1},    // 'h' > 'X'
        {"abcd\x80xyz", "abcd\x7fxyz", 8, 1}, // unsigned: 0x80 > 0x7f
        {"\x01", "\xff", 1, -1},
        {"abcdefgh", "abcdefgX", 7, 0},    // difference outside the range
        {"ab", "ac", 0, 0},
        {"abXdefgh", "abYdefgh", 8, -1},   // differs inside the first word
    };
    for (const Case& c : cases)
        EXPECT_EQ(MemCmp(c.a, c.b, c.bytes), c.expected) << c.a << " vs " << c.b << " over " << c.bytes;
}

TEST(Mem, NewAndDeleteUseTheClientHeap) {
    auto* values = new int[100];
    EXPECT_GE(MemSize(values), 100 * sizeof(int));
    delete[] values;

    struct alignas(64) Wide {
        char bytes[64];
    };
    auto wide = std::make_unique<Wide>();
    EXPECT_EQ((uintptr_t)wide.get() % 64, 0u);
}

TEST(Mem, EmptyRangesMayBeNull) {
    MemCopy(nullptr, nullptr, 0);
    MemZero(nullptr, 0);
    MemSet(nullptr, 1, 0);
    EXPECT_EQ(MemCmp(nullptr, nullptr, 0), 0);
}
