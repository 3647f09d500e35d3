#include "Base/Os/Linux/Exe/OsReg.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsLock.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Str.h"

#include <errno.h>
#include <fcntl.h>
#include <stdio.h>  // rename
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr unsigned REG_PATH_CHARS = 512;
static constexpr unsigned REG_NAME_CHARS = 256;
// A larger file is not ours: it reads as empty rather than filling memory.
static constexpr size_t REG_FILE_MAX_BYTES = 1 << 20;
static constexpr unsigned SYS_PATH_BYTES = MAX_PATH * 3;
static const char REG_FOLDER[] = "Mossgate";
static const char REG_FILE[] = "Registry";

enum : uint32_t {
    REG_ROOT_MACHINE,
    REG_ROOT_USER,
};

enum : uint32_t {
    REG_TYPE_KEY,  // the entry stands for the key itself
    REG_TYPE_STRING,
    REG_TYPE_DWORD,
};

struct OsRegKey {
    uint32_t root;
    uint32_t access;
    char16_t path[REG_PATH_CHARS];  // names joined by "\", no separator at either end
};

static OsRegKey s_machine = {REG_ROOT_MACHINE, OS_REG_ACCESS_READ, {}};
static OsRegKey s_user = {REG_ROOT_USER, OS_REG_ACCESS_ALL, {}};
OsRegKey* const OS_REG_MACHINE = &s_machine;
OsRegKey* const OS_REG_USER = &s_user;

// The file as read: keys in the order they first appear, each value after its key.
struct RegEntry {
    char16_t* key;
    char16_t* name;  // null for REG_TYPE_KEY
    char16_t* text;
    uint32_t type;
    uint32_t dword;
};

struct RegSession {
    TArray<RegEntry> entries;
    char sysFolder[SYS_PATH_BYTES];
    int folderFd = -1;
    bool changed = false;
    // The file is there but could not be read: saving would put what little this session
    // holds in place of everything it has.
    bool unreadable = false;
};

// Threads of this process take turns; processes take turns through the folder's lock.
static CCritSect s_lock;

static bool IsSep(char16_t ch) {
    return ch == '\\';
}

// parent joined with keyName; false when a name holds a control character or it is too long.
static bool JoinPath(char16_t* dest, const char16_t* parent, const char16_t* keyName) {
    unsigned out = 0;
    for (const char16_t* p = parent; *p; ++p)
        dest[out++] = *p;
    const char16_t* p = keyName;
    while (*p) {
        while (IsSep(*p))
            ++p;
        if (!*p)
            break;
        if (out) {
            if (out + 1 >= REG_PATH_CHARS)
                return false;
            dest[out++] = '\\';
        }
        for (; *p && !IsSep(*p); ++p) {
            if (*p < 0x20 || out + 1 >= REG_PATH_CHARS)
                return false;
            dest[out++] = *p;
        }
    }
    dest[out] = 0;
    return true;
}

static bool SameText(const char16_t* a, const char16_t* b) {
    return !StrCmpI(a, b);
}

static int FindKey(RegSession* session, const char16_t* path) {
    for (unsigned i = 0; i < session->entries.Count(); ++i) {
        const RegEntry& entry = session->entries[i];
        if (entry.type == REG_TYPE_KEY && SameText(entry.key, path))
            return (int)i;
    }
    return -1;
}

static int FindValue(RegSession* session, const char16_t* path, const char16_t* name) {
    for (unsigned i = 0; i < session->entries.Count(); ++i) {
        const RegEntry& entry = session->entries[i];
        if (entry.type != REG_TYPE_KEY && SameText(entry.key, path) && SameText(entry.name, name))
            return (int)i;
    }
    return -1;
}

static bool KeyExists(RegSession* session, const char16_t* path) {
    return !path[0] || FindKey(session, path) >= 0;
}

