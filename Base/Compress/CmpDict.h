#pragma once
// The dictionary side of the coder: the length and distance codes, the match finders over
// the window and over the old copy, and the predicted position of delta matches.

#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/Mem.h"

#include <bit>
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

// Each chain entry holds the distances back to the first to fourth positions before it on
// its chain, capped at CMP_WINDOW_CHAIN_FAR. A distance beyond the window may be any value
// beyond it; within the window it is exact. A position's entry comes from the one of the
// position before it alone, and a walk follows four candidates at once by the fourth
// distance, so it waits for one load per four candidates where single links made it wait
// for each.
constexpr uint16_t CMP_WINDOW_CHAIN_FAR = 0xFFFF;
static_assert(CMP_WINDOW_CHAIN_FAR > CMP_WINDOW_BYTES);

struct CmpWindowLink {
    uint16_t m_back[4];
};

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
inline void CmpDictWindowInsert(CmpWindowFinder* finder, const uint8_t* data, size_t bytes, size_t pos) {
    if (pos + CMP_WINDOW_MIN_MATCH >= bytes)
        return;
    unsigned hash = CmpDictWindowHash(data + pos);
    int64_t before = finder->m_head[hash];
    // An entry out of date or capped gives distances at least as far, so beyond the window
    // too; the empty head reads the entry of slot 0, which the reset defines.
    const CmpWindowLink& link = finder->m_chain[before & (CMP_WINDOW_BYTES - 1)];
    int64_t back = (int64_t)pos - before;
    CmpWindowLink& entry = finder->m_chain[pos & (CMP_WINDOW_BYTES - 1)];
    CmpWindowLink made = {{CmpDictWindowFar(back), CmpDictWindowFar(back + link.m_back[0]),
                           CmpDictWindowFar(back + link.m_back[1]), CmpDictWindowFar(back + link.m_back[2])}};
    entry = made;
    finder->m_head[hash] = (int32_t)pos;
    // The head a few positions on is fetched while this one is searched: on data with few
    // matches the wait for the heads is most of the work.
    // Halfway there, the head fetched before leads to the entry that position will read.
    if (pos + CMP_WINDOW_PREFETCH + CMP_WINDOW_HASH_BYTES <= bytes) {
        __builtin_prefetch(&finder->m_head[CmpDictWindowHash(data + pos + CMP_WINDOW_PREFETCH)]);
        int64_t later = finder->m_head[CmpDictWindowHash(data + pos + CMP_WINDOW_PREFETCH / 2)];
        __builtin_prefetch(&finder->m_chain[later & (CMP_WINDOW_BYTES - 1)]);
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
