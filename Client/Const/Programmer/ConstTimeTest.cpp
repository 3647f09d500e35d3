#include "Client/Const/Programmer/ConstTime.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <stdlib.h>
#include <string>
#include <time.h>

namespace {

// The coded text of stringId with args, as the encoder writes it.
std::u16string Coded(uint32_t stringId, TextArgs args = {}) {
    TArray<char16_t> buffer{TEXT_BUFFER_GROWTH_STEP};
    TextEncodeString(&buffer, stringId, args);
    return std::u16string(buffer.Ptr(), buffer.Count() - 1);
}

// File time of a UTC date and time.
uint64_t FileTime(int year, unsigned month, unsigned day, unsigned hour, unsigned minute) {
    int y = year - (month <= 2);
    int era = y / 400;
    unsigned yoe = (unsigned)(y - era * 400);
    unsigned doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    int64_t days = (int64_t)era * 146097 + doe - 719468;
    int64_t seconds = days * 86400 + hour * 3600 + minute * 60;
    return (uint64_t)(seconds + 11644473600ll) * 10000000ull;
}

class ConstTimeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        const char* tz = getenv("TZ");
        m_hadTz = tz != nullptr;
        if (tz)
            m_tz = tz;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override {
        if (m_hadTz)
            setenv("TZ", m_tz.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
    bool m_hadTz = false;
    std::string m_tz;
};

}  // namespace

TEST_F(ConstTimeTest, HoursMinutesAndSecondsArePadded) {
    EXPECT_EQ(ConstTimeFormatHms(59), Coded(31896, {{TEXT_PARAM_STR2, u"00"}, {TEXT_PARAM_STR3, u"59"}}));
    EXPECT_EQ(ConstTimeFormatHms(3600),
              Coded(31895, {{TEXT_PARAM_STR1, u"01"}, {TEXT_PARAM_STR2, u"00"}, {TEXT_PARAM_STR3, u"00"}}));
    EXPECT_EQ(ConstTimeFormatHms(3600 * 123 + 61),
              Coded(31895, {{TEXT_PARAM_STR1, u"123"}, {TEXT_PARAM_STR2, u"01"}, {TEXT_PARAM_STR3, u"01"}}));
    // 1000 hours keep three digits.
    EXPECT_EQ(ConstTimeFormatHms(3600000),
              Coded(31895, {{TEXT_PARAM_STR1, u"100"}, {TEXT_PARAM_STR2, u"00"}, {TEXT_PARAM_STR3, u"00"}}));
    EXPECT_EQ(ConstTimeFormatHms(0xFFFFFFFF),
              Coded(31895, {{TEXT_PARAM_STR1, u"119"}, {TEXT_PARAM_STR2, u"28"}, {TEXT_PARAM_STR3, u"15"}}));
}

TEST_F(ConstTimeTest, ClockTimesFollowTheirFlags) {
    struct Case {
        unsigned hour, minute, flags;
        const char16_t* hourText;
        const char16_t* minuteText;
        uint32_t halfDay;
        uint32_t text;
    };
    const Case cases[] = {
        {0, 5, 0, u"12", u"05", 1632, 100275},
        {13, 0, 0, u"1", u"00", 1633, 100275},
        {9, 7, 0x5, u"09", u"07", 1632, 100275},
        {11, 59, 0x2, u"11", u"59", 1632, 1634},
        {12, 0, 0x2, u"12", u"00", 1633, 1634},
        {23, 30, 0x1, u"23", u"30", 1633, 100275},
        {0, 1, 0x1, u"0", u"01", 1632, 100275},
        {0, 1, 0x5, u"00", u"01", 1632, 100275},
    };
    for (const Case& c : cases) {
        uint64_t time = FileTime(2024, 3, 15, c.hour, c.minute);
        std::u16string expected = Coded(c.text, {{TEXT_PARAM_STR1, c.hourText},
                                                 {TEXT_PARAM_STR2, c.minuteText},
                                                 {TEXT_PARAM_CODED3, Coded(c.halfDay).c_str()}});
        EXPECT_EQ(ConstTimeFormatClock(time, c.flags), expected) << c.hour << ":" << c.minute << " " << c.flags;
        EXPECT_EQ(ConstTimeFormatClock(time, c.flags | 0x8), expected) << "UTC";
    }
    EXPECT_ASSERT(ConstTimeFormatClock(0, 0x3), "!showAmPm || !use24");
}

TEST_F(ConstTimeTest, DatesTakeTheirWordsFromTheStringFiles) {
    uint64_t monday = FileTime(2024, 1, 1, 10, 0);
    EXPECT_EQ(ConstTimeFormatDateLong(monday), Coded(1631, {{TEXT_PARAM_CODED1, Coded(1593).c_str()},
                                                            {TEXT_PARAM_NUM2, 1},
                                                            {TEXT_PARAM_CODED3, Coded(1606).c_str()},
                                                            {TEXT_PARAM_NUM4, 2024}}));
    uint64_t saturday = FileTime(2022, 12, 31, 23, 59);
    EXPECT_EQ(ConstTimeFormatDateLong(saturday), Coded(1631, {{TEXT_PARAM_CODED1, Coded(1598).c_str()},
                                                              {TEXT_PARAM_NUM2, 31},
                                                              {TEXT_PARAM_CODED3, Coded(1617).c_str()},
                                                              {TEXT_PARAM_NUM4, 2022}}));
    EXPECT_EQ(ConstTimeFormatDate(saturday, true),
              Coded(1630, {{TEXT_PARAM_NUM2, 31}, {TEXT_PARAM_NUM3, 12}, {TEXT_PARAM_NUM4, 2022}}));
    EXPECT_EQ(ConstTimeFormatDate(saturday, false),
              Coded(61774, {{TEXT_PARAM_NUM2, 31}, {TEXT_PARAM_NUM3, 12}, {TEXT_PARAM_NUM4, 2022}}));
}

TEST_F(ConstTimeTest, MonthNames) {
    EXPECT_EQ(ConstTimeGetMonthName(1, false), Coded(1606));
    EXPECT_EQ(ConstTimeGetMonthName(12, false), Coded(1617));
    EXPECT_EQ(ConstTimeGetMonthName(1, true), Coded(1618));
    EXPECT_EQ(ConstTimeGetMonthName(12, true), Coded(1629));
    EXPECT_ASSERT(ConstTimeGetMonthName(0, false), "month");
    EXPECT_ASSERT(ConstTimeGetMonthName(13, true), "month < arrsize(s_monthStr)");
}

TEST_F(ConstTimeTest, DurationsAreACountOfTheirUnit) {
    EXPECT_EQ(ConstTimeFormatElapsedDesc({3, 2}), Coded(1635, {{TEXT_PARAM_NUM1, 2}, {TEXT_PARAM_CODED1, Coded(1639).c_str()}}));
    EXPECT_EQ(ConstTimeFormatElapsedDesc({6, 1}), Coded(1635, {{TEXT_PARAM_NUM1, 1}, {TEXT_PARAM_CODED1, Coded(1642).c_str()}}));
    EXPECT_ASSERT(ConstTimeFormatElapsedDesc({7, 1}), "simpleElapsedDesc.timeUnit < arrsize(s_unitStrs)");
    EXPECT_EQ(ConstTimeFormatElapsed(59), Coded(1635, {{TEXT_PARAM_NUM1, 59}, {TEXT_PARAM_CODED1, Coded(1636).c_str()}}));
    EXPECT_EQ(ConstTimeFormatElapsed(7200), Coded(1635, {{TEXT_PARAM_NUM1, 2}, {TEXT_PARAM_CODED1, Coded(1638).c_str()}}));
    EXPECT_EQ(ConstTimeFormatHoursMinutes(3 * 3600 + 25 * 60 + 59),
              Coded(59835, {{TEXT_PARAM_NUM1, 3},
                            {TEXT_PARAM_CODED1, Coded(1638).c_str()},
                            {TEXT_PARAM_NUM2, 25},
                            {TEXT_PARAM_CODED2, Coded(1637).c_str()}}));
}