static bool HasSubkeys(RegSession* session, const char16_t* path) {
    unsigned length = StrLen(path);
    for (unsigned i = 0; i < session->entries.Count(); ++i) {
        const RegEntry& entry = session->entries[i];
        if (entry.type == REG_TYPE_KEY && !StrCmpI(entry.key, path, length) && IsSep(entry.key[length]))
            return true;
    }
    return false;
}

static void FreeEntry(RegEntry* entry) {
    MemFree(entry->key);
    MemFree(entry->name);
    MemFree(entry->text);
}

static void AddKeyOnly(RegSession* session, const char16_t* path) {
    RegEntry entry = {StrDup(path), nullptr, nullptr, REG_TYPE_KEY, 0};
    session->entries.Add(entry);
    session->changed = true;
}

// The key and every missing parent.
static void EnsureKey(RegSession* session, const char16_t* path) {
    char16_t prefix[REG_PATH_CHARS];
    unsigned i = 0;
    for (;; ++i) {
        if (!path[i] || IsSep(path[i])) {
            StrCopy(prefix, path, i + 1);
            if (i && FindKey(session, prefix) < 0)
                AddKeyOnly(session, prefix);
        }
        if (!path[i])
            break;
    }
}

// Puts a value after the last entry of its key, so the file keeps keys together.
static RegEntry* SetValue(RegSession* session, const char16_t* path, const char16_t* name, uint32_t type) {
    int index = FindValue(session, path, name);
    if (index >= 0) {
        RegEntry& entry = session->entries[(unsigned)index];
        MemFree(entry.text);
        entry.text = nullptr;
        entry.type = type;
        session->changed = true;
        return &entry;
    }
    unsigned at = session->entries.Count();
    for (unsigned i = 0; i < session->entries.Count(); ++i)
        if (SameText(session->entries[i].key, path))
            at = i + 1;
    RegEntry entry = {StrDup(path), StrDup(name), nullptr, type, 0};
    unsigned last = session->entries.Add(entry);
    if (at < last) {
        session->entries.Move(at + 1, at, last - at);
        session->entries[at] = entry;
    }
    session->changed = true;
    return &session->entries[at];
}

static void DeleteEntry(RegSession* session, unsigned index) {
    FreeEntry(&session->entries[index]);
    session->entries.DeleteOrdered(index);
    session->changed = true;
}

// Reading the file. It is ours, but people edit settings by hand: a line that does not
// parse is skipped and the rest still counts.

static int HexDigit(char ch) {
    if (ch >= '0' && ch <= '9')
        return ch - '0';
    if (ch >= 'a' && ch <= 'f')
        return ch - 'a' + 10;
    if (ch >= 'A' && ch <= 'F')
        return ch - 'A' + 10;
    return -1;
}

// A quoted text with \\ \" \n \r \t \xHH escapes, decoded into bytes and terminated.
static bool ReadQuoted(const char** cursor, const char* end, TArray<char>* out) {
    const char* p = *cursor;
    out->Clear();
    if (p >= end || *p != '"')
        return false;
    for (++p; p < end && *p != '"'; ++p) {
        char ch = *p;
        if (ch == '\\') {
            if (++p >= end)
                return false;
            switch (*p) {
            case '\\': ch = '\\'; break;
            case '"': ch = '"'; break;
            case 'n': ch = '\n'; break;
            case 'r': ch = '\r'; break;
            case 't': ch = '\t'; break;
            case 'x': {
                int high = p + 2 < end ? HexDigit(p[1]) : -1;
                int low = p + 2 < end ? HexDigit(p[2]) : -1;
                if (high < 0 || low < 0 || (!high && !low))
                    return false;
                ch = (char)(high * 16 + low);
                p += 2;
                break;
            }
            default:
                return false;
            }
        }
        out->Add(ch);
    }
    if (p >= end)
        return false;
    out->Add(0);
    *cursor = p + 1;
    return true;
}

