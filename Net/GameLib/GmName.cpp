#include "Net/GameLib/GmName.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Services/StrChar.h"

// Character classes of the checkers, one bit each; a character that may not follow the
// one before it carries CLASS_MISPLACED as well.
enum : unsigned {
    CLASS_INVALID = 0x01,
    CLASS_SPACE = 0x02,
    CLASS_LOWER = 0x04,
    CLASS_UPPER = 0x08,
    CLASS_DIGIT = 0x10,
    CLASS_HANGUL = 0x20,
    CLASS_IDEOGRAPH = 0x40,
    CLASS_KANA = 0x80,
    CLASS_MIDDLE_DOT = 0x100,
    CLASS_PROLONGED = 0x200,
    CLASS_MISPLACED = 0x400,
    CLASS_WIDE = CLASS_IDEOGRAPH | CLASS_KANA | CLASS_MIDDLE_DOT | CLASS_PROLONGED,
};

// Caller flags of the checker.
enum : unsigned {
    CHECK_FLAG_ONE_WORD = 0x01,  // English names need not have two words
    CHECK_FLAG_CAPITALS = 0x02,  // capitals anywhere; the start is no word start
    CHECK_FLAG_NARROW = 0x04,    // wide characters count once
};
constexpr unsigned TAG_CHECK_FLAGS = CHECK_FLAG_CAPITALS | CHECK_FLAG_NARROW;

constexpr unsigned TAG_RULES = 0x73;
constexpr unsigned TAG_MIN_CHARS = 2;
constexpr unsigned TAG_MAX_CHARS = 4;

constexpr unsigned UPPER_FOLLOWS_WORD_START = CLASS_INVALID | CLASS_SPACE;
constexpr unsigned MIDDLE_DOT_FOLLOWS = 0x30FC;
constexpr unsigned PROLONGED_FOLLOWS = CLASS_IDEOGRAPH | CLASS_KANA;

struct NameModeInfo {
    unsigned rules;
    unsigned nameMin, nameMax;
    unsigned longMin, longMax;
    unsigned lowerFollows;          // classes a lower-case letter may stand after
    unsigned upperFollowsCapitals;  // the same for capitals with CHECK_FLAG_CAPITALS
    uint8_t ideographBit;           // language bit of the ideographs the mode accepts
    unsigned nativeClasses;         // classes of the mode's own script
    unsigned passClasses;           // the only classes a passing name may hold
};

static const NameModeInfo NAME_MODE_INFO[NAME_MODES] = {
    {0x77, 4, 16, 4, 16, 0x4D, 0x4F, STR_CJK_CHS, CLASS_IDEOGRAPH, 0x4C},
    {0x77, 3, 16, 3, 16, 0x4D, 0x4F, STR_CJK_CHT, CLASS_IDEOGRAPH, 0x4C},
    {0x3B, 3, 19, 3, 31, 0x0D, 0x0F, 0, 0, 0x0E},
    {0x77, 4, 16, 4, 16, 0xCD, 0xCF, STR_CJK_JPN, CLASS_IDEOGRAPH | CLASS_KANA, 0x3CC},
    {0x17, 3, 19, 3, 31, 0x3D, 0x2F, 0, CLASS_HANGUL, 0x3E},
};

// The Chinese and Japanese modes: no spaces, and wide characters count double.
static bool IsCjkMode(unsigned mode) {
    return mode == NAME_MODE_CHS || mode == NAME_MODE_CHT || mode == NAME_MODE_JPN;
}

