// Template codes: the bit layout of both kinds, the text alphabet, and the checks that refuse
// a code naming what a template cannot hold, over the game's own attribute and skill tables.

#include "Client/Account/AcctTemplate.h"

#include "Base/Services/BitIo.h"
#include "Client/Account/Cli/AcctCliApi.h"
#include "Client/Const/Tool/ConstAttrib.h"
#include "Client/Const/Tool/ConstSkill.h"

#include <gtest/gtest.h>
#include <iterator>
#include <string.h>
#include <string>
#include <vector>

namespace {

// The first attribute of a profession whose primary-only flag is as asked, or CHAR_ATTRIBS.
uint32_t Attrib(uint32_t profession, bool primaryOnly) {
    for (uint32_t a = 0; a < CHAR_ATTRIBS; ++a)
        if (ConstAttribGetProfession(a) == profession &&
            (ConstAttribGetFlags(a) == CONST_ATTRIB_FLAG_PRIMARY) == primaryOnly)
            return a;
    return CHAR_ATTRIBS;
}

// A skill of a profession, a bar skill (type 1) when asked for; 0 when the table has none.
uint32_t Skill(uint32_t profession, bool bar) {
    for (uint32_t s = SKILLS - 1; s > 0; --s) {
        const ConstSkillData* row = ConstSkillFindData(s);
        if (row && row->profession == profession && (!bar || row->type == 1))
            return s;
    }
    return 0;
}

// Bits a record takes before the flush.
unsigned BitCount(const AccountTemplateDataSkill& data) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    AcctTemplateSkillWriteBits(data, &writer);
    return bytes.Count() * 8 + writer.m_rackBitCount;
}

std::u16string Encode(const AccountTemplateDataSkill& data) {
    TArray<char16_t> code;
    AccountCliTemplateEncodeSkills(data, &code);
    return code.Ptr();
}

std::u16string Encode(const AccountTemplateDataEquip& data) {
    TArray<char16_t> code;
    AccountCliTemplateEncodeEquipment(data, &code);
    return code.Ptr();
}

std::u16string Text(const TArray<uint8_t>& bytes) {
    TArray<char> text;
    TemplateCodeBitsToText(bytes.Ptr(), bytes.Count(), &text);
    return std::u16string(text.Ptr(), text.Ptr() + text.Count());
}

// A skill code packed by hand, with the widths the writer would choose for in-table values
// (professions 4 bits, attributes 6, skills 12) and none of its checks.
struct RawAttrib {
    uint32_t id, value;
};
std::u16string RawSkillCode(uint32_t type, uint32_t primary, uint32_t secondary, std::vector<RawAttrib> attribs,
                            std::vector<uint32_t> skills, uint32_t version = 0) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    writer.Write(4, type);
    if (type == TEMPLATE_CODE_TYPE_SKILL)
        writer.Write(4, version);
    writer.Write(2, 0);
    writer.Write(4, primary);
    writer.Write(4, secondary);
    writer.Write(4, (uint32_t)attribs.size());
    writer.Write(4, 2);
    for (const RawAttrib& a : attribs) {
        writer.Write(6, a.id);
        writer.Write(4, a.value);
    }
    writer.Write(4, 4);
    skills.resize(8);
    for (uint32_t s : skills)
        writer.Write(12, s);
    writer.Flush();
    return Text(bytes);
}

struct RawItem {
    uint32_t slot, index, color;
    std::vector<uint32_t> unlocks;
};
std::u16string RawEquipCode(uint32_t type, std::vector<RawItem> items, uint32_t version = 0) {
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    writer.Write(4, type);
    if (type == TEMPLATE_CODE_TYPE_EQUIP)
        writer.Write(4, version);
    writer.Write(4, 9);
    writer.Write(4, 9);
    writer.Write(3, (uint32_t)items.size());
    for (const RawItem& item : items) {
        writer.Write(3, item.slot);
        writer.Write(9, item.index);
        writer.Write(2, (uint32_t)item.unlocks.size());
        writer.Write(4, item.color);
        for (uint32_t u : item.unlocks)
            writer.Write(9, u);
    }
    writer.Flush();
    return Text(bytes);
}

