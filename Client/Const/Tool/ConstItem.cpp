#include "Client/Const/Tool/ConstItem.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Client/Const/Const.h"
#include "Client/Const/Programmer/ConstChar.h"

#include "Client/Const/Gen/ConstItem.inc"

// The starter table spans chapters 1 to 5.
static constexpr unsigned MISSION_CHAPTER_COUNT = 5;

static_assert(arrsize(s_itemAttribute) == ITEM_ATTRIBUTES && arrsize(s_itemDescription) == ITEM_DESCRIPTIONS);
static_assert(arrsize(s_itemColor) == ITEM_COLORS && arrsize(s_itemElement) == ITEM_ELEMENTS);
static_assert(arrsize(s_itemMaterialColor) == ITEM_MATERIALS * ITEM_COLORS);
static_assert(arrsize(s_itemFormula) == ITEM_FORMULAS && arrsize(s_itemBook) == ITEM_BOOKS);
static_assert(arrsize(s_itemStarter) == MISSION_CHAPTER_COUNT * ITEM_STARTER_TYPES * CHAR_PROFESSIONS);
static_assert(arrsize(s_itemStarterType) == arrsize(s_itemStarter));

uint32_t ConstItemGetAttributeTextId(unsigned attribute) {
    ASSERT(attribute < ITEM_ATTRIBUTES);
    return s_itemAttribute[attribute];
}

uint32_t ConstItemGetDescriptionTextId(unsigned description) {
    ASSERT(description < ITEM_DESCRIPTIONS);
    return s_itemDescription[description];
}

uint32_t ConstItemGetColor(unsigned color) {
    ASSERT(color < ITEM_COLORS);
    return s_itemColor[color];
}

const ConstColorRecord* ConstItemGetMaterialColor(unsigned color, unsigned material) {
    ASSERT(color < ITEM_COLORS);
    ASSERT(material < ITEM_MATERIALS);
    return &s_itemMaterialColor[material * ITEM_COLORS + color];
}

const ConstItemElement* ConstItemGetElement(unsigned element) {
    ASSERT(element < ITEM_ELEMENTS);
    return &s_itemElement[element];
}

const ConstItemFormula* ConstItemGetFormula(unsigned formula) {
    ASSERT(formula < ITEM_FORMULAS);
    return &s_itemFormula[formula];
}

const ConstItemBook* ConstItemGetBook(unsigned book) {
    ASSERT(book < ITEM_BOOKS);
    return &s_itemBook[book];
}

uint32_t ConstItemGetStarter(unsigned chapter, unsigned profession, unsigned type, uint32_t* itemType) {
    ASSERT(chapter);
    ASSERT(chapter <= MISSION_CHAPTER_COUNT);
    ASSERT(profession < CHAR_PROFESSIONS);
    ASSERT(type < ITEM_STARTER_TYPES);
    unsigned index = ((chapter - 1) * ITEM_STARTER_TYPES + type) * CHAR_PROFESSIONS + profession;
    if (itemType)
        *itemType = s_itemStarterType[index];
    return s_itemStarter[index];
}

uint32_t ConstItemFindAttributeTextId(uint32_t attribute) {
    return attribute < ITEM_ATTRIBUTES ? s_itemAttribute[attribute] : CONST_TEXT_NONE;
}

uint32_t ConstItemFindDescriptionTextId(uint32_t description) {
    return description < ITEM_DESCRIPTIONS ? s_itemDescription[description] : CONST_TEXT_NONE;
}

uint32_t ConstItemFindColor(uint32_t color) {
    return color < ITEM_COLORS ? s_itemColor[color] : CONST_TEXT_NONE;
}

const ConstItemElement* ConstItemFindElement(uint32_t element) {
    return element < ITEM_ELEMENTS ? &s_itemElement[element] : nullptr;
}

const ConstItemFormula* ConstItemFindFormula(uint32_t formula) {
    return formula < ITEM_FORMULAS ? &s_itemFormula[formula] : nullptr;
}

const ConstItemBook* ConstItemFindBook(uint32_t book) {
    if (book >= ITEM_BOOKS || s_itemBook[book].id != book)
        return nullptr;
    return &s_itemBook[book];
}
