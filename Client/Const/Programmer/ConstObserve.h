#pragma once
// Names used by the observer window: match categories, subtypes and the text of an
// observed match.

#include <stdint.h>

constexpr unsigned OBSERVE_CATEGORIES = 10;

uint32_t ConstObserveGetCategoryNameId(unsigned category);
// For a category from outside (the servers): 100298 (no text) when it names no category.
uint32_t ConstObserveFindCategoryNameId(uint32_t category);
// 100298 (no text) for a subtype without a name.
uint32_t ConstObserveGetSubtypeNameId(uint32_t subtype);

// The observed-match record belongs to the observer client; the text takes only these
// three of its words.
const char16_t* ConstObserveBuildMatchText(uint32_t kind, uint32_t firstCount, uint32_t secondCount);