AccountTemplateDataSkill Build(uint32_t primary, uint32_t secondary) {
    AccountTemplateDataSkill data = {};
    data.profPrimary = primary;
    data.profSecondary = secondary;
    data.attribCount = 2;
    data.attrib[0] = Attrib(primary, true);
    data.attribValue[0] = 12;
    data.attrib[1] = Attrib(secondary, false);
    data.attribValue[1] = 3;
    // Skills only where the table has bar skills of the professions.
    data.skill[0] = Skill(primary, true);
    data.skill[3] = Skill(secondary, true);
    data.skill[7] = Skill(0, true);
    return data;
}

TEST(AcctTemplateTest, TextAndBitsAreSixBitGroupsLeastSignificantFirst) {
    const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (unsigned length = 0; length < 600; length += 1 + length / 8) {
        std::vector<uint8_t> bytes(length);
        for (unsigned i = 0; i < length; ++i)
            bytes[i] = (uint8_t)(i * 151 + 7);
        // Six bits at a time off a bit reader, until it is at its end.
        std::string expected;
        BitReader reader;
        BitReaderInitBytes(&reader, bytes.data(), length);
        while (!BitReaderAtEnd(&reader))
            expected.push_back(alphabet[BitReaderRead(&reader, 6)]);
        TArray<char> text;
        TemplateCodeBitsToText(bytes.data(), length, &text);
        ASSERT_EQ(std::string(text.Ptr(), text.Ptr() + text.Count()), expected) << length;
        EXPECT_EQ(text.Count(), (8 * length + 5) / 6);

        // Back: six bits a character on a bit writer, flushed; the text ends at "=".
        TArray<uint8_t> want;
        BitWriter writer;
        BitWriterInitArray(&writer, &want);
        for (char c : expected)
            writer.Write(6, (uint32_t)(strchr(alphabet, c) - alphabet));
        writer.Flush();
        std::string padded = expected + "=AB";
        TArray<uint8_t> got;
        TemplateCodeTextToBits(padded.data(), (unsigned)padded.size(), &got);
        ASSERT_EQ(std::vector<uint8_t>(got.Ptr(), got.Ptr() + got.Count()),
                  std::vector<uint8_t>(want.Ptr(), want.Ptr() + want.Count()))
            << length;
        std::u16string wide(expected.begin(), expected.end());
        wide += u"\u00c4AB";
        TArray<uint8_t> fromWide;
        TemplateCodeWideToBits(wide.c_str(), &fromWide);
        ASSERT_EQ(fromWide.Count(), want.Count()) << length;
        EXPECT_EQ(std::vector<uint8_t>(fromWide.Ptr(), fromWide.Ptr() + fromWide.Count()),
                  std::vector<uint8_t>(want.Ptr(), want.Ptr() + want.Count()))
            << length;
    }
}

