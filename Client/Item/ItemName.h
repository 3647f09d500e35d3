#pragma once
// The item name composer: from a base name (coded text) and the item code (modifier words,
// Client/Item/ItemCode.h) it composes, as coded text, the item's name with its quantity, its
// singular name and its description: the lines of the item's properties, each with its
// condition and colour. It only chooses text ids and arguments; the text system decodes them.
//
// Arguments of the texts it encodes: texts (the stat, the base name, a prefix, a condition)
// fill the coded slots in the order each text lists them, numbers the numeric slots in order.
//
// One composer per item context, reused by every call: once its buffers have grown a
// composition allocates nothing.

#include "Base/Rtl/Array.h"

#include <stdint.h>

namespace ItemClient {
struct CItem;
}

// Composition mask bits (the callers' argument).
enum : uint32_t {
    ITEM_NAME_MASK_COLOR = 0x01,          // colour the texts
    ITEM_NAME_MASK_QUANTITY_NAME = 0x02,  // accessors: the name, else the singular name
    ITEM_NAME_MASK_CUSTOM_TEXT = 0x04,    // accessors: the item's custom text after the description
    ITEM_NAME_MASK_NAME_VALUE = 0x08,     // with a name value: its money line and text after the name
    ITEM_NAME_MASK_FLAG_TEXT = 0x10,      // accessors: a text for items with flag 0x40000000
    ITEM_NAME_MASK_FOOTER = 0x20,         // type footer and category lines
    ITEM_NAME_MASK_HEADER = 0x40,         // type header line
    ITEM_NAME_MASK_VALUE = 0x80,          // value line
    ITEM_NAME_MASK_NO_AFFIX = 0x100,      // ignore prefix, suffix and special name words
    ITEM_NAME_MASK_CONDITION_COLOR = 0x200,
    ITEM_NAME_MASK_ALWAYS_QUANTITY = 0x400,  // the quantity form of the name even for one
    ITEM_NAME_MASK_ALL = 0xFF,               // the item's cached texts
};

// Composer flags, the state of one composition.
enum : uint32_t {
    ITEM_NAME_FLAG_STAT_LINE = 0x1,       // a line in the stat colour was emitted
    ITEM_NAME_FLAG_DAMAGE_PREFIX = 0x2,   // the damage type was named in the prefix
    ITEM_NAME_FLAG_COLOR = 0x4,
    ITEM_NAME_FLAG_QUANTITY_FORM = 0x8,
    ITEM_NAME_FLAG_SPECIAL_NAME = 0x10,
    ITEM_NAME_FLAG_PREFIX = 0x20,
    ITEM_NAME_FLAG_SUFFIX = 0x40,
    ITEM_NAME_FLAG_NO_CODE = 0x80,        // the code is not walked (type 17)
    ITEM_NAME_FLAG_NAME_VALUE = 0x100,
    ITEM_NAME_FLAG_CONDITION_COLOR = 0x200,
    ITEM_NAME_FLAG_CONDITION = 0x400,     // the pending condition asks for the condition colour
    ITEM_NAME_FLAG_FOOTER = 0x800,
    ITEM_NAME_FLAG_NO_AFFIX = 0x1000,
    ITEM_NAME_FLAG_DYE = 0x2000,          // the name carries a dye colour
};

struct ItemNameInput {
    const char16_t* baseName;  // valid coded text
    uint32_t quantity;
    uint32_t type;
    uint32_t level;
    uint32_t mask;
    uint32_t itemFlags;
    uint32_t unitValue;
    uint32_t nameValue;
    unsigned codeCount;  // words of code; composing stops at a terminator too
    const uint32_t* code;
    uint32_t itemId;  // named by the log when a word is skipped; 0 for rows of the tables
};

// Coded texts in the composer's buffers, valid until its next composition; a description
// with no line is null.
struct ItemNameTexts {
    const char16_t* name;
    const char16_t* singularName;
    const char16_t* description;
};

class CItemName;
CItemName* ItemNameCreate();
void ItemNameDestroy(CItemName* composer);

// Words whose argument names nothing the tables know are skipped, with one logged line per
// composition; the rest of their run goes on.
void ItemNameComposeTexts(CItemName* composer, const ItemNameInput& input, ItemNameTexts* out);
// The composer flags of the last composition.
uint32_t ItemNameGetFlags(const CItemName* composer);
// A buffer of the composer for the accessors' additions to a description.
TArray<char16_t>* ItemNameGetExtraBuffer(CItemName* composer);

// The item's cached texts, composed with ITEM_NAME_MASK_ALL: name and description, and the
// singular name with all.
void ItemNameCompose(ItemClient::CItem* item, bool all);
// The composer of the current context's item client.
CItemName* IItemCliGetNameComposer();
