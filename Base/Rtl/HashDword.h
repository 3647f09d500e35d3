#pragma once
// Hash tables keyed by one 32-bit value: the key's hash and the lookup by key.

#include "Base/Rtl/Hash.h"

#include <stdint.h>

typedef THashKeyVal<uint32_t> THashKeyDword;

inline unsigned HashComputeDword(uint32_t key) {
    return THashKeyDword(key).GetHash();
}

// The first element added with the key that is still in the table, or null.
template <class T>
T* HashFindDword(const THash<T, THashKeyDword>* table, uint32_t key) {
    return table->Find(THashKeyDword(key));
}
