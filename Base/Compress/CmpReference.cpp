// The coder as it stood before its faster paths, kept unchanged as the reference the
// equality tests hold the encoder's output to, byte for byte. Test-only.
#include "Base/Compress/CmpReference.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/HashTable.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <algorithm>
#include <bit>
#include <stddef.h>
#include <stdint.h>
#include <string.h>

namespace CmpRef {

// ---- CmpIo_h
// Bit streams of compressed blocks: 32-bit little-endian words, each read from its most
// significant bit down; a value of n bits goes most significant bit first.


// Writes whole words into a fixed buffer and never past its last whole word; a write that
// would go further sets m_overflow and is dropped.
struct CmpBitWriter {
    uint8_t* m_data;
    size_t m_words;     // capacity
    size_t m_written;   // words stored
    uint64_t m_acc;     // pending bits in its low m_bits bits
    unsigned m_bits;
    bool m_overflow;
};

void CmpIoWriterInit(CmpBitWriter* writer, void* data, size_t bytes);
// Pads the last word with zero bits.
void CmpIoWriterFlush(CmpBitWriter* writer);
void CmpIoWriterPutWord(CmpBitWriter* writer, uint32_t word);

// bits <= 32; value holds no bits above them.
inline void CmpIoWrite(CmpBitWriter* writer, uint32_t value, unsigned bits) {
    writer->m_acc = (writer->m_acc << bits) | value;
    writer->m_bits += bits;
    if (writer->m_bits >= 32) {
        writer->m_bits -= 32;
        CmpIoWriterPutWord(writer, (uint32_t)(writer->m_acc >> writer->m_bits));
    }
}

inline size_t CmpIoWriterBytes(const CmpBitWriter* writer) {
    return (writer->m_written + (writer->m_bits ? 1 : 0)) * 4;
}

// Keeps the next 33 to 64 bits left-aligned in m_buffer after every refill, zeros below
// them; reading past the end of the data yields zero bits. Everything is inline so that a
// decoder's local reader lives in registers.
struct CmpBitReader {
    uint64_t m_buffer;
    unsigned m_bits;
    const uint8_t* m_next;
    const uint8_t* m_end;
};

inline void CmpIoRefill(CmpBitReader* reader) {
    while (reader->m_bits <= 32) {
        uint32_t word = 0;
        size_t left = (size_t)(reader->m_end - reader->m_next);
        if (left >= 4) {
            memcpy(&word, reader->m_next, 4);  // little-endian host
            reader->m_next += 4;
        } else if (left) {
            memcpy(&word, reader->m_next, left);  // a partial last word: missing bytes are zeros
            reader->m_next = reader->m_end;
        }
        reader->m_buffer |= (uint64_t)word << (32 - reader->m_bits);
        reader->m_bits += 32;
    }
}

inline void CmpIoReaderInit(CmpBitReader* reader, const void* data, size_t bytes) {
    reader->m_buffer = 0;
    reader->m_bits = 0;
    reader->m_next = (const uint8_t*)data;
    reader->m_end = reader->m_next + bytes;
    CmpIoRefill(reader);
}

// The next bits (1 to 32) without consuming them. A refill leaves at least 33 bits, and
// callers take no more than that before they refill again.
inline uint32_t CmpIoPeek(const CmpBitReader* reader, unsigned bits) {
    return (uint32_t)(reader->m_buffer >> (64 - bits));
}

inline void CmpIoSkip(CmpBitReader* reader, unsigned bits) {
    reader->m_buffer <<= bits;
    reader->m_bits -= bits;
}

// bits 0 to 32; refills itself.
inline uint32_t CmpIoRead(CmpBitReader* reader, unsigned bits) {
    if (!bits)
        return 0;
    CmpIoRefill(reader);
    uint32_t value = CmpIoPeek(reader, bits);
    CmpIoSkip(reader, bits);
    return value;
}

// ---- CmpIo_cpp


// Words are loaded and stored as host words.
static_assert(std::endian::native == std::endian::little);

void CmpIoWriterInit(CmpBitWriter* writer, void* data, size_t bytes) {
    writer->m_data = (uint8_t*)data;
    writer->m_words = bytes / 4;
    writer->m_written = 0;
    writer->m_acc = 0;
    writer->m_bits = 0;
    writer->m_overflow = false;
}

void CmpIoWriterPutWord(CmpBitWriter* writer, uint32_t word) {
    if (writer->m_written >= writer->m_words) {
        writer->m_overflow = true;
        return;
    }
    memcpy(writer->m_data + 4 * writer->m_written, &word, 4);
    ++writer->m_written;
}

void CmpIoWriterFlush(CmpBitWriter* writer) {
    if (!writer->m_bits)
        return;
    uint32_t word = (uint32_t)(writer->m_acc << (32 - writer->m_bits));
    writer->m_bits = 0;
    CmpIoWriterPutWord(writer, word);
}

// ---- CmpDict_h
// The dictionary side of the coder: the length and distance codes, the match finders over
// the window and over the old copy, and the predicted position of delta matches.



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

struct CmpWindowFinder {
    int32_t m_head[CMP_WINDOW_HASH_SLOTS];
    int32_t m_chain[CMP_WINDOW_BYTES];
};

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
    finder->m_chain[pos & (CMP_WINDOW_BYTES - 1)] = finder->m_head[hash];
    finder->m_head[hash] = (int32_t)pos;
    // The head a few positions on is fetched while this one is searched: on data with few
    // matches the wait for the heads is most of the work.
    if (pos + CMP_WINDOW_PREFETCH + CMP_WINDOW_HASH_BYTES <= bytes)
        __builtin_prefetch(&finder->m_head[CmpDictWindowHash(data + pos + CMP_WINDOW_PREFETCH)]);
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

// ---- CmpDict_cpp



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
    int64_t candidate = finder->m_head[CmpDictWindowHash(here)];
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
        candidate = finder->m_chain[candidate & (CMP_WINDOW_BYTES - 1)];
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

// ---- CmpHuff_h
// Canonical Huffman codes with descending values: building code lengths from frequencies,
// writing and reading the code tables, and decoding symbols.



constexpr unsigned CMP_HUFF_MAX_BITS = 31;
// The largest alphabet: the literal/length alphabet of delta blocks.
constexpr unsigned CMP_HUFF_SYMBOLS_MAX = 314;
// Codes up to this length resolve with one table lookup; longer ones by a search per length.
constexpr unsigned CMP_HUFF_LOOKUP_BITS = 10;

// The encoder's code of one table: m_count symbols transmitted, length 0 = unused. A table
// with one symbol in use has every length 0 and that symbol's code takes no bits.
struct CmpHuffCode {
    unsigned m_count;
    uint8_t m_lengths[CMP_HUFF_SYMBOLS_MAX];
    uint32_t m_codes[CMP_HUFF_SYMBOLS_MAX];
};

void CmpHuffBuild(CmpHuffCode* code, const uint32_t* frequencies, unsigned symbols);
void CmpHuffWriteTable(CmpBitWriter* writer, const CmpHuffCode* code);

inline void CmpHuffPut(CmpBitWriter* writer, const CmpHuffCode* code, unsigned symbol) {
    CmpIoWrite(writer, code->m_codes[symbol], code->m_lengths[symbol]);
}

// Codes for the lengths of symbols 0 to count − 1, in the descending canonical order; false
// when they do not fit the code space. Lengths of 0 get no code.
bool CmpHuffAssignCodes(const uint8_t* lengths, unsigned count, uint32_t* codes);

// The decoder's form of one table.
struct CmpHuffTable {
    // symbol << 8 | code length, or CMP_HUFF_LONG when the code is longer or there is none.
    uint32_t m_lookup[1u << CMP_HUFF_LOOKUP_BITS];
    // Per length: the lowest code of that length left-aligned to 32 bits (all codes of this
    // length or shorter lie at or above it), and the index base into m_symbols.
    uint64_t m_lowest[CMP_HUFF_MAX_BITS + 1];
    uint32_t m_index[CMP_HUFF_MAX_BITS + 1];
    unsigned m_maxBits;
    uint16_t m_symbols[CMP_HUFF_SYMBOLS_MAX];
};

constexpr uint32_t CMP_HUFF_LONG = 0xFF;

// Reads a table of an alphabet of the given size; false on corrupt data: a count beyond the
// alphabet, a run below symbol 0, or lengths that over-fill the code space.
bool CmpHuffReadTable(CmpBitReader* reader, unsigned symbols, CmpHuffTable* table);
// Builds the decoder's table from code lengths (count ≤ CMP_HUFF_SYMBOLS_MAX); false when
// they over-fill the code space.
bool CmpHuffBuildTable(CmpHuffTable* table, const uint8_t* lengths, unsigned count);

// The lookup entry of a code longer than the lookup, from the next 32 bits; CMP_HUFF_LONG
// when they match no code. Takes no reader, so that a caller's reader can stay in registers.
uint32_t CmpHuffDecodeLong(const CmpHuffTable* table, uint32_t window);

// One symbol; false when the bits match no code (an empty table matches none). Takes up to
// CMP_HUFF_MAX_BITS bits: refill the reader first.
inline bool CmpHuffDecode(CmpBitReader* reader, const CmpHuffTable* table, unsigned* symbol) {
    uint32_t entry = table->m_lookup[CmpIoPeek(reader, CMP_HUFF_LOOKUP_BITS)];
    if ((entry & 0xFF) == CMP_HUFF_LONG) {
        entry = CmpHuffDecodeLong(table, CmpIoPeek(reader, 32));
        if ((entry & 0xFF) == CMP_HUFF_LONG)
            return false;
    }
    CmpIoSkip(reader, entry & 0xFF);
    *symbol = entry >> 8;
    return true;
}

// ---- CmpHuff_cpp



// Depths of the unrestricted tree before they are brought down to CMP_HUFF_MAX_BITS.
constexpr unsigned MAX_POSSIBLE_BITS = 48;

// The code of the code-length runs: value = length + 32 × (repeat − 1); row = repeat − 1.
constexpr unsigned CMP_HUFF_RUN_VALUES = 256;
constexpr unsigned CMP_HUFF_RUN_MAX = 8;
static const uint8_t s_runLengths[CMP_HUFF_RUN_VALUES] = {
    4, 10, 10, 7, 6, 6, 5, 4, 3, 3, 3, 4, 4, 7, 11, 15, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    6, 16, 13, 9, 8, 7, 7, 7, 6, 5, 5, 6, 6, 10, 13, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    6, 16, 16, 10, 10, 10, 9, 8, 7, 7, 6, 8, 8, 11, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    9, 16, 16, 9, 11, 10, 10, 9, 9, 8, 8, 11, 11, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    10, 16, 16, 12, 11, 11, 12, 10, 9, 9, 10, 11, 13, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    9, 16, 16, 16, 11, 11, 12, 12, 10, 10, 11, 15, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    10, 16, 16, 16, 13, 16, 14, 12, 11, 10, 12, 16, 15, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
    5, 16, 16, 16, 13, 11, 13, 12, 9, 10, 15, 16, 14, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16, 16,
};

// The run code for the encoder and the decoder, built once.
struct CmpHuffRunCode {
    uint32_t codes[CMP_HUFF_RUN_VALUES];
    CmpHuffTable table;
};

static const CmpHuffRunCode& RunCode() {
    static const CmpHuffRunCode* s_code = [] {
        static CmpHuffRunCode code;
        bool complete = CmpHuffAssignCodes(s_runLengths, CMP_HUFF_RUN_VALUES, code.codes) &&
                        CmpHuffBuildTable(&code.table, s_runLengths, CMP_HUFF_RUN_VALUES);
        ASSERT(complete);
        return &code;
    }();
    return *s_code;
}

bool CmpHuffAssignCodes(const uint8_t* lengths, unsigned count, uint32_t* codes) {
    unsigned perLength[CMP_HUFF_MAX_BITS + 1] = {};
    for (unsigned s = 0; s < count; ++s)
        ++perLength[lengths[s]];
    // next[L]: the code of the next symbol of length L (the first one gets the highest).
    int64_t next[CMP_HUFF_MAX_BITS + 1] = {};
    int64_t v = 0;
    for (unsigned bits = 1; bits <= CMP_HUFF_MAX_BITS; ++bits) {
        v = 2 * v + 1;
        if ((int64_t)perLength[bits] > v + 1)
            return false;
        next[bits] = v;
        v -= perLength[bits];
        if (v < -1)
            v = -1;
    }
    for (unsigned s = 0; s < count; ++s)
        codes[s] = lengths[s] ? (uint32_t)next[lengths[s]]-- : 0;
    return true;
}

bool CmpHuffBuildTable(CmpHuffTable* table, const uint8_t* lengths, unsigned count) {
    unsigned perLength[CMP_HUFF_MAX_BITS + 1] = {};
    for (unsigned s = 0; s < count; ++s)
        ++perLength[lengths[s]];

    // With no length given, the last transmitted symbol is the only one and takes no bits;
    // with no symbol at all every lookup fails.
    if (perLength[0] == count) {
        uint32_t entry = count ? (count - 1) << 8 : CMP_HUFF_LONG;
        for (uint32_t& slot : table->m_lookup)
            slot = entry;
        table->m_maxBits = 0;
        return true;
    }

    // Symbols ordered by length then symbol; first[L] is where length L starts.
    unsigned first[CMP_HUFF_MAX_BITS + 2];
    first[1] = 0;
    for (unsigned bits = 1; bits <= CMP_HUFF_MAX_BITS; ++bits)
        first[bits + 1] = first[bits] + perLength[bits];
    unsigned fill[CMP_HUFF_MAX_BITS + 1];
    memcpy(fill, first, sizeof(fill));
    for (unsigned s = 0; s < count; ++s) {
        if (lengths[s])
            table->m_symbols[fill[lengths[s]]++] = (uint16_t)s;
    }

    for (uint32_t& slot : table->m_lookup)
        slot = CMP_HUFF_LONG;
    table->m_maxBits = 0;
    int64_t v = 0;
    for (unsigned bits = 1; bits <= CMP_HUFF_MAX_BITS; ++bits) {
        v = 2 * v + 1;
        unsigned n = perLength[bits];
        if ((int64_t)n > v + 1)
            return false;
        int64_t low = v - n + 1;  // the lowest code of this length, when it has codes
        table->m_lowest[bits] = (uint64_t)(low < 0 ? 0 : low) << (32 - bits);
        table->m_index[bits] = (uint32_t)(first[bits] + v);
        if (n) {
            table->m_maxBits = bits;
            if (bits <= CMP_HUFF_LOOKUP_BITS) {
                unsigned shift = CMP_HUFF_LOOKUP_BITS - bits;
                for (unsigned i = 0; i < n; ++i) {
                    uint32_t entry = (uint32_t)table->m_symbols[first[bits] + i] << 8 | bits;
                    uint32_t code = (uint32_t)(v - i);
                    for (uint32_t slot = code << shift; slot < (code + 1) << shift; ++slot)
                        table->m_lookup[slot] = entry;
                }
            }
        }
        v -= n;
        if (v < -1)
            v = -1;
    }
    return true;
}

uint32_t CmpHuffDecodeLong(const CmpHuffTable* table, uint32_t window) {
    for (unsigned bits = CMP_HUFF_LOOKUP_BITS + 1; bits <= table->m_maxBits; ++bits) {
        if (window >= table->m_lowest[bits]) {
            uint32_t code = window >> (32 - bits);
            return (uint32_t)table->m_symbols[table->m_index[bits] - code] << 8 | bits;
        }
    }
    return CMP_HUFF_LONG;
}

bool CmpHuffReadTable(CmpBitReader* reader, unsigned symbols, CmpHuffTable* table) {
    unsigned count = CmpIoRead(reader, 16);
    if (count > symbols)
        return false;
    uint8_t lengths[CMP_HUFF_SYMBOLS_MAX];
    const CmpHuffTable& runTable = RunCode().table;
    for (unsigned s = count; s;) {
        CmpIoRefill(reader);
        unsigned value;
        if (!CmpHuffDecode(reader, &runTable, &value))
            return false;  // the run code is complete: never taken
        unsigned repeat = (value >> 5) + 1;
        if (repeat > s)
            return false;
        memset(lengths + s - repeat, value & 31, repeat);
        s -= repeat;
    }
    return CmpHuffBuildTable(table, lengths, count);
}

// Code lengths from the unrestricted Huffman tree, brought down to CMP_HUFF_MAX_BITS.
// order holds the used symbols by falling frequency; lengths follow that order.
static void BuildLengths(const uint32_t* frequencies, const uint16_t* order, unsigned used, uint8_t* lengths) {
    // Leaves ascending by weight, then the merged nodes, which come out ascending too.
    uint32_t weight[2 * CMP_HUFF_SYMBOLS_MAX];
    uint16_t parent[2 * CMP_HUFF_SYMBOLS_MAX];
    for (unsigned i = 0; i < used; ++i)
        weight[i] = frequencies[order[used - 1 - i]];
    unsigned leaf = 0, merged = used, created = used;
    auto takeLeast = [&]() -> unsigned {
        if (leaf < used && (merged == created || weight[leaf] <= weight[merged]))
            return leaf++;
        return merged++;
    };
    while (created < 2 * used - 1) {
        unsigned a = takeLeast();
        unsigned b = takeLeast();
        weight[created] = weight[a] + weight[b];
        parent[a] = parent[b] = (uint16_t)created;
        ++created;
    }

    // A parent always comes after its children: depths from the root down.
    uint8_t depth[2 * CMP_HUFF_SYMBOLS_MAX];
    unsigned groupCount[MAX_POSSIBLE_BITS] = {};
    depth[created - 1] = 0;
    for (unsigned node = created - 1; node-- > 0;) {
        unsigned bitCount = depth[parent[node]] + 1u;
        ASSERT(bitCount < MAX_POSSIBLE_BITS);
        depth[node] = (uint8_t)bitCount;
        if (node < used)
            ++groupCount[bitCount];
    }

    // Each step moves two codes up from the longest length: one joins the length above,
    // the other pairs with a code split from the deepest shorter length.
    for (unsigned bits = MAX_POSSIBLE_BITS - 1; bits > CMP_HUFF_MAX_BITS; --bits) {
        while (groupCount[bits]) {
            unsigned shorter = bits - 2;
            while (!groupCount[shorter])
                --shorter;
            groupCount[bits] -= 2;
            groupCount[bits - 1] += 1;
            groupCount[shorter + 1] += 2;
            groupCount[shorter] -= 1;
        }
    }
    ASSERT(!groupCount[0]);

    // The most frequent symbols get the shortest codes.
    unsigned next = 0;
    for (unsigned bits = 1; bits <= CMP_HUFF_MAX_BITS; ++bits) {
        for (unsigned i = 0; i < groupCount[bits]; ++i)
            lengths[order[next++]] = (uint8_t)bits;
    }
}

void CmpHuffBuild(CmpHuffCode* code, const uint32_t* frequencies, unsigned symbols) {
    ASSERT(symbols <= CMP_HUFF_SYMBOLS_MAX);
    uint16_t order[CMP_HUFF_SYMBOLS_MAX];
    unsigned used = 0;
    code->m_count = 0;
    for (unsigned s = 0; s < symbols; ++s) {
        code->m_lengths[s] = 0;
        code->m_codes[s] = 0;
        if (frequencies[s]) {
            order[used++] = (uint16_t)s;
            code->m_count = s + 1;
        }
    }
    std::sort(order, order + used, [&](uint16_t a, uint16_t b) {
        return frequencies[a] != frequencies[b] ? frequencies[a] > frequencies[b] : a < b;
    });
    if (used < 2)
        return;  // none, or one symbol of zero bits
    BuildLengths(frequencies, order, used, code->m_lengths);
    bool fits = CmpHuffAssignCodes(code->m_lengths, code->m_count, code->m_codes);
    ASSERT(fits);
}

void CmpHuffWriteTable(CmpBitWriter* writer, const CmpHuffCode* code) {
    const CmpHuffRunCode& runCode = RunCode();
    CmpIoWrite(writer, code->m_count, 16);
    for (unsigned s = code->m_count; s;) {
        unsigned length = code->m_lengths[s - 1];
        unsigned repeat = 1;
        while (repeat < CMP_HUFF_RUN_MAX && repeat < s && code->m_lengths[s - 1 - repeat] == length)
            ++repeat;
        unsigned value = length + 32 * (repeat - 1);
        CmpIoWrite(writer, runCode.codes[value], s_runLengths[value]);
        s -= repeat;
    }
}

// ---- encoder



enum : unsigned {
    CMP_MODE_PLAIN = 0,
    CMP_MODE_DELTA = 1,
};

constexpr unsigned CMP_LITERALS = 256;
constexpr unsigned CMP_PLAIN_SYMBOLS = CMP_LITERALS + CMP_LENGTH_CODES;
constexpr unsigned CMP_DELTA_SYMBOLS = CMP_PLAIN_SYMBOLS + CMP_LENGTH_CODES;

// A block holds whole units of symbols except at the end of the data.
constexpr unsigned CMP_BLOCK_UNIT = 4096;
constexpr unsigned CMP_BLOCK_MAX_SYMBOLS = 65536;
// At each other unit boundary a block ends when 2x − r reaches this, x being its match count
// and r the count at the previous check (unsigned: a falling count ends it as well).
constexpr uint32_t CMP_BLOCK_SPLIT = 5120;
// A coded block must save this much over storing the data.
constexpr size_t CMP_STORE_MARGIN = 4;

// A block's code tables in the order they are sent.
enum : unsigned {
    CMP_TABLE_LITERAL,
    CMP_TABLE_WINDOW,
    CMP_TABLE_DELTA,
    CMP_TABLES,
};

static bool Disjoint(const void* a, size_t aBytes, const void* b, size_t bBytes) {
    uintptr_t pa = (uintptr_t)a, pb = (uintptr_t)b;
    return !aBytes || !bBytes || pa + aBytes <= pb || pb + bBytes <= pa;
}

struct CmpMatchRec {
    uint32_t length;
    int32_t value;  // window: distance − 1; delta: offset from the predicted position
};

struct CmpEncoder {
    CmpWindowFinder m_window;
    CmpDeltaFinder m_delta;
    const uint8_t* m_data;
    size_t m_bytes;
    bool m_deltaMode;
    CmpDeltaPredict m_predict;
    size_t m_coded;  // source bytes the emitted symbols cover
    CmpBitWriter m_writer;
    bool m_failed;   // the coded form no longer saves enough