static char16_t* WidenDup(const char* text) {
    unsigned chars = StrLenA(text) + 1;
    char16_t* wide = (char16_t*)MEM_ALLOC(chars * sizeof(char16_t), 0);
    StrUtf8ToUtf16(wide, chars, text);
    return wide;
}

static void ParseValue(RegSession* session, const char16_t* key, const char* p, const char* end) {
    TArray<char> name;
    if (!ReadQuoted(&p, end, &name) || p >= end || *p++ != '=')
        return;
    // The limit is in UTF-16 units, as for the names written; their UTF-8 may be longer.
    TArray<char16_t> wide;
    wide.SetCount(name.Count());
    if (StrUtf8ToUtf16(wide.Ptr(), wide.Count(), name.Ptr()) >= REG_NAME_CHARS)
        return;
    const char16_t* wideName = wide.Ptr();
    if (end - p == 14 && !StrCmpA(p, "dword:", 6)) {
        uint32_t value = 0;
        for (const char* digit = p + 6; digit < end; ++digit) {
            int d = HexDigit(*digit);
            if (d < 0)
                return;
            value = value * 16 + (uint32_t)d;
        }
        SetValue(session, key, wideName, REG_TYPE_DWORD)->dword = value;
        return;
    }
    TArray<char> text;
    if (!ReadQuoted(&p, end, &text) || p != end)
        return;
    SetValue(session, key, wideName, REG_TYPE_STRING)->text = WidenDup(text.Ptr());
}

static void ParseFile(RegSession* session, const char* text, size_t bytes) {
    const char* end = text + bytes;
    char16_t key[REG_PATH_CHARS];
    bool inKey = false;
    for (const char* line = text; line < end;) {
        const char* stop = line;
        while (stop < end && *stop != '\n')
            ++stop;
        const char* last = stop;
        if (last > line && last[-1] == '\r')
            --last;
        if (line < last && *line == '[') {
            const char* close = last;
            while (close > line && close[-1] != ']')
                --close;
            inKey = false;
            if (close > line + 1) {
                TArray<char> narrow;
                narrow.Add(line + 1, (unsigned)(close - 1 - (line + 1)));
                narrow.Add(0);
                // JoinPath checks the length in UTF-16 units, as for the paths written.
                TArray<char16_t> given;
                given.SetCount(narrow.Count());
                StrUtf8ToUtf16(given.Ptr(), given.Count(), narrow.Ptr());
                inKey = JoinPath(key, u"", given.Ptr()) && key[0];
                if (inKey)
                    EnsureKey(session, key);
            }
        } else if (line < last && *line == '"' && inKey) {
            ParseValue(session, key, line, last);
        }
        line = stop + 1;
    }
    session->changed = false;
}

static void AppendQuoted(TArray<char>* out, const char16_t* text) {
    unsigned bytes = StrUtf8Bytes(text, STR_NO_LIMIT);
    char* narrow = (char*)MEM_ALLOC(bytes, 0);
    StrUtf16ToUtf8(narrow, bytes, text);
    out->Add('"');
    for (const char* p = narrow; *p; ++p) {
        unsigned char ch = (unsigned char)*p;
        switch (ch) {
        case '\\': out->Add("\\\\", 2); break;
        case '"': out->Add("\\\"", 2); break;
        case '\n': out->Add("\\n", 2); break;
        case '\r': out->Add("\\r", 2); break;
        case '\t': out->Add("\\t", 2); break;
        default:
            if (ch < 0x20 || ch == 0x7F) {
                char escape[5];
                StrPrintfA(escape, sizeof(escape), "\\x%02x", ch);
                out->Add(escape, 4);
            } else {
                out->Add((char)ch);
            }
        }
    }
    out->Add('"');
    MemFree(narrow);
}

static void AppendUtf8(TArray<char>* out, const char16_t* text) {
    unsigned bytes = StrUtf8Bytes(text, STR_NO_LIMIT);
    unsigned at = out->Count();
    out->SetCount(at + bytes);
    StrUtf16ToUtf8(out->Ptr() + at, bytes, text);
    out->SetCount(at + bytes - 1);
}

