#pragma once
// A set of 32-bit ids in an open-addressed table (linear probing). 0 marks a free cell,
// so the id 0 is never held.

#include "Base/Rtl/Array.h"

#include <stdint.h>

struct IdCache {
    unsigned m_count = 0;  // ids held
    unsigned m_mask = 0;   // table size - 1
    TArray<uint32_t> m_table;
};

// On an empty set: a table of the power of two at or above 2n cells, cleared. A set that
// holds ids is left as it is.
void IdCacheInit(IdCache* set, unsigned n);
// Ids already held (and 0) are skipped; the table is rebuilt larger when it gets full.
void IdCacheAddArray(IdCache* set, unsigned count, const uint32_t* ids);
bool IdCacheContains(const IdCache* set, uint32_t id);
// Removes every id; the table keeps its size.
void IdCacheClear(IdCache* set);
