#include "Engine/Text/TextFixup.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextFixupLang.h"

// Characters of a tag that its log line shows.
constexpr unsigned FIXUP_LOG_TAG_CHARS = 15;

static bool IsWordChar(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c >= 0x00C0;
}

// Returns the text's terminating NUL.
static const char16_t* BuildSpans(TArray<TextSpan>* spans, const char16_t* text) {
    bool inBracket = false;
    bool inAngle = false;
    unsigned countdown = 0;  // 1 while the character after a backslash is read
    TextSpan span = {nullptr, nullptr, SPAN_TYPE_OTHER, nullptr};
    const char16_t* p = text;
    for (; *p; ++p) {
        const char16_t c = *p;
        uint32_t type;
        if (c == TERM_INTERMEDIATE || c == CONCAT_LITERAL) {
            type = SPAN_TYPE_OTHER;
        } else {
            if (countdown)
                --countdown;
            if (c == u'\\') {
                if (!countdown)
                    countdown = 2;
                type = SPAN_TYPE_OTHER;
            } else if (countdown) {
                type = SPAN_TYPE_OTHER;
            } else if (c == u'[') {
                inBracket = true;
                type = SPAN_TYPE_FIXUP;
            } else if (inBracket) {
                type = SPAN_TYPE_FIXUP;
                inBracket = c != u']';
            } else if (c == u'<' || inAngle) {
                type = SPAN_TYPE_MARKUP;
                inAngle = c != u'>';
            } else {
                type = IsWordChar(c) ? SPAN_TYPE_WORD : SPAN_TYPE_OTHER;
            }
        }
        // Tags written back to back are two tags.
        if (span.first && span.spanType == type && c != u'[') {
            span.last = p;
            continue;
        }
        if (span.first)
            spans->Add(span);
        span = {p, p, type, nullptr};
    }
    if (span.first)
        spans->Add(span);
    return p;
}

// The quote that ends a quoted tag's name, or null for a plain tag.
static const char16_t* NameQuote(const TextSpan& span) {
    if (span.last - span.first - 1 < 2 || span.last[-1] != u'"')
        return nullptr;
    const char16_t* quote = span.first + 1;
    while (*quote != u'"')
        ++quote;
    return quote;
}

// A quoted tag's row needs the text between the name's quote and a second quote before the ']';
// server text that lost either has nothing to put in place of the word.
static bool HasQuotedText(const TextSpan& span) {
    const char16_t* quote = NameQuote(span);
    return quote && quote < span.last - 1 && *span.last == u']';
}

static bool IsQuotedTag(uint32_t hash) {
    return hash == FIXUP_QUOTED_SEX || hash == FIXUP_QUOTED_PLURAL || hash == FIXUP_QUOTED_PLURAL_PL;
}

static uint32_t TagHash(const TextSpan& span) {
    const char16_t* name = span.first + 1;
    if (const char16_t* quote = NameQuote(span))
        return StrHashI(name, (unsigned)(quote - name + 1));
    if (span.last > name)
        return StrHashI(name, (unsigned)(span.last - name));
    return 0;
}

static void LogInvalidTag(const TextSpan& span, uint32_t hash, uint32_t language, uint32_t position,
                          const char16_t* text) {
    char16_t tag[FIXUP_LOG_TAG_CHARS + 1];
    unsigned chars = (unsigned)(span.last - span.first + 1);
    StrCopy(tag, span.first, (chars < FIXUP_LOG_TAG_CHARS ? chars : FIXUP_LOG_TAG_CHARS) + 1);
    LogWrite(LOG_TYPE_ERROR, "Invalid text fixup %S hash %u language %u position %u", tag, hash, language, position);
    LogWrite(LOG_TYPE_ERROR, "in text string \"%S\"", text);
}

static void ResolveTags(TArray<TextSpan>* spans, const char16_t* text, uint32_t language) {
    uint32_t position = FIXUP_POS_DETACHED;
    for (unsigned i = 0; i < spans->Count(); ++i) {
        TextSpan& span = (*spans)[i];
        if (span.spanType == SPAN_TYPE_WORD) {
            position = FIXUP_POS_ATTACHED;
            continue;
        }
        if (span.spanType != SPAN_TYPE_FIXUP) {
            position = FIXUP_POS_DETACHED;
            continue;
        }
        uint32_t hash = TagHash(span);
        const TextFixupRow* row = TextFixupFind(hash, language, position);
        // English rows serve every language.
        if (!row && language != LANGUAGE_ENGLISH)
            row = TextFixupFind(hash, LANGUAGE_ENGLISH, position);
        if (row && IsQuotedTag(row->fixup) && !HasQuotedText(span))
            row = nullptr;
        if (!row) {
            LogInvalidTag(span, hash, language, position, text);
            span.spanType = SPAN_TYPE_OTHER;
            continue;
        }
        span.fixupData = row;
    }
}

