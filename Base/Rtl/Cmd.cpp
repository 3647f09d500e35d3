#include "Base/Rtl/Cmd.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsArgs.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"

#include <string.h>

static const char CMD_TYPE_NAME[] = "HCmdParser";
static constexpr uint32_t CMD_ACCESS = HandleKey("cmd");

// 0x1A ends a text file on the systems these command lines come from.
static const char16_t CMD_DELIMS[] = u" \"\t\r\n\x1a";
static const char16_t CMD_SWITCH_DELIMS[] = u" \"\t\r\n\x1a-/=:+";

// Room the messages get beyond the texts they quote.
static constexpr unsigned CMD_MESSAGE_EXTRA_CHARS = 256;

static constexpr int CMD_NO_ARG = -1;
// What a message shows in place of text that may hold a secret.
static const char16_t CMD_HIDDEN_TEXT[] = u"(hidden)";
static constexpr char16_t CMD_UNICODE_BOM = 0xFEFF;

namespace {

struct CmdEntry {
    uint32_t flags;
    const char16_t* name;
    uint32_t id;
    uint32_t value;
    char16_t* string;  // the string value's own copy
    unsigned nameLength;
    bool seen;
    bool secret;
};

// Where a switch and its value came from, for wiping a secret out of the process's arguments.
struct CmdSource {
    unsigned entry;
    int nameArg;   // process argument index, or CMD_NO_ARG for text
    int valueArg;  // likewise; CMD_NO_ARG also while no value came
    unsigned valueOffset;
    unsigned valueUnits;
};

class CCmdParser : public CRefObject {
public:
    static void* operator new(size_t bytes) { return MemAlloc(bytes, 0, "Cmd.cpp", __LINE__); }
    static void operator delete(void* block) { MemFree(block); }

    ~CCmdParser() override {
        for (unsigned i = 0; i < m_entries.Count(); ++i)
            MemFree(m_entries[i].string);
    }

    TArray<CmdEntry> m_entries;
    TArray<unsigned> m_idIndex;     // id -> entry index, or (unsigned)-1
    TArray<unsigned> m_positional;  // entry indices: the required ones first, then the optional
    unsigned m_required = 0;
    bool m_hasSecret = false;
};

struct CmdParseState {
    CCmdParser* parser;
    CmdExtraArgProc extraArg;
    CmdErrorProc error;
    void* userData;
    TArray<CmdSource>* sources;
    // The pass that only finds where secrets stand: it stores, reports and calls back nothing,
    // and goes on past errors, so that a secret after a bad argument is found too.
    bool findOnly;
    TArray<int>* secretWords;  // the finding pass's process arguments that hold secret words
    // Set by a secret's value: the plain tokens after it up to the next switch or response file
    // that no positional slot takes are taken for more of the secret (a password with a space
    // that was not quoted).
    bool inSecret;
    int waitingSource;  // index into sources of the switch that waits for its value, or -1
    unsigned positionalUsed;
    unsigned depth;  // response files open
    int arg;         // process argument being parsed, or CMD_NO_ARG
};

}  // namespace

static CCmdParser* GetParser(HCmdParser parser) {
    CCmdParser* ptr = static_cast<CCmdParser*>(HandleGetObject(parser, CMD_ACCESS));
    ASSERT(ptr);
    return ptr;
}

static CmdEntry* FindEntry(CCmdParser* parser, uint32_t id) {
    unsigned index = (unsigned)-1;
    if (id < parser->m_idIndex.Count()) {
        index = parser->m_idIndex[id];
    } else {
        for (unsigned i = 0; i < parser->m_entries.Count(); ++i)
            if (parser->m_entries[i].id == id) {
                index = i;
                break;
            }
    }
    CmdEntry* arg = index < parser->m_entries.Count() ? &parser->m_entries[index] : nullptr;
    ASSERT(arg);
    return arg;
}

static bool IsDelim(const char16_t* delims, char16_t ch) {
    return ch && StrChr(delims, ch);
}

