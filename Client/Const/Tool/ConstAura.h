#pragma once
// Aura models.

#include <stdint.h>

constexpr unsigned CONST_AURAS = 44;  // as an aura: no aura

struct ConstAuraData {
    uint32_t index;
    uint32_t model;  // file id
};

const ConstAuraData* ConstAuraGetData(unsigned aura);
// For an aura from outside (the servers): null when it names no aura.
const ConstAuraData* ConstAuraFindData(uint32_t aura);