// Writes first to last, without the run markers and with backslash escapes removed.
static void WriteChars(TArray<char16_t>* out, const char16_t* first, const char16_t* last, const char16_t* term) {
    if (first > last)
        return;
    // Room for every character first; what is dropped is trimmed off after.
    const unsigned start = out->Count();
    out->SetCount(start + (unsigned)(last - first + 1));
    char16_t* dest = out->Ptr() + start;
    unsigned countdown = 0;
    for (const char16_t* ptr = first; ptr <= last; ++ptr) {
        ASSERT(ptr <= term);
        const char16_t ch = *ptr;
        if (ch == TERM_INTERMEDIATE || ch == CONCAT_LITERAL)
            continue;
        ASSERT(ch >= STRING_CHAR_FIRST);
        if (countdown)
            --countdown;
        if (ch == u'\\' && !countdown) {
            countdown = 2;
            continue;
        }
        *dest++ = ch;
    }
    out->Trim((unsigned)(dest - out->Ptr()));
}

static void WriteText(TArray<char16_t>* out, const char16_t* text) {
    ArrayWordAppend(out, text, StrLen(text));
}

static void RemovePrecedingWord(TArray<char16_t>* out) {
    while (out->Count() && IsWordChar(*TArrayTop2(out)))
        TArrayPop2(out);
}

// A quoted tag in place of the word before it.
static void ReplacePrecedingWord(TArray<char16_t>* out, const TextSpan& span, const char16_t* term) {
    RemovePrecedingWord(out);
    WriteChars(out, NameQuote(span) + 1, span.last - 2, term);
}

static bool IsFeminine(const TArray<TextSpan>& spans, uint32_t playerSex) {
    for (unsigned i = 0; i < spans.Count(); ++i) {
        if (spans[i].spanType != SPAN_TYPE_FIXUP)
            continue;
        if (spans[i].fixupData->fixup == FIXUP_MARKER_SEX_KEEP)
            return false;
        if (spans[i].fixupData->fixup == FIXUP_MARKER_SEX_FORCE)
            return true;
    }
    return playerSex != 0;
}

static void WriteDigitSeparator(const CTextFixup& fixup, TArray<char16_t>* out, unsigned spanIndex, uint32_t language) {
    const TextSpan* currSpan = &fixup.m_spanArray[spanIndex];
    ASSERT(currSpan->fixupData->type == FIXUP_TYPE_ESCAPE);
    ASSERT(currSpan->fixupData->fixup == FIXUP_ESCAPE_AUTO_DIGIT_SEPARATOR);
    for (unsigned i = spanIndex; i--;) {
        const TextSpan& span = fixup.m_spanArray[i];
        if (span.spanType == SPAN_TYPE_OTHER)
            break;
        if (span.spanType != SPAN_TYPE_FIXUP)
            continue;
        if (span.fixupData->type == FIXUP_TYPE_BOUNDARY)
            break;
        if (span.fixupData->fixup == FIXUP_MARKER_NOSEP)
            return;
    }
    // French, German, Italian and Spanish group digits with a full stop.
    out->Add(language >= 2 && language <= 5 ? u'.' : u',');
}

static void ApplyGenericRules(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex, uint32_t language,
                              uint32_t playerSex, const char16_t* term) {
    const TextSpan& span = fixup->m_spanArray[spanIndex];
    switch (span.fixupData->fixup) {
        case FIXUP_ESCAPE_LBRACKET:
            out->Add(u'[');
            break;
        case FIXUP_ESCAPE_RBRACKET:
            out->Add(u']');
            break;
        case FIXUP_ESCAPE_AUTO_DIGIT_SEPARATOR:
            WriteDigitSeparator(*fixup, out, spanIndex, language);
            break;
        case FIXUP_QUOTED_SEX:
            if (IsFeminine(fixup->m_spanArray, playerSex))
                ReplacePrecedingWord(out, span, term);
            break;
        case FIXUP_QUOTED_PLURAL:
        case FIXUP_QUOTED_PLURAL_PL:
            if (fixup->IsPluralBehind(spanIndex))
                ReplacePrecedingWord(out, span, term);
            break;
        default:
            break;
    }
}