static void Report(CmdParseState* state, unsigned code, const char16_t* argument, const char16_t* value) {
    if (!state->error || state->findOnly)
        return;
    static const char16_t* const formats[] = {
        u"Invalid argument: %s",
        u"Invalid file: %s",
        u"Argument %s invalid value: %s",
        u"Too few arguments",
        u"Too many arguments: %s",
    };
    ASSERT(code < sizeof(formats) / sizeof(formats[0]));
    unsigned chars = (argument ? StrLen(argument) : 0) + (value ? StrLen(value) : 0) + CMD_MESSAGE_EXTRA_CHARS;
    char16_t* message = (char16_t*)MEM_ALLOC(chars * sizeof(char16_t), 0);
    StrPrintf(message, chars, formats[code], argument ? argument : u"", value ? value : u"");
    state->error(message, code, argument, value, state->userData);
    MemFree(message);
}

static int AddSource(CmdParseState* state, const CmdEntry* entry) {
    CmdSource source = {(unsigned)(entry - state->parser->m_entries.Ptr()), state->arg, CMD_NO_ARG, 0, 0};
    return (int)state->sources->Add(source);
}

static uint32_t FlagGiven(const CmdEntry* entry) {
    return (entry->flags & CMD_FLAG_DEFAULT_ON) ? 0 : 1;
}

static void SetFlag(CmdParseState* state, CmdEntry* entry, uint32_t value) {
    if (state->findOnly)
        return;
    entry->value = value;
    entry->seen = true;
}

// The value of the switch or positional argument behind source: length units of the token
// from offset on.
static void SetValue(CmdParseState* state, int sourceIndex, const char16_t* token, unsigned offset, unsigned length) {
    CmdSource* source = &(*state->sources)[(unsigned)sourceIndex];
    source->valueArg = state->arg;
    source->valueOffset = offset;
    source->valueUnits = length;
    CmdEntry* entry = &state->parser->m_entries[source->entry];
    if (entry->secret)
        state->inSecret = true;
    if (state->findOnly)
        return;
    entry->seen = true;
    // An invalid value is named without its text when the text is a secret.
    const char16_t* shown = entry->secret ? CMD_HIDDEN_TEXT : nullptr;

    TArray<char16_t> text;
    text.Add(token + offset, length);
    text.Add(0);
    const char16_t* end = text.Ptr();
    switch (entry->flags & CMD_TYPE_MASK) {
        case CMD_TYPE_FLAG:
            if (!length)
                entry->value = FlagGiven(entry);
            else if (length == 1 && (text[0] == '+' || text[0] == '-'))
                entry->value = text[0] == '+';
            else
                Report(state, CMD_ERROR_INVALID_VALUE, entry->name, shown ? shown : text.Ptr());
            return;
        case CMD_TYPE_FLOAT: {
            float number = StrToFloat(text.Ptr(), &end);
            memcpy(&entry->value, &number, sizeof(number));
            break;
        }
        case CMD_TYPE_INT:
            entry->value = (uint32_t)StrToInt(text.Ptr(), &end, 0);
            break;
        case CMD_TYPE_UNSIGNED:
            entry->value = StrToUnsigned(text.Ptr(), &end, 0);
            break;
        case CMD_TYPE_STRING:
            MemFree(entry->string);
            entry->string = (char16_t*)MemDup(text.Ptr(), text.Bytes(), 0, "Cmd.cpp", __LINE__);
            return;
    }
    if (*end)
        Report(state, CMD_ERROR_INVALID_VALUE, entry->name, shown ? shown : text.Ptr());
}

// The switch whose name begins text (length units): the longest name, a later one of the
// same length replacing an earlier one, a name as long as the text at once.
static CmdEntry* MatchSwitch(CCmdParser* parser, const char16_t* text, unsigned length) {
    CmdEntry* best = nullptr;
    for (unsigned i = 0; i < parser->m_entries.Count(); ++i) {
        CmdEntry* entry = &parser->m_entries[i];
        if ((entry->flags & CMD_ARG_KIND_MASK) != CMD_ARG_SWITCH || entry->nameLength > length)
            continue;
        bool match = (entry->flags & CMD_FLAG_EXACT_CASE) ? !StrCmp(entry->name, text, entry->nameLength)
                                                          : !StrCmpI(entry->name, text, entry->nameLength);
        if (!match)
            continue;
        if (entry->nameLength == length)
            return entry;
        if (!best || entry->nameLength >= best->nameLength)
            best = entry;
    }
    return best;
}

