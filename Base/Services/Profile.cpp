#include "Base/Services/Profile.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/File.h"
#include "Base/Rtl/Hash.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Rtl/StrHashKey.h"

static const char PROFILE_TYPE_NAME[] = "HProfile";
static const char SECTION_ENUM_TYPE_NAME[] = "HProfSectionEnum";
static const char KEY_ENUM_TYPE_NAME[] = "HProfKeyEnum";
static constexpr uint32_t PROFILE_ACCESS = HandleKey("prof");
static constexpr uint32_t SECTION_ENUM_ACCESS = HandleKey("prse");
static constexpr uint32_t KEY_ENUM_ACCESS = HandleKey("prke");

static constexpr unsigned PROFILE_VALUE_GROWTH_STEP = 4;

namespace {

struct ProfileKey : THashKeyStrI {
    THashLink m_hashLink;
    TArray<char16_t*> m_values{PROFILE_VALUE_GROWTH_STEP};  // null for an empty value

    ~ProfileKey() {
        MemFree((void*)m_str);
        for (unsigned i = 0; i < m_values.Count(); ++i)
            MemFree(m_values[i]);
    }
    static void* operator new(size_t bytes) { return MemAlloc(bytes, 0, "Profile.cpp", __LINE__); }
    static void operator delete(void* block) { MemFree(block); }
};

struct ProfileSection : THashKeyStrI {
    THashLink m_hashLink;
    THash<ProfileKey, THashKeyStrI> m_keys{&ProfileKey::m_hashLink};

    ~ProfileSection() {
        while (ProfileKey* key = m_keys.Head()) {
            m_keys.Unlink(key);
            delete key;
        }
        MemFree((void*)m_str);
    }
    static void* operator new(size_t bytes) { return MemAlloc(bytes, 0, "Profile.cpp", __LINE__); }
    static void operator delete(void* block) { MemFree(block); }
};

class CProfile : public CRefObject {
public:
    static void* operator new(size_t bytes) { return MemAlloc(bytes, 0, "Profile.cpp", __LINE__); }
    static void operator delete(void* block) { MemFree(block); }

    ~CProfile() override {
        for (unsigned i = 0; i < m_files.Count(); ++i)
            HandleClose(m_files[i]);
        while (ProfileSection* section = m_sections.Head()) {
            m_sections.Unlink(section);
            delete section;
        }
    }

    THash<ProfileSection, THashKeyStrI> m_sections{&ProfileSection::m_hashLink};
    TArray<HFile> m_files;
};

// Both enumerators: the profile they keep alive and the next record to return.
template <class Rec>
class CProfileEnum : public CRefObject {
public:
    static void* operator new(size_t bytes) { return MemAlloc(bytes, 0, "Profile.cpp", __LINE__); }
    static void operator delete(void* block) { MemFree(block); }

    explicit CProfileEnum(CProfile* profile) : m_profile(profile) { profile->IncRef(); }
    ~CProfileEnum() override { m_profile->DecRef(); }

    CProfile* m_profile;
    ProfileSection* m_section = nullptr;  // the key enumerator's section
    Rec* m_next = nullptr;
};

typedef CProfileEnum<ProfileSection> CSectionEnum;
typedef CProfileEnum<ProfileKey> CKeyEnum;

}  // namespace

static void ParseQueued(CProfile* profile);

static CProfile* GetProfile(HProfile profile) {
    CProfile* ptr = static_cast<CProfile*>(HandleGetObject(profile, PROFILE_ACCESS));
    ASSERT(ptr);
    ParseQueued(ptr);
    return ptr;
}

static ProfileSection* FindSection(CProfile* profile, const char16_t* section) {
    ASSERT(section);
    return profile->m_sections.Find(THashKeyStrI(section));
}

static ProfileSection* AddSection(CProfile* profile, const char16_t* name) {
    if (ProfileSection* section = FindSection(profile, name))
        return section;
    ProfileSection* section = new ProfileSection;
    section->m_str = StrDup(name);
    profile->m_sections.Add(section);
    return section;
}