static void Serialize(RegSession* session, TArray<char>* out) {
    static const char HEADER[] =
        "# Mossgate registry. Keys in [ ]; values as \"name\"=\"text\" or \"name\"=dword:XXXXXXXX.\n";
    out->Add(HEADER, sizeof(HEADER) - 1);
    for (unsigned i = 0; i < session->entries.Count(); ++i) {
        const RegEntry& entry = session->entries[i];
        if (entry.type == REG_TYPE_KEY) {
            out->Add("\n[", 2);
            AppendUtf8(out, entry.key);
            out->Add("]\n", 2);
            continue;
        }
        AppendQuoted(out, entry.name);
        out->Add('=');
        if (entry.type == REG_TYPE_DWORD) {
            char number[16];
            unsigned length = StrPrintfA(number, sizeof(number), "dword:%08x", entry.dword);
            out->Add(number, length);
        } else {
            AppendQuoted(out, entry.text);
        }
        out->Add('\n');
    }
}

// The folder of a root's file as a system path; false when it cannot be named.
static bool RootFolder(uint32_t root, char* sys) {
    if (root == REG_ROOT_USER) {
        char16_t settings[MAX_PATH];
        char settingsSys[SYS_PATH_BYTES];
        if (!OsGetSettingsDir(settings, MAX_PATH) || !OsPathToSystem(settingsSys, SYS_PATH_BYTES, settings))
            return false;
        return StrPrintfA(sys, SYS_PATH_BYTES, "%s/%s", settingsSys, REG_FOLDER) + 1 < SYS_PATH_BYTES;
    }
    const char* dirs = getenv("XDG_CONFIG_DIRS");
    unsigned length = 0;
    if (dirs && dirs[0] == '/') {
        while (dirs[length] && dirs[length] != ':')
            ++length;
    } else {
        dirs = "/etc/xdg";
        length = StrLenA(dirs);
    }
    return StrPrintfA(sys, SYS_PATH_BYTES, "%.*s/%s", (int)length, dirs, REG_FOLDER) + 1 < SYS_PATH_BYTES;
}

