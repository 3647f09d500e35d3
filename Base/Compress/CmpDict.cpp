#include "Base/Compress/CmpDict.h"

#include "Base/Rtl/Mem.h"

#include <bit>
#include <stdint.h>
#include <string.h>

const uint8_t CMP_LENGTH_EXTRA[CMP_LENGTH_CODES] = {
    0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0,
};
const uint8_t CMP_LENGTH_BASE[CMP_LENGTH_CODES] = {
    0, 1, 2, 3, 4, 5, 6, 7, 8, 10, 12, 14, 16, 20, 24, 28, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 255,
};
const uint8_t CMP_DIST_EXTRA[CMP_DIST_CODES] = {
    0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14,
    15, 15, 16, 16, 17, 17, 18, 18, 19, 19, 20, 20, 21, 21, 22, 22, 23, 23, 24, 24, 25, 25, 26, 26, 27, 27, 28, 28, 29, 29,
};
const uint32_t CMP_DIST_BASE[CMP_DIST_CODES] = {
    0, 1, 2, 3, 4, 6, 8, 12,
    16, 24, 32, 48, 64, 96, 128, 192,
    256, 384, 512, 768, 1024, 1536, 2048, 3072,
    4096, 6144, 8192, 12288, 16384, 24576, 32768, 49152,
    65536, 98304, 131072, 196608, 262144, 393216, 524288, 786432,
    1048576, 1572864, 2097152, 3145728, 4194304, 6291456, 8388608, 12582912,
    16777216, 25165824, 33554432, 50331648, 67108864, 100663296, 134217728, 201326592,
    268435456, 402653184, 536870912, 805306368, 1073741824, 1610612736,
};

// Bytes that agree from the start, up to limit.
static inline unsigned MatchLength(const uint8_t* a, const uint8_t* b, unsigned limit) {
    unsigned n = 0;
    for (; n + 8 <= limit; n += 8) {
        uint64_t x, y;
        memcpy(&x, a + n, 8);
        memcpy(&y, b + n, 8);
        if (x != y)
            return n + (unsigned)std::countr_zero(x ^ y) / 8;  // little-endian: the first byte is lowest
    }
    while (n < limit && a[n] == b[n])
        ++n;
    return n;
}

void CmpDictWindowReset(CmpWindowFinder* finder) {
    // Every slot starts too far back to match.
    for (int32_t& head : finder->m_head)
        head = INT32_MIN;
    // Walks read only entries of positions in the window, which were written; an insert
    // after the empty head reads slot 0, possibly before position 0 is written.
    finder->m_chain[0] = {};
}

unsigned CmpDictWindowFind(const CmpWindowFinder* finder, const uint8_t* data, size_t bytes, size_t pos,
                           unsigned steps, unsigned* distance) {
    size_t left = bytes - pos;
    unsigned limit = left < CMP_WINDOW_MAX_MATCH ? (unsigned)left : CMP_WINDOW_MAX_MATCH;
    if (limit < CMP_WINDOW_HASH_BYTES)
        return 0;
    const uint8_t* here = data + pos;
    unsigned best = CMP_WINDOW_HASH_BYTES - 1;
    unsigned quarter = steps / 4 ? steps / 4 : 1;
    unsigned untilCut = quarter;
    unsigned nice = limit < CMP_WINDOW_NICE_MATCH ? limit : CMP_WINDOW_NICE_MATCH;
    // A longer match agrees at the two bytes up to the best length's end, and at the first four.
    uint16_t hereEnd = MemLoad16(here + best - 1);
    uint32_t hereStart = MemLoad32(here);
    // The candidates after the first, one per lane, come from its entry; each candidate's
    // follower a lane count on from its own. Entries are read only for candidates that
    // passed the window check, whose entries are current.
    constexpr int64_t mask = CMP_WINDOW_BYTES - 1;
    const CmpWindowLink* chain = finder->m_chain;
    int64_t candidate = finder->m_head[CmpDictWindowHash(here)];
    if ((int64_t)pos - candidate > CMP_WINDOW_BYTES)
        return 0;
    const CmpWindowLink& first = chain[candidate & mask];
    int64_t next[CMP_WINDOW_LANES];
    for (unsigned i = 1; i < CMP_WINDOW_LANES; ++i)
        next[i] = candidate - first.m_back[i - 1];
    for (unsigned step = 1; (int64_t)pos - candidate <= CMP_WINDOW_BYTES; ++step) {
        const uint8_t* there = data + candidate;
        if (MemLoad16(there + best - 1) == hereEnd && MemLoad32(there) == hereStart) {
            unsigned length = 4 + MatchLength(there + 4, here + 4, limit - 4);
            if (length > best) {
                best = length;
                *distance = (unsigned)(pos - (size_t)candidate);
                if (best >= nice)
                    break;
                hereEnd = MemLoad16(here + best - 1);
            }
        }
        // Long chains are cut short once a fair match is in hand.
        if (step >= steps)
            break;
        if (!--untilCut) {
            if (best > CMP_WINDOW_FAIR_MATCH)
                break;
            untilCut = quarter;
        }
        int64_t after = candidate - chain[candidate & mask].m_back[CMP_WINDOW_LANES - 1];
        candidate = next[1];
        for (unsigned i = 1; i + 1 < CMP_WINDOW_LANES; ++i)
            next[i] = next[i + 1];
        next[CMP_WINDOW_LANES - 1] = after;
    }
    return best >= CMP_WINDOW_HASH_BYTES ? best : 0;
}

