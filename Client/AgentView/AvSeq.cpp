#include "Client/AgentView/AvSeq.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Random.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelSeq.h"

#include <math.h>

// The rows whose behaviour the animation choice relies on; the fourth word, where set, is
// always the same stand-in of the stance-letter variants.
static const AvSeqFallbackRow DEFAULT_ROWS[] = {
    {0x337C96C1, {0x3712868A, AV_SEQ_NONE}, 0x9F04883F},
    {0x34D2901F, {0x337C96C1, 0x3712868A}, 0x9F04883F},
    {0x33E47BF0, {AV_SEQ_NONE, AV_SEQ_NONE}, AV_SEQ_NONE},
    // These two stand in for each other; no lookup goes past attempt 2, so it never loops.
    {0x3712868A, {0x33E46F23, AV_SEQ_NONE}, AV_SEQ_NONE},
    {0x33E46F23, {0x3712868A, AV_SEQ_NONE}, AV_SEQ_NONE},
};

static const char STANCE_LETTERS[] = {'b', 'h', 'w', 's', 'u', 't', 'p', 'd'};

static TArray<AvSeqFallbackRow> s_table;
static uint32_t s_mask;

// Any well-mixing hash serves: only the lookup depends on it.
static uint32_t Hash(uint32_t id) {
    id ^= id >> 16;
    id *= 0x7FEB352D;
    id ^= id >> 15;
    id *= 0x846CA68B;
    id ^= id >> 16;
    return id;
}

const AvSeqFallbackRow* AvSeqGetDefaultRows(unsigned* count) {
    *count = sizeof(DEFAULT_ROWS) / sizeof(DEFAULT_ROWS[0]);
    return DEFAULT_ROWS;
}

void AvSeqBuildTable(const AvSeqFallbackRow* rows, unsigned count) {
    unsigned n = count + 1;
    unsigned power = 1;
    while (power < n)
        power <<= 1;
    // Twice the smallest power of two of at least count + 1: never more than half full.
    unsigned slots = 2 * power;
    s_table.SetCount(slots);
    for (unsigned i = 0; i < slots; ++i)
        s_table[i] = {AV_SEQ_NONE, {AV_SEQ_NONE, AV_SEQ_NONE}, AV_SEQ_NONE};
    s_mask = slots - 1;
    for (unsigned r = 0; r < count; ++r) {
        uint32_t slot = Hash(rows[r].id) & s_mask;
        while (s_table[slot].id != AV_SEQ_NONE)
            slot = (slot + 1) & s_mask;
        s_table[slot] = rows[r];
    }
}

unsigned AvSeqGetTableSlots() {
    return s_table.Count();
}

void AvSeqFreeTable() {
    s_table.Clear();
    s_mask = 0;
}

uint32_t AvSeqLetterCode(char letter) {
    uint32_t code = (uint32_t)(letter - 'a');
    if (letter > 'j')
        --code;
    if (letter > 'u')
        --code;
    if (letter == 'v')
        code -= 4;
    if (letter == 'z')
        --code;
    if (letter > 'y')
        --code;
    return code;
}

uint32_t AvSeqVariantId(uint32_t code, char letter) {
    return 0xE0000000u + 23u * code + AvSeqLetterCode(letter);
}

void AvSeqRegisterFallbacks(const AvSeqFallbackRow* rows, unsigned count) {
    TArray<uint32_t> pairs;
    for (unsigned r = 0; r < count; ++r) {
        if (rows[r].variantFallback == AV_SEQ_NONE)
            continue;
        for (char letter : STANCE_LETTERS) {
            pairs.Add(AvSeqVariantId(rows[r].id, letter));
            pairs.Add(rows[r].variantFallback);
        }
    }
    ModelSetFallbackSequence(pairs.Count() / 2, (const uint32_t (*)[2])pairs.Ptr());
}

uint32_t AvSeqGetFallback(uint32_t sequenceId, uint32_t attempt) {
    ASSERT_MSG(attempt <= SEQ_FALLBACKS, "attempt <= SEQ_FALLBACKS");
    if (attempt == 0)
        return sequenceId;
    if (!s_table.Count())
        return AV_SEQ_NONE;
    uint32_t slot = Hash(sequenceId) & s_mask;
    for (;;) {
        const AvSeqFallbackRow& row = s_table[slot];
        if (row.id == AV_SEQ_NONE)
            return AV_SEQ_NONE;
        if (row.id == sequenceId)
            return row.fallback[attempt - 1];
        slot = (slot + 1) & s_mask;
    }
}

int AvSeqPickIndex(HModel model, uint32_t sequenceId, uint32_t n) {
    uint32_t count, first;
    ModelGetSequenceRange(model, sequenceId, &count, &first);
    if (!count)
        return -1;
    if (count == 1)
        return (int)first;
    if (n > 0)
        return (int)(first + (n - 1) % count);
    return (int)(first + RandomU32() % count);
}

float AvSeqFindEvent(HModel model, int sequenceIndex, uint32_t eventCode) {
    if (sequenceIndex < 0)
        return INFINITY;
    uint32_t count;
    const ModelMarker* markers = ModelGetSequenceData(model, (uint32_t)sequenceIndex, &count);
    for (uint32_t i = 0; i < count; ++i)
        if (markers[i].value == eventCode)
            return markers[i].time;
    return INFINITY;
}

float AvSeqGetDuration(HModel model, int sequenceIndex) {
    if (sequenceIndex < 0)
        return 1.0f;
    ModelSequenceInfo info;
    ModelGetSequenceInfo(model, (uint32_t)sequenceIndex, &info);
    return info.duration;
}
