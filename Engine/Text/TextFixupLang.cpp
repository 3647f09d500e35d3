#include "Engine/Text/TextFixupLang.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Str.h"

enum : uint32_t {
    LANGUAGE_KOREAN = 1,
    LANGUAGE_FRENCH = 2,
    LANGUAGE_GERMAN = 3,
    LANGUAGE_ITALIAN = 4,
    LANGUAGE_SPANISH = 5,
};

enum : uint32_t {
    FIXUP_UN = 0x47988080,
    FIXUP_FRENCH_LE = 0x9FAFBBCC,
    FIXUP_FRENCH_X = 0xF86832CC,
    FIXUP_FRENCH_AL = 0xCFDDB272,
    FIXUP_GERMAN_DER = 0x7A253792,
    FIXUP_GERMAN_DEN = 0x2BF9BD5E,
    FIXUP_GERMAN_DEM = 0xDBEFE72D,
    FIXUP_GERMAN_DES = 0x820B988D,
    FIXUP_GERMAN_EIN = 0xB3910700,
    FIXUP_GERMAN_EINEN = 0x86A175A2,
    FIXUP_GERMAN_EINEM = 0x16B35BF5,
    FIXUP_GERMAN_EINES = 0x5EAF9055,
    FIXUP_PLURAL_E = 0x0EE05432,
    FIXUP_GERMAN_EN = 0x47988030,
    FIXUP_GERMAN_ER = 0x7754090C,
    FIXUP_GERMAN_N = 0x9BB7CEB3,
    FIXUP_ITALIAN_IL = 0xE7DD7DAA,
    FIXUP_ITALIAN_A = 0x5B0236BF,
    FIXUP_ITALIAN_I = 0x6F0D9D1D,
    FIXUP_ITALIAN_HI = 0x6E0D3F25,
    FIXUP_ITALIAN_DROP = 0x37CA9163,  // [_]
    FIXUP_SPANISH_EL = 0x66DDF346,
    FIXUP_SPANISH_ES = 0xAF66AC63,
    FIXUP_KOREAN_SUBJECT = 0xE55CD33A,  // [이가]
    FIXUP_KOREAN_TOPIC = 0x46E6B73D,    // [은는]
    FIXUP_KOREAN_OBJECT = 0xF29C088E,   // [을를]
    FIXUP_KOREAN_AND = 0x0F42F2A2,      // [과와]
    FIXUP_KOREAN_TOWARD = 0x733972C1,   // [으로로]
};

constexpr char16_t HANGUL_FIRST = 0xAC00;
constexpr char16_t HANGUL_LAST = 0xD7A3;
constexpr unsigned HANGUL_FINALS = 28;

static void Write(TArray<char16_t>* out, const char16_t* text) {
    ArrayWordAppend(out, text, StrLen(text));
}

// An article that writes nothing takes the space after it along.
static void WriteNoArticle(CTextFixup* fixup, unsigned spanIndex) {
    fixup->EatSpace(spanIndex);
}

static uint32_t TagOf(const CTextFixup* fixup, unsigned spanIndex) {
    return fixup->m_spanArray[spanIndex].fixupData->fixup;
}

bool IsVowel(char16_t c) {
    switch (StrToLowerChar(c)) {
        case u'a': case 0x00E0: case 0x00E4:
        case u'e': case 0x00E8: case 0x00EB:
        case u'i': case 0x00EC: case 0x00EF:
        case u'o': case 0x00F2: case 0x00F6:
        case u'u': case 0x00F9: case 0x00FC:
            return true;
        default:
            return false;
    }
}

uint32_t GetItalianInitial(const TextSpan* word) {
    if (!word || word->first > word->last)
        return TEXT_ITALIAN_INITIAL_NONE;
    const char16_t c1 = StrToLowerChar(word->first[0]);
    const char16_t c2 = word->first < word->last ? StrToLowerChar(word->first[1]) : 0;
    if (IsVowel(c1) || c1 == u'h' || c1 == u'y') {
        const bool isI = c1 == u'i' || c1 == 0x00EC || c1 == 0x00EF;
        return isI && IsVowel(c2) ? TEXT_ITALIAN_INITIAL_S_IMPURE : TEXT_ITALIAN_INITIAL_VOWEL;
    }
    if ((c1 == u'g' && c2 == u'n') || (c1 == u'p' && (c2 == u'n' || c2 == u's')) ||
        (c1 == u's' && !IsVowel(c2)) || c1 == u'x' || c1 == u'z')
        return TEXT_ITALIAN_INITIAL_S_IMPURE;
    return TEXT_ITALIAN_INITIAL_CONSONANT;
}

