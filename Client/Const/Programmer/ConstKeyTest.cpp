#include "Client/Const/Programmer/ConstKey.h"

#include "Base/Rtl/Prop.h"
#include "Client/Const/Const.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"
#include "Tests/Support/TestSupport.h"

#include <string>

namespace {

std::u16string Coded(uint32_t stringId, TextArgs args = {}) {
    TArray<char16_t> buffer{TEXT_BUFFER_GROWTH_STEP};
    TextEncodeString(&buffer, stringId, args);
    return std::u16string(buffer.Ptr(), buffer.Count() - 1);
}

class ConstKeyTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
    }
    void TearDown() override {
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    PropContext* m_context = nullptr;
};

}  // namespace

TEST_F(ConstKeyTest, KeysThatGiveACharacterAreNamedByIt) {
    EXPECT_EQ(ConstKeyGetName(65), Coded(8, {{TEXT_PARAM_STR1, u"A"}}));
    EXPECT_EQ(ConstKeyGetName(48), Coded(8, {{TEXT_PARAM_STR1, u"0"}}));
    EXPECT_EQ(ConstKeyGetName(4), Coded(8, {{TEXT_PARAM_STR1, u"\\"}}));  // escaped by the encoder
    EXPECT_EQ(ConstKeyGetName(10), Coded(8, {{TEXT_PARAM_STR1, u"["}}));
}

TEST_F(ConstKeyTest, OtherKeysAreNamedByTheirTexts) {
    struct Case {
        unsigned key;
        uint32_t text;
        int number;  // -1: none
    };
    const Case cases[] = {
        {0, 1521, -1}, {9, 1530, -1}, {18, 1539, -1}, {21, 1542, -1}, {31, 1552, -1},
        {32, 1553, 1}, {43, 1553, 12}, {44, 1, -1}, {64, 1, -1},
        // The keypad keeps its names although it gives characters.
        {91, 1580, -1}, {94, 1583, -1}, {95, 1584, 0}, {104, 1584, 9}, {105, 1585, -1}, {106, 1586, -1},
        {107, 1587, 1}, {111, 1587, 5}, {112, 1588, -1}, {115, 1591, -1}, {116, 1, -1},
    };
    for (const Case& c : cases) {
        std::u16string expected = c.number < 0 ? Coded(c.text) : Coded(c.text, {{TEXT_PARAM_NUM1, c.number}});
        EXPECT_EQ(ConstKeyGetName(c.key), expected) << c.key;
    }
}

TEST_F(ConstKeyTest, ActionsAreNamedWithTheirNumbers) {
    EXPECT_EQ(ConstKeyGetName(128), Coded(1417));
    EXPECT_EQ(ConstKeyGetName(129), Coded(1421, {{TEXT_PARAM_NUM1, 1}}));
    EXPECT_EQ(ConstKeyGetName(132), Coded(1421, {{TEXT_PARAM_NUM1, 4}}));
    EXPECT_EQ(ConstKeyGetName(143), Coded(50552));
    EXPECT_EQ(ConstKeyGetName(230), Coded(80955, {{TEXT_PARAM_NUM1, 2}, {TEXT_PARAM_NUM2, 1}}));
    EXPECT_EQ(ConstKeyGetActionLabel(230), Coded(80956, {{TEXT_PARAM_NUM1, 2}, {TEXT_PARAM_NUM2, 1}}));
    EXPECT_EQ(ConstKeyGetActionLabel(128), Coded(1418));
    EXPECT_EQ(ConstKeyGetActionLabel(131), Coded(1422, {{TEXT_PARAM_NUM1, 3}}));
    EXPECT_EQ(ConstKeyGetActionLabel(143), Coded(50553));
    // Actions whose texts are not supplied yet have no text.
    EXPECT_EQ(ConstKeyGetName(297), Coded(CONST_TEXT_NONE));
    EXPECT_EQ(ConstKeyGetName(201), Coded(CONST_TEXT_NONE, {{TEXT_PARAM_NUM1, 12}}));
    EXPECT_EQ(ConstKeyGetName(293), Coded(CONST_TEXT_NONE, {{TEXT_PARAM_NUM1, 8}, {TEXT_PARAM_NUM2, 7}}));
}

TEST_F(ConstKeyTest, ValuesOutsideKeysAndActionsStop) {
    EXPECT_ASSERT(ConstKeyGetName(117), "key - CONST_KEY_FIRST < arrsize(s_keyInfo)");
    EXPECT_ASSERT(ConstKeyGetName(120), "key - CONST_KEY_FIRST < arrsize(s_keyInfo)");
    EXPECT_ASSERT(ConstKeyGetName(298), "key - CONST_KEY_FIRST < arrsize(s_keyInfo)");
    EXPECT_ASSERT(ConstKeyGetActionLabel(127), "key >= CONST_KEY_FIRST");
    EXPECT_ASSERT(ConstKeyGetActionLabel(65), "key >= CONST_KEY_FIRST");
    EXPECT_ASSERT(ConstKeyGetActionLabel(298), "key < CONST_KEY_TERM");
}

TEST(ConstKey, TheDefaultMapBindsEveryKey) {
    const uint32_t* map = ConstKeyGetDefaultMap();
    EXPECT_EQ(ConstKeyGetDefaultTable(), map);
    const uint32_t first[] = {137, 148, 208, 160, 147, 5, 6, 7, 8, 175};
    for (unsigned key = 0; key < 10; ++key)
        EXPECT_EQ(map[key], first[key]);
    EXPECT_EQ(map[41], 228u);
    EXPECT_EQ(map[89], 253u);
    EXPECT_EQ(map[113], 187u);
    EXPECT_EQ(map[116], CONST_KEY_UNBOUND);
    for (unsigned key = 0; key < KEYS; ++key)
        EXPECT_TRUE(map[key] < KEYS || (map[key] >= CONST_KEY_FIRST && map[key] < CONST_KEY_TERM)) << key;
}
