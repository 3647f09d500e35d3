#pragma once
// Feats of the feat board.

#include <stdint.h>

constexpr unsigned CONST_FEATS = 13;  // feat 0 is none

struct ConstFeatData {
    uint32_t text;  // text id the feat board shows
};

const ConstFeatData* ConstFeatGet(unsigned feat);
// For a feat from outside (the servers): null when it names no feat.
const ConstFeatData* ConstFeatFind(uint32_t feat);