static void ApplyEnglishRules(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex) {
    switch (fixup->m_spanArray[spanIndex].fixupData->fixup) {
        case FIXUP_ENGLISH_THE:
            if (fixup->IsProperAhead(spanIndex) || fixup->IsNoArticleAhead(spanIndex))
                fixup->EatSpace(spanIndex);
            else
                WriteText(out, u"the");
            break;
        case FIXUP_ENGLISH_AN: {
            if (fixup->IsProperAhead(spanIndex) || fixup->IsNoArticleAhead(spanIndex)) {
                fixup->EatSpace(spanIndex);
                break;
            }
            const TextSpan* word = fixup->FindNextWord(spanIndex);
            if (!word) {
                WriteText(out, u"a(n)");
                break;
            }
            char16_t c = StrToLowerChar(*word->first);
            bool vowel = c == u'a' || c == u'e' || c == u'i' || c == u'o' || c == u'u' || c == u'8';
            WriteText(out, vowel ? u"an" : u"a");
            break;
        }
        case FIXUP_PLURAL_S:
            if (fixup->IsPluralBehind(spanIndex))
                out->Add(u's');
            break;
        default:
            break;
    }
}

const char16_t* CTextFixup::SplitText(const char16_t* text, uint32_t language) {
    ASSERT(!m_spanArray.Count());
    const char16_t* term = BuildSpans(&m_spanArray, text);
    ResolveTags(&m_spanArray, text, language);
    return term;
}

void CTextFixup::Process(TArray<char16_t>* out, const char16_t* text, uint32_t language, uint32_t playerSex) {
    const char16_t* term = SplitText(text, language);
    for (unsigned i = 0; i < m_spanArray.Count(); ++i) {
        const TextSpan& span = m_spanArray[i];
        if (span.spanType != SPAN_TYPE_FIXUP) {
            WriteChars(out, span.first, span.last, term);
            continue;
        }
        ApplyGenericRules(this, out, i, language, playerSex, term);
        if (span.fixupData->language == LANGUAGE_ENGLISH)
            ApplyEnglishRules(this, out, i);
        else
            TextFixupApplyLanguageRules(this, out, i);
    }
    m_spanArray.SetCount(0);
    out->Add(0);
}

const TextSpan* CTextFixup::TagSpan(unsigned spanIndex) const {
    const TextSpan* currSpan = &m_spanArray[spanIndex];
    ASSERT(currSpan->spanType == SPAN_TYPE_FIXUP);
    return currSpan;
}

const TextSpan* CTextFixup::ArticleSpan(unsigned spanIndex) const {
    const TextSpan* currSpan = TagSpan(spanIndex);
    ASSERT(currSpan->fixupData->type == FIXUP_TYPE_ARTICLE);
    return currSpan;
}

// The marker hash of a resolved marker tag, 0 for any other span; stop is set at the tags
// that end a noun phrase.
static uint32_t MarkerOf(const TextSpan& span, bool* stop) {
    if (span.spanType != SPAN_TYPE_FIXUP)
        return 0;
    uint32_t type = span.fixupData->type;
    if (type == FIXUP_TYPE_ARTICLE || type == FIXUP_TYPE_BOUNDARY)
        *stop = true;
    return type == FIXUP_TYPE_MARKER ? span.fixupData->fixup : 0;
}

static bool IsNonDigitWord(const TextSpan& span) {
    return span.spanType == SPAN_TYPE_WORD && !(*span.first >= u'0' && *span.first <= u'9');
}

bool CTextFixup::IsPluralBehind(unsigned spanIndex) const {
    const TextSpan* currSpan = TagSpan(spanIndex);
    ASSERT(currSpan->fixupData->type == FIXUP_TYPE_PLURAL);
    bool stop = false;
    for (unsigned i = spanIndex; i-- && !stop;) {
        switch (MarkerOf(m_spanArray[i], &stop)) {
            case FIXUP_MARKER_PN:
            case FIXUP_MARKER_PF:
            case FIXUP_MARKER_PLUR:
            case FIXUP_MARKER_P:
            case FIXUP_MARKER_PM:
                return true;
            case FIXUP_MARKER_SING:
                return false;
        }
    }
    return false;
}

