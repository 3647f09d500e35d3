#pragma once
// The score history of a match for the score chart: per team a series of time slices of three
// values each. The server sends the words first (message 191) and then says which teams and
// slice they fill (193 replaces the history, 194 appends one slice).

#include <stdint.h>
#include <vector>

// Words the buffer holds at most before a load or an append consumes it.
constexpr uint32_t CHAR_SCORE_BUFFER_MAX_WORDS = 8192;
// Slices a load or an append may name at most.
constexpr uint32_t CHAR_SCORE_MAX_SLICES = 4096;
constexpr uint32_t CHAR_SCORE_COLUMNS = 3;

struct CharCliScoreSlice {
    uint32_t value[CHAR_SCORE_COLUMNS];
};

struct CharCliScoreHistory {
    std::vector<uint32_t> buffer;
    std::vector<std::vector<CharCliScoreSlice>> teams;  // by team index (a bit of the team mask)
    uint32_t timeSliceCount = 0;
};

// Message 191: the words join the buffer; past the cap the buffer is dropped (logged).
void CharCliScoreBufferAppend(uint32_t count, const uint32_t* words);
// Message 193: replaces the history from the buffer, then UI_MSG_SCORE_HISTORY_RESET. A buffer
// that does not hold exactly three words per slice and team is logged and leaves the history.
void CharCliScoreHistoryLoad(uint32_t sliceCount, uint32_t teamMask);
// Message 194: appends slice `timeSlice` (which must be the next) from the buffer, teams absent
// from earlier slices reading zeros there, then UI_MSG_SCORE_HISTORY_ADDED {slice count}.
void CharCliScoreHistoryAdd(uint32_t timeSlice, uint32_t teamMask);
// The next team index at or after *cookie with slices, the cookie moved past it; 0 at the end
// (a team 0 with slices also answers 0, with the cookie at 1).
uint32_t CharCliScoreEnum(uint32_t* cookie);
// Appends the column's value of every slice of the team to `out`; the team must exist.
void CharCliScoreGetColumn(uint32_t team, uint32_t column, std::vector<uint32_t>* out);
uint32_t CharCliScoreGetSliceCount();
