#include "Base/Os/Linux/Install/InInstall.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Os/Linux/OsPatch.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"

#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static const char* s_installStrings[IN_STRINGS];
static char16_t s_productName[MAX_PATH];
static char16_t s_registryFolder[MAX_PATH];

static constexpr unsigned IN_PATH_BYTES = MAX_PATH * 3;
static constexpr unsigned IN_ENTRY_BYTES = 8192;

void InInstallInit(const char* const strings[IN_STRINGS]) {
    ASSERT(!s_registryFolder[0]);
    for (unsigned i = 0; i < IN_STRINGS; ++i)
        s_installStrings[i] = strings[i] ? strings[i] : "";
    StrUtf8ToUtf16(s_productName, MAX_PATH, s_installStrings[IN_STR_PRODUCT]);
    // The product's own name, never the localised one: every language shares the key.
    StrPrintf(s_registryFolder, MAX_PATH, u"Software\\Mossgate\\%s", ProductGetName());
}

const char* InStrGet(unsigned index) {
    ASSERT_MSG(index < IN_STRINGS, "index < arrsize(s_installStrings)");
    return s_installStrings[index] ? s_installStrings[index] : "";
}

void InStrGetWide(unsigned index, unsigned chars, char16_t* dest) {
    StrUtf8ToUtf16(dest, chars, InStrGet(index));
}

const char16_t* IInStrGetLocalizedGameName() {
    return s_productName;
}

// Registry values.

enum : uint32_t {
    SCOPE_MACHINE = 1,
    SCOPE_USER = 2,
    SCOPE_MASK = 3,
    ACTION_OPTIONAL = 4,  // a failing do does not stop the run
    ACTION_NOTIFY = 8,    // the desktop watches its folders itself: nothing to tell it
};

static OsRegKey* Root(uint32_t scope) {
    return scope == SCOPE_MACHINE ? OS_REG_MACHINE : OS_REG_USER;
}

// Reads the value from the user's root, else the machine's; 0 when neither has it.
static uint32_t ReadString(const char16_t* value, unsigned chars, char16_t* out) {
    ASSERT(s_registryFolder[0]);
    out[0] = 0;
    const uint32_t scopes[] = {SCOPE_USER, SCOPE_MACHINE};
    for (uint32_t scope : scopes) {
        OsRegKey* key = OsRegOpenKey(Root(scope), s_registryFolder, OS_REG_ACCESS_READ);
        OsRegReadString(key, value, chars, out);
        OsRegClose(key);
        if (out[0])
            return scope;
    }
    return 0;
}

static uint32_t ReadInstallPath(unsigned chars, char16_t* out) {
    uint32_t scope = ReadString(u"Path", chars, out);
    if (!scope || PathIsRelative(out) || !PathFromString(out, out, chars)) {
        out[0] = 0;
        return 0;
    }
    return scope;
}

bool InGetInstallPath(unsigned chars, char16_t* out) {
    return ReadInstallPath(chars, out) != 0;
}

void InGetCdPath(char16_t* out, unsigned chars) {
    ReadString(u"CD", chars, out);
}

uint32_t InGetTerritory() {
    ASSERT(s_registryFolder[0]);
    const uint32_t scopes[] = {SCOPE_USER, SCOPE_MACHINE};
    for (uint32_t scope : scopes) {
        OsRegKey* key = OsRegOpenKey(Root(scope), s_registryFolder, OS_REG_ACCESS_READ);
        uint32_t territory;
        bool found = OsRegReadDword(key, u"Territory", &territory);
        OsRegClose(key);
        if (found)
            return territory;
    }
    return 0xFFFFFFFF;
}

// The key of the installation's root for writing; null without an installation or when that
// root is the machine's, which is read-only.
static OsRegKey* OpenInstallKey() {
    char16_t path[MAX_PATH];
    uint32_t scope = ReadInstallPath(MAX_PATH, path);
    return scope ? OsRegOpenKey(Root(scope), s_registryFolder, OS_REG_ACCESS_ALL) : nullptr;
}