uint32_t GetKoreanSound(char16_t c) {
    if (c >= HANGUL_FIRST && c <= HANGUL_LAST)
        return (c - HANGUL_FIRST) % HANGUL_FINALS ? TEXT_KOREAN_SOUND_CLOSED : TEXT_KOREAN_SOUND_OPEN;
    if (c >= u'0' && c <= u'9')
        return c == u'2' || c == u'4' || c == u'5' || c == u'9' ? TEXT_KOREAN_SOUND_OPEN : TEXT_KOREAN_SOUND_CLOSED;
    return TEXT_KOREAN_SOUND_UNDETERMINED;
}

static void FrenchDefinite(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex) {
    if (fixup->IsNoArticleAhead(spanIndex))
        return WriteNoArticle(fixup, spanIndex);
    if (fixup->IsPluralAhead(spanIndex))
        return Write(out, u"les");
    if (const TextSpan* word = fixup->FindNextWord(spanIndex)) {
        switch (StrToLowerChar(*word->first)) {
            case u'a': case u'e': case u'i': case u'o': case u'u': case u'y':
                Write(out, u"l'");
                fixup->EatSpace(spanIndex);
                return;
        }
    }
    static const char16_t* const s_forms[] = {u"le(la)", u"le", u"la"};
    Write(out, s_forms[fixup->GetGender(spanIndex)]);
}

static void ApplyFrench(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex) {
    switch (TagOf(fixup, spanIndex)) {
        case FIXUP_PLURAL_S:
        case FIXUP_FRENCH_X:
            if (fixup->IsPluralBehind(spanIndex))
                out->Add(TagOf(fixup, spanIndex) == FIXUP_PLURAL_S ? u's' : u'x');
            break;
        case FIXUP_FRENCH_AL:
            if (fixup->IsPluralBehind(spanIndex) && out->Count() && *TArrayTop2(out) == u'l') {
                TArrayPop2(out);
                Write(out, u"ux");
            }
            break;
        case FIXUP_UN: {
            if (fixup->IsNoArticleAhead(spanIndex))
                return WriteNoArticle(fixup, spanIndex);
            if (fixup->IsProperAhead(spanIndex))
                return FrenchDefinite(fixup, out, spanIndex);
            if (fixup->IsPluralAhead(spanIndex))
                return Write(out, u"des");
            static const char16_t* const s_forms[] = {u"un(e)", u"un", u"une"};
            Write(out, s_forms[fixup->GetGender(spanIndex)]);
            break;
        }
        case FIXUP_FRENCH_LE:
            FrenchDefinite(fixup, out, spanIndex);
            break;
    }
}

// The forms of a German article: plural, masculine, feminine, neuter; null writes none.
struct GermanArticle {
    uint32_t tag;
    uint32_t definite;  // the article an indefinite one becomes before a proper noun; 0 for itself
    const char16_t* forms[4];
};

static const GermanArticle GERMAN_ARTICLES[] = {
    {FIXUP_GERMAN_DER, 0, {u"die", u"der", u"die", u"das"}},
    {FIXUP_GERMAN_DEN, 0, {u"die", u"den", u"die", u"das"}},
    {FIXUP_GERMAN_DEM, 0, {u"den", u"dem", u"der", u"dem"}},
    {FIXUP_GERMAN_DES, 0, {u"der", u"des", u"der", u"des"}},
    {FIXUP_GERMAN_EIN, FIXUP_GERMAN_DER, {nullptr, u"ein", u"eine", u"ein"}},
    {FIXUP_GERMAN_EINEN, FIXUP_GERMAN_DEN, {nullptr, u"einen", u"eine", u"ein"}},
    {FIXUP_GERMAN_EINEM, FIXUP_GERMAN_DEM, {nullptr, u"einem", u"einer", u"einem"}},
    {FIXUP_GERMAN_EINES, FIXUP_GERMAN_DES, {nullptr, u"eines", u"einer", u"eines"}},
};

