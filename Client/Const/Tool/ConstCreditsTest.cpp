#include "Client/Const/Tool/ConstCredits.h"

#include "Tests/Support/TestSupport.h"

static unsigned CountPage(int32_t page) {
    unsigned cursor = 0;
    unsigned count = 0;
    while (const ConstCreditsRow* row = ConstCreditsNext(page, &cursor)) {
        EXPECT_EQ(row->page, page);
        ++count;
    }
    return count;
}

TEST(ConstCredits, AWalkReturnsTheRowsOfOnePage) {
    unsigned cursor = 0;
    const ConstCreditsRow* first = ConstCreditsNext(3, &cursor);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->page, 3);
    EXPECT_EQ(cursor, 42u);
    const ConstCreditsRow* second = ConstCreditsNext(3, &cursor);
    EXPECT_EQ(second, first + 1);
    EXPECT_EQ(cursor, 43u);

    EXPECT_EQ(CountPage(2), 41u);
    EXPECT_EQ(CountPage(3), 85u);
    EXPECT_EQ(CountPage(4), 83u);
}

TEST(ConstCredits, APageWithoutRowsEndsAtOnce) {
    for (int32_t page : {1, 5, -1, 0x7FFFFFFF}) {
        unsigned cursor = 0;
        EXPECT_EQ(ConstCreditsNext(page, &cursor), nullptr) << page;
    }
    // Once the last row of page 4 is taken, nothing follows.
    unsigned cursor = 0;
    while (ConstCreditsNext(4, &cursor)) {
    }
    EXPECT_EQ(cursor, 209u);
    EXPECT_EQ(ConstCreditsNext(4, &cursor), nullptr);
}