static bool ParseText(CmdParseState* state, const char16_t* text);

static bool ReadResponseFile(CmdParseState* state, const char16_t* path) {
    // A file that names itself, directly or not, would never end.
    if (state->depth >= CMD_RESPONSE_FILE_DEPTH) {
        Report(state, CMD_ERROR_INVALID_FILE, path, nullptr);
        return false;
    }
    HFile file = FileOpenPath(path, FILE_OPEN_READ | FILE_OPEN_READ_ONLY, nullptr);
    if (!file) {
        Report(state, CMD_ERROR_INVALID_FILE, path, nullptr);
        return false;
    }
    uint32_t textBytes;
    char16_t* text = FileReadText(file, &textBytes);
    // The text always leads with the mark; anything else is no text file of ours.
    bool isText = textBytes >= sizeof(char16_t) && text[0] == CMD_UNICODE_BOM;
    TArray<char16_t> body;
    if (isText)
        body.Add(text + 1, textBytes / sizeof(char16_t) - 1);
    body.Add(0);
    FileReleaseData(file, text);
    HandleClose(file);
    if (!isText) {
        Report(state, CMD_ERROR_INVALID_FILE, path, nullptr);
        return false;
    }

    int arg = state->arg;
    state->arg = CMD_NO_ARG;
    ++state->depth;
    bool ok = ParseText(state, body.Ptr());
    --state->depth;
    state->arg = arg;
    return ok;
}

// A token that holds no switches: a response file or the next positional argument.
static bool ParsePlainToken(CmdParseState* state, const char16_t* token) {
    if (token[0] == '@') {
        state->inSecret = false;
        return ReadResponseFile(state, token + 1);
    }
    CCmdParser* parser = state->parser;
    if (state->positionalUsed < parser->m_positional.Count()) {
        const CmdEntry* entry = &parser->m_entries[parser->m_positional[state->positionalUsed++]];
        SetValue(state, AddSource(state, entry), token, 0, StrLen(token));
        return true;
    }
    if (state->findOnly) {
        if (state->inSecret && state->arg != CMD_NO_ARG)
            state->secretWords->Add(state->arg);
        return true;
    }
    if (state->extraArg && state->extraArg(token, state->userData))
        return true;
    Report(state, CMD_ERROR_TOO_MANY, state->inSecret ? CMD_HIDDEN_TEXT : token, nullptr);
    return false;
}

// A token that begins with "-" or "/": pieces between the switch delimiters, each one or
// more switch names in a row.
static bool ParseSwitchToken(CmdParseState* state, const char16_t* token) {
    const char16_t* p = token + 1;
    for (;;) {
        while (IsDelim(CMD_SWITCH_DELIMS, *p))
            ++p;
        if (!*p)
            return true;
        const char16_t* piece = p;
        while (*p && !IsDelim(CMD_SWITCH_DELIMS, *p))
            ++p;
        const char16_t* pieceEnd = p;

        for (const char16_t* q = piece; q < pieceEnd;) {
            CmdEntry* entry = MatchSwitch(state->parser, q, (unsigned)(pieceEnd - q));
            if (!entry) {
                TArray<char16_t> rest;
                rest.Add(q, (unsigned)(pieceEnd - q));
                rest.Add(0);
                Report(state, CMD_ERROR_INVALID_ARGUMENT, rest.Ptr(), nullptr);
                return ParsePlainToken(state, token);
            }
            int source = AddSource(state, entry);
            const char16_t* after = q + entry->nameLength;
            if (after == pieceEnd && (*after == '=' || *after == ':')) {
                unsigned offset = (unsigned)(after + 1 - token);
                SetValue(state, source, token, offset, StrLen(token + offset));
                return true;
            }
            if ((entry->flags & CMD_TYPE_MASK) != CMD_TYPE_FLAG) {
                if (after < pieceEnd)
                    SetValue(state, source, token, (unsigned)(after - token), (unsigned)(pieceEnd - after));
                else
                    state->waitingSource = source;
                break;
            }
            if (after < pieceEnd) {
                SetFlag(state, entry, FlagGiven(entry));
            } else if (*pieceEnd == '+' || *pieceEnd == '-') {
                SetFlag(state, entry, *pieceEnd == '+');
                ++p;
            } else {
                SetFlag(state, entry, FlagGiven(entry));
            }
            q = after;
        }
    }
}

