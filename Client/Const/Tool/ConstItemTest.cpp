#include "Client/Const/Tool/ConstItem.h"

#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstChar.h"
#include "Tests/Support/TestSupport.h"

#include <functional>

TEST(ConstItem, StarterSlots) {
    uint32_t itemType = 0;
    EXPECT_EQ(ConstItemGetStarter(1, 1, 0, &itemType), 91u);
    EXPECT_EQ(itemType, 19u);
    EXPECT_EQ(ConstItemGetStarter(1, 1, 0, nullptr), 91u);
    // Chapters 4 and 5 hold nothing; type 5 holds no item, only chapter 1, profession 1
    // names an item type there.
    for (unsigned chapter = 1; chapter <= 5; ++chapter) {
        for (unsigned profession = 0; profession < CHAR_PROFESSIONS; ++profession) {
            for (unsigned type = 0; type < ITEM_STARTER_TYPES; ++type) {
                itemType = 99;
                uint32_t item = ConstItemGetStarter(chapter, profession, type, &itemType);
                if (chapter >= 4 || type == 5) {
                    EXPECT_EQ(item, 0u) << chapter << " " << profession << " " << type;
                    EXPECT_EQ(itemType, chapter == 1 && profession == 1 ? 6u : 0u) << chapter << " " << profession;
                }
            }
        }
    }
    EXPECT_FALSE(ConstIsPlaceholder(CONST_TABLE_ITEM_STARTER, 1));
    EXPECT_FALSE(ConstIsPlaceholder(CONST_TABLE_ITEM_STARTER, 3 * 66));
}

TEST(ConstItem, GivenTexts) {
    const uint32_t dyes[ITEM_COLORS] = {2156, 2157, 2158, 2159, 2160, 2161, 2162, 2163, 2164, 2165, 2166, 53231, 53649, 92318};
    for (unsigned color = 0; color < ITEM_COLORS; ++color) {
        EXPECT_EQ(ConstItemGetColor(color), dyes[color]);
        EXPECT_EQ(ConstItemFindColor(color), dyes[color]);
    }
    EXPECT_FALSE(ConstTableHasPlaceholders(CONST_TABLE_ITEM_COLOR));
    const uint32_t descriptions[] = {55112, 55763, 55759, 55761, 55760};
    for (unsigned k = 0; k < 5; ++k)
        EXPECT_EQ(ConstItemGetDescriptionTextId(k), descriptions[k]);
    for (unsigned attribute = 0; attribute < ITEM_ATTRIBUTES; ++attribute) {
        uint32_t text = ConstItemGetAttributeTextId(attribute);
        EXPECT_TRUE(text == CONST_TEXT_NONE || (text >= 2004 && text <= 92318)) << attribute;
    }
}

TEST(ConstItem, MaterialColorsHoldTheGivenRecords) {
    struct Case {
        unsigned color, material;
        ConstColorRecord want;
    } cases[] = {
        {0, 0, {0x80, 0x40, 0x00, 0x40, 0x80}},
        {1, 49, {0x80, 0x40, 0x00, 0x40, 0x80}},
        {0, 27, {0x80, 0x40, 0x00, 0x40, 0x80}},
        {2, 0, {0x80, 0x40, 0x92, 0x22, 0x4a}},
        {13, 0, {0xd2, 0x5f, 0xfa, 0x50, 0xd2}},
    };
    for (const Case& c : cases) {
        const ConstColorRecord* r = ConstItemGetMaterialColor(c.color, c.material);
        EXPECT_EQ((r->c0 << 24 | r->c1 << 16 | r->c2 << 8 | r->c3) * 256ull + r->c4,
                  (c.want.c0 << 24 | c.want.c1 << 16 | c.want.c2 << 8 | c.want.c3) * 256ull + c.want.c4)
            << c.color << " " << c.material;
    }
}

TEST(ConstItem, ElementKinds) {
    for (unsigned element = 0; element < ITEM_ELEMENTS; ++element) {
        unsigned kind = element < 12 ? (element == 7 ? 3 : 1) : (element == 28 || element >= 38 ? 2 : 0);
        EXPECT_EQ(ConstItemGetElement(element)->kind, kind) << element;
        EXPECT_LE(ConstItemGetElement(element)->number, 37u);
    }
}

TEST(ConstItem, FormulasNameElements) {
    for (unsigned formula = 0; formula < ITEM_FORMULAS; ++formula) {
        const ConstItemFormula* row = ConstItemGetFormula(formula);
        ASSERT_GE(row->count, 1u);
        ASSERT_LE(row->count, 4u);
        ASSERT_NE(row->materials, nullptr);
        for (unsigned k = 0; k < row->count; ++k)
            EXPECT_NE(ConstItemFindElement(row->materials[k].element), nullptr) << formula;
    }
}

