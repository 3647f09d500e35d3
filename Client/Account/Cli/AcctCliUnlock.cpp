#include "Client/Account/Cli/AcctCliUnlock.h"

#include "Base/Rtl/Log.h"

#include <algorithm>
#include <vector>

AccountPvpEntry* IAcctCliPvpFind(AccountPvpList* list, uint32_t unlockIndex, unsigned* at) {
    unsigned lo = 0, hi = list->entries.Count();
    while (lo < hi) {
        unsigned mid = (lo + hi) / 2;
        if (list->entries[mid].unlockIndex < unlockIndex)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (at)
        *at = lo;
    if (lo < list->entries.Count() && list->entries[lo].unlockIndex == unlockIndex)
        return &list->entries[lo];
    return nullptr;
}

unsigned IAcctCliPvpDeadValues(const AccountPvpList& list) {
    unsigned live = 0;
    for (unsigned i = 0; i < list.entries.Count(); ++i)
        live += list.entries[i].valueCount;
    return list.values.Count() - live;
}

// Rewrites the pool with only the values the entries point at, in entry order.
static void Compact(AccountPvpList* list) {
    TArray<uint32_t> values(list->values.GrowthStep());
    for (unsigned i = 0; i < list->entries.Count(); ++i) {
        AccountPvpEntry& entry = list->entries[i];
        unsigned first = values.Count();
        values.Add(list->values.Ptr() + entry.firstValue, entry.valueCount);
        entry.firstValue = first;
    }
    list->values = std::move(values);
}

void IAcctCliPvpSet(AccountPvpList* list, uint32_t unlockIndex, unsigned count, const uint32_t* values) {
    list->bits.SetBit(unlockIndex);
    unsigned at;
    AccountPvpEntry* entry = IAcctCliPvpFind(list, unlockIndex, &at);
    if (entry && entry->valueCount == count) {
        for (unsigned i = 0; i < count; ++i)
            list->values[entry->firstValue + i] = values[i];
        return;
    }
    unsigned first = list->values.Count();
    list->values.Add(values, count);
    if (entry) {
        entry->firstValue = first;
        entry->valueCount = count;
    } else {
        list->entries.Add(AccountPvpEntry{});
        list->entries.Move(at + 1, at, list->entries.Count() - 1 - at);
        list->entries[at] = AccountPvpEntry{unlockIndex, first, count};
    }
    unsigned dead = IAcctCliPvpDeadValues(*list);
    if (dead > list->values.Count() - dead)
        Compact(list);
}

bool IAcctCliPvpRemove(AccountPvpList* list, uint32_t unlockIndex) {
    if (!list->bits.TestBit(unlockIndex))
        return false;
    list->bits.ClearBit(unlockIndex);
    unsigned at;
    if (!IAcctCliPvpFind(list, unlockIndex, &at)) {
        LogWrite(LOG_TYPE_ERROR, "AccountCliPvpUnlockRemove (unlock %u): unlocked without an entry", unlockIndex);
        return true;
    }
    list->entries.DeleteOrdered(at);
    unsigned dead = IAcctCliPvpDeadValues(*list);
    if (dead > list->values.Count() - dead)
        Compact(list);
    return true;
}

void IAcctCliPvpStage(AccountPvpList* staged, uint32_t unlockIndex, unsigned count, const uint32_t* values) {
    staged->bits.SetBit(unlockIndex);
    staged->entries.Add(AccountPvpEntry{unlockIndex, staged->values.Count(), count});
    staged->values.Add(values, count);
}

void IAcctCliPvpCommit(AccountPvpList* committed, AccountPvpList* staged) {
    // The server sends the list ascending; one that is not is sorted rather than left to make
    // the lookups miss. Of two entries of one unlock the later one wins.
    std::vector<AccountPvpEntry> entries(staged->entries.Ptr(), staged->entries.Term());
    std::stable_sort(entries.begin(), entries.end(), [](const AccountPvpEntry& a, const AccountPvpEntry& b) {
        return a.unlockIndex < b.unlockIndex;
    });
    IAcctCliPvpClear(committed);
    for (size_t i = 0; i < entries.size(); ++i) {
        if (i + 1 < entries.size() && entries[i + 1].unlockIndex == entries[i].unlockIndex)
            continue;
        AccountPvpEntry entry = entries[i];
        unsigned first = committed->values.Count();
        committed->values.Add(staged->values.Ptr() + entry.firstValue, entry.valueCount);
        entry.firstValue = first;
        committed->entries.Add(entry);
    }
    committed->bits = std::move(staged->bits);
    staged->bits.Clear();
    IAcctCliPvpClear(staged);
}

void IAcctCliPvpClear(AccountPvpList* list) {
    list->values.Clear();
    list->entries.Clear();
    list->bits.Clear();
}
