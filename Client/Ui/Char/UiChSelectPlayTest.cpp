// The selection screen's Play decision, play record and delete bookkeeping over the network
// client's real character list and the real preferences.

#include "Client/Ui/Char/UiChSelectPlay.h"

#include "Client/Char/CharData.h"
#include "Client/Pref/PrApi.h"
#include "Client/Pref/PrConst.h"
#include "Client/Pref/PrTestContext.h"
#include "Tests/Support/TestCharEntry.h"
#include "Tests/Support/TestLogLines.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

class UiChSelectPlayTest : public prtest::PrefFixture {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(prtest::PrefFixture::SetUp());
        GcCharListClear();
        m_log.Read();
    }
    void TearDown() override {
        GcCharListClear();
        prtest::PrefFixture::TearDown();
    }
    static void Add(const char16_t* name, uint32_t playStatus = 0, uint32_t state = 0) {
        TestCharEntry e;
        e.name = name;
        e.playStatus = playStatus;
        e.state = state;
        e.key0 = name[0];
        e.summary = TestCharSummary(CharDataAppearanceMake(3, 2), 1);
        ASSERT_TRUE(TestCharEntryAdd(e));
    }
    std::vector<std::u16string> Order(unsigned slots) {
        std::vector<UiChListItem> items;
        unsigned n = 0;
        Run([&] {
            UiChSelectBuildList(slots, &items, &n);
            UiChSelectSort(UI_CH_SORT_SLOT_ORDER, &items);
        });
        std::vector<std::u16string> names;
        for (const UiChListItem& item : items)
            names.push_back(item.entry.name);
        return names;
    }

    TestLogLines m_log;
};

TEST_F(UiChSelectPlayTest, PlayStatusAndTheCurrentCharacterDecideTheStep) {
    Add(u"Abel");
    Add(u"Rena", UI_CH_PLAY_STATUS_RENAME);
    Add(u"Err", 42);
    // No current character in this session: every playable one is asked for first.
    struct Case {
        const char16_t* name;
        UiChPlayStep step;
        uint32_t error;
    } cases[] = {
        {u"Abel", UI_CH_PLAY_SELECT_FIRST, 0},
        {u"Rena", UI_CH_PLAY_RENAME, 0},
        {u"Err", UI_CH_PLAY_ERROR, 42},
        {u"Gone", UI_CH_PLAY_SELECT_FIRST, 0},  // no entry reads as an all-zero one
    };
    for (const Case& c : cases) {
        uint32_t error = 99;
        EXPECT_EQ(UiChSelectDecidePlay(c.name, &error), c.step);
        EXPECT_EQ(error, c.error);
    }
}

TEST_F(UiChSelectPlayTest, ThePlayRecordCarriesTheEntryAndTheStatus) {
    Add(u"Abel");
    UiChPlayRecord record;
    ASSERT_TRUE(UiChSelectMakePlayRecord(u"Abel", 3, &record));
    EXPECT_EQ(record.key[0], (uint32_t)u'A');
    EXPECT_EQ(std::u16string(record.name), u"Abel");
    EXPECT_EQ(record.summaryBytes, (uint32_t)TestCharSummary(CharDataAppearanceMake(3, 2), 1).size());
    EXPECT_EQ(record.friendStatus, 3u);

    // The list changed under the screen: nothing to enter, and no stop.
    EXPECT_FALSE(UiChSelectMakePlayRecord(u"Bryn", 0, &record));
    EXPECT_EQ(m_log.ReadErrors(), std::vector<std::string>{"Play: no character entry for 'Bryn': ignored"});

    TestCharEntry big;
    big.name = u"Big";
    big.summary = "12345678";
    big.summaryBytes = 200;
    ASSERT_TRUE(TestCharEntryAdd(big));
    ASSERT_TRUE(UiChSelectMakePlayRecord(u"Big", 0, &record));
    EXPECT_EQ(record.summaryBytes, 0u) << "a byte count beyond the entry is no summary";
}

TEST_F(UiChSelectPlayTest, ADeletedCharacterLeavesTheOthersInTheirSlots) {
    Add(u"Abel");
    Add(u"Bryn");
    Add(u"Cora");
    // Abel in slot 2, Bryn in 0, Cora in 3.
    Run([] {
        const char16_t order[] = {(char16_t)(3 | 1 << 8), 4, 0};
        PrefSetString(PREF_STRING_SLOT_ORDER, order);
    });
    ASSERT_EQ(Order(4), (std::vector<std::u16string>{u"Bryn", u"", u"Abel", u"Cora"}));
    // The network client marks the deleted entry before the result arrives.
    Add(u"Abel", 0, 3600);
    bool forgotten = false;
    Run([&] { forgotten = UiChSelectForgetCharacter(u"Abel", 4); });
    EXPECT_TRUE(forgotten);
    EXPECT_EQ(Order(4), (std::vector<std::u16string>{u"Bryn", u"", u"", u"Cora"}));

    Run([&] { forgotten = UiChSelectForgetCharacter(u"Nobody", 4); });
    EXPECT_FALSE(forgotten);
    EXPECT_EQ(m_log.ReadErrors(),
              std::vector<std::string>{"Delete result for a character not listed 'Nobody': ignored"});
    EXPECT_EQ(Order(4), (std::vector<std::u16string>{u"Bryn", u"", u"", u"Cora"}));
}

}  // namespace
