#include "Base/Services/TokenTable.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"

#include <bit>

void TokenTableInit(TokenTable* table, unsigned count, const TokenTableEntry* tokens) {
    ASSERT(table);
    ASSERT(count);
    ASSERT(tokens);
    unsigned hashLength = STR_NO_LIMIT;
    for (unsigned i = 0; i < count; ++i) {
        ASSERT(tokens[i].token);
        unsigned length = StrLen(tokens[i].token);
        if (length < hashLength)
            hashLength = length;
    }
    table->m_hashLength = hashLength;
    unsigned size = std::bit_ceil(2 * count);
    table->m_slots.Trim(0);
    table->m_slots.SetCountZero(size);
    for (unsigned i = 0; i < count; ++i) {
        uint32_t hash = StrHashI(tokens[i].token, hashLength);
        unsigned slot = hash & (size - 1);
        while (table->m_slots[slot].token)
            slot = (slot + 1) & (size - 1);
        TokenTableSlot& rec = table->m_slots[slot];
        rec.token = tokens[i].token;
        rec.id = tokens[i].id;
        rec.hash = hash;
        rec.length = StrLen(tokens[i].token);
    }
}

// The first slot along the probe sequence that matches; whole compares all of the text.
static const TokenTableSlot* Probe(const TokenTable* table, const char16_t* text, bool whole) {
    ASSERT(table->m_slots.Count());
    ASSERT(text);
    unsigned mask = table->m_slots.Count() - 1;
    uint32_t hash = StrHashI(text, table->m_hashLength);
    // At least half the slots are empty, so the probe ends.
    for (unsigned slot = hash & mask; table->m_slots[slot].token; slot = (slot + 1) & mask) {
        const TokenTableSlot& rec = table->m_slots[slot];
        if (rec.hash != hash)
            continue;
        if (!StrCmpI(rec.token, text, whole ? STR_NO_LIMIT : rec.length))
            return &rec;
    }
    return nullptr;
}

bool TokenTableFind(const TokenTable* table, const char16_t* text, int* id) {
    ASSERT(id);
    const TokenTableSlot* rec = Probe(table, text, true);
    *id = rec ? rec->id : -1;
    return rec != nullptr;
}

bool TokenTableMatchPrefix(const TokenTable* table, const char16_t** text, int* id) {
    ASSERT(text);
    ASSERT(id);
    const TokenTableSlot* rec = Probe(table, *text, false);
    *id = rec ? rec->id : -1;
    if (!rec)
        return false;
    *text += rec->length;
    return true;
}
