#pragma once
// Sealed decks: the skills a player may use on a sealed-deck map, dealt from a seed. The same
// seed, size and profession always deal the same deck, and the membership test answers as
// dealing a deck of 20 and looking the skill up would.

#include "Base/Rtl/Array.h"

#include <stdint.h>

constexpr unsigned CONST_SEALED_DECK_ALL_PROFESSIONS = 11;
constexpr unsigned CONST_SEALED_DECK_SIZE = 20;  // the deck the membership test asks about
constexpr unsigned CONST_SEALED_DECK_ROWS = 10;

struct ConstSealedDeckRow {
    uint32_t profession;
    uint32_t fixedCount;  // SKILLS in the list: no fixed skill
    const uint32_t* fixed;
    uint32_t commonCount;
    const uint32_t* common;
    uint32_t group1Count;
    const uint32_t* group1;
    uint32_t group2Count;
    const uint32_t* group2;
    uint32_t eliteCount;
    const uint32_t* elite;
    uint32_t normalCount;  // of a deck of 20
    uint32_t eliteDealt;
};

// The rows in dealing order.
const ConstSealedDeckRow* ConstSealedDeckGetRow(unsigned row);

// Appends the deck; profession 1 to 10, 11 for all, or 0 for the shared skills only.
void ConstSealedDeckBuild(TArray<uint32_t>* out, uint32_t seed, unsigned size, unsigned profession, bool noElites);
// profession 0 to 11; a larger one stops the program.
bool ConstSealedDeckContains(uint32_t skill, uint32_t seed, unsigned profession, bool elite);
// For a profession from outside (the servers): false, with no answer, when it is above 11.
bool ConstSealedDeckFindContains(uint32_t skill, uint32_t seed, uint32_t profession, bool elite, bool* contains);

bool ConstSealedDeckIsDeckMap(uint32_t map);
bool ConstSealedDeckIsOpenMap(uint32_t map);

// The steps of dealing, for their tests: pick appends wanted skills (or fewer when the pools run
// out); the pick test answers whether that pick would append skill.
void SealedDeckPick(TArray<uint32_t>* out, const uint32_t* common, unsigned commonCount, const uint32_t* group1,
                    unsigned group1Count, const uint32_t* group2, unsigned group2Count, uint32_t seed,
                    unsigned wanted);
bool SealedDeckPickContains(uint32_t skill, const uint32_t* common, unsigned commonCount, const uint32_t* group1,
                            unsigned group1Count, const uint32_t* group2, unsigned group2Count, uint32_t seed,
                            unsigned wanted);
