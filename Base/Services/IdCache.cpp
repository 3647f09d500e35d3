#include "Base/Services/IdCache.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <bit>

static unsigned TableSizeFor(unsigned n) {
    return std::bit_ceil(2 * n > 1 ? 2 * n : 2u);
}

static void SetTableSize(IdCache* set, unsigned size) {
    set->m_table.Trim(0);
    set->m_table.SetCountZero(size);
    set->m_mask = size - 1;
    set->m_count = 0;
}

// Returns whether the id was new.
static bool Insert(IdCache* set, uint32_t id) {
    uint32_t* cells = set->m_table.Ptr();
    unsigned start = id & set->m_mask;
    unsigned index = start;
    for (;;) {
        if (cells[index] == id)
            return false;
        if (!cells[index]) {
            cells[index] = id;
            ++set->m_count;
            return true;
        }
        index = (index + 1) & set->m_mask;
        ASSERT(index != start);
    }
}

void IdCacheInit(IdCache* set, unsigned n) {
    if (set->m_count)
        return;
    SetTableSize(set, TableSizeFor(n));
}

void IdCacheAddArray(IdCache* set, unsigned count, const uint32_t* ids) {
    if (!count)
        return;
    if (3 * ((uint64_t)set->m_count + count) < 2 * (uint64_t)set->m_table.Count()) {
        for (unsigned i = 0; i < count; ++i) {
            if (ids[i])
                Insert(set, ids[i]);
        }
        return;
    }
    // Rebuild for the held ids and the new ones together.
    TArray<uint32_t> all;
    all.SetCount(0);
    for (unsigned i = 0; i < set->m_table.Count(); ++i) {
        if (set->m_table[i])
            all.Add(set->m_table[i]);
    }
    all.Add(ids, count);
    SetTableSize(set, TableSizeFor(all.Count()));
    for (unsigned i = 0; i < all.Count(); ++i) {
        if (all[i])
            Insert(set, all[i]);
    }
}

bool IdCacheContains(const IdCache* set, uint32_t id) {
    if (!set->m_count || !id)
        return false;
    const uint32_t* cells = set->m_table.Ptr();
    unsigned start = id & set->m_mask;
    unsigned index = start;
    do {
        if (cells[index] == id)
            return true;
        if (!cells[index])
            return false;
        index = (index + 1) & set->m_mask;
    } while (index != start);
    return false;
}

void IdCacheClear(IdCache* set) {
    for (unsigned i = 0; i < set->m_table.Count(); ++i)
        set->m_table[i] = 0;
    set->m_count = 0;
}
