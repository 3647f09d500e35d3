#pragma once
// The reducer's hash of packed vertex keys to record numbers: open addressing with linear
// probing, sized once for the most keys it will hold, deletion by shifting back.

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
        m_keys.assign(1u << m_bits, EMPTY);
        m_values.assign(1u << m_bits, -1);
    }
    int Find(Key key) const {
        for (unsigned slot = Home(key);; slot = (slot + 1) & Mask()) {
            if (m_keys[slot] == key)
                return m_values[slot];
            if (m_keys[slot] == EMPTY)
                return -1;
        }
    }
    // The value slot of key, added with -1 when absent.
    int* Insert(Key key, bool* created) {
        unsigned slot = Home(key);
        while (m_keys[slot] != key && m_keys[slot] != EMPTY)
            slot = (slot + 1) & Mask();
        *created = m_keys[slot] == EMPTY;
        m_keys[slot] = key;
        return &m_values[slot];
    }
    void Erase(Key key) {
        unsigned slot = Home(key);
        while (m_keys[slot] != key) {
            if (m_keys[slot] == EMPTY)
                return;
            slot = (slot + 1) & Mask();
        }
        // Later keys of the same run move back so that every key stays reachable from home.
        for (unsigned next = (slot + 1) & Mask(); m_keys[next] != EMPTY; next = (next + 1) & Mask()) {
            unsigned home = Home(m_keys[next]);
            if (((next - home) & Mask()) >= ((next - slot) & Mask())) {
                m_keys[slot] = m_keys[next];
                m_values[slot] = m_values[next];
                slot = next;
            }
        }
        m_keys[slot] = EMPTY;
        m_values[slot] = -1;
    }

private:
    unsigned Mask() const { return (1u << m_bits) - 1; }
    unsigned Home(Key key) const {
        uint64_t h = (uint64_t)key * 0x9E3779B97F4A7C15ull;
        return (unsigned)(h >> (64 - m_bits));
    }

    unsigned m_bits = 4;
    std::vector<Key> m_keys;
    std::vector<int> m_values;
};
