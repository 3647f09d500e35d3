#pragma once
// A sound's envelope: keys of (value, time in ms) that a volume offset, frequency ratio or pan
// follows, linear between keys and held at the last one.

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <stdint.h>
#include <vector>

template <class V>
class SndEnvelope {
public:
    // Refused when time comes before the last key's; a first key after 0 gets a key at 0.
    bool AddKey(V value, uint32_t time) {
        if (!m_keys.empty() && time < m_keys.back().time)
            return false;
        if (m_keys.empty() && time != 0)
            m_keys.push_back({value, 0});
        m_keys.push_back({value, time});
        return true;
    }
    unsigned Count() const { return (unsigned)m_keys.size(); }
    // No keys, back at the start; the room stays for the next keys.
    void Clear() {
        m_keys.clear();
        m_index = 0;
        m_elapsed = 0;
    }
    V Start() const {
        ASSERT(m_keys.size());
        return m_keys[0].value;
    }
    // Advances by step ms and gives the value there.
    V Evaluate(uint32_t step) {
        ASSERT(m_keys.size());
        m_elapsed += step;
        while (m_index + 1 < m_keys.size() && m_elapsed >= m_keys[m_index + 1].time)
            ++m_index;
        if (m_index + 1 >= m_keys.size())
            return m_keys[m_index].value;
        const Key& a = m_keys[m_index];
        const Key& b = m_keys[m_index + 1];
        double t = (double)(m_elapsed - a.time) / (double)(b.time - a.time);
        return (V)(a.value + (b.value - a.value) * t);
    }
    bool AtEnd() const { return m_index + 1 >= m_keys.size(); }

private:
    struct Key {
        V value;
        uint32_t time;
    };
    std::vector<Key> m_keys;
    unsigned m_index = 0;
    uint32_t m_elapsed = 0;
};

typedef SndEnvelope<int32_t> SndVolumeEnvelope;
typedef SndEnvelope<float> SndFloatEnvelope;
