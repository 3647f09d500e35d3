#include "Client/Const/Tool/ConstAttrib.h"

#include "Tests/Support/TestSupport.h"

#include <vector>

static std::vector<unsigned> Attributes(unsigned profession) {
    std::vector<unsigned> out;
    unsigned cursor = 0;
    for (;;) {
        unsigned attribute = ConstAttribFindByProfession(profession, &cursor);
        if (attribute == CHAR_ATTRIBS)
            return out;
        out.push_back(attribute);
        if (out.size() > CHAR_ATTRIBS)
            return out;
    }
}

TEST(ConstAttrib, AttributesAreFoundByProfessionInTheirOrder) {
    const std::vector<unsigned> expected[] = {
        {},
        {20, 21, 17, 19, 18},
        {25, 22, 23, 24},
        {16, 15, 13, 14},
        {6, 7, 5, 4},
        {0, 3, 1, 2},
        {11, 8, 10, 9, 12},
        {31, 35, 29, 30},
        {36, 32, 34, 33},
        {37, 39, 40, 38},
        {44, 41, 43, 42},
        {27, 26, 28, 45, 46, 47, 48, 49, 50},
        {},
    };
    for (unsigned profession = 0; profession < 13; ++profession) {
        EXPECT_EQ(Attributes(profession), expected[profession]) << profession;
        for (unsigned attribute : expected[profession])
            EXPECT_EQ(ConstAttribGetProfession(attribute), profession);
    }
    EXPECT_EQ(Attributes(0xFFFFFFFF), std::vector<unsigned>{});
}

TEST(ConstAttrib, RowsHoldTextsAndThePrimaryFlag) {
    EXPECT_EQ(ConstAttribGetTextId(0), 2078u);
    EXPECT_EQ(ConstAttribGetDescriptionTextId(0), 2079u);
    EXPECT_EQ(ConstAttribGetTextId(36), 2146u);
    EXPECT_EQ(ConstAttribGetDescriptionTextId(36), 2147u);
    for (unsigned attribute = 0; attribute < CHAR_ATTRIBS; ++attribute) {
        bool primary = attribute == 17 || attribute == 23 || attribute == 16 || attribute == 6 || attribute == 0 ||
                       attribute == 12 || attribute == 35 || attribute == 36 || attribute == 40 || attribute == 44;
        EXPECT_EQ(ConstAttribGetFlags(attribute) & CONST_ATTRIB_FLAG_PRIMARY, primary ? 1u : 0u) << attribute;
    }
    EXPECT_EQ(ConstAttribGetProfession(26), CONST_ATTRIB_NO_PROFESSION);
    EXPECT_ASSERT(ConstAttribGetProfession(51), "index < arrsize(s_attrib)");
    EXPECT_ASSERT(ConstAttribGetTextId(51), "index < arrsize(s_attrib)");
    EXPECT_ASSERT(ConstAttribGetDescriptionTextId(51), "index < arrsize(s_attrib)");
    EXPECT_ASSERT(ConstAttribGetFlags(51), "index < arrsize(s_attrib)");
}