void InSetTerritory(uint32_t value) {
    OsRegKey* key = OpenInstallKey();
    OsRegWriteDword(key, u"Territory", value);
    OsRegClose(key);
}

void InSetChapter(unsigned chapter) {
    OsRegKey* key = OpenInstallKey();
    char16_t name[32];
    StrPrintf(name, 32, u"%s %d", u"Chapter", (int)chapter);
    OsRegWriteString(key, name, u"1");
    OsRegClose(key);
}

// The steps. A do that fails clears its path or key, so that its undo does nothing.

class CInAction {
public:
    explicit CInAction(uint32_t flags) : m_flags(flags) {}
    virtual ~CInAction() {}
    virtual bool Do() = 0;
    virtual void Undo() = 0;

    uint32_t m_flags;
};

class CInFolder : public CInAction {
public:
    CInFolder(uint32_t flags, const char16_t* path) : CInAction(flags) { StrCopy(m_path, path, MAX_PATH); }
    bool Do() override {
        if (m_path[0] && PathCreateDirectory(m_path, 0) == PATH_CREATE_OK)
            return true;
        m_path[0] = 0;
        return false;
    }
    // Only empty folders go, so a folder the user filled stays.
    void Undo() override {
        if (m_path[0])
            PathRemoveDirectories(m_path, PATH_REMOVE_FLAG_PARENTS);
    }

protected:
    char16_t m_path[MAX_PATH];
};

// A folder inside the desktop's own (the user's data folder): created when missing, and on
// undo removed with its parents as far as they are empty, but never that folder itself.
class CInMenuFolder : public CInFolder {
public:
    CInMenuFolder(uint32_t flags, const char16_t* path, const char16_t* stop) : CInFolder(flags, path) {
        StrCopy(m_stop, stop, MAX_PATH);
    }
    void Undo() override {
        char16_t path[MAX_PATH];
        StrCopy(path, m_path, MAX_PATH);
        unsigned stop = StrLen(m_stop);
        while (path[0] && StrLen(path) > stop + 1 && !StrCmp(path, m_stop, stop) && path[stop] == '\\') {
            if (!PathRemoveDirectories(path, 0))
                break;
            char16_t* last = (char16_t*)PathFindFileName(path);
            if (last > path)
                last[-1] = 0;
        }
    }

private:
    char16_t m_stop[MAX_PATH];
};

// Writes a file whole (the program image with its execute bits); undo deletes it, the
// running program too: the system keeps a running file's contents until it ends.
class CInFile : public CInAction {
public:
    CInFile(uint32_t flags, const char16_t* path, const void* data, size_t bytes, unsigned mode)
        : CInAction(flags), m_mode(mode) {
        StrCopy(m_path, path, MAX_PATH);
        if (data && bytes)
            m_data.Add((const uint8_t*)data, (unsigned)bytes);
    }
    bool Do() override {
        if (m_data.Count() && OsPatchWriteFile(m_path, m_data.Ptr(), m_data.Count(), m_mode))
            return true;
        m_path[0] = 0;
        return false;
    }
    void Undo() override {
        if (m_path[0])
            OsFileDelete(m_path);
    }

private:
    char16_t m_path[MAX_PATH];
    TArray<uint8_t> m_data;
    unsigned m_mode;
};

