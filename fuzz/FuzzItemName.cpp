// The item name composer over any item: type, flags, mask, quantity, level, values and code
// words as the server might send them. Whatever the words, nothing stops the program and the
// name, singular name and description are valid coded text (the description may be none).
// Input: type u8, level u8, quantity u16, mask u16, item flags u32, unit value u32, name
// value u32, then up to 64 code words (u32, little-endian).

#include "Base/Rtl/Prop.h"
#include "Client/Item/ItemCode.h"
#include "Client/Item/ItemName.h"
#include "Engine/Text/Text.h"
#include "Engine/Text/TextContext.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

static void Check(bool condition) {
    if (!condition)
        abort();
}

static uint32_t Read(const uint8_t* data, size_t size, size_t* at, unsigned bytes) {
    uint32_t value = 0;
    for (unsigned i = 0; i < bytes && *at < size; ++i)
        value |= (uint32_t)data[(*at)++] << (8 * i);
    return value;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A context of its own for each input, gone before the I/O layer's exit check, which stops
    // on the idle work a context leaves registered.
    PropContext* previous = PropContextGet();
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    static CItemName* s_composer = ItemNameCreate();

    size_t at = 0;
    ItemNameInput input = {};
    input.type = Read(data, size, &at, 1);
    input.level = Read(data, size, &at, 1);
    input.quantity = Read(data, size, &at, 2);
    input.mask = Read(data, size, &at, 2);
    input.itemFlags = Read(data, size, &at, 4);
    input.unitValue = Read(data, size, &at, 4);
    input.nameValue = Read(data, size, &at, 4);
    uint32_t code[ITEM_CODE_MAX_WORDS + 1];
    unsigned count = 0;
    while (at < size && count < ITEM_CODE_MAX_WORDS)
        code[count++] = Read(data, size, &at, 4);
    // The stored code ends with the terminator; one inside ends it early, as a lookup would.
    code[count++] = ITEM_CODE_TERMINATOR;
    // A base name as the server sends it: string id 5 with a literal argument.
    static const char16_t s_base[] = {0x105, 0x107, u'B', u'o', u'w', 1, 0};
    input.baseName = s_base;
    input.codeCount = count;
    input.code = code;
    input.itemId = 1;

    ItemNameTexts texts;
    ItemNameComposeTexts(s_composer, input, &texts);
    Check(TextValidateCoded(texts.name));
    Check(TextValidateCoded(texts.singularName));
    Check(!texts.description || TextValidateCoded(texts.description));
    TextFreeScratchBuffers();
    PropContextSet(previous);
    PropContextDestroy(context);
    return 0;
}
