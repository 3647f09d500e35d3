#pragma once
// Skill descriptions as the skill windows and tips show them: the long or the concise text of
// a skill (flag preference 50 picks the concise one), with the skill's numbers at a rank of
// its attribute, and the rank that an agent has in that attribute.

#include <stdint.h>

constexpr uint32_t GM_SK_FORM_CONCISE = 12;
constexpr uint32_t GM_SK_FORM_LONG = 15;
constexpr unsigned GM_SK_PREF_CONCISE = 50;

// The coded description in a form (GM_SK_FORM_*) at a rank; the numbers are the skill's
// scale, bonus and duration at that rank. A buffer of the text context, good until the next
// text is built.
const char16_t* GmSkDescriptionText(uint32_t skill, uint32_t reserved, uint32_t form, int32_t rank);
// In the form the preference asks for: at rank 0, and at a given rank.
const char16_t* GmSkGetDescription(uint32_t skill);
const char16_t* GmSkGetDescriptionAtRank(uint32_t skill, int32_t rank);
// The agent's rank in the skill's attribute: 0 for a skill of no attribute or an agent whose
// attributes the client was never told.
int32_t GmSkGetAttributeRank(uint32_t skill, uint32_t agent);
