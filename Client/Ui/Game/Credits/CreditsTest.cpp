// The credits' decisions: a chapter's rows, where each name of a list goes (two columns, the
// single-column fallback, lists longer than their codes) and the roll's end.

#include "Client/Ui/Game/Credits/Credits.h"

#include <gtest/gtest.h>

namespace {

TEST(CreditsTest, ChaptersWithoutCreditsHaveNoRows) {
    struct Case {
        int32_t chapter;
        size_t rows;
    } cases[] = {{1, 0}, {2, 41}, {3, 85}, {4, 83}, {5, 0}};
    for (const Case& c : cases) {
        std::vector<const ConstCreditsRow*> rows = CreditsGetChapterRows(c.chapter);
        EXPECT_EQ(rows.size(), c.rows) << c.chapter;
        for (const ConstCreditsRow* row : rows)
            EXPECT_EQ(row->page, c.chapter);
    }
}

TEST(CreditsTest, NamesTakeTheirCodesAndColumns) {
    struct Case {
        uint32_t first;
        std::u16string list;
        bool hasSingle;
        std::vector<uint32_t> codes;
        std::vector<unsigned> columns;
    } cases[] = {
        {CREDITS_CHILD_SINGLE_FIRST, u"Ann;Bo;Cy", true, {2, 3, 4}, {0, 0, 0}},
        // An odd two-column list leaves its last name in the left column.
        {CREDITS_CHILD_DOUBLE_FIRST, u"Ann;Bo;Cy", true, {0x1000003, 0x1000004, 0x1000005}, {0, 1, 0}},
        // No single list and an empty first name: the names go into the single column.
        {CREDITS_CHILD_DOUBLE_FIRST, u";Bo;Cy", false, {2, 3, 4}, {0, 0, 0}},
        {CREDITS_CHILD_DOUBLE_FIRST, u";Bo", true, {0x1000003, 0x1000004}, {0, 1}},
        {CREDITS_CHILD_SINGLE_FIRST, u"", true, {2}, {0}},
    };
    for (const Case& c : cases) {
        std::vector<CreditsName> placed = CreditsPlaceNames(c.first, c.list, c.hasSingle);
        std::vector<uint32_t> codes;
        std::vector<unsigned> columns;
        for (const CreditsName& n : placed) {
            codes.push_back(n.childCode);
            columns.push_back(CreditsColumnOf(n.childCode));
        }
        EXPECT_EQ(codes, c.codes) << std::string(c.list.begin(), c.list.end());
        EXPECT_EQ(columns, c.columns) << std::string(c.list.begin(), c.list.end());
    }
    std::vector<CreditsName> placed = CreditsPlaceNames(CREDITS_CHILD_SINGLE_FIRST, u"Ann;Bo", true);
    EXPECT_EQ(placed[1].name, u"Bo");
}

TEST(CreditsTest, AListLongerThanItsCodesKeepsTheFirstNames) {
    std::vector<CreditsName> placed = CreditsPlaceNames(CREDITS_CHILD_SINGLE_FIRST, u"a;b;c;d;e", true, 5);
    ASSERT_EQ(placed.size(), 3u);
    EXPECT_EQ(placed.back().name, u"c");
    EXPECT_EQ(placed.back().childCode, 4u);
}

TEST(CreditsTest, ARollEndsWhenItHasPassed) {
    // A 500-unit list in a 700-unit view: (700 + 500) / 16 = 75 s.
    CreditsRoll roll;
    CreditsRollStart(&roll, 1000);
    CreditsRollLayout(&roll, 700, 500);
    uint32_t now = 1000;
    for (; now < 1000 + 74900; now += 100)
        ASSERT_TRUE(CreditsRollStep(&roll, now)) << now;
    EXPECT_TRUE(CreditsRollStep(&roll, 1000 + 75000));
    EXPECT_NEAR(roll.offset, 1200.0f, 0.01f);
    EXPECT_FALSE(CreditsRollStep(&roll, 1000 + 75100));
}

}  // namespace
