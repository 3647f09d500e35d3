#pragma once
// The dictionary side of the coder: the length and distance codes, the match finders over
// the window and over the old copy, and the predicted position of delta matches.

#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/Mem.h"

#include <bit>
#include <emmintrin.h>
#include <stddef.h>
#include <stdint.h>

constexpr unsigned CMP_LENGTH_CODES = 29;
constexpr unsigned CMP_LENGTH_RANGE = 256;  // lengths above the minimum: 0 to 255
constexpr unsigned CMP_WINDOW_BYTES = 32768;
constexpr unsigned CMP_WINDOW_MIN_MATCH = 3;
constexpr unsigned CMP_DELTA_MIN_MATCH = 6;
constexpr unsigned CMP_WINDOW_MAX_MATCH = CMP_WINDOW_MIN_MATCH + CMP_LENGTH_RANGE - 1;
constexpr unsigned CMP_DELTA_MAX_MATCH = CMP_DELTA_MIN_MATCH + CMP_LENGTH_RANGE - 1;
constexpr unsigned CMP_WINDOW_DIST_SYMBOLS = 32;
// Delta distance symbols: twice the distance codes 0 to 61, odd ones negative.
constexpr unsigned CMP_DELTA_DIST_SYMBOLS = 124;
constexpr unsigned CMP_DIST_CODES = CMP_DELTA_DIST_SYMBOLS / 2;

extern const uint8_t CMP_LENGTH_EXTRA[CMP_LENGTH_CODES];
extern const uint8_t CMP_LENGTH_BASE[CMP_LENGTH_CODES];
extern const uint8_t CMP_DIST_EXTRA[CMP_DIST_CODES];
extern const uint32_t CMP_DIST_BASE[CMP_DIST_CODES];

// The length code of a length above the minimum (0 to 255).
inline unsigned CmpDictLengthCode(unsigned value) {
    if (value < 8)
        return value;
    if (value == CMP_LENGTH_RANGE - 1)
        return CMP_LENGTH_CODES - 1;  // the longest has its own code
    unsigned top = (unsigned)std::bit_width(value) - 1;
    return 4 * (top - 1) + ((value >> (top - 2)) & 3);
}

// The distance code of a value (a window distance − 1, or a delta offset's magnitude).
inline unsigned CmpDictDistCode(uint32_t value) {
    if (value < 4)
        return value;
    unsigned top = (unsigned)std::bit_width(value) - 1;
    return 2 * top + ((value >> (top - 1)) & 1);
}

// Where the next delta match is expected to start in the old copy.
struct CmpDeltaPredict {
    int64_t m_position;
    int64_t m_lastSource;
};

// After a delta match of length bytes from source: a nearby source moves the prediction
// there; a far jump leaves it running on as if the data had been copied in place.
inline void CmpDictPredictDelta(CmpDeltaPredict* predict, int64_t source, unsigned length, unsigned minMatch) {
    int64_t jump = source - predict->m_lastSource;
    if (jump < 0)
        jump = -jump;
    if (jump > (int64_t)minMatch + 255)
        predict->m_position += length;
    else
        predict->m_position = source + length;
    predict->m_lastSource = source;
}

// The window finder: hash heads and chains of the last CMP_WINDOW_BYTES positions.
constexpr unsigned CMP_WINDOW_HASH_SLOTS = 0x8000;

// Each chain entry holds the distances back to the first CMP_WINDOW_LANES positions before
// it on its chain, capped at CMP_WINDOW_CHAIN_FAR. A distance beyond the window may be any
// value beyond it; within the window it is exact. A position's entry comes from the one of
// the position before it alone, and a walk follows that many candidates at once by the
// last distance, so it waits for one load per four candidates where single links made it
// wait for each (two lanes, in half the memory, were slower on text and no faster on
// data with few matches).
constexpr uint16_t CMP_WINDOW_CHAIN_FAR = 0xFFFF;
static_assert(CMP_WINDOW_CHAIN_FAR > CMP_WINDOW_BYTES);

constexpr unsigned CMP_WINDOW_LANES = 4;

struct CmpWindowLink {
    uint16_t m_back[CMP_WINDOW_LANES];
};
static_assert(sizeof(CmpWindowLink) == 4 || sizeof(CmpWindowLink) == 8);

struct CmpWindowFinder {
    int32_t m_head[CMP_WINDOW_HASH_SLOTS];
    CmpWindowLink m_chain[CMP_WINDOW_BYTES];
};

inline uint16_t CmpDictWindowFar(int64_t back) {
    return back < CMP_WINDOW_CHAIN_FAR ? (uint16_t)back : CMP_WINDOW_CHAIN_FAR;
}

void CmpDictWindowReset(CmpWindowFinder* finder);

// Chains group positions by their next four bytes: three-byte chains were long and full of
// far three-byte matches that cost about as much as their literals, and a sum of table
// words put every permutation of the bytes on one chain.
constexpr unsigned CMP_WINDOW_HASH_BYTES = 4;
constexpr unsigned CMP_WINDOW_PREFETCH = 8;

inline unsigned CmpDictWindowHash(const uint8_t* p) {
    return (MemLoad32(p) * 2654435761u) >> (32 - std::countr_zero(CMP_WINDOW_HASH_SLOTS));
}

