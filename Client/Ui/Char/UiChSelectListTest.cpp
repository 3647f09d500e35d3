// The selection screen's working list over the network client's real character list and the
// real preferences: which entries are listed, the three orders, and the player's stored slot
// order read, repaired and written back.

#include "Client/Ui/Char/UiChSelectList.h"

#include "Client/Char/CharData.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Pref/PrTestContext.h"
#include "Tests/Support/TestCharEntry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The preferences run in their own event context; the list is read there too.
class UiChSelectListTest : public prtest::PrefFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(prtest::PrefFixture::SetUp());
        GcCharListClear();
    }
    void TearDown() override {
        GcCharListClear();
        prtest::PrefFixture::TearDown();
    }
    static void Add(const char16_t* name, bool pvp = false, uint32_t state = 0) {
        TestCharEntry e;
        e.name = name;
        e.state = state;
        e.summary = TestCharSummary(CharDataAppearanceMake(3, 2), pvp ? 0 : 1, pvp);
        ASSERT_TRUE(TestCharEntryAdd(e));
    }
    static std::vector<std::u16string> Names(const std::vector<UiChListItem>& items) {
        std::vector<std::u16string> names;
        for (const UiChListItem& item : items)
            names.push_back(item.entry.name);
        return names;
    }
    // The stored order's bytes up to the first zero.
    std::vector<int> StoredOrder() {
        std::u16string stored;
        Run([&] {
            const char16_t* s = PrefGetString(PREF_STRING_SLOT_ORDER);
            stored = s ? s : u"";
        });
        std::vector<int> bytes;
        const char16_t* s = stored.c_str();
        for (unsigned i = 0; s && s[i]; ++i) {
            for (int b : {s[i] & 0xff, s[i] >> 8}) {
                if (!b)
                    return bytes;
                bytes.push_back(b);
            }
        }
        return bytes;
    }
    void StoreOrder(const std::vector<uint8_t>& bytes) {
        std::u16string s;
        for (size_t i = 0; i < bytes.size(); i += 2)
            s.push_back((char16_t)(bytes[i] | (i + 1 < bytes.size() ? bytes[i + 1] << 8 : 0)));
        Run([&] { PrefSetString(PREF_STRING_SLOT_ORDER, s.c_str()); });
    }
    std::vector<UiChListItem> List(unsigned slots, int32_t mode, unsigned* count = nullptr) {
        std::vector<UiChListItem> items;
        unsigned n = 0;
        Run([&] {
            UiChSelectBuildList(slots, &items, &n);
            UiChSelectSort(mode, &items);
        });
        if (count)
            *count = n;
        return items;
    }
};

TEST_F(UiChSelectListTest, ListedEntriesByNameThenEmptySlots) {
    Add(u"Cora");
    Add(u"Abel");
    Add(u"Being Deleted", false, 1);
    Add(u"Bryn");
    unsigned count = 0;
    std::vector<UiChListItem> items = List(5, UI_CH_SORT_NAME, &count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(Names(items), (std::vector<std::u16string>{u"Abel", u"Bryn", u"Cora", u"", u""}));

    // More characters than slots (the account lost slots): every one is still listed.
    items = List(2, UI_CH_SORT_NAME, &count);
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(items.size(), 3u);
}

TEST_F(UiChSelectListTest, PvpCharactersComeFirstInModeTwo) {
    Add(u"Dara");
    Add(u"Zed", true);
    Add(u"Abel");
    Add(u"Mia", true);
    TestCharEntry unreadable;
    unreadable.name = u"Able";
    unreadable.summary = TestCharSummary(0, 1, true);
    unreadable.summaryBytes = 70;  // more than an entry holds: not read
    ASSERT_TRUE(TestCharEntryAdd(unreadable));
    EXPECT_EQ(Names(List(6, UI_CH_SORT_PVP_FIRST)),
              (std::vector<std::u16string>{u"Mia", u"Zed", u"Abel", u"Dara", u"Able", u""}));
    EXPECT_EQ(Names(List(6, UI_CH_SORT_NAME)),
              (std::vector<std::u16string>{u"Abel", u"Able", u"Dara", u"Mia", u"Zed", u""}));
}

TEST_F(UiChSelectListTest, TheStoredSlotOrderPlacesTheCharacters) {
    Add(u"Abel");
    Add(u"Bryn");
    Add(u"Cora");
    // Abel in slot 2, Bryn in slot 0, Cora in slot 3.
    StoreOrder({3, 1, 4});
    std::vector<UiChListItem> items = List(4, UI_CH_SORT_SLOT_ORDER);
    EXPECT_EQ(Names(items), (std::vector<std::u16string>{u"Bryn", u"", u"Abel", u"Cora"}));
    EXPECT_EQ(StoredOrder(), (std::vector<int>{3, 1, 4})) << "a sound order is not written again";
}

TEST_F(UiChSelectListTest, ABrokenSlotOrderIsRepairedAndSaved) {
    Add(u"Abel");
    Add(u"Bryn");
    Add(u"Cora");
    Add(u"Dara");
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        std::vector<std::u16string> order;
        std::vector<int> saved;
    } cases[] = {
        // Bryn repeats Abel's slot 1 and Cora's 9 is beyond the list: both take the lowest free.
        {"a duplicate and an out-of-range slot", {2, 2, 9, 5},
         {u"Bryn", u"Abel", u"Cora", u"", u"Dara"}, {2, 1, 3, 5}},
        {"nothing stored: name order, nothing to repair", {}, {u"Abel", u"Bryn", u"Cora", u"Dara", u""}, {}},
        // A signed byte: 0x80 - 1 is far beyond the list.
        {"a negative byte", {0x80, 1}, {u"Bryn", u"Abel", u"Cora", u"Dara", u""}, {2, 1, 3, 4}},
    };
    for (const Case& c : cases) {
        StoreOrder(c.stored);
        EXPECT_EQ(Names(List(5, UI_CH_SORT_SLOT_ORDER)), c.order) << c.name;
        EXPECT_EQ(StoredOrder(), c.saved) << c.name;
        EXPECT_EQ(Names(List(5, UI_CH_SORT_SLOT_ORDER)), c.order) << c.name << ": the saved order reads back";
    }
}

TEST_F(UiChSelectListTest, EntriesAreFoundByNameAndTheirSummariesRead) {
    TestCharEntry e;
    e.name = u"A Name Longer Than Nineteen";
    e.playStatus = UI_CH_PLAY_STATUS_RENAME;
    e.key0 = 0x1234;
    e.summary = TestCharSummary(CharDataAppearanceMake(3, 5), 2, false, 15);
    ASSERT_TRUE(TestCharEntryAdd(e));
    UiChEntry found = UiChEntryFind(u"A Name Longer Than ");  // as stored: 19 units
    EXPECT_EQ(UiChNameCompare(found.name, u"A Name Longer Than "), 0);
    EXPECT_EQ(found.playStatus, UI_CH_PLAY_STATUS_RENAME);
    EXPECT_EQ(found.key[0], 0x1234u);
    UiChSummary summary;
    ASSERT_TRUE(UiChEntryReadSummary(found, &summary));
    EXPECT_EQ(UiChSummaryGetProfession(summary), 5u);
    EXPECT_EQ(summary.level, 15u);

    UiChEntry missing = UiChEntryFind(u"Nobody");
    EXPECT_EQ(missing.name[0], 0);
    EXPECT_EQ(missing.state, 0u);
    found.summaryBytes = 65;
    EXPECT_FALSE(UiChEntryReadSummary(found, &summary));
    EXPECT_EQ(summary.chapter, 1);
}

}  // namespace