static unsigned Classify(unsigned mode, char16_t c) {
    if (c == u' ')
        return CLASS_SPACE;
    if (c >= u'0' && c <= u'9')
        return CLASS_DIGIT;
    if (c >= u'a' && c <= u'z')
        return CLASS_LOWER;
    if (c >= u'A' && c <= u'Z')
        return CLASS_UPPER;
    const NameModeInfo& info = NAME_MODE_INFO[mode];
    if (info.ideographBit && c >= STR_CJK_FIRST && c <= STR_CJK_LAST)
        return (StrCjkCharMask(c) & info.ideographBit) ? CLASS_IDEOGRAPH : CLASS_INVALID;
    if (mode == NAME_MODE_JPN) {
        if (c == 0x30FB)
            return CLASS_MIDDLE_DOT;
        if (c == 0x30FC)
            return CLASS_PROLONGED;
        if ((c >= 0x3041 && c <= 0x3094) || (c >= 0x30A1 && c <= 0x30FA))
            return CLASS_KANA;
    }
    if (mode == NAME_MODE_KOR && c >= 0xAC00 && c <= 0xD7A3)
        return CLASS_HANGUL;
    return CLASS_INVALID;
}

static bool MayFollow(const NameModeInfo& info, unsigned cls, unsigned prev, unsigned callerFlags) {
    switch (cls) {
        case CLASS_SPACE:
            return !(prev & CLASS_SPACE);
        case CLASS_LOWER:
            return (info.lowerFollows & prev) != 0;
        case CLASS_UPPER:
            return ((callerFlags & CHECK_FLAG_CAPITALS ? info.upperFollowsCapitals : UPPER_FOLLOWS_WORD_START) & prev) != 0;
        case CLASS_MIDDLE_DOT:
            return (MIDDLE_DOT_FOLLOWS & prev) != 0;
        case CLASS_PROLONGED:
            return (PROLONGED_FOLLOWS & prev) != 0;
        default:
            return true;
    }
}

static void CheckForcedRules(unsigned nameMode, unsigned nameRules) {
    switch (nameMode) {
        case NAME_MODE_CHS:
            ASSERT((nameRules & NAME_RULE_FLAGS_CHS_FORCE) == NAME_RULE_FLAGS_CHS_FORCE);
            break;
        case NAME_MODE_CHT:
            ASSERT((nameRules & NAME_RULE_FLAGS_CHT_FORCE) == NAME_RULE_FLAGS_CHT_FORCE);
            break;
        case NAME_MODE_ENGLISH:
            ASSERT((nameRules & NAME_RULE_FLAGS_ENGLISH_FORCE) == NAME_RULE_FLAGS_ENGLISH_FORCE);
            break;
        case NAME_MODE_JPN:
            ASSERT((nameRules & NAME_RULE_FLAGS_JPN_FORCE) == NAME_RULE_FLAGS_JPN_FORCE);
            break;
        case NAME_MODE_KOR:
            ASSERT(nameRules & NAME_RULE_FLAGS_KOR_FORCE_ANY);
            break;
        default:
            ASSERT_SWITCH(nameMode);
    }
}