static bool ParseToken(CmdParseState* state, const char16_t* token) {
    if (state->waitingSource >= 0) {
        int source = state->waitingSource;
        state->waitingSource = -1;
        SetValue(state, source, token, 0, StrLen(token));
        return true;
    }
    if (token[0] == '-' || token[0] == '/') {
        state->inSecret = false;
        return ParseSwitchToken(state, token);
    }
    return ParsePlainToken(state, token);
}

static bool ParseText(CmdParseState* state, const char16_t* text) {
    TArray<char16_t> token;
    while (StrGetTokenArray(&text, &token, CMD_DELIMS)) {
        if (!ParseToken(state, token.Ptr()) && !state->findOnly)
            return false;
        token.Trim(0);
    }
    return true;
}

// The process's arguments in UTF-16, each one token as the system split them, quotes and
// blanks included; tokens[i] starts argument i + 1.
static void CopyProcessArgs(TArray<char16_t>* units, TArray<unsigned>* tokens) {
    unsigned count = OsArgsCount();
    for (unsigned i = 1; i < count; ++i) {
        const char* arg = OsArgsGet(i);
        unsigned bytes = StrLenA(arg) + 1;
        unsigned start = units->Count();
        units->SetCount(start + bytes);  // never fewer units than bytes are needed
        StrUtf8ToUtf16(units->Ptr() + start, bytes, arg);
        units->Trim(start + StrLen(units->Ptr() + start) + 1);
        tokens->Add(start);
    }
}

static bool ParseArgTokens(CmdParseState* state, const TArray<char16_t>& units, const TArray<unsigned>& tokens) {
    for (unsigned i = 0; i < tokens.Count(); ++i) {
        state->arg = (int)i + 1;
        if (!ParseToken(state, units.Ptr() + tokens[i]) && !state->findOnly)
            return false;
    }
    state->arg = CMD_NO_ARG;
    return true;
}

// Before anything is parsed or reported, so that no error ends the parse first: every secret
// value in the process's arguments, with the words taken for more of it, is overwritten there
// and left out of a relaunch, with each argument that named its switch.
static void WipeSecrets(const CmdParseState& real, const TArray<char16_t>& units, const TArray<unsigned>& tokens) {
    TArray<CmdSource> sources;
    TArray<int> words;
    CmdParseState state = real;
    state.extraArg = nullptr;
    state.error = nullptr;
    state.sources = &sources;
    state.findOnly = true;
    state.secretWords = &words;
    ParseArgTokens(&state, units, tokens);

    for (unsigned i = 0; i < sources.Count(); ++i) {
        const CmdSource& source = sources[i];
        if (!real.parser->m_entries[source.entry].secret)
            continue;
        if (source.nameArg != CMD_NO_ARG)
            OsArgsOmit((unsigned)source.nameArg);
        if (source.valueArg != CMD_NO_ARG) {
            OsArgsWipe((unsigned)source.valueArg, source.valueOffset, source.valueUnits);
            OsArgsOmit((unsigned)source.valueArg);
        }
    }
    for (unsigned i = 0; i < words.Count(); ++i) {
        unsigned arg = (unsigned)words[i];
        OsArgsWipe(arg, 0, StrLen(units.Ptr() + tokens[arg - 1]));
        OsArgsOmit(arg);
    }
}

static bool ParseProcessArgs(CmdParseState* state) {
    // The copy is parsed: wiping changes the process's arguments, not what they said.
    TArray<char16_t> units;
    TArray<unsigned> tokens;
    CopyProcessArgs(&units, &tokens);
    if (state->parser->m_hasSecret)
        WipeSecrets(*state, units, tokens);
    return ParseArgTokens(state, units, tokens);
}

