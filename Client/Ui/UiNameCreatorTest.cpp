#include "Client/Ui/UiNameCreator.h"

#include "Net/GameLib/GmName.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint32_t> Checks(uint32_t creatorType, uint32_t mode) {
    uint32_t checks[RULE_CHECKS];
    uint32_t count = UiNameCreatorRuleChecks(UiNameCreatorRuleFlags(creatorType, mode), checks);
    return std::vector<uint32_t>(checks, checks + count);
}

TEST(UiNameCreator, ModesShowTheirRuleRowsInOrder) {
    struct Case {
        uint32_t creatorType;
        uint32_t mode;
        uint32_t flags;
        std::vector<uint32_t> rows;
    };
    const Case cases[] = {
        {NAME_CREATOR_TYPE_CHARACTER, NAME_MODE_CHS, 119, {0, 1, 3, 5, 2}},
        {NAME_CREATOR_TYPE_CHARACTER, NAME_MODE_CHT, 119, {0, 1, 3, 5, 2}},
        {NAME_CREATOR_TYPE_CHARACTER, NAME_MODE_ENGLISH, 59, {0, 1, 4, 2}},
        {NAME_CREATOR_TYPE_CHARACTER, NAME_MODE_JPN, 119, {0, 1, 3, 5, 2}},
        {NAME_CREATOR_TYPE_CHARACTER, NAME_MODE_KOR, 23, {0, 1, 3, 2}},
        {NAME_CREATOR_TYPE_GUILD, NAME_MODE_ENGLISH, 59, {0, 1, 4, 2}},
        {NAME_CREATOR_TYPE_GUILD, NAME_MODE_KOR, 23, {0, 1, 3, 2}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(UiNameCreatorRuleFlags(c.creatorType, c.mode), c.flags) << c.creatorType << "/" << c.mode;
        EXPECT_EQ(Checks(c.creatorType, c.mode), c.rows) << c.creatorType << "/" << c.mode;
    }
    // A guild tag has the same rules in every mode and no hint.
    for (uint32_t mode = 0; mode < NAME_MODES; ++mode) {
        EXPECT_EQ(UiNameCreatorRuleFlags(NAME_CREATOR_TYPE_TAG, mode), 115u) << mode;
        EXPECT_EQ(Checks(NAME_CREATOR_TYPE_TAG, mode), (std::vector<uint32_t>{0, 1, 5, 2})) << mode;
        EXPECT_EQ(UiNameCreatorModeHintId(NAME_CREATOR_TYPE_TAG, mode), 0u) << mode;
    }
}

TEST(UiNameCreator, RowTextsByCheckModeAndOutcome) {
    struct Case {
        uint32_t creatorType;
        uint32_t check;
        uint32_t mode;
        bool passed;
        UiNameRuleText text;
    };
    unsigned nameMin, nameMax, tagMin, tagMax, longMin, longMax;
    GmNameGetLimits(NAME_MODE_ENGLISH, &nameMin, &nameMax);
    GmTagGetLimits(NAME_MODE_ENGLISH, &tagMin, &tagMax);
    GmLongNameGetLimits(NAME_MODE_KOR, &longMin, &longMax);
    const Case cases[] = {
        {0, NAME_RULE_CHECK_MAXIMUM, NAME_MODE_ENGLISH, false, {1179, true, (int32_t)nameMax}},
        {0, NAME_RULE_CHECK_MAXIMUM, NAME_MODE_ENGLISH, true, {1180, true, (int32_t)nameMax}},
        {2, NAME_RULE_CHECK_MAXIMUM, NAME_MODE_ENGLISH, false, {1179, true, (int32_t)tagMax}},
        {1, NAME_RULE_CHECK_MINIMUM, NAME_MODE_KOR, true, {1182, true, (int32_t)longMin}},
        {2, NAME_RULE_CHECK_MINIMUM, NAME_MODE_ENGLISH, false, {1181, true, (int32_t)tagMin}},
        {0, NAME_RULE_CHECK_CHARACTERS, NAME_MODE_CHS, false, {1193, false, 0}},
        {0, NAME_RULE_CHECK_CHARACTERS, NAME_MODE_KOR, true, {1202, false, 0}},
        {2, NAME_RULE_CHECK_CHARACTERS, NAME_MODE_KOR, false, {1203, false, 0}},
        {0, NAME_RULE_CHECK_NATIVE, NAME_MODE_CHS, false, {18430, false, 0}},
        {0, NAME_RULE_CHECK_NATIVE, NAME_MODE_JPN, true, {1188, false, 0}},
        {0, NAME_RULE_CHECK_TWO_WORDS, NAME_MODE_ENGLISH, false, {1191, false, 0}},
        {2, NAME_RULE_CHECK_NO_SPACES, NAME_MODE_ENGLISH, true, {1206, false, 0}},
        {0, NAME_RULE_CHECK_TWO_WORDS, NAME_MODES, false, {3, true, -1}},  // no mode yet
    };
    for (const Case& c : cases) {
        UiNameRuleText text = UiNameCreatorRuleText(c.creatorType, c.check, c.mode, c.passed);
        EXPECT_EQ(text.textId, c.text.textId) << c.creatorType << "/" << c.check << "/" << c.mode;
        EXPECT_EQ(text.hasArg, c.text.hasArg) << c.check;
        EXPECT_EQ(text.arg, c.text.arg) << c.check;
    }
}

TEST(UiNameCreator, ModeTextsAndHints) {
    const uint32_t texts[] = {1166, 1167, 1168, 1169, 1170};
    const uint32_t hints[] = {0, 1175, 1176, 1177, 1178};
    for (uint32_t mode = 0; mode < NAME_MODES; ++mode) {
        EXPECT_EQ(UiNameCreatorModeTextId(mode), texts[mode]);
        EXPECT_EQ(UiNameCreatorModeHintId(NAME_CREATOR_TYPE_CHARACTER, mode), hints[mode]);
        EXPECT_EQ(UiNameCreatorModeHintId(NAME_CREATOR_TYPE_GUILD, mode), hints[mode]);
    }
}

TEST(UiNameCreator, ChecksMarkTheOffendingCharacters) {
    struct Case {
        uint32_t creatorType;
        uint32_t mode;
        std::u16string text;
        std::string marks;  // one '1' or '0' per character
        uint32_t failed;
        uint32_t summary;
    };
    const Case cases[] = {
        {0, NAME_MODE_ENGLISH, u"Ann Lee", "0000000", 0, 1171},
        {0, NAME_MODE_ENGLISH, u"ann Lee", "1000000", 0x10, 1171},
        {0, NAME_MODE_ENGLISH, u"Ann2 Lee", "00010000", 0x20, 1171},
        {0, NAME_MODE_ENGLISH, u"Ann  Lee", "00001000", 0x10, 1171},
        {0, NAME_MODE_ENGLISH, u"", "", 0x02 | 0x08, 1171},
        // Too long for a character name: the summary says so first.
        {0, NAME_MODE_ENGLISH, u"Abcdefghij Klmnopqrs", "00000000000000000000", 0x01, 1173},
        {1, NAME_MODE_ENGLISH, u"Abcdefghij Klmnopqrs", "00000000000000000000", 0, 1171},
        {2, NAME_MODE_ENGLISH, u"Abcdefg", "0000000", 0x01, 1173},
    };
    for (const Case& c : cases) {
        UiNameCheck check;
        UiNameCreatorCheck(c.creatorType, c.mode, c.text.c_str(), &check);
        std::string marks;
        for (uint32_t i = 0; i < check.markCount; ++i)
            marks += check.marks[i] ? '1' : '0';
        EXPECT_EQ(marks.size(), c.text.size());
        EXPECT_EQ(marks, c.marks) << c.creatorType << " " << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(check.failedFlags, c.failed) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(check.valid, c.failed == 0);
        EXPECT_EQ(UiNameCreatorSummaryId(check), c.summary) << std::string(c.text.begin(), c.text.end());
    }
}

TEST(UiNameCreator, MarksFollowTheCheckedCopy) {
    struct Case {
        uint32_t length;
        std::u16string checked;
        std::string marks;
    };
    const Case cases[] = {
        {4, u"Abcd", "0000"},
        {4, u"A#c#", "0101"},
        {6, u"Ab#", "001111"},  // a shorter copy marks every character past its end
        {3, u"", "111"},        // an empty copy marks them all
        {0, u"", ""},           // an empty edit has none
    };
    for (const Case& c : cases) {
        uint8_t marks[NAME_CREATOR_TEXT_CHARS] = {};
        UiNameCreatorMarks(c.length, c.checked.c_str(), marks);
        std::string got;
        for (uint32_t i = 0; i < c.length; ++i)
            got += marks[i] ? '1' : '0';
        EXPECT_EQ(got, c.marks) << std::string(c.checked.begin(), c.checked.end());
    }
}

TEST(UiNameCreator, AnEmptyCheckedCopyMarksEveryCharacter) {
    // Hangul mode keeps no Latin letter, so the copy holds only marks or nothing at all.
    UiNameCheck check;
    UiNameCreatorCheck(NAME_CREATOR_TYPE_CHARACTER, NAME_MODE_KOR, u"\u0001\u0002", &check);
    ASSERT_EQ(check.markCount, 2u);
    EXPECT_EQ(check.marks[0], 1);
    EXPECT_EQ(check.marks[1], 1);
    EXPECT_FALSE(check.valid);
}

TEST(UiNameCreator, TextsLongerThanTheEditAreCutAtItsLength) {
    std::u16string text(50, u'a');
    UiNameCheck check;
    UiNameCreatorCheck(NAME_CREATOR_TYPE_GUILD, NAME_MODE_ENGLISH, text.c_str(), &check);
    EXPECT_EQ(check.markCount, NAME_CREATOR_TEXT_CHARS);
    EXPECT_FALSE(check.valid);
}

}  // namespace
