#pragma once
// The glyph hash of one character range: character code to glyph record. An array of entries
// whose first mask + 1 are the slots; a code displaced from its slot moves to the end of the
// array and stays chained from the slot, so the newest code of a slot sits in the slot.

#include "Base/Rtl/Array.h"
#include "Engine/Gr/Fnt/FntPen.h"

#include <stdint.h>

struct FntGlyphEntry {
    uint32_t m_dataOffset;  // of the record within its range's glyph data
    FontKernZones m_zones;
    uint32_t m_rangeIndex;  // of the range in its font
    uint16_t m_code;        // 0: empty slot
    uint32_t m_next;        // index of the next entry of the chain, 0 for none
};

constexpr uint32_t FNT_HASH_SLOT_MASK_DEFAULT = 2047;

struct FntHash {
    TArray<FntGlyphEntry> m_entries{4};
    uint32_t m_slotMask = FNT_HASH_SLOT_MASK_DEFAULT;
};

// Adds code (not 0) with the entry's data offset, zones and range index. Entry pointers
// taken before an add may move.
void FntHashAdd(FntHash* hash, uint16_t code, const FntGlyphEntry& entry);
// The entry of code, or null (always for code 0).
FntGlyphEntry* FntHashFind(FntHash* hash, uint16_t code);
const FntGlyphEntry* FntHashFind(const FntHash* hash, uint16_t code);
// The first non-empty entry after entry in array order (entry null: from the start), or null.
FntGlyphEntry* FntHashNext(FntHash* hash, const FntGlyphEntry* entry);
// Empties the hash; the slot mask stays.
void FntHashClear(FntHash* hash);
