#pragma once
// The fix-up pass: the last step of decoding, from fully substituted coded text (literal
// runs only) to the text the user sees. The text is cut into spans; square-bracket tags are
// resolved against the fix-up table (Engine/Text/TextFixupTable.h) and replaced by what
// their rules write: articles that agree with the noun after them, plural endings that agree
// with the number before them, digit separators, feminine word forms. Angle-bracket markup
// passes through for the renderer and backslash escapes are removed.

#include "Base/Rtl/Array.h"
#include "Engine/Text/TextFixupTable.h"

#include <stdint.h>

enum : uint32_t {
    SPAN_TYPE_FIXUP = 0,   // a tag: '[' up to and including the next ']'
    SPAN_TYPE_MARKUP = 1,  // '<' up to and including the next '>'
    SPAN_TYPE_WORD = 2,    // '0'-'9', 'A'-'Z', 'a'-'z' and U+00C0 up
    SPAN_TYPE_OTHER = 3,   // everything else, escapes and tags that did not resolve
};

struct TextSpan {
    const char16_t* first;
    const char16_t* last;  // inclusive; before first once EatSpace took its only character
    uint32_t spanType;
    const TextFixupRow* fixupData;  // the row of a tag
};

constexpr unsigned TEXT_SPAN_GROWTH_STEP = 16;

enum : uint32_t {
    TEXT_GENDER_NEUTER = 0,
    TEXT_GENDER_MASCULINE = 1,
    TEXT_GENDER_FEMININE = 2,
};

class CTextFixup {
public:
    // Appends the final text and a NUL to out, which is not emptied first. text holds
    // characters of STRING_CHAR_FIRST and up and the run markers TERM_INTERMEDIATE and
    // CONCAT_LITERAL, which write nothing; playerSex 0 is male, any other value female.
    void Process(TArray<char16_t>* out, const char16_t* text, uint32_t language, uint32_t playerSex);
    // The pass's first half: fills the empty span array from text with every tag resolved;
    // a tag without a row is logged and becomes other characters. Returns the text's NUL.
    const char16_t* SplitText(const char16_t* text, uint32_t language);

    // The scans of the rules, from the tag at spanIndex. The marker scans stop at an article
    // or "[b]" tag and then give their default answer.
    bool IsPluralBehind(unsigned spanIndex) const;
    bool IsPluralAhead(unsigned spanIndex) const;
    uint32_t GetGender(unsigned spanIndex) const;     // TEXT_GENDER_*
    uint32_t GetAgreement(unsigned spanIndex) const;  // FIXUP_MARKER_M, _F, _N, _PM, _PF or _PN
    bool IsProperAhead(unsigned spanIndex) const;
    bool IsNoArticleAhead(unsigned spanIndex) const;
    // The first word span after the tag, or null; these two pass over tags.
    const TextSpan* FindNextWord(unsigned spanIndex) const;
    char16_t GetPrevWordLastChar(unsigned spanIndex) const;  // 0 without a word before
    // Drops the space that begins the span after the tag, if that span is other characters.
    void EatSpace(unsigned spanIndex);

    // Empty between passes; its storage stays.
    TArray<TextSpan> m_spanArray{TEXT_SPAN_GROWTH_STEP};

private:
    const TextSpan* TagSpan(unsigned spanIndex) const;
    const TextSpan* ArticleSpan(unsigned spanIndex) const;
    bool IsMarkerAhead(unsigned spanIndex, uint32_t marker) const;
};