class CInRegString : public CInAction {
public:
    CInRegString(uint32_t flags, const char16_t* key, const char16_t* value, const char16_t* string)
        : CInAction(flags) {
        StrCopy(m_key, key, MAX_PATH);
        StrCopy(m_value, value ? value : u"", MAX_PATH);
        StrCopy(m_string, string ? string : u"", MAX_PATH);
    }
    bool Do() override {
        OsRegKey* key = OsRegCreateKey(Root(m_flags & SCOPE_MASK), m_key, OS_REG_ACCESS_ALL);
        bool ok = key != nullptr;
        if (ok && m_value[0]) {
            OsRegWriteString(key, m_value, m_string);
            // Writes report nothing: what reads back is what was written.
            char16_t back[MAX_PATH];
            OsRegReadString(key, m_value, MAX_PATH, back);
            ok = !StrCmp(back, m_string);
        }
        OsRegClose(key);
        if (!ok)
            m_key[0] = 0;
        return ok;
    }
    void Undo() override {
        if (!m_key[0])
            return;
        OsRegKey* root = Root(m_flags & SCOPE_MASK);
        if (m_value[0]) {
            OsRegKey* key = OsRegOpenKey(root, m_key, OS_REG_ACCESS_ALL);
            OsRegDeleteValue(key, m_value);
            OsRegClose(key);
        }
        OsRegDeleteKey(root, m_key);
    }

private:
    char16_t m_key[MAX_PATH];
    char16_t m_value[MAX_PATH];
    char16_t m_string[MAX_PATH];
};

class CInDeleteFiles : public CInAction {
public:
    CInDeleteFiles(uint32_t flags, const char16_t* pattern) : CInAction(flags) { StrCopy(m_pattern, pattern, MAX_PATH); }
    bool Do() override { return true; }
    void Undo() override {
        TArray<PathFindEntry> entries;
        PathFindFiles(&entries, m_pattern, PATH_FIND_FILES | PATH_FIND_HIDDEN);
        for (unsigned i = 0; i < entries.Count(); ++i)
            OsFileDelete(entries[i].path);
    }

private:
    char16_t m_pattern[MAX_PATH];
};

// Desktop entries.

struct Text {
    char bytes[IN_ENTRY_BYTES];
    unsigned length;
    bool overflow;
};

static void Append(Text* text, const char* s, unsigned n) {
    if (text->length + n >= IN_ENTRY_BYTES) {
        text->overflow = true;
        return;
    }
    memcpy(text->bytes + text->length, s, n);
    text->length += n;
}

static void AppendStr(Text* text, const char* s) {
    Append(text, s, StrLenA(s));
}

// A string value: backslash, line breaks and tabs escaped, other control bytes dropped.
static void AppendValue(Text* text, const char* s) {
    for (; *s; ++s) {
        switch (*s) {
            case '\\': AppendStr(text, "\\\\"); break;
            case '\n': AppendStr(text, "\\n"); break;
            case '\r': AppendStr(text, "\\r"); break;
            case '\t': AppendStr(text, "\\t"); break;
            default:
                if ((unsigned char)*s >= 0x20)
                    Append(text, s, 1);
        }
    }
}

// One argument of an Exec line, quoted: inside the quotes ", `, $ and \ take a backslash,
// % doubles, and the whole is then escaped again as a string value.
static void AppendExecArg(Text* text, const char* arg) {
    char quoted[IN_PATH_BYTES * 2 + 4];
    unsigned at = 0;
    quoted[at++] = '"';
    for (const char* p = arg; *p && at + 4 < sizeof(quoted); ++p) {
        if (*p == '"' || *p == '`' || *p == '$' || *p == '\\')
            quoted[at++] = '\\';
        else if (*p == '%')
            quoted[at++] = '%';
        quoted[at++] = *p;
    }
    quoted[at++] = '"';
    quoted[at] = 0;
    AppendValue(text, quoted);
}

