#pragma once
// Animation sequences as the agent views use them: which sequence stands in for a missing
// one, the choice among a sequence's variants, and a sequence's event times and duration.

#include "Engine/Model/ModelApi.h"

#include <stdint.h>

// Fallbacks a lookup may ask for past the id itself.
constexpr uint32_t SEQ_FALLBACKS = 2;
constexpr uint32_t AV_SEQ_NONE = 0xFFFFFFFF;

// {sequence id, first fallback, second fallback, fallback of the stance-letter variants};
// AV_SEQ_NONE where there is none.
struct AvSeqFallbackRow {
    uint32_t id;
    uint32_t fallback[SEQ_FALLBACKS];
    uint32_t variantFallback;
};

// The rows the program ships.
const AvSeqFallbackRow* AvSeqGetDefaultRows(unsigned* count);
// Builds the lookup table over the rows (at program start); a second build replaces it.
void AvSeqBuildTable(const AvSeqFallbackRow* rows, unsigned count);
// The slots of the built table.
unsigned AvSeqGetTableSlots();
void AvSeqFreeTable();
// Gives the model system the variant fallbacks of every row that has one, for the stance
// letters b, h, w, s, u, t, p and d, as one list.
void AvSeqRegisterFallbacks(const AvSeqFallbackRow* rows, unsigned count);
// Attempt 0 answers the id itself; 1 and 2 the row's fallbacks; AV_SEQ_NONE for an id
// without a row. Attempts above SEQ_FALLBACKS stop the program.
uint32_t AvSeqGetFallback(uint32_t sequenceId, uint32_t attempt);

// The stance letter's code (23 codes over the alphabet) and the id of a sequence code with
// a letter.
uint32_t AvSeqLetterCode(char letter);
uint32_t AvSeqVariantId(uint32_t code, char letter);

// The model's sequences of the id: -1 for none, the one for one; of several, n > 0 picks
// first + (n - 1) mod count and n = 0 a random one.
int AvSeqPickIndex(HModel model, uint32_t sequenceId, uint32_t n);
// The first event of the code in the sequence, in seconds; +infinity for index -1 or none.
float AvSeqFindEvent(HModel model, int sequenceIndex, uint32_t eventCode);
// 1.0 for index -1.
float AvSeqGetDuration(HModel model, int sequenceIndex);