    unsigned m_symbolCount;
    unsigned m_matchCount;
    uint32_t m_lastMatchCount;
    uint32_t m_literalFreq[CMP_DELTA_SYMBOLS];
    uint32_t m_windowFreq[CMP_WINDOW_DIST_SYMBOLS];
    uint32_t m_deltaFreq[CMP_DELTA_DIST_SYMBOLS];
    uint16_t m_symbols[CMP_BLOCK_MAX_SYMBOLS];
    CmpMatchRec m_matches[CMP_BLOCK_MAX_SYMBOLS];
    CmpHuffCode m_codes[CMP_TABLES];
};

static void ClearBlock(CmpEncoder* enc) {
    enc->m_symbolCount = 0;
    enc->m_matchCount = 0;
    memset(enc->m_literalFreq, 0, sizeof(enc->m_literalFreq));
    memset(enc->m_windowFreq, 0, sizeof(enc->m_windowFreq));
    memset(enc->m_deltaFreq, 0, sizeof(enc->m_deltaFreq));
}

static void WriteBlock(CmpEncoder* enc) {
    CmpBitWriter* writer = &enc->m_writer;
    CmpHuffCode* literal = &enc->m_codes[CMP_TABLE_LITERAL];
    CmpHuffCode* window = &enc->m_codes[CMP_TABLE_WINDOW];
    CmpHuffCode* delta = &enc->m_codes[CMP_TABLE_DELTA];
    CmpHuffBuild(literal, enc->m_literalFreq, enc->m_deltaMode ? CMP_DELTA_SYMBOLS : CMP_PLAIN_SYMBOLS);
    CmpHuffBuild(window, enc->m_windowFreq, CMP_WINDOW_DIST_SYMBOLS);
    CmpHuffWriteTable(writer, literal);
    CmpHuffWriteTable(writer, window);
    if (enc->m_deltaMode) {
        CmpHuffBuild(delta, enc->m_deltaFreq, CMP_DELTA_DIST_SYMBOLS);
        CmpHuffWriteTable(writer, delta);
    }
    unsigned totalCode = (enc->m_symbolCount + CMP_BLOCK_UNIT - 1) / CMP_BLOCK_UNIT - 1;
    ASSERT(totalCode < 0x10);
    CmpIoWrite(writer, totalCode, 4);

    const CmpMatchRec* match = enc->m_matches;
    for (unsigned i = 0; i < enc->m_symbolCount; ++i) {
        unsigned symbol = enc->m_symbols[i];
        CmpHuffPut(writer, literal, symbol);
        if (symbol < CMP_LITERALS)
            continue;
        if (symbol < CMP_PLAIN_SYMBOLS) {
            unsigned c = symbol - CMP_LITERALS;
            CmpIoWrite(writer, match->length - CMP_WINDOW_MIN_MATCH - CMP_LENGTH_BASE[c], CMP_LENGTH_EXTRA[c]);
            uint32_t value = (uint32_t)match->value;
            unsigned d = CmpDictDistCode(value);
            CmpHuffPut(writer, window, d);
            CmpIoWrite(writer, value - CMP_DIST_BASE[d], CMP_DIST_EXTRA[d]);
        } else {
            unsigned c = symbol - CMP_PLAIN_SYMBOLS;
            CmpIoWrite(writer, match->length - CMP_DELTA_MIN_MATCH - CMP_LENGTH_BASE[c], CMP_LENGTH_EXTRA[c]);
            int32_t offset = match->value;
            uint32_t magnitude = offset < 0 ? 0u - (uint32_t)offset : (uint32_t)offset;
            unsigned k = CmpDictDistCode(magnitude);
            CmpHuffPut(writer, delta, 2 * k + (offset < 0 ? 1 : 0));
            CmpIoWrite(writer, magnitude - CMP_DIST_BASE[k], CMP_DIST_EXTRA[k]);
        }
        ++match;
    }
    ClearBlock(enc);
    if (writer->m_overflow || CmpIoWriterBytes(writer) + CMP_STORE_MARGIN > enc->m_bytes)
        enc->m_failed = true;
}

static inline void AddSymbol(CmpEncoder* enc, unsigned symbol) {
    enc->m_symbols[enc->m_symbolCount++] = (uint16_t)symbol;
    ++enc->m_literalFreq[symbol];
    unsigned count = enc->m_symbolCount;
    if (count == CMP_BLOCK_MAX_SYMBOLS) {
        WriteBlock(enc);
    } else if (!(count % CMP_BLOCK_UNIT)) {
        uint32_t matches = enc->m_matchCount;
        if (2 * matches - enc->m_lastMatchCount >= CMP_BLOCK_SPLIT)
            WriteBlock(enc);
        else
            enc->m_lastMatchCount = matches;
    }
}

static inline void EmitLiteral(CmpEncoder* enc, uint8_t byte) {
    ++enc->m_coded;
    ++enc->m_predict.m_position;
    AddSymbol(enc, byte);
}

struct CmpMatch {
    unsigned length;  // 0 = none
    bool delta;
    int64_t value;    // window: distance; delta: source in the old copy
};

static void EmitMatch(CmpEncoder* enc, const CmpMatch& match) {
    CmpMatchRec* rec = &enc->m_matches[enc->m_matchCount++];
    rec->length = match.length;
    unsigned symbol;
    if (!match.delta) {
        rec->value = (int32_t)(match.value - 1);
        symbol = CMP_LITERALS + CmpDictLengthCode(match.length - CMP_WINDOW_MIN_MATCH);
        ++enc->m_windowFreq[CmpDictDistCode((uint32_t)rec->value)];
        enc->m_predict.m_position += match.length;
    } else {
        int64_t offset = match.value - enc->m_predict.m_position;
        rec->value = (int32_t)offset;
        uint32_t magnitude = offset < 0 ? (uint32_t)-offset : (uint32_t)offset;
        symbol = CMP_PLAIN_SYMBOLS + CmpDictLengthCode(match.length - CMP_DELTA_MIN_MATCH);
        ++enc->m_deltaFreq[2 * CmpDictDistCode(magnitude) + (offset < 0 ? 1 : 0)];
        CmpDictPredictDelta(&enc->m_predict, match.value, match.length, CMP_DELTA_MIN_MATCH);
    }
    enc->m_coded += match.length;
    AddSymbol(enc, symbol);
}

static CmpMatch FindMatch(CmpEncoder* enc, size_t pos, unsigned steps) {
    CmpMatch match = {0, false, 0};
    unsigned distance = 0;
    match.length = CmpDictWindowFind(&enc->m_window, enc->m_data, enc->m_bytes, pos, steps, &distance);
    match.value = distance;
    if (enc->m_deltaMode) {
        // Where the old copy would line up if the bytes up to pos went out as literals.
        int64_t predicted = enc->m_predict.m_position + (int64_t)(pos - enc->m_coded);
        int64_t source = 0;
        unsigned length = CmpDictDeltaFind(&enc->m_delta, enc->m_data, enc->m_bytes, pos, predicted, &source);
        // A delta match near the prediction costs less than a window match of its length;
        // an offset must fit the codes' 31 bits.
        int64_t offset = source - predicted;
        if (length && length >= match.length && offset <= INT32_MAX && offset >= -INT32_MAX)
            match = {length, true, source};
    }
    return match;
}

// A pending match of CMP_LAZY_TAKE bytes is emitted without a search at the next position;
// from CMP_LAZY_GOOD bytes that search walks a quarter of the usual chain.
constexpr unsigned CMP_LAZY_TAKE = 32;
constexpr unsigned CMP_LAZY_GOOD = 8;
// After this many positions in a row without a match, as in data that does not compress,
// only every other position is searched until a match turns up.
constexpr unsigned CMP_SPARSE_AFTER = 128;

// Lazy matching: a match waits one position in case the next one is longer.
static void Parse(CmpEncoder* enc) {
    const uint8_t* data = enc->m_data;
    size_t bytes = enc->m_bytes;
    CmpMatch pending = {0, false, 0};
    size_t pos = 0;
    unsigned misses = 0;
    while (pos < bytes && !enc->m_failed) {
        CmpMatch match = {0, false, 0};
        bool sparse = misses >= CMP_SPARSE_AFTER && (misses & 1);
        if (pending.length < CMP_LAZY_TAKE && !sparse) {
            unsigned steps = pending.length >= CMP_LAZY_GOOD ? CMP_WINDOW_CHAIN_STEPS / 4 : CMP_WINDOW_CHAIN_STEPS;
            match = FindMatch(enc, pos, steps);
        }
        CmpDictWindowInsert(&enc->m_window, data, bytes, pos);
        if (pending.length && pending.length >= match.length) {
            EmitMatch(enc, pending);
            size_t end = pos - 1 + pending.length;
            for (++pos; pos < end; ++pos)
                CmpDictWindowInsert(&enc->m_window, data, bytes, pos);
            pending.length = 0;
            continue;
        }
        if (pending.length)
            EmitLiteral(enc, data[pos - 1]);
        if (match.length) {
            pending = match;
            misses = 0;
        } else {
            EmitLiteral(enc, data[pos]);
            ++misses;
        }
        ++pos;
    }
    if (pending.length && !enc->m_failed)
        EmitMatch(enc, pending);
    if (enc->m_symbolCount && !enc->m_failed)
        WriteBlock(enc);
}

// The coded size, or 0 when the coded form would not save CMP_STORE_MARGIN bytes.
static size_t Encode(void* output, const uint8_t* source, size_t sourceBytes, const uint8_t* oldSourceData,
                     size_t oldSourceBytes, bool deltaMode) {
    CmpEncoder* enc = (CmpEncoder*)MEM_ALLOC(sizeof(CmpEncoder), 0);
    enc->m_data = source;
    enc->m_bytes = sourceBytes;
    enc->m_deltaMode = deltaMode;
    enc->m_predict = {0, 0};
    enc->m_coded = 0;
    enc->m_failed = false;
    enc->m_lastMatchCount = 0;
    ClearBlock(enc);
    CmpDictWindowReset(&enc->m_window);
    CmpIoWriterInit(&enc->m_writer, output, sourceBytes);

    CmpIoWrite(&enc->m_writer, deltaMode ? CMP_MODE_DELTA : CMP_MODE_PLAIN, 4);
    CmpIoWrite(&enc->m_writer, CMP_WINDOW_MIN_MATCH - 1, 4);
    if (deltaMode) {
        ASSERT(oldSourceData);
        ASSERT(oldSourceBytes);
        CmpIoWrite(&enc->m_writer, CMP_DELTA_MIN_MATCH - 1, 4);
        CmpDictDeltaBuild(&enc->m_delta, oldSourceData, oldSourceBytes);
    }
    Parse(enc);
    CmpIoWriterFlush(&enc->m_writer);
    size_t coded = CmpIoWriterBytes(&enc->m_writer);
    bool failed = enc->m_failed || enc->m_writer.m_overflow || coded + CMP_STORE_MARGIN > sourceBytes;
    if (deltaMode)
        CmpDictDeltaFree(&enc->m_delta);
    MemFree(enc);
    return failed ? 0 : coded;
}

static void Compress(void* output, size_t* outputBytes, const void* source, size_t sourceBytes,
                 const void* oldSourceData, size_t oldSourceBytes, unsigned flags) {
    ASSERT(Disjoint(output, sourceBytes, source, sourceBytes));
    ASSERT(Disjoint(output, sourceBytes, oldSourceData, oldSourceBytes));
    ASSERT(!flags);
    ASSERT(sourceBytes < MAX_ALLOC && oldSourceBytes < MAX_ALLOC);
    bool deltaMode = oldSourceData && oldSourceBytes && oldSourceBytes * 2 >= sourceBytes &&
                     sourceBytes * 2 >= oldSourceBytes;
    size_t coded = 0;
    if (sourceBytes > CMP_STORE_MARGIN)
        coded = Encode(output, (const uint8_t*)source, sourceBytes, (const uint8_t*)oldSourceData, oldSourceBytes,
                       deltaMode);
    *outputBytes = coded ? coded : sourceBytes;
    ASSERT(*outputBytes <= sourceBytes);
    if (sourceBytes < *outputBytes + CMP_STORE_MARGIN) {
        if (sourceBytes)
            memcpy(output, source, sourceBytes);
        *outputBytes = sourceBytes;
    }
}

}  // namespace CmpRef

void CmpReferenceCompress(void* output, size_t* outputBytes, const void* source, size_t sourceBytes,
                          const void* oldSourceData, size_t oldSourceBytes) {
    CmpRef::Compress(output, outputBytes, source, sourceBytes, oldSourceData, oldSourceBytes, 0);
}

void CmpReferenceHuffBuild(uint8_t* lengths, uint32_t* codes, unsigned* count, const uint32_t* frequencies,
                           unsigned symbols) {
    CmpRef::CmpHuffCode code;
    CmpRef::CmpHuffBuild(&code, frequencies, symbols);
    *count = code.m_count;
    memcpy(lengths, code.m_lengths, symbols);
    memcpy(codes, code.m_codes, symbols * sizeof(uint32_t));
}