bool CTextFixup::IsPluralAhead(unsigned spanIndex) const {
    ArticleSpan(spanIndex);
    bool stop = false;
    bool passedWord = false;
    for (unsigned i = spanIndex + 1; i < m_spanArray.Count() && !stop; ++i) {
        const TextSpan& span = m_spanArray[i];
        passedWord = passedWord || IsNonDigitWord(span);
        switch (MarkerOf(span, &stop)) {
            case FIXUP_MARKER_PN:
            case FIXUP_MARKER_PF:
            case FIXUP_MARKER_P:
            case FIXUP_MARKER_PM:
                return true;
            case FIXUP_MARKER_SING:
                return false;
            case FIXUP_MARKER_PLUR:
                // A number after the noun does not count it.
                return !passedWord;
        }
    }
    return false;
}

uint32_t CTextFixup::GetGender(unsigned spanIndex) const {
    ArticleSpan(spanIndex);
    bool stop = false;
    for (unsigned i = spanIndex + 1; i < m_spanArray.Count() && !stop; ++i) {
        switch (MarkerOf(m_spanArray[i], &stop)) {
            case FIXUP_MARKER_F:
            case FIXUP_MARKER_PF:
                return TEXT_GENDER_FEMININE;
            case FIXUP_MARKER_M:
            case FIXUP_MARKER_PM:
                return TEXT_GENDER_MASCULINE;
            case FIXUP_MARKER_N:
            case FIXUP_MARKER_PN:
                return TEXT_GENDER_NEUTER;
        }
    }
    return TEXT_GENDER_NEUTER;
}

uint32_t CTextFixup::GetAgreement(unsigned spanIndex) const {
    ArticleSpan(spanIndex);
    uint32_t gender = 0;
    bool plural = false;
    bool stop = false;
    bool passedWord = false;
    for (unsigned i = spanIndex + 1; i < m_spanArray.Count() && !stop; ++i) {
        const TextSpan& span = m_spanArray[i];
        passedWord = passedWord || IsNonDigitWord(span);
        uint32_t marker = MarkerOf(span, &stop);
        switch (marker) {
            case FIXUP_MARKER_M:
            case FIXUP_MARKER_F:
            case FIXUP_MARKER_N:
            case FIXUP_MARKER_PM:
            case FIXUP_MARKER_PF:
            case FIXUP_MARKER_PN:
                if (!gender)
                    gender = marker;
                break;
            case FIXUP_MARKER_P:
                plural = true;
                break;
            case FIXUP_MARKER_SING:
                plural = false;
                break;
            case FIXUP_MARKER_PLUR:
                if (!passedWord)
                    plural = true;
                break;
        }
    }
    if (!gender)
        gender = FIXUP_MARKER_N;
    if (plural) {
        switch (gender) {
            case FIXUP_MARKER_M:
                return FIXUP_MARKER_PM;
            case FIXUP_MARKER_F:
                return FIXUP_MARKER_PF;
            case FIXUP_MARKER_N:
                return FIXUP_MARKER_PN;
        }
    }
    return gender;
}

bool CTextFixup::IsMarkerAhead(unsigned spanIndex, uint32_t marker) const {
    ArticleSpan(spanIndex);
    bool stop = false;
    for (unsigned i = spanIndex + 1; i < m_spanArray.Count() && !stop; ++i) {
        if (MarkerOf(m_spanArray[i], &stop) == marker)
            return true;
    }
    return false;
}

bool CTextFixup::IsProperAhead(unsigned spanIndex) const {
    return IsMarkerAhead(spanIndex, FIXUP_MARKER_PROPER);
}

bool CTextFixup::IsNoArticleAhead(unsigned spanIndex) const {
    return IsMarkerAhead(spanIndex, FIXUP_MARKER_U);
}

const TextSpan* CTextFixup::FindNextWord(unsigned spanIndex) const {
    TagSpan(spanIndex);
    for (unsigned i = spanIndex + 1; i < m_spanArray.Count(); ++i) {
        if (m_spanArray[i].spanType == SPAN_TYPE_WORD)
            return &m_spanArray[i];
    }
    return nullptr;
}

char16_t CTextFixup::GetPrevWordLastChar(unsigned spanIndex) const {
    TagSpan(spanIndex);
    for (unsigned i = spanIndex; i--;) {
        if (m_spanArray[i].spanType == SPAN_TYPE_WORD)
            return *m_spanArray[i].last;
    }
    return 0;
}

void CTextFixup::EatSpace(unsigned spanIndex) {
    ASSERT(spanIndex < m_spanArray.Count());
    if (spanIndex + 1 >= m_spanArray.Count())
        return;
    TextSpan& next = m_spanArray[spanIndex + 1];
    if (next.spanType == SPAN_TYPE_OTHER && next.first <= next.last && *next.first == u' ')
        ++next.first;
}
