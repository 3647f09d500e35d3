#pragma once
// The rules for character names, long names and guild tags in the five name modes
// (writing systems), which client and server apply alike.

#include <stdint.h>

enum : unsigned {
    NAME_MODE_CHS = 0,  // simplified Chinese
    NAME_MODE_CHT = 1,  // traditional Chinese
    NAME_MODE_ENGLISH = 2,
    NAME_MODE_JPN = 3,
    NAME_MODE_KOR = 4,  // Hangul
    NAME_MODES = 5,
};

// Rules, and the same bits in the failure word.
enum : unsigned {
    NAME_RULE_FLAG_MAXIMUM_CHARS = 0x01,    // too long, or the source did not fit
    NAME_RULE_FLAG_MINIMUM_CHARS = 0x02,    // too short
    NAME_RULE_FLAG_NATIVE_CHARS = 0x04,     // no character of the mode's own script
    NAME_RULE_FLAG_TWO_WORDS = 0x08,        // no space between words (English)
    NAME_RULE_FLAG_NO_FOREIGN_CHARS = 0x10, // a character outside the mode or out of place
    NAME_RULE_FLAG_NO_DIGITS = 0x20,
    NAME_RULE_FLAG_NO_SPACES = 0x40,
};

// Rules each mode's checker insists on (Korean: at least one of them).
constexpr unsigned NAME_RULE_FLAGS_ENGLISH_FORCE = 0x33;
constexpr unsigned NAME_RULE_FLAGS_CHS_FORCE = 0x73;
constexpr unsigned NAME_RULE_FLAGS_CHT_FORCE = 0x73;
constexpr unsigned NAME_RULE_FLAGS_JPN_FORCE = 0x73;
constexpr unsigned NAME_RULE_FLAGS_KOR_FORCE_ANY = 0x13;

// Copy src into dst (maxDstChars > 1 units with the terminator), each offending character
// replaced by '#'. failedRuleFlags gets the failures (0 when the name passes);
// vacantEnglishCount, if not null, how many more single-width characters would fit.
// Returns whether the name passes.
bool GmNameCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned nameMode,
                 unsigned* failedRuleFlags, unsigned* vacantEnglishCount);
bool GmLongNameCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned nameMode,
                     unsigned* failedRuleFlags, unsigned* vacantEnglishCount);
bool GmTagCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned nameMode,
                unsigned* failedRuleFlags, unsigned* vacantEnglishCount);

// A mode above 4 gives 0 for every rule and limit.
unsigned GmNameGetRules(unsigned nameMode);
void GmNameGetLimits(unsigned nameMode, unsigned* minChars, unsigned* maxChars);
void GmLongNameGetLimits(unsigned nameMode, unsigned* minChars, unsigned* maxChars);
void GmTagGetLimits(unsigned nameMode, unsigned* minChars, unsigned* maxChars);
unsigned GmTagGetRules(unsigned nameMode);

// The modes a territory (0-6; others read as 0) offers, native first; and its one native mode.
const unsigned* GmNameModes(unsigned territory, unsigned* count);
const unsigned* GmNameNativeMode(unsigned territory, unsigned* count);

// Trims white space, collapses inner runs to one blank and capitalises each word (ASCII),
// in place. Returns 0, or 27 when fewer than 2 characters remain.
unsigned GmNameCollapseSpaces(char16_t* name);
