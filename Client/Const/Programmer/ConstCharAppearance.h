#pragma once
// The appearance choices of player characters. Choices come in up to three sets per
// profession ("chapter" 0 to 2); the character stores one index across all of them, set 0's
// choices first, then the choices of sets 1 and 2 that no earlier set offers. Properties 1
// and 7 are the hair and skin colours, 0 and 2 two further features; 3 to 6 offer nothing.
// Stored indices come from the servers: split and join refuse what names no choice.

#include <stdint.h>

constexpr unsigned CHAR_APPEARANCES = 8;
constexpr unsigned CHAR_APPEARANCE_SEXES = 2;
constexpr unsigned CHAR_APPEARANCE_SETS = 3;
// What a join returns for a choice beyond its set.
constexpr uint32_t CHAR_APPEARANCE_NONE = 0xffffffff;

// The number of choices; profession 1 to 10.
unsigned ConstCharGetAppearance(unsigned appearance, unsigned chapter, unsigned profession, unsigned sex);

// The set and the index within it of a stored index (32 or more is read as 0). False, with
// set 0 and index 0, for an index at or beyond the total.
bool ConstCharHairColorSplit(uint32_t index, unsigned profession, unsigned* localIndex, unsigned* chapter);
bool ConstCharAppearance2Split(uint32_t index, unsigned profession, unsigned sex, unsigned* localIndex,
                               unsigned* chapter);
bool ConstCharSkinColorSplit(uint32_t index, unsigned profession, unsigned* localIndex, unsigned* chapter);

// The size of the stored index space.
unsigned ConstCharHairColorTotal(unsigned profession);
unsigned ConstCharAppearance2Total(unsigned profession, unsigned sex);
unsigned ConstCharSkinColorTotal(unsigned profession);

// The stored index of a choice; CHAR_APPEARANCE_NONE for an index beyond the set's count.
uint32_t ConstCharHairColorJoin(unsigned localIndex, unsigned chapter, unsigned profession);
uint32_t ConstCharAppearance2Join(unsigned localIndex, unsigned chapter, unsigned profession, unsigned sex);
uint32_t ConstCharSkinColorJoin(unsigned localIndex, unsigned chapter, unsigned profession);