static void Load(RegSession* session) {
    char sysFile[SYS_PATH_BYTES + sizeof(REG_FILE)];
    StrPrintfA(sysFile, sizeof(sysFile), "%s/%s", session->sysFolder, REG_FILE);
    int fd = open(sysFile, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        session->unreadable = errno != ENOENT;
        return;
    }
    struct stat st;
    session->unreadable = true;
    if (!fstat(fd, &st) && S_ISREG(st.st_mode) && (size_t)st.st_size <= REG_FILE_MAX_BYTES) {
        size_t bytes = (size_t)st.st_size;
        char* text = (char*)MEM_ALLOC(bytes + 1, 0);
        size_t got = 0;
        while (got < bytes) {
            ssize_t n = read(fd, text + got, bytes - got);
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        session->unreadable = got != bytes;
        ParseFile(session, text, got);
        MemFree(text);
    }
    close(fd);
}

static bool Begin(RegSession* session, uint32_t root, bool write) {
    s_lock.Enter();
    if (!RootFolder(root, session->sysFolder)) {
        s_lock.Leave();
        return false;
    }
    if (write)
        mkdir(session->sysFolder, 0700);
    session->folderFd = open(session->sysFolder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (session->folderFd < 0 && write) {
        s_lock.Leave();
        return false;
    }
    if (session->folderFd >= 0)
        flock(session->folderFd, write ? LOCK_EX : LOCK_SH);
    Load(session);
    return true;
}

// A new file takes the old one's place in one step, so a reader never sees half of it.
static void Save(RegSession* session) {
    TArray<char> text(4096);
    Serialize(session, &text);
    // Never a file that would read as empty.
    if (text.Count() > REG_FILE_MAX_BYTES)
        return;
    char sysFile[SYS_PATH_BYTES + sizeof(REG_FILE)];
    char sysTemp[SYS_PATH_BYTES + sizeof(REG_FILE) + 8];
    StrPrintfA(sysFile, sizeof(sysFile), "%s/%s", session->sysFolder, REG_FILE);
    StrPrintfA(sysTemp, sizeof(sysTemp), "%s.XXXXXX", sysFile);
    int fd = mkostemp(sysTemp, O_CLOEXEC);
    if (fd < 0)
        return;
    size_t done = 0;
    while (done < text.Count()) {
        ssize_t n = write(fd, text.Ptr() + done, text.Count() - done);
        if (n <= 0)
            break;
        done += (size_t)n;
    }
    bool ok = done == text.Count() && !fdatasync(fd);
    ok = !close(fd) && ok;
    if (!ok || rename(sysTemp, sysFile))
        unlink(sysTemp);
}

static void End(RegSession* session) {
    if (session->changed && !session->unreadable)
        Save(session);
    for (unsigned i = 0; i < session->entries.Count(); ++i)
        FreeEntry(&session->entries[i]);
    session->entries.Clear();
    if (session->folderFd >= 0)
        close(session->folderFd);
    s_lock.Leave();
}

static OsRegKey* NewKey(uint32_t root, unsigned access, const char16_t* path) {
    OsRegKey* key = (OsRegKey*)MEM_ALLOC(sizeof(OsRegKey), 0);
    key->root = root;
    key->access = access;
    StrCopy(key->path, path, REG_PATH_CHARS);
    return key;
}

OsRegKey* OsRegOpenKey(OsRegKey* key, const char16_t* keyName, unsigned access) {
    ASSERT(key);
    ASSERT(keyName);
    char16_t path[REG_PATH_CHARS];
    if (!JoinPath(path, key->path, keyName))
        return nullptr;
    if (key->root == REG_ROOT_MACHINE && (access & OS_REG_ACCESS_WRITE))
        return nullptr;
    RegSession session;
    if (!Begin(&session, key->root, false))
        return nullptr;
    bool exists = KeyExists(&session, path);
    End(&session);
    return exists ? NewKey(key->root, access, path) : nullptr;
}

OsRegKey* OsRegCreateKey(OsRegKey* key, const char16_t* keyName, unsigned access) {
    ASSERT(key);
    ASSERT(keyName);
    if (key->root == REG_ROOT_MACHINE)
        return (access & OS_REG_ACCESS_WRITE) ? nullptr : OsRegOpenKey(key, keyName, access);
    if (!(key->access & OS_REG_ACCESS_WRITE))
        return nullptr;
    char16_t path[REG_PATH_CHARS];
    if (!JoinPath(path, key->path, keyName))
        return nullptr;
    RegSession session;
    if (!Begin(&session, key->root, true))
        return nullptr;
    // The parent may have been deleted since it was opened; a file that cannot be read
    // cannot take the key either.
    bool parent = KeyExists(&session, key->path) && !session.unreadable;
    if (parent)
        EnsureKey(&session, path);
    End(&session);
    return parent ? NewKey(key->root, access, path) : nullptr;
}

void OsRegClose(OsRegKey* key) {
    if (key && key != OS_REG_MACHINE && key != OS_REG_USER)
        MemFree(key);
}

static bool CanWrite(const OsRegKey* key) {
    return key->root == REG_ROOT_USER && (key->access & OS_REG_ACCESS_WRITE);
}

void OsRegDeleteKey(OsRegKey* key, const char16_t* keyName) {
    ASSERT(keyName);
    if (!key || key->root != REG_ROOT_USER)
        return;
    char16_t path[REG_PATH_CHARS];
    if (!JoinPath(path, key->path, keyName) || !path[0])
        return;
    RegSession session;
    if (!Begin(&session, key->root, true))
        return;
    if (FindKey(&session, path) >= 0 && !HasSubkeys(&session, path)) {
        for (unsigned i = session.entries.Count(); i--;)
            if (SameText(session.entries[i].key, path))
                DeleteEntry(&session, i);
    }
    End(&session);
}

void OsRegDeleteValue(OsRegKey* key, const char16_t* value) {
    ASSERT(value);
    if (!key || !CanWrite(key))
        return;
    RegSession session;
    if (!Begin(&session, key->root, true))
        return;
    int index = FindValue(&session, key->path, value);
    if (index >= 0)
        DeleteEntry(&session, (unsigned)index);
    End(&session);
}

void OsRegReadString(OsRegKey* key, const char16_t* value, unsigned chars, char16_t* string) {
    ASSERT(value);
    ASSERT(chars);
    ASSERT(string);
    string[0] = 0;
    if (!key)
        return;
    RegSession session;
    if (!Begin(&session, key->root, false))
        return;
    int index = FindValue(&session, key->path, value);
    if (index >= 0 && session.entries[(unsigned)index].type == REG_TYPE_STRING)
        StrCopy(string, session.entries[(unsigned)index].text, chars);
    End(&session);
}

bool OsRegReadDword(OsRegKey* key, const char16_t* value, uint32_t* result) {
    ASSERT(value);
    ASSERT(result);
    *result = 0;
    if (!key)
        return false;
    RegSession session;
    if (!Begin(&session, key->root, false))
        return false;
    int index = FindValue(&session, key->path, value);
    bool found = index >= 0 && session.entries[(unsigned)index].type == REG_TYPE_DWORD;
    if (found)
        *result = session.entries[(unsigned)index].dword;
    End(&session);
    return found;
}

static bool CheckValueName(const char16_t* value) {
    return StrLen(value) < REG_NAME_CHARS;
}

void OsRegWriteString(OsRegKey* key, const char16_t* value, const char16_t* string) {
    ASSERT(value);
    ASSERT(string);
    if (!key || !CanWrite(key) || !CheckValueName(value))
        return;
    RegSession session;
    if (!Begin(&session, key->root, true))
        return;
    if (KeyExists(&session, key->path))
        SetValue(&session, key->path, value, REG_TYPE_STRING)->text = StrDup(string);
    End(&session);
}

void OsRegWriteDword(OsRegKey* key, const char16_t* value, uint32_t dword) {
    ASSERT(value);
    if (!key || !CanWrite(key) || !CheckValueName(value))
        return;
    RegSession session;
    if (!Begin(&session, key->root, true))
        return;
    if (KeyExists(&session, key->path))
        SetValue(&session, key->path, value, REG_TYPE_DWORD)->dword = dword;
    End(&session);
}

void OsRegReadProgramString(const char16_t* programName, const char16_t* valueName, char16_t* dest, unsigned chars) {
    ASSERT(programName);
    ASSERT(valueName);
    ASSERT(dest);
    ASSERT(chars);
    dest[0] = 0;
    char16_t keyName[REG_PATH_CHARS];
    StrPrintf(keyName, REG_PATH_CHARS, u"Software\\%s", programName);
    OsRegKey* key = OsRegOpenKey(OS_REG_MACHINE, keyName, OS_REG_ACCESS_READ);
    if (!key)
        key = OsRegOpenKey(OS_REG_USER, keyName, OS_REG_ACCESS_READ);
    if (!key)
        return;
    OsRegReadString(key, valueName, chars, dest);
    OsRegClose(key);
}

void IOsRegRewrite(const char* text, size_t bytes, TArray<char>* saved) {
    RegSession session;
    ParseFile(&session, text, bytes);
    saved->Clear();
    Serialize(&session, saved);
    for (unsigned i = 0; i < session.entries.Count(); ++i)
        FreeEntry(&session.entries[i]);
}
