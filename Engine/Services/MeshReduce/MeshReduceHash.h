#pragma once
// The reducer's hash of packed vertex keys to record numbers: open addressing with linear
// probing, sized once for the most keys it will hold, deletion by shifting back. A key and its
// value share a slot, so a probe touches one place in memory.

#include <stdint.h>

#include <vector>

template <class Key>
class TMeshReduceHash {
public:
    static constexpr Key EMPTY = (Key)~(Key)0;  // never a packed key of 16-bit indices

    explicit TMeshReduceHash(unsigned maxKeys = 0) { Reset(maxKeys); }

    void Reset(unsigned maxKeys) {
        m_bits = 4;
        while ((1u << m_bits) < maxKeys * 2u)
            ++m_bits;
        m_slots.assign(1u << m_bits, Slot{EMPTY, -1});
    }
    int Find(Key key) const {
        for (unsigned slot = Home(key);; slot = (slot + 1) & Mask()) {
            if (m_slots[slot].key == key)
                return m_slots[slot].value;
            if (m_slots[slot].key == EMPTY)
                return -1;
        }
    }
    // The value slot of key, added with -1 when absent.
    int* Insert(Key key, bool* created) {
        unsigned slot = Home(key);
        while (m_slots[slot].key != key && m_slots[slot].key != EMPTY)
            slot = (slot + 1) & Mask();
        *created = m_slots[slot].key == EMPTY;
        m_slots[slot].key = key;
        return &m_slots[slot].value;
    }
    // The slot holding key, or -1; the value there stays valid until the next change.
    int FindSlot(Key key) const {
        for (unsigned slot = Home(key);; slot = (slot + 1) & Mask()) {
            if (m_slots[slot].key == key)
                return (int)slot;
            if (m_slots[slot].key == EMPTY)
                return -1;
        }
    }
    int ValueAt(int slot) const { return m_slots[slot].value; }
    void Erase(Key key) {
        int slot = FindSlot(key);
        if (slot >= 0)
            EraseSlot((unsigned)slot);
    }
    void EraseSlot(unsigned slot) {
        // Later keys of the same run move back so that every key stays reachable from home.
        for (unsigned next = (slot + 1) & Mask(); m_slots[next].key != EMPTY; next = (next + 1) & Mask()) {
            unsigned home = Home(m_slots[next].key);
            if (((next - home) & Mask()) >= ((next - slot) & Mask())) {
                m_slots[slot] = m_slots[next];
                slot = next;
            }
        }
        m_slots[slot] = Slot{EMPTY, -1};
    }

private:
    struct Slot {
        Key key;
        int value;
    };

    unsigned Mask() const { return (1u << m_bits) - 1; }
    unsigned Home(Key key) const {
        uint64_t h = (uint64_t)key * 0x9E3779B97F4A7C15ull;
        return (unsigned)(h >> (64 - m_bits));
    }

    unsigned m_bits = 4;
    std::vector<Slot> m_slots;
};