TEST(ConstItem, BooksAndEmptyRows) {
    for (unsigned book = 0; book < ITEM_BOOKS; ++book) {
        const ConstItemBook* row = ConstItemGetBook(book);
        bool empty = book == 5 || (book >= 16 && book <= 19);
        if (empty) {
            EXPECT_EQ(row->id, ITEM_BOOKS) << book;
            EXPECT_EQ(row->kind, 4u);
            EXPECT_EQ(row->pagesBegin, nullptr);
            EXPECT_EQ(row->pagesEnd, nullptr);
            EXPECT_EQ(ConstItemFindBook(book), nullptr);
        } else {
            EXPECT_EQ(row->id, book);
            EXPECT_LT(row->kind, 4u);
            EXPECT_LE(row->pagesBegin, row->pagesEnd);
            EXPECT_EQ(ConstItemFindBook(book), row);
        }
    }
}

// Numbers from the servers are refused past their tables instead of stopping the program.
TEST(ConstItem, FindRefusesNumbersThatNameNothing) {
    EXPECT_EQ(ConstItemFindAttributeTextId(ITEM_ATTRIBUTES - 1), ConstItemGetAttributeTextId(ITEM_ATTRIBUTES - 1));
    EXPECT_EQ(ConstItemFindDescriptionTextId(4), 55760u);
    EXPECT_EQ(ConstItemFindFormula(ITEM_FORMULAS - 1), ConstItemGetFormula(ITEM_FORMULAS - 1));
    EXPECT_EQ(ConstItemFindElement(ITEM_ELEMENTS - 1), ConstItemGetElement(ITEM_ELEMENTS - 1));
    for (uint32_t past : {0u, 1u, 0x10000u}) {
        EXPECT_EQ(ConstItemFindAttributeTextId(ITEM_ATTRIBUTES + past), CONST_TEXT_NONE);
        EXPECT_EQ(ConstItemFindDescriptionTextId(ITEM_DESCRIPTIONS + past), CONST_TEXT_NONE);
        EXPECT_EQ(ConstItemFindColor(ITEM_COLORS + past), CONST_TEXT_NONE);
        EXPECT_EQ(ConstItemFindElement(ITEM_ELEMENTS + past), nullptr);
        EXPECT_EQ(ConstItemFindFormula(ITEM_FORMULAS + past), nullptr);
        EXPECT_EQ(ConstItemFindBook(ITEM_BOOKS + past), nullptr);
    }
    EXPECT_EQ(ConstItemFindAttributeTextId(0xffffffff), CONST_TEXT_NONE);
    EXPECT_EQ(ConstItemFindColor(0xffffffff), CONST_TEXT_NONE);
    EXPECT_EQ(ConstItemFindBook(0xffffffff), nullptr);
}

TEST(ConstItem, ChecksItsIndices) {
    struct Case {
        std::function<void()> call;
        const char* expression;
    } cases[] = {
        {[] { ConstItemGetAttributeTextId(ITEM_ATTRIBUTES); }, "attribute < ITEM_ATTRIBUTES"},
        {[] { ConstItemGetDescriptionTextId(ITEM_DESCRIPTIONS); }, "description < ITEM_DESCRIPTIONS"},
        {[] { ConstItemGetColor(14); }, "color < ITEM_COLORS"},
        // The dye is checked before the material.
        {[] { ConstItemGetMaterialColor(14, 50); }, "color < ITEM_COLORS"},
        {[] { ConstItemGetMaterialColor(13, 50); }, "material < ITEM_MATERIALS"},
        {[] { ConstItemGetElement(ITEM_ELEMENTS); }, "element < ITEM_ELEMENTS"},
        {[] { ConstItemGetFormula(ITEM_FORMULAS); }, "formula < ITEM_FORMULAS"},
        {[] { ConstItemGetBook(ITEM_BOOKS); }, "book < ITEM_BOOKS"},
        // The starter checks run in order: chapter, then profession, then type.
        {[] { ConstItemGetStarter(0, 11, 6, nullptr); }, "chapter"},
        {[] { ConstItemGetStarter(6, 11, 6, nullptr); }, "chapter <= MISSION_CHAPTER_COUNT"},
        {[] { ConstItemGetStarter(5, 11, 6, nullptr); }, "profession < CHAR_PROFESSIONS"},
        {[] { ConstItemGetStarter(5, 10, 6, nullptr); }, "type < ITEM_STARTER_TYPES"},
    };
    for (const Case& c : cases)
        EXPECT_ASSERT(c.call(), c.expression);
}