static ProfileKey* FindKey(ProfileSection* section, const char16_t* key) {
    ASSERT(key);
    return section ? section->m_keys.Find(THashKeyStrI(key)) : nullptr;
}

static ProfileKey* AddKey(ProfileSection* section, const char16_t* name) {
    if (ProfileKey* key = FindKey(section, name))
        return key;
    ProfileKey* key = new ProfileKey;
    key->m_str = StrDup(name);
    section->m_keys.Add(key);
    return key;
}

static void SetValue(ProfileKey* key, unsigned index, const char16_t* value, unsigned chars) {
    if (index >= key->m_values.Count())
        key->m_values.SetCountZero(index + 1);
    MemFree(key->m_values[index]);
    key->m_values[index] = nullptr;
    if (chars) {
        char16_t* copy = (char16_t*)MemAlloc((size_t)(chars + 1) * sizeof(char16_t), 0, "Profile.cpp", __LINE__);
        MemCopy(copy, value, (size_t)chars * sizeof(char16_t));
        copy[chars] = 0;
        key->m_values[index] = copy;
    }
}

// Null when the section, key or value is missing or the value is empty.
static const char16_t* FindValue(CProfile* profile, const char16_t* section, const char16_t* key, unsigned index) {
    ProfileKey* rec = FindKey(FindSection(profile, section), key);
    if (!rec || index >= rec->m_values.Count())
        return nullptr;
    return rec->m_values[index];
}

namespace {

enum ParseState { PARSE_LINE, PARSE_COMMENT, PARSE_SECTION, PARSE_KEY, PARSE_VALUE };

struct ProfileParser {
    CProfile* profile;
    ProfileSection* section;
    ProfileKey* key;
    ParseState state;
    TArray<char16_t> text{128};  // the name or value being collected
    unsigned trailingWhitespace;
    unsigned valueIndex;
    bool quoted;
    bool started;  // the value has begun: leading whitespace is no longer skipped
};

}  // namespace

static bool IsWhitespace(char16_t ch) {
    return ch == ' ' || ch == '\t' || ch == '\r' || ch == '\n';
}

static bool IsLineEnd(char16_t ch) {
    return ch == '\r' || ch == '\n';
}

// The collected text, terminated, without its last trim units.
static const char16_t* Collected(ProfileParser* parser, unsigned trim) {
    parser->text.Trim(parser->text.Count() - trim);
    parser->text.Add(0);
    return parser->text.Ptr();
}

static void EndKey(ProfileParser* parser, bool trim) {
    if (!parser->section)
        parser->section = AddSection(parser->profile, u"");
    parser->key = AddKey(parser->section, Collected(parser, trim ? parser->trailingWhitespace : 0));
    parser->valueIndex = 0;
}

static void StoreValue(ProfileParser* parser, bool trim) {
    unsigned chars = parser->text.Count() - (trim ? parser->trailingWhitespace : 0);
    SetValue(parser->key, parser->valueIndex++, parser->text.Ptr(), chars);
}

// The pending value at the end of a line: an empty one is not stored.
static void EndLineValue(ProfileParser* parser) {
    if (parser->text.Count() > parser->trailingWhitespace)
        StoreValue(parser, true);
}

static void StartCollecting(ProfileParser* parser, ParseState state) {
    parser->state = state;
    parser->text.Trim(0);
    parser->trailingWhitespace = 0;
    parser->quoted = false;
    parser->started = false;
}