TEST(AcctTemplateTest, TheEmptySkillTemplateIs94BitsAndFailsForPrimaryZero) {
    AccountTemplateDataSkill empty = {};
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    AcctTemplateSkillWriteBits(empty, &writer);
    EXPECT_EQ(bytes.Count() * 8 + writer.m_rackBitCount, 94u);
    writer.Flush();
    EXPECT_EQ(bytes.Count(), 12u);
    std::u16string code = Encode(empty);
    EXPECT_EQ(code.size(), 16u);
    // Skill ids past 255 widen every slot to 12 bits; attribute ids past 15 take 6.
    AccountTemplateDataSkill wide = empty;
    wide.skill[2] = 3000;
    EXPECT_EQ(BitCount(wide), 94u + 8 * 4);
    wide.attribCount = 1;
    wide.attrib[0] = 50;
    EXPECT_EQ(BitCount(wide), 94u + 8 * 4 + 6 + 4);
    EXPECT_EQ(code, Text(bytes));

    AccountTemplateDataSkill out;
    uint32_t error = 7;
    EXPECT_EQ(AccountCliTemplateDecodeSkills(code.c_str(), &out, &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_INVALID);
    EXPECT_EQ(AccountCliTemplateIdentifyCode(code.c_str()), 2u);
}

TEST(AcctTemplateTest, SkillTemplatesRoundTripAndEndAtTheFirstCharacterOutsideTheAlphabet) {
    ASSERT_LT(Attrib(1, true), CHAR_ATTRIBS);
    ASSERT_LT(Attrib(2, false), CHAR_ATTRIBS);
    AccountTemplateDataSkill data = Build(1, 2);
    std::u16string code = Encode(data);
    for (const std::u16string& text : {code, code + u"==", code + u" AAAA", code + u"\u00e9AA", code + u"\nB"}) {
        AccountTemplateDataSkill out;
        uint32_t error = 0;
        ASSERT_EQ(AccountCliTemplateDecodeSkills(text.c_str(), &out, &error), 1u) << (int)text.size();
        EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_NONE);
        EXPECT_EQ(memcmp(&out, &data, sizeof(data)), 0);
    }
    EXPECT_EQ(AccountCliTemplateIdentifyCode(code.c_str()), 0u);
    // A code with its first character outside the alphabet is empty.
    AccountTemplateDataSkill out;
    EXPECT_EQ(AccountCliTemplateDecodeSkills((u"=" + code).c_str(), &out, nullptr), 0u);
}

TEST(AcctTemplateTest, ACutCodeFailsWhenItsFieldsLoseBitsAndNotWhenOnlyPaddingGoes) {
    AccountTemplateDataSkill bare = {};
    bare.profPrimary = 1;  // 94 bits: the last character holds padding and zero bits of slot 8
    AccountTemplateDataSkill full = Build(1, 2);
    struct Row {
        AccountTemplateDataSkill data;
        unsigned cut;
        bool valid;
    } rows[] = {
        {bare, 1, true},
        {bare, 2, false},  // 84 bits left: the reader runs out inside the skills
        {full, 4, false},
        {full, 12, false},
    };
    for (const Row& row : rows) {
        std::u16string code = Encode(row.data);
        code.resize(code.size() - row.cut);
        AccountTemplateDataSkill out;
        EXPECT_EQ(AccountCliTemplateDecodeSkills(code.c_str(), &out, nullptr), row.valid ? 1u : 0u) << row.cut;
        if (row.valid)
            EXPECT_EQ(memcmp(&out, &row.data, sizeof(out)), 0);
        else
            EXPECT_EQ(out.profPrimary, 0u) << "an invalid record is cleared";
    }
}

TEST(AcctTemplateTest, ACutEquipmentCodeFailsOnlyWhenTheLostBitsMakeAFieldInvalid) {
    // One item without unlocks: 37 bits, 7 characters; the last one holds bit 36, the colour's
    // top bit, and padding.
    struct Row {
        uint32_t color;
        unsigned cut;
        bool valid;
    } rows[] = {
        {3, 1, true},    // the top bit was 0 already
        {9, 1, false},   // 9 becomes 1, a colour no item takes
        {13, 1, true},   // 13 becomes 5: still a colour, another one
        {3, 2, false},   // the reader runs out inside the item
    };
    for (const Row& row : rows) {
        AccountTemplateDataEquip data = {};
        data.itemCount = 1;
        data.item[0] = {2, 300, 0, {}, row.color};
        std::u16string code = Encode(data);
        ASSERT_EQ(code.size(), 7u);
        code.resize(code.size() - row.cut);
        AccountTemplateDataEquip out;
        ASSERT_EQ(AccountCliTemplateDecodeEquipment(code.c_str(), &out, nullptr), row.valid ? 1u : 0u) << row.color;
        if (row.valid) {
            EXPECT_EQ(out.item[0].color, row.color & 7) << row.color;
        }
    }
}