class CInDesktopEntry : public CInAction {
public:
    // An application entry when program is given, else a link to url.
    CInDesktopEntry(uint32_t flags, const char16_t* path, const char* name, const char16_t* program, const char* url)
        : CInAction(flags) {
        StrCopy(m_path, path, MAX_PATH);
        Text* text = &m_text;
        text->length = 0;
        text->overflow = false;
        AppendStr(text, "[Desktop Entry]\nType=");
        AppendStr(text, program ? "Application" : "Link");
        AppendStr(text, "\nName=");
        AppendValue(text, name);
        AppendStr(text, "\n");
        char sys[IN_PATH_BYTES];
        if (program && OsPathToSystem(sys, sizeof(sys), program)) {
            AppendStr(text, "Exec=");
            AppendExecArg(text, sys);
            AppendStr(text, "\nPath=");
            char* slash = strrchr(sys, '/');
            if (slash && slash > sys)
                *slash = 0;
            AppendValue(text, sys);
            // The uninstall entry's place: the program's own entry offers it.
            AppendStr(text, "\nTerminal=false\nCategories=Game;\nActions=uninstall;\n\n"
                            "[Desktop Action uninstall]\nName=Uninstall\nExec=");
            OsPathToSystem(sys, sizeof(sys), program);
            AppendExecArg(text, sys);
            AppendStr(text, " -uninstall\n");
        } else if (program) {
            text->overflow = true;
        } else {
            AppendStr(text, "URL=");
            AppendValue(text, url);
            AppendStr(text, "\n");
        }
    }
    bool Do() override {
        if (!m_text.overflow && OsPatchWriteFile(m_path, m_text.bytes, m_text.length, 0644))
            return true;
        m_path[0] = 0;
        return false;
    }
    void Undo() override {
        if (m_path[0])
            OsFileDelete(m_path);
    }

private:
    char16_t m_path[MAX_PATH];
    Text m_text;
};

// The plan.

struct Plan {
    TArray<CInAction*> actions;
    ~Plan() {
        for (unsigned i = 0; i < actions.Count(); ++i)
            delete actions[i];
    }
};

// A name as a file name: no separators, no control characters, no leading dot.
static void FileNameOf(char16_t* dest, unsigned chars, const char16_t* name) {
    unsigned at = 0;
    for (const char16_t* p = name; *p && at + 1 < chars; ++p) {
        char16_t c = *p;
        if (c == '/' || c == '\\' || c < 0x20 || (at == 0 && c == '.'))
            c = '_';
        dest[at++] = c;
    }
    if (!at && chars > 1)
        dest[at++] = '_';
    dest[at] = 0;
}

// The user's desktop folder: XDG_DESKTOP_DIR in user-dirs.dirs, else ~/Desktop; false when
// it does not exist (it is never made).
static bool DesktopFolder(char16_t* dest) {
    const char* home = getenv("HOME");
    if (!home || home[0] != '/')
        return false;
    char sys[IN_PATH_BYTES];
    StrPrintfA(sys, sizeof(sys), "%s/Desktop", home);
    char16_t settings[MAX_PATH];
    char settingsSys[IN_PATH_BYTES];
    char file[IN_PATH_BYTES + 32];
    if (OsGetSettingsDir(settings, MAX_PATH) && OsPathToSystem(settingsSys, sizeof(settingsSys), settings)) {
        StrPrintfA(file, sizeof(file), "%s/user-dirs.dirs", settingsSys);
        if (FILE* in = fopen(file, "re")) {
            char line[IN_PATH_BYTES];
            static const char key[] = "XDG_DESKTOP_DIR=\"";
            while (fgets(line, sizeof(line), in)) {
                if (strncmp(line, key, sizeof(key) - 1))
                    continue;
                char* value = line + sizeof(key) - 1;
                char* end = strchr(value, '"');
                if (!end)
                    break;
                *end = 0;
                if (!strncmp(value, "$HOME/", 6))
                    StrPrintfA(sys, sizeof(sys), "%s/%s", home, value + 6);
                else if (value[0] == '/')
                    StrPrintfA(sys, sizeof(sys), "%s", value);
                break;
            }
            fclose(in);
        }
    }
    struct stat st;
    return !stat(sys, &st) && S_ISDIR(st.st_mode) && OsPathFromSystem(dest, MAX_PATH, sys);
}

static void Add(Plan* plan, CInAction* action) {
    plan->actions.Add(action);
}