static void ParseText(CProfile* profile, const char16_t* text, unsigned chars) {
    if (!chars || text[0] != PROFILE_BYTE_ORDER_MARK) {
        LogWrite(LOG_TYPE_ERROR, "Profile: Invalid unicode file");
        return;
    }
    ProfileParser parser;
    parser.profile = profile;
    parser.section = nullptr;  // the empty name, created with its first key
    parser.key = nullptr;
    parser.state = PARSE_LINE;
    parser.trailingWhitespace = 0;
    parser.valueIndex = 0;
    parser.quoted = false;
    parser.started = false;

    for (unsigned i = 1; i < chars && text[i]; ++i) {
        char16_t ch = text[i];
        // The unit before is whitespace or the byte order mark.
        bool afterBlank = IsWhitespace(text[i - 1]) || i == 1;
        switch (parser.state) {
        case PARSE_LINE:
            if (IsWhitespace(ch))
                break;
            if (ch == ';' && afterBlank)
                parser.state = PARSE_COMMENT;
            else if (ch == '[')
                StartCollecting(&parser, PARSE_SECTION);
            else {
                StartCollecting(&parser, PARSE_KEY);
                --i;  // the key state takes this unit, which may be the equals sign
            }
            break;
        case PARSE_COMMENT:
            if (IsLineEnd(ch))
                parser.state = PARSE_LINE;
            break;
        case PARSE_SECTION:
            if (ch == ']' || IsLineEnd(ch)) {
                parser.section = AddSection(profile, Collected(&parser, 0));
                parser.key = nullptr;
                parser.state = PARSE_LINE;
            } else {
                parser.text.Add(ch);
            }
            break;
        case PARSE_KEY:
            if (ch == ';' && afterBlank) {
                EndKey(&parser, true);
                parser.state = PARSE_COMMENT;
            } else if (IsLineEnd(ch)) {
                EndKey(&parser, true);
                parser.state = PARSE_LINE;
            } else if (ch == '=') {
                EndKey(&parser, true);
                StartCollecting(&parser, PARSE_VALUE);
            } else {
                parser.text.Add(ch);
                parser.trailingWhitespace = IsWhitespace(ch) ? parser.trailingWhitespace + 1 : 0;
            }
            break;
        case PARSE_VALUE:
            if (parser.quoted) {
                if (ch == '"')
                    parser.quoted = false;
                else if (ch != '\r') {
                    parser.text.Add(ch);
                    parser.trailingWhitespace = 0;
                }
            } else if (ch == '"') {
                parser.quoted = true;
                parser.started = true;
                parser.trailingWhitespace = 0;
            } else if (ch == ',') {
                StoreValue(&parser, true);
                StartCollecting(&parser, PARSE_VALUE);
            } else if (IsLineEnd(ch)) {
                EndLineValue(&parser);
                parser.state = PARSE_LINE;
            } else if (ch == ';' && afterBlank) {
                EndLineValue(&parser);
                parser.state = PARSE_COMMENT;
            } else if (IsWhitespace(ch)) {
                if (parser.started) {
                    parser.text.Add(ch);
                    ++parser.trailingWhitespace;
                }
            } else {
                parser.text.Add(ch);
                parser.started = true;
                parser.trailingWhitespace = 0;
            }
            break;
        }
    }

    if (parser.state == PARSE_SECTION)
        parser.section = AddSection(profile, Collected(&parser, 0));
    else if (parser.state == PARSE_KEY)
        EndKey(&parser, false);
    else if (parser.state == PARSE_VALUE && parser.text.Count())
        StoreValue(&parser, false);
}

static void ParseFile(CProfile* profile, HFile file) {
    uint32_t bytes = 0;
    char16_t* text = FileReadText(file, &bytes);
    if (text) {
        ParseText(profile, text, bytes / sizeof(char16_t));
        FileReleaseData(file, text);
    }
    HandleClose(file);
}

static void ParseQueued(CProfile* profile) {
    if (!profile->m_files.Count())
        return;
    // Taken off first: a file is parsed once even if parsing re-enters.
    TArray<HFile> files = std::move(profile->m_files);
    for (unsigned i = 0; i < files.Count(); ++i)
        ParseFile(profile, files[i]);
}

HProfile ProfileCreate() {
    return HandleCreate(new CProfile, PROFILE_TYPE_NAME, PROFILE_ACCESS);
}

bool ProfileAddFile(HProfile profile, const char16_t* path) {
    CProfile* ptr = static_cast<CProfile*>(HandleGetObject(profile, PROFILE_ACCESS));
    ASSERT(ptr);
    HFile file = FileOpenPath(path, FILE_OPEN_READ, nullptr);
    if (!file)
        return false;
    ptr->m_files.Add(file);
    return true;
}