TEST(AcctTemplateTest, SkillCodesNamingWhatATemplateCannotHoldAreInvalid) {
    uint32_t own = Attrib(1, false), primaryOnly = Attrib(2, true), third = Attrib(3, false);
    uint32_t notBar = 0;
    for (uint32_t s = 1; s < SKILLS && !notBar; ++s)
        if (ConstSkillFindData(s) && ConstSkillFindData(s)->type != 1)
            notBar = s;
    ASSERT_LT(primaryOnly, CHAR_ATTRIBS);
    ASSERT_NE(notBar, 0u);
    struct Row {
        const char* what;
        std::u16string code;
        bool valid;
    } rows[] = {
        {"valid", RawSkillCode(14, 1, 2, {{own, 12}}, {}), true},
        {"bare first nibble", RawSkillCode(3, 1, 2, {{own, 12}}, {}), true},
        {"version 1", RawSkillCode(14, 1, 2, {}, {}, 1), false},
        {"equipment nibble", RawSkillCode(15, 1, 2, {}, {}), false},
        {"primary 0", RawSkillCode(14, 0, 2, {}, {}), false},
        {"primary 11", RawSkillCode(14, 11, 2, {}, {}), false},
        {"secondary 11", RawSkillCode(14, 1, 11, {}, {}), false},
        {"value 13", RawSkillCode(14, 1, 2, {{own, 13}}, {}), false},
        {"value 15", RawSkillCode(14, 1, 2, {{own, 15}}, {}), false},
        {"attribute 51", RawSkillCode(14, 1, 2, {{51, 1}}, {}), false},
        {"third profession's attribute", RawSkillCode(14, 1, 2, {{third, 1}}, {}), false},
        {"primary-only attribute of the secondary", RawSkillCode(14, 1, 2, {{primaryOnly, 1}}, {}), false},
        {"primary-only attribute as the primary", RawSkillCode(14, 2, 1, {{primaryOnly, 1}}, {}), true},
        {"not a bar skill", RawSkillCode(14, 1, 2, {}, {0, notBar}), false},
        {"skill past the table", RawSkillCode(14, 1, 2, {}, {SKILLS}), false},
    };
    std::vector<Row> all(std::begin(rows), std::end(rows));
    // Bar skills by profession, where the table has them.
    if (uint32_t own1 = Skill(1, true))
        all.push_back({"own bar skill", RawSkillCode(14, 1, 2, {}, {own1}), true});
    if (uint32_t any = Skill(0, true))
        all.push_back({"any profession's bar skill", RawSkillCode(14, 1, 2, {}, {any}), true});
    if (uint32_t third3 = Skill(3, true))
        all.push_back({"third profession's bar skill", RawSkillCode(14, 1, 2, {}, {third3}), false});
    for (const Row& row : all) {
        AccountTemplateDataSkill out;
        EXPECT_EQ(AccountCliTemplateDecodeSkills(row.code.c_str(), &out, nullptr), row.valid ? 1u : 0u) << row.what;
    }
}

