#include "Client/Const/Programmer/ConstChar.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

std::u16string Coded(uint32_t stringId) {
    TArray<char16_t> buffer{TEXT_BUFFER_GROWTH_STEP};
    TextEncodeString(&buffer, stringId);
    return std::u16string(buffer.Ptr(), buffer.Count() - 1);
}

class ConstCharTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown() override {
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

}  // namespace

TEST(ConstChar, TextTablesNameTheCharacterModel) {
    EXPECT_EQ(ConstCharGetConditionTextId(0), 24968u);
    EXPECT_EQ(ConstCharGetConditionTextId(8), 24984u);
    EXPECT_EQ(ConstCharGetDamagePrefixTextId(4), 2006u);
    EXPECT_EQ(ConstCharGetDamageTextId(4), 2019u);
    EXPECT_EQ(ConstCharGetDamagePrefixTextId(13), 2009u);
    EXPECT_EQ(ConstCharGetDamageTextId(11), 2018u);
    EXPECT_EQ(ConstCharGetFactionTextId(3), 95122u);
    EXPECT_EQ(ConstCharGetKindTextId(0), 2039u);
    EXPECT_EQ(ConstCharGetKindSlayingTextId(11), 2403u);
    EXPECT_EQ(ConstCharGetMissionMedalTextId(1), 33633u);
    EXPECT_EQ(ConstCharGetMissionMedalTextId(3), 33634u);
    EXPECT_EQ(ConstCharGetProfessionTextId(0), 2040u);
    EXPECT_EQ(ConstCharGetProfessionTextId(10), 31549u);
    EXPECT_EQ(ConstCharGetProfessionAbbrevTextId(8), 2057u);
    EXPECT_EQ(ConstCharGetProfessionAbbrevTextId(9), 31553u);
    EXPECT_EQ(ConstCharGetProfessionTextId3(9), 31556u);
    EXPECT_EQ(ConstCharGetProfessionTextId3(10), 34524u);
    const uint32_t chapters[CHAR_PROFESSIONS] = {0, 0, 0, 0, 0, 0, 0, 2, 2, 3, 3};
    for (unsigned profession = 0; profession < CHAR_PROFESSIONS; ++profession)
        EXPECT_EQ(ConstCharGetProfessionChapter(profession), chapters[profession]);
}

TEST(ConstChar, IndicesOutOfRangeStop) {
    EXPECT_ASSERT(ConstCharGetConditionTextId(9), "condition < arrsize(s_charCondition)");
    EXPECT_ASSERT(ConstCharGetDamagePrefixTextId(14), "damage < arrsize(s_charDamage)");
    EXPECT_ASSERT(ConstCharGetDamageTextId(14), "damage < arrsize(s_charDamage)");
    EXPECT_ASSERT(ConstCharGetFactionTextId(4), "faction < arrsize(s_charFaction)");
    EXPECT_ASSERT(ConstCharGetKindTextId(12), "kind < arrsize(s_charKind)");
    EXPECT_ASSERT(ConstCharGetKindSlayingTextId(12), "kind < arrsize(s_charKindSlaying)");
    EXPECT_ASSERT(ConstCharGetMissionMedalTextId(0), "missionMedal != CHAR_MISSION_MEDAL_NONE");
    EXPECT_ASSERT(ConstCharGetMissionMedalTextId(4), "missionMedal < arrsize(s_charMissionMedal)");
    EXPECT_ASSERT(ConstCharGetProfessionTextId(11), "profession < arrsize(s_charProfession)");
    EXPECT_ASSERT(ConstCharGetProfessionTextId3(11), "profession < arrsize(s_charProfession)");
    EXPECT_ASSERT(ConstCharGetProfessionAbbrevTextId(11), "profession < arrsize(s_charProfessionAbbrev)");
    EXPECT_ASSERT(ConstCharGetProfessionChapter(11), "profession < arrsize(s_profChapter)");
    EXPECT_ASSERT(ConstCharGetKindValue(8), "id < 8");
}

TEST(ConstChar, SmallFacts) {
    EXPECT_EQ(ConstCharGetKindValue(0), 28u);
    EXPECT_EQ(ConstCharGetKindValue(7), 35u);
    EXPECT_TRUE(ConstCharIsNonTag(0x6e6f6e63));
    EXPECT_TRUE(ConstCharIsNonTag(0x6e6f6e6e));
    EXPECT_FALSE(ConstCharIsNonTag(0x636e6f6e));
    EXPECT_FALSE(ConstCharIsNonTag(0));
}

TEST_F(ConstCharTest, WeeklyRotationsFollowTheWeek) {
    TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
    struct Case {
        uint32_t minutes;
        uint32_t first, second;
    };
    const Case cases[] = {
        {222660, 12, 28},                 // 2001-06-04 15:00, week 0
        {222660 + 10079, 12, 28},
        {222660 + 10080, 130, 9},         // week 1
        {222660 + 10080 * 9, 12, 92},     // week 9
        {222660 + 10080 * 17, 128, 30},   // week 17
    };
    for (const Case& c : cases) {
        PropContext* context = PropContextCreate(0);
        PropContextSet(context);
        TimeSetRealTime(TIME_FILE_TIME_2001 + (uint64_t)c.minutes * 600000000ull, 0);
        ASSERT_EQ(TimeGetMinutes(), c.minutes);
        EXPECT_EQ(ConstCharGetWeeklyValue(), c.first) << c.minutes;
        EXPECT_EQ(ConstCharGetWeeklyValue2(), c.second) << c.minutes;
        PropContextSet(m_context);
        PropContextDestroy(context);
    }
}

TEST_F(ConstCharTest, CountriesAndStatesEndWithNull) {
    EXPECT_EQ(std::u16string(ConstCharGetCountryCode(0)), u"AF");
    EXPECT_EQ(std::u16string(ConstCharGetCountryCode(129)), u"AN");
    EXPECT_EQ(std::u16string(ConstCharGetCountryCode(155)), u"AN");
    EXPECT_EQ(std::u16string(ConstCharGetCountryCode(195)), u"ZW");
    EXPECT_EQ(ConstCharGetCountryCode(196), nullptr);
    EXPECT_EQ(std::u16string(ConstCharGetStateCode(0)), u"AL");
    EXPECT_EQ(std::u16string(ConstCharGetStateCode(60)), u"Ot");
    EXPECT_EQ(ConstCharGetStateCode(61), nullptr);

    EXPECT_EQ(ConstCharGetCountryName(0), Coded(203));
    EXPECT_EQ(ConstCharGetCountryName(4), Coded(207));
    EXPECT_EQ(ConstCharGetCountryName(195), Coded(40206));
    EXPECT_EQ(ConstCharGetCountryName(196), nullptr);
    EXPECT_EQ(ConstCharGetCountryName(0xFFFFFFFF), nullptr);
    EXPECT_EQ(ConstCharGetStateName(0), Coded(40400));
    EXPECT_EQ(ConstCharGetStateName(60), Coded(40460));
    EXPECT_EQ(ConstCharGetStateName(61), nullptr);
}