void ProfileAddText(HProfile profile, const char16_t* text, unsigned chars) {
    ASSERT(text);
    ParseText(GetProfile(profile), text, chars);
}

const char16_t* ProfileGetString(HProfile profile, const char16_t* section, const char16_t* key,
                                 const char16_t* defaultValue, unsigned index) {
    const char16_t* value = FindValue(GetProfile(profile), section, key, index);
    return value ? value : defaultValue;
}

// The number's text, or null (with the log line) when no number could be read there.
static const char16_t* CheckNumber(const char16_t* section, const char16_t* key, const char16_t* value,
                                   const char16_t* end, const char16_t* typeWord) {
    if (end == value) {
        LogWriteW(LOG_TYPE_ERROR, u"The profile string [%s]:%s:'%s' is not a valid %s.", section, key, value,
                  typeWord);
        return nullptr;
    }
    for (; *end; ++end) {
        char16_t ch = *end;
        if (ch != ' ' && (ch < '\t' || ch > '\r')) {
            LogWriteW(LOG_TYPE_PERF, u"The profile string [%s]:%s:'%s' contains trailing non-whitespace characters.",
                      section, key, value);
            break;
        }
    }
    return value;
}

// parse reads a number at the value and sets its end; a value that is not wholly a number
// gives the default.
template <typename T, typename Parse>
static T GetNumber(HProfile profile, const char16_t* section, const char16_t* key, T defaultValue, unsigned index,
                   const char16_t* kind, Parse parse) {
    const char16_t* value = FindValue(GetProfile(profile), section, key, index);
    if (!value)
        return defaultValue;
    const char16_t* end = value;
    T number = parse(value, &end);
    return CheckNumber(section, key, value, end, kind) ? number : defaultValue;
}

int32_t ProfileGetInt(HProfile profile, const char16_t* section, const char16_t* key, int32_t defaultValue,
                      unsigned index) {
    return GetNumber(profile, section, key, defaultValue, index, u"integer",
                     [](const char16_t* s, const char16_t** end) { return StrToInt(s, end, 0); });
}

uint32_t ProfileGetUnsigned(HProfile profile, const char16_t* section, const char16_t* key, uint32_t defaultValue,
                            unsigned index) {
    return GetNumber(profile, section, key, defaultValue, index, u"unsigned integer",
                     [](const char16_t* s, const char16_t** end) { return StrToUnsigned(s, end, 0); });
}

float ProfileGetFloat(HProfile profile, const char16_t* section, const char16_t* key, float defaultValue,
                      unsigned index) {
    return GetNumber(profile, section, key, defaultValue, index, u"float", StrToFloat);
}

unsigned ProfileGetValueCount(HProfile profile, const char16_t* section, const char16_t* key) {
    ProfileKey* rec = FindKey(FindSection(GetProfile(profile), section), key);
    return rec ? rec->m_values.Count() : 0;
}

void ProfileSetString(HProfile profile, const char16_t* section, const char16_t* key, const char16_t* value,
                      unsigned index) {
    CProfile* ptr = GetProfile(profile);
    ASSERT(section);
    ASSERT(key);
    ProfileKey* rec = AddKey(AddSection(ptr, section), key);
    SetValue(rec, index, value, value ? StrLen(value) : 0);
}

void ProfileSetUnsigned(HProfile profile, const char16_t* section, const char16_t* key, uint32_t number,
                        unsigned index) {
    char16_t text[16];
    StrPrintf(text, 16, u"%u", number);
    ProfileSetString(profile, section, key, text, index);
}

// Plain values are written as they are; these would change on reading back unquoted.
static bool NeedsQuotes(const char16_t* value) {
    unsigned chars = StrLen(value);
    if (value[0] == ' ' || value[0] == '\t' || value[chars - 1] == ' ' || value[chars - 1] == '\t')
        return true;
    for (unsigned i = 0; i < chars; ++i) {
        if (value[i] == ',' || value[i] == ';')
            return true;
    }
    return false;
}

