#pragma once
// The items of the in-game store, the store's category lists and the store locales.

#include <stdint.h>

constexpr unsigned STORE_ITEMS = 100;  // as a row or a slot: none

struct ConstStoreItem {
    uint32_t index;
    uint8_t category;  // the store page that lists the item
    uint8_t limit;     // the most of this item an account can hold
    uint32_t locale;   // the store locale that offers the row, 1 to 6, or 0 for every locale
    uint32_t name;     // text id
    uint32_t previewKind;  // 0 to 3: how the details view presents the item
    uint32_t description;  // text id
    uint32_t picture;      // file ids, 0 for none
    uint32_t previewFiles[3];
};

// A category's run of slots in the sorted item list, both inclusive.
struct ConstStoreCategory {
    uint32_t first;
    uint32_t last;
};

const ConstStoreItem* ConstStoreGetItem(unsigned index);
// For a row id from outside (the servers): null when it names no row.
const ConstStoreItem* ConstStoreFindItem(uint32_t index);

// The rows in the order the store lists them: by category, then in the order the start-up
// sort leaves them.
const ConstStoreItem* ConstStoreGetSortedItem(unsigned slot);
unsigned ConstStoreGetCategoryCount();
const ConstStoreCategory* ConstStoreGetCategory(unsigned category);

// The store locale, 1 to 6, of a home region and a text language.
unsigned ConstStoreGetLocale(unsigned homeRegion, unsigned textLanguage);
