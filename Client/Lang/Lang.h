#pragma once
// The languages: which text language indices are languages, the order in which they are
// listed to the user (the system's language first), their name string ids and which of them
// can be the audio language.

#include <stdint.h>

// 12: languages 0-10 and 17.
unsigned LangCount();
// The language at a list position, 0 to LangCount() - 1.
uint32_t LangEnumLookup(unsigned index);
// Whether the language can be the audio language.
bool LangIsSupported(uint32_t language);
// The language itself when supported, else the system's language when that is, else 0.
uint32_t LangResolveAudio(uint32_t language);
// 100298, no text, for an index that is no language.
uint32_t LangGetNameId(uint32_t language);
uint32_t LangGetNativeNameId(uint32_t language);

// Rebuilds the list order from the system's language; done once at start-up.
void LangInitDisplayOrder();
