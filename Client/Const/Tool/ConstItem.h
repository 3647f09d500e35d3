#pragma once
// What the client knows of items: the texts of attributes, descriptions and dye colours, the
// colour of each dye on each material, the crafting elements and formulas, the books, and the
// starter equipment of new characters.
// Attribute, description, dye, element, formula and book numbers also arrive from the
// servers: those go through the Find accessors, which refuse a number that names nothing.

#include <stdint.h>

#include "Client/Const/Programmer/ConstColor.h"

constexpr unsigned ITEM_ATTRIBUTES = 559;
constexpr unsigned ITEM_BOOKS = 33;  // as a book id: the row holds no book
constexpr unsigned ITEM_COLORS = 14;
constexpr unsigned ITEM_MATERIALS = 50;
constexpr unsigned ITEM_DESCRIPTIONS = 356;
constexpr unsigned ITEM_ELEMENTS = 41;
constexpr unsigned ITEM_FORMULAS = 1498;  // as a formula: none
constexpr unsigned ITEM_STARTER_TYPES = 6;
constexpr uint32_t ITEM_BOOK_PAGE_ANY_KEY = 0xffffffff;

struct ConstItemElement {
    uint32_t name;    // text id
    uint32_t kind;    // 0 to 3
    uint32_t number;  // 0 to 37
};

struct ConstItemMaterial {
    uint32_t element;  // row of the element table
    uint32_t quantity;  // per crafted unit
    uint32_t value2;
    uint32_t value3;
};
static_assert(sizeof(ConstItemMaterial) == 16);

// gold, secondCost and each quantity are per crafted unit.
struct ConstItemFormula {
    uint32_t key;  // the bits of a float, passed on as they are
    uint32_t gold;
    uint32_t secondCost;  // shown only when non-zero
    uint32_t count;       // 1 to 4
    const ConstItemMaterial* materials;
};

struct ConstItemBookPage {
    uint32_t key;  // the value of the item that opens the page; ITEM_BOOK_PAGE_ANY_KEY: every item
    uint32_t page;  // the book window opens page + 1
    uint32_t kind;
    uint32_t id;    // text or file id, by kind
};

struct ConstItemBook {
    uint32_t id;  // the row, or ITEM_BOOKS
    uint32_t kind;  // page layout 0 to 3; 4 in an empty row
    uint32_t flags;
    uint32_t title;    // text id
    uint32_t picture;  // file id, 0 for none
    const ConstItemBookPage* pagesBegin;
    const ConstItemBookPage* pagesEnd;
};

uint32_t ConstItemGetAttributeTextId(unsigned attribute);
uint32_t ConstItemGetDescriptionTextId(unsigned description);
uint32_t ConstItemGetColor(unsigned color);
// The colour of a dye (0 to 13) on a material (0 to 49).
const ConstColorRecord* ConstItemGetMaterialColor(unsigned color, unsigned material);
const ConstItemElement* ConstItemGetElement(unsigned element);
const ConstItemFormula* ConstItemGetFormula(unsigned formula);
const ConstItemBook* ConstItemGetBook(unsigned book);
// chapter 1 to 5, profession 0 to 10, type 0 to 5; 0 is an empty slot. itemType may be null.
uint32_t ConstItemGetStarter(unsigned chapter, unsigned profession, unsigned type, uint32_t* itemType);

// For numbers from outside (the servers): the text id of no text, or null, when the number
// names nothing.
uint32_t ConstItemFindAttributeTextId(uint32_t attribute);
uint32_t ConstItemFindDescriptionTextId(uint32_t description);
uint32_t ConstItemFindColor(uint32_t color);
const ConstItemElement* ConstItemFindElement(uint32_t element);
// Null for ITEM_FORMULAS (no formula) too.
const ConstItemFormula* ConstItemFindFormula(uint32_t formula);
// Null for a row that holds no book as well.
const ConstItemBook* ConstItemFindBook(uint32_t book);
