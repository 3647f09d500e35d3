#pragma once
// The summary of a composite character: the words a window or the character client reads
// about its look (a hero's look among them) without building its model. 68 bytes of
// little-endian words: the appearance; the count (0 to 5); then for each composite item of
// equip slots 4, 2, 6, 3 and 5 in that order its composite id, its colour word, and its dye
// value (0 outside the dye form, else the dye byte with 43 for a byte of 0), in three runs of
// five words.

#include <stdint.h>

constexpr unsigned COMPOSITE_SUMMARY_ITEMS = 5;
enum : unsigned {
    COMPOSITE_SUMMARY_APPEARANCE = 0,
    COMPOSITE_SUMMARY_COUNT = 1,
    COMPOSITE_SUMMARY_IDS = 2,
    COMPOSITE_SUMMARY_COLOURS = 2 + COMPOSITE_SUMMARY_ITEMS,
    COMPOSITE_SUMMARY_DYES = 2 + 2 * COMPOSITE_SUMMARY_ITEMS,
    COMPOSITE_SUMMARY_WORDS = 2 + 3 * COMPOSITE_SUMMARY_ITEMS,
};

struct CompositeSummary {
    uint32_t words[COMPOSITE_SUMMARY_WORDS];
};
static_assert(sizeof(CompositeSummary) == 68, "the summary record read as a hero's look");

// handle null: the controlled player's composite. All zero when the handle's composite is
// not a player's (or there is none).
void CompositeGetSummary(const void* handle, CompositeSummary* out);