static void AddEntry(Plan* plan, uint32_t flags, const char16_t* folder, const char* name, const char16_t* program,
                     const char* url) {
    char16_t wideName[MAX_PATH];
    char16_t fileName[MAX_PATH];
    char16_t path[MAX_PATH];
    StrUtf8ToUtf16(wideName, MAX_PATH, name);
    FileNameOf(fileName, MAX_PATH, wideName);
    StrPrintf(path, MAX_PATH, u"%s\\%s.desktop", folder, fileName);
    Add(plan, new CInDesktopEntry(flags, path, name, program, url));
}

// The Game Explorer and media-center entries, and the menus and desktop of all users, have
// no place here: the plan holds the user's own menu and desktop only.
static void BuildPlan(Plan* plan, const char16_t* programPath, const char16_t* imagePath, const void* image,
                      size_t bytes) {
    char16_t folder[MAX_PATH];
    StrCopy(folder, programPath, MAX_PATH);
    char16_t* name = (char16_t*)PathFindFileName(folder);
    if (name > folder)
        name[-1] = 0;
    Add(plan, new CInFolder(0, folder));
    Add(plan, new CInFile(0, imagePath, image, bytes, 0755));

    char16_t running[MAX_PATH];
    if (!PathGetProgramName(running, MAX_PATH))
        running[0] = 0;
    const uint32_t scopes[] = {SCOPE_MACHINE, SCOPE_USER};
    for (uint32_t scope : scopes)
        Add(plan, new CInRegString(scope, u"Software\\Mossgate\\", nullptr, nullptr));
    for (uint32_t scope : scopes)
        Add(plan, new CInRegString(scope, s_registryFolder, u"Path", programPath));
    for (uint32_t scope : scopes)
        Add(plan, new CInRegString(scope, s_registryFolder, u"Src", running));

    char16_t data[MAX_PATH];
    char16_t productFile[MAX_PATH];
    FileNameOf(productFile, MAX_PATH, s_productName);
    const char* product = InStrGet(IN_STR_PRODUCT);
    if (GetPersonalDir(data, MAX_PATH)) {
        char16_t menu[MAX_PATH];
        StrPrintf(menu, MAX_PATH, u"%s\\applications\\%s", data, productFile);
        const uint32_t flags = SCOPE_USER | ACTION_OPTIONAL;
        Add(plan, new CInMenuFolder(flags, menu, data));
        AddEntry(plan, flags, menu, product, programPath, nullptr);
        AddEntry(plan, flags, menu, InStrGet(IN_STR_WEB_NAME), nullptr, InStrGet(IN_STR_WEB_URL));
        AddEntry(plan, flags, menu, InStrGet(IN_STR_SUPPORT_NAME), nullptr, InStrGet(IN_STR_SUPPORT_URL));
    }
    char16_t desktop[MAX_PATH];
    if (DesktopFolder(desktop))
        AddEntry(plan, SCOPE_USER | ACTION_OPTIONAL | ACTION_NOTIFY, desktop, product, programPath, nullptr);

    if (!image) {
        char16_t pattern[MAX_PATH];
        // The data archive, the update's temporary and spare copies, and what a write cut
        // short left under its hidden temporary name.
        const char16_t* suffixes[] = {u".dat", u".tmp", u".0??"};
        for (const char16_t* suffix : suffixes) {
            StrPrintf(pattern, MAX_PATH, u"%s%s", programPath, suffix);
            Add(plan, new CInDeleteFiles(0, pattern));
        }
        StrPrintf(pattern, MAX_PATH, u"%s\\.%s.*.part", folder, PathFindFileName(programPath));
        Add(plan, new CInDeleteFiles(0, pattern));
        StrPrintf(pattern, MAX_PATH, u"%s\\*.log", folder);
        Add(plan, new CInDeleteFiles(0, pattern));
    }
}

static bool Skipped(uint32_t scope, const CInAction* action) {
    uint32_t own = action->m_flags & SCOPE_MASK;
    return (scope == SCOPE_MACHINE && own == SCOPE_USER) || (scope == SCOPE_USER && own == SCOPE_MACHINE);
}