static bool NameCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned nameMode, unsigned nameRules,
                      unsigned callerFlags, unsigned minChars, unsigned maxValidChars, unsigned* failedRuleFlags,
                      unsigned* vacantEnglishCount) {
    ASSERT(1 < maxDstChars);
    ASSERT(1 < maxValidChars);
    CheckForcedRules(nameMode, nameRules);
    const NameModeInfo& info = NAME_MODE_INFO[nameMode];
    bool cjkMode = IsCjkMode(nameMode);
    bool isKorean = nameMode == NAME_MODE_KOR;

    unsigned vacant = maxValidChars;
    unsigned length = 0;
    unsigned prev = callerFlags & CHECK_FLAG_CAPITALS ? CLASS_INVALID : CLASS_SPACE;
    unsigned allFlags = 0;
    unsigned keptSpaces = 0;
    unsigned copied = 0;
    while (copied < maxDstChars && src[copied]) {
        char16_t c = src[copied];
        unsigned cls = Classify(nameMode, c);
        bool replace;
        switch (cls) {
            case CLASS_INVALID:
                replace = true;
                break;
            case CLASS_DIGIT:
                replace = !isKorean || (nameRules & NAME_RULE_FLAG_NO_DIGITS);
                break;
            case CLASS_SPACE:
                replace = cjkMode || (nameRules & NAME_RULE_FLAG_NO_SPACES);
                if (!replace && !MayFollow(info, cls, prev, callerFlags)) {
                    cls |= CLASS_MISPLACED;
                    replace = true;
                }
                break;
            default:
                replace = !MayFollow(info, cls, prev, callerFlags);
                if (replace)
                    cls |= CLASS_MISPLACED;
                break;
        }
        dst[copied] = replace ? u'#' : c;
        if (cls == CLASS_SPACE)
            ++keptSpaces;
        allFlags |= cls;
        prev = cls;

        unsigned width = (cls & CLASS_WIDE) && !(callerFlags & CHECK_FLAG_NARROW) ? 2 : 1;
        length += width;
        vacant = vacant > width ? vacant - width : 0;
        ++copied;
    }

    unsigned failure = 0;
    if (copied == maxDstChars) {
        // The source did not end inside the destination: cut it, and mask what lies
        // beyond the valid length.
        failure = NAME_RULE_FLAG_MAXIMUM_CHARS;
        dst[maxDstChars - 1] = 0;
        unsigned count = 0;
        for (unsigned i = 0; i + 1 < maxDstChars; ++i) {
            unsigned width = cjkMode && (Classify(nameMode, src[i]) & CLASS_WIDE) ? 2 : 1;
            if (count + width > maxValidChars)
                dst[i] = u'#';
            count += width;
        }
    } else {
        dst[copied] = 0;
        if (length < minChars)
            failure |= NAME_RULE_FLAG_MINIMUM_CHARS;
        if (!copied) {
            if (nameMode == NAME_MODE_ENGLISH)
                failure |= nameRules & NAME_RULE_FLAG_TWO_WORDS;
            else
                failure |= nameRules & NAME_RULE_FLAG_NATIVE_CHARS;
        } else {
            if (length > maxValidChars)
                failure |= NAME_RULE_FLAG_MAXIMUM_CHARS;
            if (allFlags & (CLASS_INVALID | CLASS_MISPLACED))
                failure |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
            if ((allFlags & CLASS_DIGIT) && (!isKorean || (nameRules & NAME_RULE_FLAG_NO_DIGITS)))
                failure |= NAME_RULE_FLAG_NO_DIGITS;
            if (cjkMode || (nameRules & NAME_RULE_FLAG_NO_SPACES)) {
                if (allFlags & CLASS_SPACE)
                    failure |= NAME_RULE_FLAG_NO_SPACES;
            } else {
                if (prev == CLASS_SPACE) {
                    dst[copied - 1] = u'#';
                    failure |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
                    --keptSpaces;
                }
                if (nameMode == NAME_MODE_ENGLISH && !keptSpaces && !(callerFlags & CHECK_FLAG_ONE_WORD))
                    failure |= nameRules & NAME_RULE_FLAG_TWO_WORDS;
            }
            if (nameMode == NAME_MODE_JPN && prev == CLASS_MIDDLE_DOT) {
                dst[copied - 1] = u'#';
                failure |= NAME_RULE_FLAG_NO_FOREIGN_CHARS;
            }
            if ((nameRules & NAME_RULE_FLAG_NATIVE_CHARS) && !(allFlags & info.nativeClasses))
                failure |= NAME_RULE_FLAG_NATIVE_CHARS;
        }
    }

    if (!failure) {
        const unsigned MASK = info.passClasses;
        ASSERT(! (allFlags & ~MASK));
        ASSERT(allFlags & MASK);
    }
    *failedRuleFlags = failure;
    if (vacantEnglishCount)
        *vacantEnglishCount = vacant;
    return !failure;
}

static void CheckMode(unsigned nameMode) {
    ASSERT((unsigned)nameMode < NAME_MODES);
}

bool GmNameCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned nameMode,
                 unsigned* failedRuleFlags, unsigned* vacantEnglishCount) {
    CheckMode(nameMode);
    const NameModeInfo& info = NAME_MODE_INFO[nameMode];
    return NameCheck(dst, src, maxDstChars, nameMode, info.rules, 0, info.nameMin, info.nameMax, failedRuleFlags,
                     vacantEnglishCount);
}