// Positions join as the coder passes them; the last three bytes can start no useful match.
// A position's entry from the head before it and the entry that head leads to: the first
// distance, then it added to each of the head's distances but its last, capped alike (the
// 16-bit lanes at once, adding with saturation).
inline __m128i CmpDictWindowLink(CmpWindowFinder* finder, size_t pos, unsigned hash, int64_t before, __m128i link) {
    __m128i back = _mm_set1_epi16((short)CmpDictWindowFar((int64_t)pos - before));
    __m128i made = _mm_adds_epu16(_mm_slli_epi64(link, 16), back);
    CmpWindowLink* entry = &finder->m_chain[pos & (CMP_WINDOW_BYTES - 1)];
    if constexpr (sizeof(CmpWindowLink) == 8)
        _mm_storel_epi64((__m128i*)entry, made);
    else
        _mm_storeu_si32(entry, made);
    finder->m_head[hash] = (int32_t)pos;
    return made;
}

inline __m128i CmpDictWindowLoadLink(const CmpWindowFinder* finder, int64_t pos) {
    const CmpWindowLink* entry = &finder->m_chain[pos & (CMP_WINDOW_BYTES - 1)];
    if constexpr (sizeof(CmpWindowLink) == 8)
        return _mm_loadl_epi64((const __m128i*)entry);
    else
        return _mm_loadu_si32(entry);
}

// The head a few positions on is fetched while this one is searched: on data with few
// matches the wait for the heads is most of the work. Halfway there, the head fetched
// before leads to the entry that position will read.
inline void CmpDictWindowPrefetch(const CmpWindowFinder* finder, const uint8_t* data, size_t bytes, size_t pos) {
    if (pos + CMP_WINDOW_PREFETCH + CMP_WINDOW_HASH_BYTES <= bytes) {
        __builtin_prefetch(&finder->m_head[CmpDictWindowHash(data + pos + CMP_WINDOW_PREFETCH)]);
        int64_t later = finder->m_head[CmpDictWindowHash(data + pos + CMP_WINDOW_PREFETCH / 2)];
        __builtin_prefetch(&finder->m_chain[later & (CMP_WINDOW_BYTES - 1)]);
    }
}

inline void CmpDictWindowInsert(CmpWindowFinder* finder, const uint8_t* data, size_t bytes, size_t pos) {
    if (pos + CMP_WINDOW_MIN_MATCH >= bytes)
        return;
    unsigned hash = CmpDictWindowHash(data + pos);
    // An entry out of date or capped gives distances at least as far, so beyond the window
    // too; the empty head reads the entry of slot 0, which the reset defines.
    int64_t before = finder->m_head[hash];
    CmpDictWindowLink(finder, pos, hash, before, CmpDictWindowLoadLink(finder, before));
    CmpDictWindowPrefetch(finder, data, bytes, pos);
}

// Positions from to end − 1, as CmpDictWindowInsert one by one. In runs, where each position
// links to the one before, the last head and entry come from registers instead of the
// stores just made; only the last positions fetch ahead, for the searches after the span.
inline void CmpDictWindowInsertSpan(CmpWindowFinder* finder, const uint8_t* data, size_t bytes, size_t from,
                                    size_t end) {
    if (end + CMP_WINDOW_MIN_MATCH > bytes)
        end = bytes > CMP_WINDOW_MIN_MATCH ? bytes - CMP_WINDOW_MIN_MATCH : 0;
    unsigned lastHash = CMP_WINDOW_HASH_SLOTS;  // none
    __m128i lastLink = _mm_setzero_si128();
    for (size_t pos = from; pos < end; ++pos) {
        unsigned hash = CmpDictWindowHash(data + pos);
        if (hash == lastHash) {
            lastLink = CmpDictWindowLink(finder, pos, hash, (int64_t)pos - 1, lastLink);
        } else {
            int64_t before = finder->m_head[hash];
            lastLink = CmpDictWindowLink(finder, pos, hash, before, CmpDictWindowLoadLink(finder, before));
        }
        lastHash = hash;
        if (pos + CMP_WINDOW_PREFETCH >= end)
            CmpDictWindowPrefetch(finder, data, bytes, pos);
    }
}

// How far a search walks its chain: at most CMP_WINDOW_CHAIN_STEPS candidates, cut at each
// quarter of the walk once the best match is longer than CMP_WINDOW_FAIR_MATCH, and ended by
// a match of CMP_WINDOW_NICE_MATCH bytes. Deeper walks found little more on the benchmark
// corpus at several times the cost.
constexpr unsigned CMP_WINDOW_CHAIN_STEPS = 64;
constexpr unsigned CMP_WINDOW_FAIR_MATCH = 9;
constexpr unsigned CMP_WINDOW_NICE_MATCH = 64;

// The longest earlier match for pos found within steps candidates (0 when none of
// CMP_WINDOW_HASH_BYTES bytes), and its distance (1 = the byte before).
unsigned CmpDictWindowFind(const CmpWindowFinder* finder, const uint8_t* data, size_t bytes, size_t pos,
                           unsigned steps, unsigned* distance);

// The delta finder: hash heads and one chain entry per position of the old copy.
constexpr unsigned CMP_DELTA_HASH_SLOTS = 0x40000;

struct CmpDeltaFinder {
    const uint8_t* m_old;
    size_t m_oldBytes;
    int32_t* m_head;
    int32_t* m_chain;
};

void CmpDictDeltaBuild(CmpDeltaFinder* finder, const uint8_t* old, size_t oldBytes);
void CmpDictDeltaFree(CmpDeltaFinder* finder);
// The longest match for pos in the old copy (0 when none of CMP_DELTA_MIN_MATCH bytes) and its
// source; a match at the predicted position is tried first and wins ties, being the cheapest.
unsigned CmpDictDeltaFind(const CmpDeltaFinder* finder, const uint8_t* data, size_t bytes, size_t pos,
                          int64_t predicted, int64_t* source);