static bool CanCarry(const char16_t* value) {
    for (; *value; ++value) {
        if (*value == '"' || *value == '\r' || *value == '\n')
            return false;
    }
    return true;
}

static void Append(TArray<char16_t>* out, const char16_t* text) {
    out->Add(text, StrLen(text));
}

bool ProfileSaveText(HProfile profile, TArray<char16_t>* text) {
    ASSERT(text);
    CProfile* ptr = GetProfile(profile);
    TArray<char16_t> out(STR_BUFFER_GROWTH_STEP);
    out.Add(PROFILE_BYTE_ORDER_MARK);
    for (ProfileSection* section = ptr->m_sections.Head(); section; section = ptr->m_sections.Next(section)) {
        Append(&out, u"[");
        Append(&out, section->m_str);
        Append(&out, u"]\r\n");
        for (ProfileKey* key = section->m_keys.Head(); key; key = section->m_keys.Next(key)) {
            Append(&out, key->m_str);
            Append(&out, u"=");
            for (unsigned i = 0; i < key->m_values.Count(); ++i) {
                if (i)
                    Append(&out, u",");
                const char16_t* value = key->m_values[i];
                if (!value)
                    continue;
                if (!CanCarry(value)) {
                    LogWriteW(LOG_TYPE_ERROR,
                              u"Profile: The value [%s]:%s:%u holds a double quote or a line break and cannot be saved.",
                              section->m_str, key->m_str, i);
                    return false;
                }
                bool quote = NeedsQuotes(value);
                if (quote)
                    Append(&out, u"\"");
                Append(&out, value);
                if (quote)
                    Append(&out, u"\"");
            }
            Append(&out, u"\r\n");
        }
        Append(&out, u"\r\n");
    }
    *text = std::move(out);
    return true;
}

// The one place the profile's text reaches a file.
static bool WriteFile(const char16_t* path, const TArray<char16_t>& text) {
    HFile file = FileOpenPath(path, FILE_OPEN_WRITE, nullptr);
    if (!file)
        return false;
    bool written = FileWrite(file, text.Ptr(), (uint32_t)text.Bytes());
    HandleClose(file);
    return written;
}

bool ProfileSave(HProfile profile, const char16_t* path) {
    TArray<char16_t> text;
    return ProfileSaveText(profile, &text) && WriteFile(path, text);
}

HProfSectionEnum ProfileSectionEnumCreate(HProfile profile) {
    CProfile* ptr = GetProfile(profile);
    CSectionEnum* enumerator = new CSectionEnum(ptr);
    enumerator->m_next = ptr->m_sections.Head();
    return HandleCreate(enumerator, SECTION_ENUM_TYPE_NAME, SECTION_ENUM_ACCESS);
}

const char16_t* ProfileSectionEnumNext(HProfSectionEnum enumerator) {
    CSectionEnum* ptr = static_cast<CSectionEnum*>(HandleGetObject(enumerator, SECTION_ENUM_ACCESS));
    ASSERT(ptr);
    ProfileSection* section = ptr->m_next;
    if (!section)
        return nullptr;
    ptr->m_next = ptr->m_profile->m_sections.Next(section);
    return section->m_str;
}

HProfKeyEnum ProfileKeyEnumCreate(HProfile profile, const char16_t* section) {
    CProfile* ptr = GetProfile(profile);
    CKeyEnum* enumerator = new CKeyEnum(ptr);
    enumerator->m_section = FindSection(ptr, section);
    if (enumerator->m_section)
        enumerator->m_next = enumerator->m_section->m_keys.Head();
    return HandleCreate(enumerator, KEY_ENUM_TYPE_NAME, KEY_ENUM_ACCESS);
}

const char16_t* ProfileKeyEnumNext(HProfKeyEnum enumerator) {
    CKeyEnum* ptr = static_cast<CKeyEnum*>(HandleGetObject(enumerator, KEY_ENUM_ACCESS));
    ASSERT(ptr);
    ProfileKey* key = ptr->m_next;
    if (!key)
        return nullptr;
    ptr->m_next = ptr->m_section->m_keys.Next(key);
    return key->m_str;
}
