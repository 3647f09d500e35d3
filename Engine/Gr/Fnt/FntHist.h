#pragma once
// The coverage histogram of a range's glyph records, from which a font picks its levels.

#include <stdint.h>

constexpr unsigned FNT_HIST_LEVELS = 256;

// Counts the pixels of every record in [data, dataTerm) by coverage; the walk stops at the
// first malformed record.
void FntHistBuild(uint32_t histogram[FNT_HIST_LEVELS], const uint8_t* data, const uint8_t* dataTerm);
// The level in [first, last] with the largest count, the lowest on ties.
uint32_t FntHistMode(const uint32_t histogram[FNT_HIST_LEVELS], uint32_t first, uint32_t last);
// The level in [first, last] below which percent of the pixels of that interval lie;
// first when the interval is empty.
uint32_t FntHistPercentile(const uint32_t histogram[FNT_HIST_LEVELS], uint32_t first, uint32_t last,
                           uint32_t percent);