static const GermanArticle* FindGermanArticle(uint32_t tag) {
    for (const GermanArticle& article : GERMAN_ARTICLES) {
        if (article.tag == tag)
            return &article;
    }
    return nullptr;
}

static void WriteGerman(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex, const char16_t* form) {
    if (form)
        Write(out, form);
    else
        WriteNoArticle(fixup, spanIndex);
}

static void ApplyGermanArticle(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex,
                               const GermanArticle* article) {
    if (fixup->IsNoArticleAhead(spanIndex))
        return WriteNoArticle(fixup, spanIndex);
    if (article->definite && fixup->IsProperAhead(spanIndex))
        article = FindGermanArticle(article->definite);
    if (fixup->IsPluralAhead(spanIndex))
        return WriteGerman(fixup, out, spanIndex, article->forms[0]);
    switch (fixup->GetGender(spanIndex)) {
        case TEXT_GENDER_MASCULINE:
            return WriteGerman(fixup, out, spanIndex, article->forms[1]);
        case TEXT_GENDER_FEMININE:
            return WriteGerman(fixup, out, spanIndex, article->forms[2]);
        case TEXT_GENDER_NEUTER:
            return WriteGerman(fixup, out, spanIndex, article->forms[3]);
        default:
            ASSERT_SWITCH(0);
    }
}

static void ApplyGerman(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex) {
    const uint32_t tag = TagOf(fixup, spanIndex);
    if (const GermanArticle* article = FindGermanArticle(tag))
        return ApplyGermanArticle(fixup, out, spanIndex, article);
    const char16_t* ending = nullptr;
    switch (tag) {
        case FIXUP_PLURAL_E: ending = u"e"; break;
        case FIXUP_GERMAN_EN: ending = u"en"; break;
        case FIXUP_GERMAN_ER: ending = u"er"; break;
        case FIXUP_GERMAN_N: ending = u"n"; break;
        case FIXUP_PLURAL_S: ending = u"s"; break;
        default: return;
    }
    if (fixup->IsPluralBehind(spanIndex))
        Write(out, ending);
}

// Columns by agreement: [m], [n] and [pn]; [f]; [pm]; [pf]. "'" forms elide: the space goes.
static const char16_t* const ITALIAN_UN[3][4] = {
    {u"un", u"una", u"dei", u"delle"},
    {u"un", u"un'", u"degli", u"delle"},
    {u"uno", u"una", u"degli", u"delle"},
};
static const char16_t* const ITALIAN_IL[3][4] = {
    {u"il", u"la", u"i", u"le"},
    {u"l'", u"l'", u"gli", u"le"},
    {u"lo", u"la", u"gli", u"le"},
};

static unsigned ItalianColumn(uint32_t agreement) {
    switch (agreement) {
        case FIXUP_MARKER_F:
            return 1;
        case FIXUP_MARKER_PM:
            return 2;
        case FIXUP_MARKER_PF:
            return 3;
        default:
            return 0;
    }
}

static void ApplyItalian(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex) {
    uint32_t tag = TagOf(fixup, spanIndex);
    if (tag == FIXUP_UN || tag == FIXUP_ITALIAN_IL) {
        if (fixup->IsNoArticleAhead(spanIndex))
            return WriteNoArticle(fixup, spanIndex);
        if (tag == FIXUP_UN && fixup->IsProperAhead(spanIndex))
            tag = FIXUP_ITALIAN_IL;
        const uint32_t initial = GetItalianInitial(fixup->FindNextWord(spanIndex));
        if (initial == TEXT_ITALIAN_INITIAL_NONE)
            return;
        const auto& forms = tag == FIXUP_UN ? ITALIAN_UN : ITALIAN_IL;
        const char16_t* form = forms[initial - 1][ItalianColumn(fixup->GetAgreement(spanIndex))];
        Write(out, form);
        if (form[StrLen(form) - 1] == u'\'')
            fixup->EatSpace(spanIndex);
        return;
    }
    const char16_t* ending = nullptr;
    switch (tag) {
        case FIXUP_PLURAL_E: ending = u"e"; break;
        case FIXUP_ITALIAN_A: ending = u"a"; break;
        case FIXUP_ITALIAN_I: ending = u"i"; break;
        case FIXUP_ITALIAN_HI: ending = u"hi"; break;
        case FIXUP_ITALIAN_DROP: ending = u""; break;
        default: return;
    }
    if (fixup->IsPluralBehind(spanIndex) && out->Count() && IsVowel(*TArrayTop2(out))) {
        TArrayPop2(out);
        Write(out, ending);
    }
}