TEST(AcctTemplateTest, EquipmentCodesHaveTheirWidthsAndRefuseWhatTheTablesDoNotHold) {
    AccountTemplateDataEquip data = {};
    data.itemCount = 3;
    data.item[0] = {0, 5, 0, {}, 0};
    data.item[1] = {7, 339, 2, {389, 1, 0}, 13};
    data.item[2] = {4, 100, 3, {7, 8, 9}, 2};
    TArray<uint8_t> bytes;
    BitWriter writer;
    BitWriterInitArray(&writer, &bytes);
    AcctTemplateEquipWriteBits(data, &writer);
    EXPECT_EQ(bytes.Count() * 8 + writer.m_rackBitCount, 19u + 18 * 3 + 9 * 5);
    std::u16string code = Encode(data);
    AccountTemplateDataEquip out;
    ASSERT_EQ(AccountCliTemplateDecodeEquipment(code.c_str(), &out, nullptr), 1u);
    EXPECT_EQ(memcmp(&out, &data, sizeof(data)), 0);
    EXPECT_EQ(AccountCliTemplateIdentifyCode(code.c_str()), 1u);

    struct Row {
        const char* what;
        std::u16string code;
        bool valid;
    } rows[] = {
        {"no items", RawEquipCode(15, {}), true},
        {"slots 0 and 7", RawEquipCode(15, {{0, 1, 0, {}}, {7, 2, 2, {}}}), true},
        {"bare first nibble", RawEquipCode(2, {{1, 1, 0, {}}}), true},
        {"colour 1", RawEquipCode(15, {{1, 1, 1, {}}}), false},
        {"colour 14", RawEquipCode(15, {{1, 1, 14, {}}}), false},
        {"colour 15", RawEquipCode(15, {{1, 1, 15, {}}}), false},
        {"item 340", RawEquipCode(15, {{1, 340, 0, {}}}), false},
        {"unlock 390", RawEquipCode(15, {{1, 1, 0, {5, 390}}}), false},
        {"version 3", RawEquipCode(15, {}, 3), false},
        {"skill nibble", RawEquipCode(14, {}), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(AccountCliTemplateDecodeEquipment(row.code.c_str(), &out, nullptr), row.valid ? 1u : 0u) << row.what;
    // The combined reader takes nibble 1 as equipment and any other bare nibble as skills.
    EXPECT_EQ(AccountCliTemplateIdentifyCode(RawEquipCode(1, {{1, 1, 0, {}}}).c_str()), 1u);
    EXPECT_EQ(AccountCliTemplateIdentifyCode(RawEquipCode(15, {}, 1).c_str()), 2u);
}

TEST(AcctTemplateTest, ASkillCodeIsRefusedByTheEquipmentDecoderAndIdentifiedAsSkills) {
    std::u16string code = Encode(Build(1, 2));
    AccountTemplateDataEquip equip;
    uint32_t error = 3;
    EXPECT_EQ(AccountCliTemplateDecodeEquipment(code.c_str(), &equip, &error), 0u);
    EXPECT_EQ(error, ACCOUNT_TEMPLATE_ERROR_INVALID);
    EXPECT_EQ(AccountCliTemplateIdentifyCode(code.c_str()), 0u);
    EXPECT_EQ(AccountCliTemplateIdentifyCode(u""), 2u);
    EXPECT_EQ(AccountCliTemplateIdentifyCode(u"not a code"), 2u);
}

TEST(AcctTemplateTest, AnUnusedSecondaryProfessionIsCleared) {
    AccountTemplateDataSkill none = {};
    none.profPrimary = 1;
    none.profSecondary = 2;
    none.attribCount = 1;
    none.attrib[0] = Attrib(1, false);
    none.skill[0] = Skill(1, false);
    AccountTemplateDataSkill byAttrib = none;
    byAttrib.attrib[0] = Attrib(2, false);
    AccountTemplateDataSkill bySkill = none;
    bySkill.skill[5] = Skill(2, false);
    ASSERT_NE(bySkill.skill[5], 0u);
    AccountTemplateDataSkill beyondCount = none;
    beyondCount.attrib[1] = Attrib(2, false);  // not among the used attributes
    struct Row {
        const char* what;
        AccountTemplateDataSkill data;
        uint32_t secondary;
    } rows[] = {
        {"unused", none, 0}, {"an attribute", byAttrib, 2}, {"a skill", bySkill, 2}, {"past the count", beyondCount, 0},
    };
    for (Row& row : rows) {
        EXPECT_EQ(AccountCliTemplateIsValid(row.data), row.secondary ? 1u : 0u) << row.what;
        AccountCliTemplateClearUnusedSecondary(&row.data);
        EXPECT_EQ(row.data.profSecondary, row.secondary) << row.what;
    }
}

}  // namespace
