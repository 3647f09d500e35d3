#pragma once
// The fix-up rules of French, German, Italian, Spanish and Korean: articles that agree with
// the noun phrase after them, plural endings after counted words and Korean particles that
// follow the final sound of the word before them. The pass (Engine/Text/TextFixup.h) runs
// them for every tag whose row belongs to one of these languages.

#include "Base/Rtl/Array.h"
#include "Engine/Text/TextFixup.h"

#include <stdint.h>

enum : uint32_t {
    TEXT_ITALIAN_INITIAL_NONE = 0,
    TEXT_ITALIAN_INITIAL_CONSONANT = 1,
    TEXT_ITALIAN_INITIAL_VOWEL = 2,
    TEXT_ITALIAN_INITIAL_S_IMPURE = 3,  // s before a consonant, gn, pn, ps, x, z, i before a vowel
};

enum : uint32_t {
    TEXT_KOREAN_SOUND_UNDETERMINED = 0,
    TEXT_KOREAN_SOUND_OPEN = 1,    // ends in a vowel
    TEXT_KOREAN_SOUND_CLOSED = 2,  // ends in a consonant
};

// Lower-cased with StrToLowerChar: a, e, i, o, u and their grave and diaeresis forms.
bool IsVowel(char16_t c);
// The class of a word that begins with c1, c2 (0 past its end); a null word has none.
uint32_t GetItalianInitial(const TextSpan* word);
uint32_t GetKoreanSound(char16_t lastChar);

// The rules of the row's language, for the tag at spanIndex.
void TextFixupApplyLanguageRules(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex);