static const char16_t* SpanishForm(uint32_t agreement, const char16_t* f, const char16_t* pm, const char16_t* pf,
                                   const char16_t* other) {
    switch (agreement) {
        case FIXUP_MARKER_F:
            return f;
        case FIXUP_MARKER_PM:
            return pm;
        case FIXUP_MARKER_PF:
            return pf;
        default:
            return other;
    }
}

static void ApplySpanish(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex) {
    uint32_t tag = TagOf(fixup, spanIndex);
    switch (tag) {
        case FIXUP_PLURAL_S:
        case FIXUP_SPANISH_ES:
            if (fixup->IsPluralBehind(spanIndex))
                Write(out, tag == FIXUP_PLURAL_S ? u"s" : u"es");
            break;
        case FIXUP_UN:
        case FIXUP_SPANISH_EL:
            if (fixup->IsNoArticleAhead(spanIndex))
                return WriteNoArticle(fixup, spanIndex);
            if (tag == FIXUP_UN && fixup->IsProperAhead(spanIndex))
                tag = FIXUP_SPANISH_EL;
            if (tag == FIXUP_UN)
                Write(out, SpanishForm(fixup->GetAgreement(spanIndex), u"una", u"unos", u"unas", u"un"));
            else
                Write(out, SpanishForm(fixup->GetAgreement(spanIndex), u"la", u"los", u"las", u"el"));
            break;
    }
}

// Closed, open and undetermined forms of each particle.
struct KoreanParticle {
    uint32_t tag;
    const char16_t* closed;
    const char16_t* open;
    const char16_t* undetermined;
};

static const KoreanParticle KOREAN_PARTICLES[] = {
    {FIXUP_KOREAN_SUBJECT, u"이", u"가", u"이(가)"},
    {FIXUP_KOREAN_TOPIC, u"은", u"는", u"은(는)"},
    {FIXUP_KOREAN_OBJECT, u"을", u"를", u"을(를)"},
    {FIXUP_KOREAN_AND, u"과", u"와", u"과(와)"},
    {FIXUP_KOREAN_TOWARD, u"으로", u"로", u"(으)로"},
};

static void ApplyKorean(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex) {
    const uint32_t tag = TagOf(fixup, spanIndex);
    for (const KoreanParticle& particle : KOREAN_PARTICLES) {
        if (particle.tag != tag)
            continue;
        const uint32_t sound = GetKoreanSound(fixup->GetPrevWordLastChar(spanIndex));
        switch (sound) {
            case TEXT_KOREAN_SOUND_CLOSED:
                return Write(out, particle.closed);
            case TEXT_KOREAN_SOUND_OPEN:
                return Write(out, particle.open);
            case TEXT_KOREAN_SOUND_UNDETERMINED:
                return Write(out, particle.undetermined);
            default:
                ASSERT_SWITCH(sound);
        }
    }
}

void TextFixupApplyLanguageRules(CTextFixup* fixup, TArray<char16_t>* out, unsigned spanIndex) {
    switch (fixup->m_spanArray[spanIndex].fixupData->language) {
        case LANGUAGE_KOREAN:
            return ApplyKorean(fixup, out, spanIndex);
        case LANGUAGE_FRENCH:
            return ApplyFrench(fixup, out, spanIndex);
        case LANGUAGE_GERMAN:
            return ApplyGerman(fixup, out, spanIndex);
        case LANGUAGE_ITALIAN:
            return ApplyItalian(fixup, out, spanIndex);
        case LANGUAGE_SPANISH:
            return ApplySpanish(fixup, out, spanIndex);
    }
}
