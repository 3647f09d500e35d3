#pragma once
// Effects that skills and agent actions play.

#include <stdint.h>

constexpr unsigned CONST_EFFECTS = 2077;  // as an effect id: no effect

// Model file ids, 0 for none. The restricted-region model, when not 0, stands in for the
// model in the two restricted home regions (5 and 6).
struct ConstEffectData {
    uint32_t index;  // the row, but in row 2036, which is a hole and holds 2077
    uint32_t model;
    uint32_t restricted;
};

const ConstEffectData* ConstEffectGetData(unsigned effect);
// For an effect from outside (the servers): null when it names no effect (past the table, or
// the hole).
const ConstEffectData* ConstEffectFindData(uint32_t effect);
