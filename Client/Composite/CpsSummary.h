#pragma once
// The summary of a composite character: the words a window or the character client reads
// about its look without building its model.

#include <stdint.h>

struct CompositeSummary {
    uint32_t words[17];
};
static_assert(sizeof(CompositeSummary) == 68, "summary record");

// handle null: the player's own character. All zero while no composite is known.
void CompositeGetSummary(const void* handle, CompositeSummary* out);
// The own character's summary, as its composite is built.
void CompositeSetOwnSummary(const CompositeSummary& summary);
