#include "Base/Compress/CmpApi.h"

#include "Base/Compress/CmpDict.h"
#include "Base/Compress/CmpHuff.h"
#include "Base/Compress/CmpIo.h"
#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <stdint.h>
#include <string.h>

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

    // A local copy whose address never leaves stays in registers through the symbol loop,
    // which the output's byte stores could not share with a writer in memory.
    CmpBitWriter local = enc->m_writer;
    writer = &local;

    const CmpMatchRec* match = enc->m_matches;
    const uint16_t* symbols = enc->m_symbols;
    for (unsigned i = 0, count = enc->m_symbolCount; i < count; ++i) {
        unsigned symbol = symbols[i];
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
    enc->m_writer = local;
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
            CmpDictWindowInsertSpan(&enc->m_window, data, bytes, pos + 1, end);
            pos = end;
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

void CmpCompress(void* output, size_t* outputBytes, const void* source, size_t sourceBytes,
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

static bool Corrupt() {
    LogWrite(LOG_TYPE_ERROR, "CmpDecompress(): corrupt data");
    return false;
}

// A window match copies forwards byte by byte in effect, so it may overlap its own output.
static inline void CopyWindowMatch(uint8_t* out, size_t distance, unsigned length, const uint8_t* end) {
    const uint8_t* from = out - distance;
    if (distance >= 8 && (size_t)(end - out) >= length + 8) {
        for (unsigned i = 0; i < length; i += 8)
            memcpy(out + i, from + i, 8);
    } else if (distance == 1) {
        memset(out, *from, length);
    } else {
        for (unsigned i = 0; i < length; ++i)
            out[i] = from[i];
    }
}

template <bool DELTA>
static bool DecodeBlocks(CmpBitReader* source, uint8_t* output, size_t outputBytes, const uint8_t* old,
                         size_t oldBytes, unsigned minMatch, unsigned minDeltaMatch) {
    CmpHuffTable literal, window, delta;
    CmpDeltaPredict predict = {0, 0};
    uint8_t* out = output;
    uint8_t* const end = output + outputBytes;
    while (out < end) {
        if (!CmpHuffReadTable(source, DELTA ? CMP_DELTA_SYMBOLS : CMP_PLAIN_SYMBOLS, &literal) ||
            !CmpHuffReadTable(source, CMP_WINDOW_DIST_SYMBOLS, &window) ||
            (DELTA && !CmpHuffReadTable(source, CMP_DELTA_DIST_SYMBOLS, &delta)))
            return false;
        size_t symbols = (size_t)(CmpIoRead(source, 4) + 1) * CMP_BLOCK_UNIT;
        // The symbols' reader is a local whose address never leaves: it stays in registers,
        // which the output's byte stores could not share with a reader in memory.
        CmpBitReader reader = *source;
        CmpBitReader* r = &reader;
        for (; symbols && out < end; --symbols) {
            CmpIoRefill(r);
            unsigned symbol;
            if (!CmpHuffDecode(r, &literal, &symbol))
                return false;
            if (symbol < CMP_LITERALS) {
                *out++ = (uint8_t)symbol;
                if (DELTA)
                    ++predict.m_position;
                continue;
            }
            if (!DELTA || symbol < CMP_PLAIN_SYMBOLS) {
                unsigned c = symbol - CMP_LITERALS;
                unsigned length = CMP_LENGTH_BASE[c] + minMatch + CmpIoRead(r, CMP_LENGTH_EXTRA[c]);
                CmpIoRefill(r);
                unsigned d;
                if (!CmpHuffDecode(r, &window, &d))
                    return false;
                size_t distance = (size_t)CMP_DIST_BASE[d] + CmpIoRead(r, CMP_DIST_EXTRA[d]) + 1;
                if (distance > (size_t)(out - output) || length > (size_t)(end - out))
                    return false;
                CopyWindowMatch(out, distance, length, end);
                out += length;
                if (DELTA)
                    predict.m_position += length;
                continue;
            }
            unsigned c = symbol - CMP_PLAIN_SYMBOLS;
            unsigned length = CMP_LENGTH_BASE[c] + minDeltaMatch + CmpIoRead(r, CMP_LENGTH_EXTRA[c]);
            CmpIoRefill(r);
            unsigned u;
            if (!CmpHuffDecode(r, &delta, &u))
                return false;
            unsigned k = u >> 1;
            int64_t magnitude = (int64_t)CMP_DIST_BASE[k] + CmpIoRead(r, CMP_DIST_EXTRA[k]);
            // Signed and 64-bit: the source may come out negative or far past the old copy.
            int64_t from = predict.m_position + ((u & 1) ? -magnitude : magnitude);
            if (from < 0 || from > (int64_t)oldBytes || (int64_t)length > (int64_t)oldBytes - from ||
                length > (size_t)(end - out))
                return false;
            memcpy(out, old + from, length);
            out += length;
            CmpDictPredictDelta(&predict, from, length, minDeltaMatch);
        }
        *source = reader;
    }
    return true;
}

bool CmpDecompress(void* output, size_t outputBytes, const void* compressed, size_t compressedBytes,
                   const void* oldSourceData, size_t oldSourceBytes) {
    ASSERT(oldSourceData || !oldSourceBytes);
    ASSERT(Disjoint(output, outputBytes, compressed, compressedBytes));
    ASSERT(Disjoint(output, outputBytes, oldSourceData, oldSourceBytes));
    // The sizes come with the data: a block larger than its output is corrupt, not a caller's error.
    if (compressedBytes > outputBytes)
        return Corrupt();
    if (compressedBytes == outputBytes) {
        if (outputBytes)
            memcpy(output, compressed, outputBytes);
        return true;
    }

    CmpBitReader reader;
    CmpIoReaderInit(&reader, compressed, compressedBytes);
    unsigned mode = CmpIoRead(&reader, 4);
    unsigned minMatch = CmpIoRead(&reader, 4) + 1;
    bool decoded = false;
    if (mode == CMP_MODE_PLAIN) {
        decoded = DecodeBlocks<false>(&reader, (uint8_t*)output, outputBytes, nullptr, 0, minMatch, 0);
    } else if (mode == CMP_MODE_DELTA) {
        unsigned minDeltaMatch = CmpIoRead(&reader, 4) + 1;
        decoded = DecodeBlocks<true>(&reader, (uint8_t*)output, outputBytes, (const uint8_t*)oldSourceData,
                                     oldSourceBytes, minMatch, minDeltaMatch);
    }
    return decoded || Corrupt();
}

bool CmpDecompressAlloc(void** output, size_t outputBytes, size_t outputBytesCap, const void* compressed,
                        size_t compressedBytes, const void* oldSourceData, size_t oldSourceBytes) {
    *output = nullptr;
    if (outputBytes > outputBytesCap || outputBytes >= MAX_ALLOC || compressedBytes > outputBytes)
        return Corrupt();
    void* buffer = MEM_ALLOC(outputBytes, 0);
    if (!CmpDecompress(buffer, outputBytes, compressed, compressedBytes, oldSourceData, oldSourceBytes)) {
        MemFree(buffer);
        return false;
    }
    *output = buffer;
    return true;
}
