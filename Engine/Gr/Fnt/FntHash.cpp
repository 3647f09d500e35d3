#include "Engine/Gr/Fnt/FntHash.h"

void FntHashAdd(FntHash* hash, uint16_t ch, const FntGlyphEntry& entry) {
    ASSERT(ch);
    const uint16_t code = ch;
    TArray<FntGlyphEntry>& entries = hash->m_entries;
    if (!entries.Count())
        entries.SetCountZero(hash->m_slotMask + 1);
    uint32_t slot = code & hash->m_slotMask;
    ASSERT(slot < entries.Count());
    FntGlyphEntry placed = entry;
    placed.m_code = code;
    placed.m_next = entries[slot].m_next;
    if (entries[slot].m_code)
        placed.m_next = entries.Add(entries[slot]);
    entries[slot] = placed;
}

const FntGlyphEntry* FntHashFind(const FntHash* hash, uint16_t code) {
    const TArray<FntGlyphEntry>& entries = hash->m_entries;
    uint32_t index = code & hash->m_slotMask;
    if (!code || index >= entries.Count())
        return nullptr;
    const FntGlyphEntry* base = entries.Ptr();
    for (;;) {
        const FntGlyphEntry* e = base + index;
        if (e->m_code == code)
            return e;
        index = e->m_next;
        if (!index)
            return nullptr;
    }
}

FntGlyphEntry* FntHashFind(FntHash* hash, uint16_t code) {
    return const_cast<FntGlyphEntry*>(FntHashFind(static_cast<const FntHash*>(hash), code));
}

FntGlyphEntry* FntHashNext(FntHash* hash, const FntGlyphEntry* entry) {
    TArray<FntGlyphEntry>& entries = hash->m_entries;
    unsigned index = entry ? (unsigned)(entry - entries.Ptr()) + 1 : 0;
    for (; index < entries.Count(); ++index)
        if (entries[index].m_code)
            return &entries[index];
    return nullptr;
}

void FntHashClear(FntHash* hash) {
    hash->m_entries.Clear();
}
