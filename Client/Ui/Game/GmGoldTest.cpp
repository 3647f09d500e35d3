// Money as the interface shows and edits it: the platinum split, affordability, the storage
// limits and the gold edit's rules for limits, typing, spinners and its printed fields.

#include "Client/Ui/Game/GmGold.h"

#include <gtest/gtest.h>
#include <string>
#include <utility>
#include <vector>

namespace {

std::u16string Field(const GmGoldEditState& e, GmGoldField f) { return e.text[f]; }

TEST(GmGoldTest, SplitsAnAmountIntoPlatinumAndGold) {
    struct Case {
        uint32_t amount, style, platinum, gold;
        bool showPlatinum;
    } cases[] = {
        {1234567, 0, 1234, 567, true},
        {999, 0, 0, 999, false},
        {999, GOLD_STYLE_SHOW_PLATINUM, 0, 999, true},
        {1000, 0, 1, 0, true},
        {0, 0, 0, 0, false},
        {UINT32_MAX, 0, 4294967, 295, true},
        // A label shows the amount whole, as gold.
        {1234567, GOLD_STYLE_LABEL | GOLD_STYLE_SHOW_PLATINUM, 0, 1234567, false},
    };
    for (const Case& c : cases) {
        GmGoldSplit s = GmGoldSplitAmount(c.amount, c.style);
        EXPECT_EQ(s.platinum, c.platinum) << c.amount;
        EXPECT_EQ(s.gold, c.gold) << c.amount;
        EXPECT_EQ(s.showPlatinum, c.showPlatinum) << c.amount << " style " << c.style;
    }
    EXPECT_EQ(GmGoldAffordColor(99, 100), GOLD_COLOR_NOT_AFFORDABLE);
    EXPECT_EQ(GmGoldAffordColor(100, 100), GOLD_COLOR_NORMAL);
}

TEST(GmGoldTest, StorageLimits) {
    struct Case {
        uint32_t character, storage, deposit, withdraw;
    } cases[] = {
        {99950, 500, 99950, 50},
        {100000, 500, 100000, 0},
        {150000, 500, 150000, 0},  // over the carrying limit: nothing comes out
        {30, 1000000, 0, 99970},
        {5000, 999000, 1000, 95000},
        {0, 0, 0, 0},
        {UINT32_MAX, UINT32_MAX, 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GmGoldMaxDeposit(c.character, c.storage), c.deposit) << c.character << " " << c.storage;
        EXPECT_EQ(GmGoldMaxWithdraw(c.character, c.storage), c.withdraw) << c.character << " " << c.storage;
    }
}

GmGoldEditState Edit(uint32_t value, uint32_t maximum, uint32_t minimum = 0) {
    GmGoldEditState e;
    e.maximum = maximum;
    e.minimum = minimum;
    e.value = GmGoldEditClamp(e, value);
    GmGoldEditRefresh(&e, true);
    return e;
}

TEST(GmGoldTest, EditLimitsClampTheValue) {
    GmGoldEditState e = Edit(0, 100000);
    EXPECT_TRUE(GmGoldEditSetValue(&e, 250000));
    EXPECT_EQ(e.value, 100000u);
    EXPECT_TRUE(GmGoldEditSetMax(&e, 5000));
    EXPECT_EQ(e.value, 5000u);
    EXPECT_FALSE(GmGoldEditSetValue(&e, 5000));
    // A minimum above the maximum wins.
    EXPECT_TRUE(GmGoldEditSetMin(&e, 7000));
    EXPECT_EQ(e.value, 7000u);
    EXPECT_EQ(Field(e, GM_GOLD_FIELD_PLATINUM), u"7");
    EXPECT_EQ(Field(e, GM_GOLD_FIELD_GOLD), u"0");
}

TEST(GmGoldTest, AnyThirtyTwoBitMaximumPrintsIntoTheFields) {
    // A seven-digit platinum count once overflowed a five-character field.
    GmGoldEditState e = Edit(0, 0);
    GmGoldEditSetMax(&e, UINT32_MAX);
    GmGoldEditSetValue(&e, UINT32_MAX);
    EXPECT_EQ(Field(e, GM_GOLD_FIELD_PLATINUM), u"4294967");
    EXPECT_EQ(Field(e, GM_GOLD_FIELD_GOLD), u"295");
    // A step up that wraps becomes the maximum: unchanged here.
    EXPECT_FALSE(GmGoldEditSpin(&e, GM_GOLD_FIELD_GOLD, true));
    EXPECT_EQ(e.value, UINT32_MAX);
}

TEST(GmGoldTest, TypingIntoAField) {
    struct Case {
        uint32_t value, maximum, minimum;
        GmGoldField field;
        const char16_t* typed;
        bool changed;
        uint32_t result;
        const char16_t* platinum;
        const char16_t* gold;
    } cases[] = {
        {12345, 100000, 0, GM_GOLD_FIELD_PLATINUM, u"150", false, 12345, u"12", u"345"},  // refused, restored
        {12345, 100000, 0, GM_GOLD_FIELD_PLATINUM, u"99", true, 99345, u"99", u"345"},
        {12345, 100000, 0, GM_GOLD_FIELD_GOLD, u"7", true, 12007, u"12", u"7"},
        {12345, 100000, 0, GM_GOLD_FIELD_GOLD, u"", true, 12000, u"12", u"0"},
        {12345, 100000, 12100, GM_GOLD_FIELD_GOLD, u"7", false, 12345, u"12", u"345"},  // below the minimum
        {0, UINT32_MAX, 0, GM_GOLD_FIELD_PLATINUM, u"99999999999", false, 0, u"0", u"0"},
    };
    for (const Case& c : cases) {
        GmGoldEditState e = Edit(c.value, c.maximum, c.minimum);
        // What was typed stands in the field until the edit rewrites it.
        std::u16string typed = c.typed;
        typed.resize(GM_GOLD_PLATINUM_CHARS - 1 < typed.size() ? GM_GOLD_PLATINUM_CHARS - 1 : typed.size());
        std::copy(typed.begin(), typed.end(), e.text[c.field]);
        e.text[c.field][typed.size()] = 0;
        EXPECT_EQ(GmGoldEditType(&e, c.field, c.typed), c.changed) << c.value;
        EXPECT_EQ(e.value, c.result) << c.value;
        EXPECT_EQ(Field(e, GM_GOLD_FIELD_PLATINUM), c.platinum) << c.value;
        EXPECT_EQ(Field(e, GM_GOLD_FIELD_GOLD), c.gold) << c.value;
    }
}

TEST(GmGoldTest, Spinners) {
    struct Case {
        uint32_t value, maximum;
        GmGoldField field;
        bool up, changed;
        uint32_t result;
    } cases[] = {
        {99500, 100000, GM_GOLD_FIELD_PLATINUM, true, true, 100000},
        {99500, 100000, GM_GOLD_FIELD_GOLD, true, true, 99501},
        {500, 100000, GM_GOLD_FIELD_PLATINUM, false, false, 500},  // would go below 0
        {1500, 100000, GM_GOLD_FIELD_PLATINUM, false, true, 500},
        {0, 100000, GM_GOLD_FIELD_GOLD, false, false, 0},
        {UINT32_MAX - 10, UINT32_MAX - 5, GM_GOLD_FIELD_PLATINUM, true, true, UINT32_MAX - 5},
    };
    for (const Case& c : cases) {
        GmGoldEditState e = Edit(c.value, c.maximum);
        EXPECT_EQ(GmGoldEditSpin(&e, c.field, c.up), c.changed) << c.value;
        EXPECT_EQ(e.value, c.result) << c.value;
    }
}

TEST(GmGoldTest, RecomputedMaximumNotifiesTheParent) {
    using Seen = std::vector<std::pair<uint32_t, uint32_t>>;
    auto record = [](void* user, uint32_t code, uint32_t data) { static_cast<Seen*>(user)->push_back({code, data}); };
    struct Case {
        uint32_t style, value, minimum, character, storage;
        Seen seen;
    } cases[] = {
        {GOLD_EDIT_STYLE_WITHDRAW, 80, 0, 99950, 500, {{7, 50}, {8, 50}}},
        {GOLD_EDIT_STYLE_WITHDRAW, 20, 0, 99950, 500, {{8, 50}}},
        {GOLD_EDIT_STYLE_DEPOSIT, 0, 100, 50, 0, {{7, 100}, {8, 50}, {9, 50}}},  // the minimum wins
        {GOLD_EDIT_STYLE_CHARACTER, 10, 0, 10, 0, {}},  // the maximum did not change
        {0, 10, 0, 5, 5, {}},                           // set only by message
    };
    for (const Case& c : cases) {
        GmGoldEditState e = Edit(c.value, c.value);
        e.style = c.style;
        e.minimum = c.minimum;
        Seen seen;
        GmGoldEditRecomputeMax(&e, c.character, c.storage, record, &seen);
        EXPECT_EQ(seen, c.seen) << "style " << c.style;
    }
}

TEST(GmGoldTest, RefreshRewritesOnlyChangedFields) {
    GmGoldEditState e = Edit(1234, 100000);
    EXPECT_EQ(GmGoldEditRefresh(&e, false), 0u);
    e.value = 1999;
    EXPECT_EQ(GmGoldEditRefresh(&e, false), 1u);
    e.value = 2999;
    EXPECT_EQ(GmGoldEditRefresh(&e, false), 2u);
    EXPECT_EQ(GmGoldEditRefresh(&e, true), 3u);
}

}  // namespace
