#include "Base/Compress/CmpHuff.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <algorithm>
#include <string.h>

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
    // By falling frequency, then rising symbol: the used symbols in rising order, then a
    // stable radix sort on the inverted frequency, a byte a pass; passes where every symbol
    // falls in one bucket (the high bytes of small counts) are skipped.
    uint16_t order[CMP_HUFF_SYMBOLS_MAX], spare[CMP_HUFF_SYMBOLS_MAX];
    unsigned used = 0;
    code->m_count = 0;
    memset(code->m_lengths, 0, symbols);
    memset(code->m_codes, 0, symbols * sizeof(uint32_t));
    for (unsigned s = 0; s < symbols; ++s) {
        if (frequencies[s]) {
            order[used++] = (uint16_t)s;
            code->m_count = s + 1;
        }
    }
    if (used < 2)
        return;  // none, or one symbol of zero bits
    uint16_t* from = order;
    uint16_t* to = spare;
    for (unsigned shift = 0; shift < 32; shift += 8) {
        unsigned start[257] = {};
        for (unsigned i = 0; i < used; ++i)
            ++start[((~frequencies[from[i]] >> shift) & 0xFF) + 1];
        if (start[((~frequencies[from[0]] >> shift) & 0xFF) + 1] == used)
            continue;
        for (unsigned b = 1; b < 257; ++b)
            start[b] += start[b - 1];
        for (unsigned i = 0; i < used; ++i)
            to[start[(~frequencies[from[i]] >> shift) & 0xFF]++] = from[i];
        std::swap(from, to);
    }
    if (from != order)
        memcpy(order, from, used * sizeof(uint16_t));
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