static inline uint32_t DeltaHash(const uint8_t* p) {
    uint32_t sum = 0;
    for (unsigned i = 0; i < CMP_DELTA_MIN_MATCH; ++i)
        sum += HASH_TABLE[p[i]];
    return sum;
}

void CmpDictDeltaBuild(CmpDeltaFinder* finder, const uint8_t* old, size_t oldBytes) {
    finder->m_old = old;
    finder->m_oldBytes = oldBytes;
    finder->m_head = (int32_t*)MEM_ALLOC(CMP_DELTA_HASH_SLOTS * sizeof(int32_t), 0);
    finder->m_chain = (int32_t*)MEM_ALLOC(oldBytes * sizeof(int32_t), 0);
    for (unsigned i = 0; i < CMP_DELTA_HASH_SLOTS; ++i)
        finder->m_head[i] = -1;
    if (oldBytes < CMP_DELTA_MIN_MATCH)
        return;
    // The sum over six bytes rolls along the old copy.
    uint32_t sum = DeltaHash(old);
    for (size_t pos = 0;; ++pos) {
        unsigned hash = sum & (CMP_DELTA_HASH_SLOTS - 1);
        finder->m_chain[pos] = finder->m_head[hash];
        finder->m_head[hash] = (int32_t)pos;
        if (pos + CMP_DELTA_MIN_MATCH >= oldBytes)
            break;
        sum += HASH_TABLE[old[pos + CMP_DELTA_MIN_MATCH]] - HASH_TABLE[old[pos]];
    }
}

void CmpDictDeltaFree(CmpDeltaFinder* finder) {
    MemFree(finder->m_head);
    MemFree(finder->m_chain);
    finder->m_head = nullptr;
    finder->m_chain = nullptr;
}

unsigned CmpDictDeltaFind(const CmpDeltaFinder* finder, const uint8_t* data, size_t bytes, size_t pos,
                          int64_t predicted, int64_t* source) {
    size_t left = bytes - pos;
    unsigned limit = left < CMP_DELTA_MAX_MATCH ? (unsigned)left : CMP_DELTA_MAX_MATCH;
    size_t oldBytes = finder->m_oldBytes;
    if (limit < CMP_DELTA_MIN_MATCH || oldBytes < CMP_DELTA_MIN_MATCH)
        return 0;
    const uint8_t* here = data + pos;
    const uint8_t* old = finder->m_old;
    unsigned best = CMP_DELTA_MIN_MATCH - 1;
    auto consider = [&](size_t candidate) {
        size_t room = oldBytes - candidate;
        unsigned most = room < limit ? (unsigned)room : limit;
        if (most <= best || old[candidate + best] != here[best])
            return;
        unsigned length = MatchLength(old + candidate, here, most);
        if (length > best) {
            best = length;
            *source = (int64_t)candidate;
        }
    };

    if (predicted >= 0 && predicted <= (int64_t)(oldBytes - CMP_DELTA_MIN_MATCH))
        consider((size_t)predicted);
    int64_t candidate = finder->m_head[DeltaHash(here) & (CMP_DELTA_HASH_SLOTS - 1)];
    for (unsigned step = 0; candidate >= 0 && step < 256 && best < limit; ++step) {
        if ((step == 64 || step == 128 || step == 192) && best > 12)
            break;
        consider((size_t)candidate);
        candidate = finder->m_chain[candidate];
    }
    return best >= CMP_DELTA_MIN_MATCH ? best : 0;
}