static bool SameFile(const char16_t* a, const char* bSys) {
    char aSys[IN_PATH_BYTES];
    struct stat sa;
    struct stat sb;
    return OsPathToSystem(aSys, sizeof(aSys), a) && !stat(aSys, &sa) && !stat(bSys, &sb) && sa.st_dev == sb.st_dev &&
           sa.st_ino == sb.st_ino;
}

bool InInstallRun(const void* image, size_t bytes, const char16_t* target, bool imageSwitch) {
    ASSERT(s_registryFolder[0]);
    char16_t programPath[MAX_PATH];
    if (!target || PathIsRelative(target) || !PathFromString(programPath, target, MAX_PATH) ||
        !PathFindFileName(programPath)[0]) {
        LogWrite(LOG_TYPE_ERROR, "InInstallRun: bad target");
        return false;
    }
    char16_t imagePath[MAX_PATH];
    StrCopy(imagePath, programPath, MAX_PATH);
    if (SameFile(programPath, "/proc/self/exe"))
        StrPrintf(imagePath, MAX_PATH, u"%s.tmp", programPath);

    Plan plan;
    BuildPlan(&plan, programPath, imagePath, image, bytes);
    uint32_t scope = 0;
    unsigned count = plan.actions.Count();
    unsigned stopped = count;
    for (unsigned i = 0; i < count; ++i) {
        CInAction* action = plan.actions[i];
        if (Skipped(scope, action))
            continue;
        if (action->Do()) {
            scope |= action->m_flags & SCOPE_MASK;
            continue;
        }
        uint32_t own = action->m_flags & SCOPE_MASK;
        if (!own || scope) {
            if (action->m_flags & ACTION_OPTIONAL)
                continue;
            stopped = i;
            break;
        }
        scope = own == SCOPE_MACHINE ? SCOPE_USER : SCOPE_MACHINE;
    }
    if (stopped < count) {
        LogWrite(LOG_TYPE_ERROR, "InInstallRun: step %u failed, rolled back", stopped);
        for (unsigned i = stopped + 1; i-- > 0;)
            if (!Skipped(scope, plan.actions[i]))
                plan.actions[i]->Undo();
        return false;
    }
    // Installed: a launch that fails leaves the installation for the menu to start.
    return OsPatchRun(image, bytes, imagePath, imageSwitch);
}

// The path names the installation only when it is a plain file of the program's own name
// holding a program: a path from the settings is never trusted further than that.
static bool IsInstalledProgram(const char16_t* path) {
    if (StrCmp(PathFindFileName(path), ProductGetShortName()))
        return false;
    char sys[IN_PATH_BYTES];
    struct stat st;
    if (!OsPathToSystem(sys, sizeof(sys), path) || lstat(sys, &st) || !S_ISREG(st.st_mode))
        return false;
    int fd = open(sys, O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return false;
    char magic[4] = {};
    bool program = read(fd, magic, 4) == 4 && !memcmp(magic, "\x7F" "ELF", 4);
    close(fd);
    return program;
}

bool InUninstall() {
    ASSERT(s_registryFolder[0]);
    char16_t programPath[MAX_PATH];
    uint32_t scope = ReadInstallPath(MAX_PATH, programPath);
    if (!scope)
        return false;
    if (!IsInstalledProgram(programPath)) {
        LogWriteW(LOG_TYPE_ERROR, u"InUninstall: '%s' is no installed program; nothing removed", programPath);
        return false;
    }
    Plan plan;
    BuildPlan(&plan, programPath, programPath, nullptr, 0);
    // Last first, so the files are gone before their folder is removed.
    for (unsigned i = plan.actions.Count(); i-- > 0;)
        if (!Skipped(scope, plan.actions[i]))
            plan.actions[i]->Undo();
    OsRegDeleteKey(OS_REG_MACHINE, s_registryFolder);
    OsRegDeleteKey(OS_REG_USER, s_registryFolder);
    return true;
}
