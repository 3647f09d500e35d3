#include "Engine/Text/TextParser.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Engine/Text/TextCoded.h"
#include "Engine/Text/TextContext.h"

// A broken rule met by an asserting walk: the words go to the log, then the program stops.
[[noreturn]] static void ParserCheckFailed(const char* expression, int line);

// CHECK always asserts; TEST asserts or, when the walk may fail, makes it return null.
#define PARSER_CHECK(expr) ((expr) ? (void)0 : ParserCheckFailed(#expr, __LINE__))
#define PARSER_TEST(expr)                          \
    do {                                           \
        if (!(expr)) {                             \
            if (!assertOnError)                    \
                return nullptr;                    \
            ParserCheckFailed(#expr, __LINE__);    \
        }                                          \
    } while (0)

namespace {

// What a nested walk of CParser::Substitute reports to the reference that holds it.
struct ReplaceFlags {
    bool allReplaced;
    bool anyReplaced;
};

}  // namespace

static unsigned SlotOf(const char16_t* data) {
    return (unsigned)(*data - WORD_VALUE_BASE);
}

static bool IsParam(const char16_t* data) {
    return SlotOf(data) - TEXT_PARAM_NUM1 <= TEXT_PARAM_PLAYER3 - TEXT_PARAM_NUM1;
}

static bool IsParamSegment(const char16_t* data) {
    return SlotOf(data) - TEXT_PARAM_CODED1 <= TEXT_PARAM_CODED3 - TEXT_PARAM_CODED1;
}

static bool IsParamLiteral(const char16_t* data) {
    return SlotOf(data) - TEXT_PARAM_STR1 <= TEXT_PARAM_STR3 - TEXT_PARAM_STR1;
}

static bool IsParamNumeric(const char16_t* data) {
    return IsParam(data) && !IsParamSegment(data) && !IsParamLiteral(data);
}

static bool IsLastDigitWord(char16_t word) {
    return word >= WORD_VALUE_BASE && !(word & WORD_BIT_MORE);
}

// With maskKeys, keys never reach the log: a value that begins with WORD_BIT_MORE right after
// the last word of a value may be the key of a reference and is written as "****". Numbers
// that look the same are masked too.
static void LogWords(const char16_t* data, const char16_t* term, bool maskKeys) {
    char line[8 * 5 + 1];
    unsigned used = 0;
    bool inKey = false;
    for (const char16_t* word = data; word < term; ++word) {
        if (maskKeys && !inKey && word > data && (*word & WORD_BIT_MORE) && IsLastDigitWord(word[-1]) &&
            (*word & ~WORD_BIT_MORE) >= WORD_VALUE_BASE)
            inKey = true;
        if (inKey) {
            used += StrPrintfA(line + used, sizeof(line) - used, "%s", "**** ");
            inKey = (*word & WORD_BIT_MORE) != 0;
        } else {
            used += StrPrintfA(line + used, sizeof(line) - used, "%04x ", (unsigned)*word);
        }
        if (used == sizeof(line) - 1) {
            LogWrite(LOG_TYPE_ERROR, "%s", line);
            used = 0;
        }
    }
    if (used)
        LogWrite(LOG_TYPE_ERROR, "%s", line);
    LogWrite(LOG_TYPE_ERROR, "%s", "");
}

static void ParserDebugDump() {
    TextContext* context = TextContextGet();
    if (context->parserDebugDataStart && context->parserDebugDataStart != context->parserDebugDataTerm) {
        LogWrite(LOG_TYPE_ERROR, "Text parser data string:");
        LogWords(context->parserDebugDataStart, context->parserDebugDataTerm, true);
    }
    if (const char16_t* text = context->parserDebugSubstituteText) {
        LogWrite(LOG_TYPE_ERROR, "Text parser substitute string %u:", context->parserDebugSubstituteId);
        LogWords(text, text + StrLen(text), false);
    }
}

static void ParserCheckFailed(const char* expression, int line) {
    ParserDebugDump();
    AssertFail(expression, ASSERT_FILE, line);
}

static void ParserDebugBegin(const char16_t* data, const char16_t* term) {
    TextContext* context = TextContextGet();
    ASSERT(!context->parserDebugDataStart);
    ASSERT(!context->parserDebugDataTerm);
    ASSERT(data);
    ASSERT(term);
    context->parserDebugDataStart = data;
    context->parserDebugDataTerm = term;
}

static void ParserDebugEnd() {
    TextContext* context = TextContextGet();
    ASSERT(context->parserDebugDataStart);
    ASSERT(context->parserDebugDataTerm);
    context->parserDebugDataStart = nullptr;
    context->parserDebugDataTerm = nullptr;
    context->parserDebugSubstituteId = 0;
    context->parserDebugSubstituteText = nullptr;
}

// Reads a value into T, wrapping; returns the position after it.
template <class T>
static const char16_t* ParseValueT(const char16_t* data, const char16_t* term, T* result) {
    T number = 0;
    for (;;) {
        PARSER_CHECK(data < term);
        char16_t value = *data++;
        PARSER_CHECK((value & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
        number = number * WORD_VALUE_RADIX + (T)((value & ~WORD_BIT_MORE) - WORD_VALUE_BASE);
        if (!(value & WORD_BIT_MORE))
            break;
    }
    *result = number;
    return data;
}

static const char16_t* ParseValue(const char16_t* data, const char16_t* term, uint32_t* result) {
    return ParseValueT(data, term, result);
}

static const char16_t* ParseValue64(const char16_t* data, const char16_t* term, uint64_t* result) {
    return ParseValueT(data, term, result);
}

static const char16_t* SkipValue(const char16_t* data, const char16_t* term, bool assertOnError) {
    for (;;) {
        PARSER_TEST(data < term);
        PARSER_TEST((*data & ~WORD_BIT_MORE) >= WORD_VALUE_BASE);
        if (!(*data++ & WORD_BIT_MORE))
            return data;
    }
}

// Steps over characters up to and including TERM_INTERMEDIATE.
static const char16_t* SkipLiteral(const char16_t* data, const char16_t* term, bool assertOnError) {
    for (;;) {
        PARSER_TEST(data < term);
        PARSER_TEST((*data == TERM_INTERMEDIATE) || (*data >= STRING_CHAR_FIRST));
        if (*data++ == TERM_INTERMEDIATE)
            return data;
    }
}

// Steps over one literal or numeric argument, its slot word included.
static const char16_t* SkipParam(const char16_t* data, const char16_t* term, bool assertOnError) {
    PARSER_TEST(IsParam(data));
    PARSER_TEST(!IsParamSegment(data));
    bool literal = IsParamLiteral(data);
    ++data;
    return literal ? SkipLiteral(data, term, assertOnError) : SkipValue(data, term, assertOnError);
}

// Appends the characters up to TERM_INTERMEDIATE and steps past it.
static const char16_t* CopyLiteral(const char16_t* data, const char16_t* term, TArray<char16_t>* out) {
    const char16_t* end = SkipLiteral(data, term, true);
    ArrayWordAppend(out, data, (unsigned)(end - 1 - data));
    return end;
}

static void AppendText(TArray<char16_t>* out, const char16_t* text) {
    ArrayWordAppend(out, text, StrLen(text));
}

// Steps over an optional CONCAT_CODED, the string id and the key: the first argument position.
static const char16_t* SkipReferenceHead(const char16_t* data, const char16_t* term, bool assertOnError) {
    if (*data == CONCAT_CODED)
        ++data;
    data = SkipValue(data, term, assertOnError);
    if (!data)
        return nullptr;
    PARSER_TEST(data < term);
    if (*data & WORD_BIT_MORE) {
        data = SkipValue(data, term, assertOnError);
        if (!data)
            return nullptr;
    }
    PARSER_TEST(data <= term);
    return data;
}

static const char16_t* ReadReferenceHead(const char16_t* data, const char16_t* term, uint32_t* id, uint64_t* key) {
    if (*data == CONCAT_CODED)
        ++data;
    data = ParseValue(data, term, id);
    PARSER_CHECK(data < term);
    *key = 0;
    if (*data & WORD_BIT_MORE)
        data = ParseValue64(data, term, key);
    PARSER_CHECK(data <= term);
    return data;
}

// The segment's terminator at data: the position after it, or null when data holds none.
static const char16_t* EndOfSegment(const char16_t* data, const char16_t* term, bool assertOnError, bool* ended) {
    *ended = true;
    if (*data == TERM_INTERMEDIATE) {
        PARSER_TEST(data + 1 < term);
        return data + 1;
    }
    if (*data == TERM_FINAL) {
        PARSER_TEST(data + 1 == term);
        return data + 1;
    }
    *ended = false;
    return data;
}

// The end of the segment's terminator or of a literal run at data, with *ended telling which;
// null when data starts a reference, which each walk takes in its own way.
static const char16_t* PlainPieceEnd(const char16_t* data, const char16_t* term, bool* ended) {
    const bool assertOnError = true;
    PARSER_CHECK(data < term);
    const char16_t* next = EndOfSegment(data, term, assertOnError, ended);
    if (*ended)
        return next;
    if (*data != CONCAT_LITERAL)
        return nullptr;
    return SkipLiteral(data + 1, term, assertOnError);
}

static const char16_t* ValidateWalk(const char16_t* data, const char16_t* term, bool assertOnError, unsigned depth) {
    for (;;) {
        PARSER_TEST(data < term);
        bool ended;
        data = EndOfSegment(data, term, assertOnError, &ended);
        if (ended || !data)
            return data;
        if (*data == CONCAT_LITERAL) {
            data = SkipLiteral(data + 1, term, assertOnError);
            if (!data)
                return nullptr;
            continue;
        }
        data = SkipReferenceHead(data, term, assertOnError);
        if (!data)
            return nullptr;
        for (;;) {
            PARSER_TEST(data < term);
            if (*data <= CONCAT_LITERAL)
                break;
            if (IsParamSegment(data)) {
                // Text from outside may nest without end; the walk recurses once per level.
                if (!assertOnError && depth >= TEXT_PARSER_DEPTH_MAX)
                    return nullptr;
                data = ValidateWalk(data + 1, term, assertOnError, depth + 1);
            } else {
                data = SkipParam(data, term, assertOnError);
            }
            if (!data)
                return nullptr;
        }
    }
}

// holdsReference, when given, is cleared by any reference in this (nested) segment.
static const char16_t* GetDecodeIdsWalk(const char16_t* data, const char16_t* term, bool* holdsReference,
                                        TArray<uint32_t>* ids) {
    const bool assertOnError = true;
    for (;;) {
        bool ended;
        if (const char16_t* next = PlainPieceEnd(data, term, &ended)) {
            if (ended)
                return next;
            data = next;
            continue;
        }
        if (holdsReference)
            *holdsReference = false;
        uint32_t id;
        uint64_t key;
        data = ReadReferenceHead(data, term, &id, &key);
        bool leaf = true;
        for (;;) {
            PARSER_CHECK(data < term);
            if (*data <= CONCAT_LITERAL)
                break;
            if (IsParamSegment(data))
                data = GetDecodeIdsWalk(data + 1, term, &leaf, ids);
            else
                data = SkipParam(data, term, assertOnError);
        }
        if (leaf)
            ids->Add(id);
    }
}

static const char16_t* GetKeyWalk(const char16_t* data, const char16_t* term, uint32_t wanted, uint64_t* keyOut) {
    const bool assertOnError = true;
    for (;;) {
        bool ended;
        if (const char16_t* next = PlainPieceEnd(data, term, &ended)) {
            if (ended)
                return next;
            data = next;
            continue;
        }
        uint32_t id;
        uint64_t key;
        data = ReadReferenceHead(data, term, &id, &key);
        if (id == wanted)
            *keyOut = key;
        for (;;) {
            PARSER_CHECK(data < term);
            if (*data <= CONCAT_LITERAL)
                break;
            if (IsParamSegment(data))
                data = GetKeyWalk(data + 1, term, wanted, keyOut);
            else
                data = SkipParam(data, term, assertOnError);
        }
    }
}

static const char16_t* RenderNumber(const char16_t* data, const char16_t* term, TArray<char16_t>* out) {
    uint32_t value;
    data = ParseValue(data, term, &value);
    bool plural = value != 1;
    unsigned digits = 1;
    uint32_t divisor = 1;
    while (value / divisor >= 10) {
        divisor *= 10;
        ++digits;
    }
    for (; divisor; divisor /= 10) {
        uint32_t digit = value / divisor;
        PARSER_CHECK(digit < 10);
        out->Add((char16_t)(u'0' + digit));
        value -= digit * divisor;
        if (--digits && digits % 3 == 0)
            AppendText(out, u"[sep]");
    }
    AppendText(out, plural ? u"[plur]" : u"[sing]");
    return data;
}

// The slot a placeholder fills (1 to 9), by the hash of its name and closing '%'; 0 for none.
static unsigned PlaceholderSlot(uint32_t hash) {
    struct Table {
        uint32_t hashes[TEXT_PARAM_STR3];
        Table() {
            static const char16_t* const s_names[TEXT_PARAM_STR3] = {
                u"num1%", u"num2%", u"num3%", u"num4%", u"num5%", u"num6%", u"str1%", u"str2%", u"str3%",
            };
            for (unsigned i = 0; i < TEXT_PARAM_STR3; ++i)
                hashes[i] = StrHashI(s_names[i], STR_NO_LIMIT);
        }
    };
    static const Table s_table;
    for (unsigned i = 0; i < TEXT_PARAM_STR3; ++i)
        if (s_table.hashes[i] == hash)
            return i + 1;
    return 0;
}

// Appends the value of the reference's first argument that fills slot; nothing without one.
static void FillPlaceholder(const char16_t* args, const char16_t* term, unsigned slot, TArray<char16_t>* out) {
    const char16_t* data = args;
    for (;;) {
        const char16_t* checkData = data;
        PARSER_CHECK(checkData < term);
        if (*checkData <= CONCAT_LITERAL)
            return;
        ASSERT(IsParam(data));
        bool segment = IsParamSegment(data);
        unsigned argSlot = SlotOf(data) - (segment ? TEXT_PARAM_CODED1 - TEXT_PARAM_STR1 : 0);
        if (argSlot != slot) {
            data = segment ? ValidateWalk(data + 1, term, true, 0) : SkipParam(data, term, true);
            continue;
        }
        if (segment) {
            // By now the nested segment holds literal runs only.
            data = checkData + 1;
            for (;;) {
                PARSER_CHECK(data < term);
                if (*data == TERM_INTERMEDIATE) {
                    PARSER_CHECK(data + 1 < term);
                    return;
                }
                PARSER_CHECK(*data == CONCAT_LITERAL);
                PARSER_CHECK(data + 1 < term);
                data = CopyLiteral(data + 1, term, out);
            }
        }
        if (IsParamLiteral(checkData)) {
            CopyLiteral(checkData + 1, term, out);
            return;
        }
        PARSER_CHECK(IsParamNumeric(checkData));
        RenderNumber(checkData + 1, term, out);
        return;
    }
}

// Appends text with its placeholders filled from the arguments at args; returns the position
// of the word that ends the reference.
static const char16_t* SubstituteText(const char16_t* args, const char16_t* term, const char16_t* text,
                                      TArray<char16_t>* out) {
    const char16_t* p = text;
    for (;;) {
        const char16_t* run = p;
        while (*p && *p != u'%')
            ++p;
        ArrayWordAppend(out, run, (unsigned)(p - run));
        if (!*p)
            break;
        unsigned slot = PlaceholderSlot(StrHashI(p + 1, 5));
        if (p[1] == u'%') {
            out->Add(u'%');
            p += 2;
            continue;
        }
        const char16_t* close = p + 1;
        while (*close && *close != u'%')
            ++close;
        if (!*close)
            break;  // an unclosed placeholder drops the rest of the text
        p = close + 1;
        if (slot)
            FillPlaceholder(args, term, slot, out);
    }

    const bool assertOnError = true;
    const char16_t* data = args;
    for (;;) {
        PARSER_CHECK(data < term);
        if (*data <= CONCAT_LITERAL)
            return data;
        data = IsParamSegment(data) ? ValidateWalk(data + 1, term, assertOnError, 0) : SkipParam(data, term, assertOnError);
    }
}

// Copies one literal or numeric argument unchanged.
static const char16_t* CopyParam(const char16_t* data, const char16_t* term, TArray<char16_t>* out) {
    const char16_t* end = SkipParam(data, term, true);
    ArrayWordAppend(out, data, (unsigned)(end - data));
    return end;
}

static const char16_t* SubstituteWalk(const char16_t* data, const char16_t* term, uint32_t wanted,
                                      const char16_t* text, ReplaceFlags* flags, TArray<char16_t>* out,
                                      TArray<uint32_t>* ids) {
    const bool assertOnError = true;
    for (;;) {
        bool ended;
        if (const char16_t* next = PlainPieceEnd(data, term, &ended)) {
            ArrayWordAppend(out, data, (unsigned)(next - data));
            if (ended)
                return next;
            data = next;
            continue;
        }
        const char16_t* pieceStart = data;
        uint32_t id;
        uint64_t key;
        const char16_t* args = ReadReferenceHead(data, term, &id, &key);

        bool leaf = false;
        if (id == wanted) {
            // A leaf's coded arguments list no ids; what the test lists is taken back.
            leaf = true;
            unsigned idCount = ids->Count();
            const char16_t* checkData = args;
            for (;;) {
                PARSER_CHECK(checkData < term);
                if (*checkData <= CONCAT_LITERAL)
                    break;
                if (!IsParamSegment(checkData)) {
                    checkData = SkipParam(checkData, term, assertOnError);
                    continue;
                }
                checkData = GetDecodeIdsWalk(checkData + 1, term, nullptr, ids);
                if (ids->Count() != idCount) {
                    ids->Trim(idCount);
                    leaf = false;
                    break;
                }
            }
        }

        if (leaf) {
            if (flags)
                flags->anyReplaced = true;
            out->Add(CONCAT_LITERAL);
            data = SubstituteText(args, term, text, out);
            out->Add(TERM_INTERMEDIATE);
            continue;
        }

        if (flags)
            flags->allReplaced = false;
        ArrayWordAppend(out, pieceStart, (unsigned)(args - pieceStart));
        ReplaceFlags local = {true, false};
        data = args;
        for (;;) {
            PARSER_CHECK(data < term);
            if (*data <= CONCAT_LITERAL)
                break;
            if (IsParamSegment(data)) {
                out->Add(*data);
                data = SubstituteWalk(data + 1, term, wanted, text, &local, out, ids);
            } else {
                data = CopyParam(data, term, out);
            }
        }
        // Its coded arguments have just become literal.
        if (local.allReplaced && local.anyReplaced)
            ids->Add(id);
    }
}

static const char16_t* TransformWalk(const char16_t* data, const char16_t* term, int firstSlot, int lastSlot,
                                     TextTransformFunc func, TArray<char16_t>* out) {
    const bool assertOnError = true;
    for (;;) {
        bool ended;
        if (const char16_t* next = PlainPieceEnd(data, term, &ended)) {
            ArrayWordAppend(out, data, (unsigned)(next - data));
            if (ended)
                return next;
            data = next;
            continue;
        }
        const char16_t* pieceStart = data;
        data = SkipReferenceHead(data, term, assertOnError);
        ArrayWordAppend(out, pieceStart, (unsigned)(data - pieceStart));
        for (;;) {
            PARSER_CHECK(data < term);
            if (*data <= CONCAT_LITERAL)
                break;
            if (IsParamSegment(data)) {
                out->Add(*data);
                data = TransformWalk(data + 1, term, firstSlot, lastSlot, func, out);
                continue;
            }
            ASSERT(IsParam(data));
            int slot = (int)SlotOf(data);
            if (slot < firstSlot || slot > lastSlot) {
                data = CopyParam(data, term, out);
                continue;
            }
            PARSER_CHECK(IsParamNumeric(data));
            uint32_t value;
            data = ParseValue(data + 1, term, &value);
            unsigned offset = (unsigned)(slot - firstSlot);
            if (const char16_t* coded = func(value)) {
                out->Add((char16_t)(WORD_VALUE_BASE + TEXT_PARAM_CODED1 + offset));
                AppendText(out, coded);
            } else {
                out->Add((char16_t)(WORD_VALUE_BASE + TEXT_PARAM_STR1 + offset));
            }
            out->Add(TERM_INTERMEDIATE);
        }
    }
}

const char16_t* CParser::Validate(const char16_t* data, const char16_t* term, bool assertOnError) {
    ParserDebugBegin(data, term);
    const char16_t* end = ValidateWalk(data, term, assertOnError, 0);
    ParserDebugEnd();
    return end;
}

const char16_t* CParser::GetDecodeIds(const char16_t* data, const char16_t* term, TArray<uint32_t>* ids) {
    ParserDebugBegin(data, term);
    const char16_t* end = GetDecodeIdsWalk(data, term, nullptr, ids);
    ParserDebugEnd();
    return end;
}

const char16_t* CParser::GetKey(const char16_t* data, const char16_t* term, uint32_t id, uint64_t* key) {
    ParserDebugBegin(data, term);
    const char16_t* end = GetKeyWalk(data, term, id, key);
    ParserDebugEnd();
    return end;
}

const char16_t* CParser::Substitute(const char16_t* data, const char16_t* term, uint32_t id, const char16_t* text,
                                    TArray<char16_t>* out, TArray<uint32_t>* ids) {
    ParserDebugBegin(data, term);
    TextContext* context = TextContextGet();
    context->parserDebugSubstituteId = id;
    context->parserDebugSubstituteText = text;
    // Record texts come from data files: a control word would end its literal run early.
    const char16_t* end = nullptr;
    const char16_t* c = text;
    while (*c >= STRING_CHAR_FIRST)
        ++c;
    if (!*c)
        end = SubstituteWalk(data, term, id, text, nullptr, out, ids);
    ParserDebugEnd();
    return end;
}

const char16_t* CParser::Transform(const char16_t* data, const char16_t* term, int firstSlot, int lastSlot,
                                   TextTransformFunc func, TArray<char16_t>* out) {
    ParserDebugBegin(data, term);
    const char16_t* end = TransformWalk(data, term, firstSlot, lastSlot, func, out);
    ParserDebugEnd();
    return end;
}
