#pragma once
// Costumes: full-body sets and hats, numbered from 1, with a model file per profession (a
// body set has four, slots 0 to 3) and an aura per set. Profession 0 has no costumes: its
// files and searches answer 0.

#include <stdint.h>

#include "Client/Const/Tool/ConstAura.h"

constexpr unsigned COSTUME_BODY_COUNT = 23;
constexpr unsigned COSTUME_HAT_COUNT = 59;
constexpr unsigned COSTUME_BODY_SLOTS = 4;
constexpr uint32_t COSTUME_AURA_NONE = CONST_AURAS;  // no aura

uint32_t ConstCostumeGetBodyAura(unsigned set);
uint32_t ConstCostumeGetHatAura(unsigned set);
// A model file id; 0 where the set has none.
uint32_t ConstCostumeGetBodyFile(unsigned set, unsigned slot, unsigned profession);
uint32_t ConstCostumeGetHatFile(unsigned set, unsigned profession);
// The first set whose file for the profession (for bodies: slot 3) is fileId, or 0.
unsigned ConstCostumeFindBodySet(uint32_t fileId, unsigned profession);
unsigned ConstCostumeFindHatSet(uint32_t fileId, unsigned profession);
