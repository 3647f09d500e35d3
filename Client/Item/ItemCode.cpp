#include "Client/Item/ItemCode.h"

const uint32_t* ItemCodeFind(const uint32_t* code, uint32_t modifier) {
    if (!code)
        return nullptr;
    for (; !ItemCodeIsTerminator(*code); ++code) {
        if (ItemCodeGetModifier(*code) == modifier)
            return code;
    }
    return nullptr;
}

uint32_t ItemCodeGetArg(const uint32_t* code, uint32_t modifier, uint32_t def) {
    const uint32_t* word = ItemCodeFind(code, modifier);
    return word ? ItemCodeGetArg1(*word) : def;
}

uint32_t ItemCodeGetModValue(const uint32_t* code, uint32_t modifier, uint32_t def) {
    const uint32_t* word = ItemCodeFind(code, modifier);
    return word ? ItemCodeGetValue(*word) : def;
}

bool ItemCodeIsValid(const uint32_t* words, unsigned count) {
    if (count > ITEM_CODE_MAX_WORDS)
        return false;
    for (unsigned i = 0; i < count; ++i) {
        if (ItemCodeIsTerminator(words[i]))
            return false;
    }
    return true;
}
