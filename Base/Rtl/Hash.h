#pragma once
// Hash table of intrusive lists: every element is in the full list (insertion order) and in
// the slot list of its hash. Elements derive from their key type, which supplies
// unsigned GetHash() const and bool operator==(const Key&) const.

#include "Base/Rtl/Array.h"
#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/List.h"

#include <bit>
#include <stddef.h>
#include <stdint.h>

constexpr unsigned HASH_SLOTS_INITIAL = 8;
constexpr unsigned HASH_SLOTS_MAX = 1024;
// A slot holding this many elements doubles the slots while they may still grow.
constexpr unsigned HASH_SLOT_FULL = 4;

// The record each element embeds for the hash.
struct THashLink {
    unsigned m_hash;
    TLink m_linkToFull;
    TLink m_linkToSlot;
};

// A plain value as a key: its bytes in memory order through the shared byte hash.
constexpr uint32_t HASH_KEY_VAL_SEED = 0x325D1EAE;

template <class V>
struct THashKeyVal {
    V m_value;

    THashKeyVal() : m_value() {}
    explicit THashKeyVal(V value) : m_value(value) {}
    unsigned GetHash() const { return HashTableBytes(HASH_KEY_VAL_SEED, &m_value, sizeof(m_value)); }
    bool operator==(const THashKeyVal& other) const { return m_value == other.m_value; }
};

template <class T, class Key>
class THash {
public:
    THash() = default;
    // THash<Rec, Key> hash(&Rec::m_hashLink);
    template <class M>
    explicit THash(THashLink M::*link, unsigned slotCount = HASH_SLOTS_INITIAL) {
        Initialize(ListMemberOffset<T, THashLink>(static_cast<THashLink T::*>(link)), slotCount);
    }
    THash(ptrdiff_t hashLinkOffset, unsigned slotCount) { Initialize(hashLinkOffset, slotCount); }
    THash(const THash&) = delete;
    THash& operator=(const THash&) = delete;
    ~THash();

    void Initialize(ptrdiff_t hashLinkOffset, unsigned slotCount);

    void Add(T* node, unsigned hash);
    void Add(T* node) { Add(node, static_cast<const Key&>(*node).GetHash()); }
    T* Find(const Key& key) const;
    // The next element after node in its slot with node's key.
    T* FindNext(const T* node) const;
    void Unlink(T* node);

    T* Head() const { return m_fullList.Head(); }
    T* Next(const T* node) const { return m_fullList.Next(node); }
    unsigned SlotCount() const { return m_slotListArray.Count(); }
    // Rebuilds the slots; elements keep their full-list order.
    void SetSlotCount(unsigned count);

private:
    THashLink* LinkOf(const T* node) const { return (THashLink*)((unsigned_ptr)node + m_hashLinkOffset); }
    static bool Matches(const T* node, const Key& key) { return static_cast<const Key&>(*node) == key; }

    TList<T> m_fullList;
    ptrdiff_t m_hashLinkOffset = LINK_OFFSET_UNINIT;
    TArrayExact<TList<T>> m_slotListArray;
    unsigned m_slotMask = 0;
};

template <class T, class Key>
THash<T, Key>::~THash() {
    m_slotListArray.Clear();
    m_slotMask = 0;
    m_fullList.UnlinkAll();
}

template <class T, class Key>
void THash<T, Key>::Initialize(ptrdiff_t hashLinkOffset, unsigned slotCount) {
    ASSERT_AT(!m_fullList.Head(), "Hash");
    ASSERT_AT(!m_slotListArray.Count(), "Hash");
    ASSERT_AT(!m_slotMask, "Hash");
    m_hashLinkOffset = hashLinkOffset;
    m_fullList.SetLinkOffset(hashLinkOffset + (ptrdiff_t)offsetof(THashLink, m_linkToFull));
    if (!m_slotListArray.Count()) {
        if (slotCount & (slotCount - 1))
            slotCount = 1u << std::bit_width(slotCount);
        if (slotCount < HASH_SLOTS_INITIAL)
            slotCount = HASH_SLOTS_INITIAL;
        SetSlotCount(slotCount);
    }
}

template <class T, class Key>
void THash<T, Key>::SetSlotCount(unsigned count) {
    ASSERT_AT(!(count & (count - 1)), "Hash");
    ASSERT_AT(count >= 2, "Hash");
    if (count == m_slotListArray.Count())
        return;
    m_slotListArray.Trim(0);
    m_slotListArray.SetCount(count);
    ptrdiff_t slotOffset = m_hashLinkOffset + (ptrdiff_t)offsetof(THashLink, m_linkToSlot);
    for (unsigned i = 0; i < count; ++i)
        m_slotListArray[i].SetLinkOffset(slotOffset);
    m_slotMask = count - 1;
    for (T* node = m_fullList.Head(); node; node = m_fullList.Next(node))
        m_slotListArray[LinkOf(node)->m_hash & m_slotMask].Link(node, LIST_LINK_BEFORE, nullptr);
}

template <class T, class Key>
void THash<T, Key>::Add(T* node, unsigned hash) {
    LinkOf(node)->m_hash = hash;
    // Double until the target slot has room or the slots are at their limit.
    while (2 * m_slotListArray.Count() <= HASH_SLOTS_MAX) {
        const TList<T>& slot = m_slotListArray[hash & m_slotMask];
        unsigned held = 0;
        for (T* n = slot.Head(); n && held < HASH_SLOT_FULL; n = slot.Next(n))
            ++held;
        if (held < HASH_SLOT_FULL)
            break;
        SetSlotCount(2 * m_slotListArray.Count());
    }
    m_fullList.Link(node, LIST_LINK_BEFORE, nullptr);
    m_slotListArray[hash & m_slotMask].Link(node, LIST_LINK_BEFORE, nullptr);
}

template <class T, class Key>
T* THash<T, Key>::Find(const Key& key) const {
    unsigned hash = key.GetHash();
    const TList<T>& slot = m_slotListArray[hash & m_slotMask];
    for (T* node = slot.Head(); node; node = slot.Next(node)) {
        if (LinkOf(node)->m_hash == hash && Matches(node, key))
            return node;
    }
    return nullptr;
}

template <class T, class Key>
T* THash<T, Key>::FindNext(const T* node) const {
    unsigned hash = LinkOf(node)->m_hash;
    const Key& key = static_cast<const Key&>(*node);
    const TList<T>& slot = m_slotListArray[hash & m_slotMask];
    for (T* next = slot.Next(node); next; next = slot.Next(next)) {
        if (LinkOf(next)->m_hash == hash && Matches(next, key))
            return next;
    }
    return nullptr;
}

template <class T, class Key>
void THash<T, Key>::Unlink(T* node) {
    THashLink* link = LinkOf(node);
    link->m_linkToFull.Unlink(m_fullList.GetLinkOffset());
    link->m_linkToSlot.Unlink(m_hashLinkOffset + (ptrdiff_t)offsetof(THashLink, m_linkToSlot));
}