HCmdParser CmdParserCreate(const CmdArgDef* defs, unsigned count) {
    ASSERT(defs || !count);
    CCmdParser* parser = new CCmdParser;
    const CmdArgDef* def = defs;
    uint32_t highestId = 0;
    for (unsigned loop = 0; loop < count; ++loop) {
        bool flagged = (def[loop].flags & CMD_ARG_KIND_MASK) == CMD_ARG_SWITCH;
        ASSERT(flagged || !def[loop].name);
        CmdEntry entry = {def[loop].flags, def[loop].name, def[loop].id, 0, nullptr, 0, false, false};
        unsigned argType = def[loop].flags & CMD_TYPE_MASK;
        switch (argType) {
            case CMD_TYPE_FLAG:
                entry.value = (def[loop].flags & CMD_FLAG_DEFAULT_ON) ? 1 : 0;
                break;
            case CMD_TYPE_FLOAT:
            case CMD_TYPE_INT:
            case CMD_TYPE_UNSIGNED:
            case CMD_TYPE_STRING:
                break;
            default:
                ASSERT_SWITCH(argType);
        }
        if (entry.name)
            entry.nameLength = StrLen(entry.name);
        if (def[loop].id > highestId)
            highestId = def[loop].id;
        parser->m_entries.Add(entry);
    }

    // Ids past the index, when the table's ids are sparse, are searched for.
    unsigned indexCount = (unsigned)((uint64_t)highestId + 1 < 2ull * count ? highestId + 1 : 2 * count);
    parser->m_idIndex.SetCount(indexCount);
    for (unsigned i = 0; i < indexCount; ++i)
        parser->m_idIndex[i] = (unsigned)-1;
    for (unsigned i = count; i--;)
        if (parser->m_entries[i].id < indexCount)
            parser->m_idIndex[parser->m_entries[i].id] = i;

    for (unsigned pass = 0; pass < 2; ++pass)
        for (unsigned i = 0; i < count; ++i) {
            unsigned kind = parser->m_entries[i].flags & CMD_ARG_KIND_MASK;
            if (kind != CMD_ARG_SWITCH && (kind == CMD_ARG_REQUIRED) == (pass == 0))
                parser->m_positional.Add(i);
        }
    for (unsigned i = 0; i < count; ++i)
        if ((parser->m_entries[i].flags & CMD_ARG_KIND_MASK) == CMD_ARG_REQUIRED)
            ++parser->m_required;

    return HandleCreate(parser, CMD_TYPE_NAME, CMD_ACCESS);
}

bool CmdParserParse(HCmdParser parser, CmdExtraArgProc extraArgHandler, CmdErrorProc errorCallback,
                    const char16_t* commandLine, void* userData) {
    TArray<CmdSource> sources;
    CmdParseState state = {GetParser(parser), extraArgHandler, errorCallback, userData, &sources, false, nullptr,
                           false, -1, 0, 0, CMD_NO_ARG};
    bool ok = commandLine ? ParseText(&state, commandLine) : ParseProcessArgs(&state);
    if (!ok)
        return false;
    if (state.positionalUsed < state.parser->m_required) {
        Report(&state, CMD_ERROR_TOO_FEW, nullptr, nullptr);
        return false;
    }
    return true;
}

uint32_t CmdParserGetValue(HCmdParser parser, uint32_t id) {
    const CmdEntry* arg = FindEntry(GetParser(parser), id);
    ASSERT((arg->flags & CMD_TYPE_MASK) != CMD_TYPE_STRING);
    return arg->value;
}

const char16_t* CmdParserGetString(HCmdParser parser, uint32_t id) {
    const CmdEntry* arg = FindEntry(GetParser(parser), id);
    ASSERT((arg->flags & CMD_TYPE_MASK) == CMD_TYPE_STRING);
    return arg->string ? arg->string : u"";
}

void CmdParserSetSecret(HCmdParser parser, uint32_t id) {
    CCmdParser* ptr = GetParser(parser);
    FindEntry(ptr, id)->secret = true;
    ptr->m_hasSecret = true;
}

void CmdParserClose(HCmdParser parser) {
    HandleClose(parser);
}