bool GmLongNameCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned nameMode,
                     unsigned* failedRuleFlags, unsigned* vacantEnglishCount) {
    CheckMode(nameMode);
    const NameModeInfo& info = NAME_MODE_INFO[nameMode];
    return NameCheck(dst, src, maxDstChars, nameMode, info.rules, 0, info.longMin, info.longMax, failedRuleFlags,
                     vacantEnglishCount);
}

bool GmTagCheck(char16_t* dst, const char16_t* src, unsigned maxDstChars, unsigned nameMode,
                unsigned* failedRuleFlags, unsigned* vacantEnglishCount) {
    CheckMode(nameMode);
    return NameCheck(dst, src, maxDstChars, nameMode, TAG_RULES, TAG_CHECK_FLAGS, TAG_MIN_CHARS, TAG_MAX_CHARS,
                     failedRuleFlags, vacantEnglishCount);
}

unsigned GmNameGetRules(unsigned nameMode) {
    return nameMode < NAME_MODES ? NAME_MODE_INFO[nameMode].rules : 0;
}

void GmNameGetLimits(unsigned nameMode, unsigned* minChars, unsigned* maxChars) {
    bool known = nameMode < NAME_MODES;
    *minChars = known ? NAME_MODE_INFO[nameMode].nameMin : 0;
    *maxChars = known ? NAME_MODE_INFO[nameMode].nameMax : 0;
}

void GmLongNameGetLimits(unsigned nameMode, unsigned* minChars, unsigned* maxChars) {
    bool known = nameMode < NAME_MODES;
    *minChars = known ? NAME_MODE_INFO[nameMode].longMin : 0;
    *maxChars = known ? NAME_MODE_INFO[nameMode].longMax : 0;
}

void GmTagGetLimits(unsigned nameMode, unsigned* minChars, unsigned* maxChars) {
    bool known = nameMode < NAME_MODES;
    *minChars = known ? TAG_MIN_CHARS : 0;
    *maxChars = known ? TAG_MAX_CHARS : 0;
}

unsigned GmTagGetRules(unsigned nameMode) {
    return nameMode < NAME_MODES ? TAG_RULES : 0;
}

constexpr unsigned TERRITORIES = 7;

static const unsigned TERRITORY_MODES[TERRITORIES][2] = {
    {NAME_MODE_ENGLISH, 0},
    {NAME_MODE_KOR, NAME_MODE_ENGLISH},
    {NAME_MODE_ENGLISH, 0},
    {NAME_MODE_CHT, NAME_MODE_ENGLISH},
    {NAME_MODE_JPN, NAME_MODE_ENGLISH},
    {NAME_MODE_CHS, NAME_MODE_ENGLISH},
    {NAME_MODE_CHS, NAME_MODE_ENGLISH},
};

const unsigned* GmNameModes(unsigned territory, unsigned* count) {
    if (territory >= TERRITORIES)
        territory = 0;
    const unsigned* modes = TERRITORY_MODES[territory];
    *count = modes[0] == NAME_MODE_ENGLISH ? 1 : 2;
    return modes;
}

const unsigned* GmNameNativeMode(unsigned territory, unsigned* count) {
    if (territory >= TERRITORIES)
        territory = 0;
    *count = 1;
    return TERRITORY_MODES[territory];
}

static bool IsWhite(char16_t c) {
    return c == u' ' || (c >= 0x09 && c <= 0x0D);
}

unsigned GmNameCollapseSpaces(char16_t* name) {
    unsigned w = 0;
    bool wordStart = true;
    for (unsigned r = 0; name[r]; ++r) {
        char16_t c = name[r];
        if (IsWhite(c)) {
            wordStart = true;
            continue;
        }
        if (wordStart && w)
            name[w++] = u' ';
        name[w++] = wordStart ? StrCharToUpperAscii(c) : StrCharToLowerAscii(c);
        wordStart = false;
    }
    name[w] = 0;
    return w < 2 ? 27 : 0;
}
