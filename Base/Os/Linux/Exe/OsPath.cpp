#include "Base/Os/Linux/Exe/OsPath.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsStr.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/Path.h"
#include "Base/Rtl/Str.h"

#include <dirent.h>
#include <dlfcn.h>
#include <errno.h>
#include <fcntl.h>
#include <link.h>
#include <pwd.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

// A system path's limit, and room for one in UTF-16 while a path is worked on.
static constexpr unsigned SYS_PATH_BYTES = 4096;
static constexpr unsigned WORK_CHARS = 4096;

static constexpr uint64_t FILE_TIME_PER_SECOND = 10000000;
static constexpr uint64_t SECONDS_1601_TO_1970 = 11644473600ull;

static bool IsSlash(char16_t ch) {
    return ch == '\\' || ch == '/';
}

// Units of the UTF-16 form of s, terminator excluded.
static unsigned Utf16Units(const char* s) {
    unsigned units = 0;
    size_t avail = strlen(s);
    while (*s) {
        size_t used;
        char32_t ch = StrUtf8NextChar(s, avail, &used);
        units += ch > 0xFFFF ? 2 : 1;
        s += used;
        avail -= used;
    }
    return units;
}

bool OsPathToSystem(char* dest, unsigned destBytes, const char16_t* path) {
    if (!destBytes)
        return false;
    if (StrUtf8Bytes(path, STR_NO_LIMIT) > destBytes) {
        dest[0] = 0;
        return false;
    }
    StrUtf16ToUtf8(dest, destBytes, path);
    for (char* p = dest; *p; ++p)
        if (*p == '\\')
            *p = '/';
    return true;
}

bool OsPathFromSystem(char16_t* dest, unsigned destChars, const char* sysPath) {
    if (!destChars)
        return false;
    if (Utf16Units(sysPath) >= destChars) {
        dest[0] = 0;
        return false;
    }
    StrUtf8ToUtf16(dest, destChars, sysPath);
    for (char16_t* p = dest; *p; ++p)
        if (*p == '/')
            *p = '\\';
    return true;
}

static bool CopyFits(char16_t* dest, const char16_t* source, unsigned destChars) {
    if (StrLen(source) >= destChars) {
        dest[0] = 0;
        return false;
    }
    StrCopy(dest, source, destChars);
    return true;
}

// Resolves "." and ".." by name in a path that starts with a separator, in place; runs of
// separators become one "\". A trailing separator stays.
static void Normalize(char16_t* path) {
    unsigned length = StrLen(path);
    bool trailing = length > 1 && IsSlash(path[length - 1]);
    unsigned out = 1;
    unsigned in = 0;
    path[0] = '\\';
    for (;;) {
        while (IsSlash(path[in]))
            ++in;
        if (!path[in])
            break;
        unsigned start = in;
        while (path[in] && !IsSlash(path[in]))
            ++in;
        unsigned count = in - start;
        if (count == 1 && path[start] == '.')
            continue;
        if (count == 2 && path[start] == '.' && path[start + 1] == '.') {
            while (out > 1 && path[out - 1] != '\\')
                --out;
            if (out > 1)
                --out;
            continue;
        }
        // Writing never overtakes reading: each name kept had a separator before it.
        if (out > 1)
            path[out++] = '\\';
        memmove(path + out, path + start, count * sizeof(char16_t));
        out += count;
    }
    if (trailing && out > 1)
        path[out++] = '\\';
    path[out] = 0;
}

// The full path of source into work (WORK_CHARS): relative to base (a full path) or, when
// base is null, to the current folder. 0 or the system's error number.
static int MakeFull(char16_t* work, const char16_t* source, const char16_t* base) {
    if (!source || !source[0])
        return ENOENT;
    unsigned used = 0;
    if (!IsSlash(source[0])) {
        if (base) {
            if (!CopyFits(work, base, WORK_CHARS))
                return ENAMETOOLONG;
        } else {
            char cwd[SYS_PATH_BYTES];
            if (!getcwd(cwd, sizeof(cwd)))
                return errno;
            if (!OsPathFromSystem(work, WORK_CHARS, cwd))
                return ENAMETOOLONG;
        }
        used = StrLen(work);
        if (used + 1 >= WORK_CHARS)
            return ENAMETOOLONG;
        work[used++] = '\\';
    }
    unsigned length = StrLen(source);
    if (used + length >= WORK_CHARS)
        return ENAMETOOLONG;
    MemCopy(work + used, source, (length + 1) * sizeof(char16_t));
    Normalize(work);
    return 0;
}

static bool IsEnterable(const char16_t* folder) {
    char sys[SYS_PATH_BYTES];
    struct stat st;
    return OsPathToSystem(sys, sizeof(sys), folder) && !stat(sys, &st) && S_ISDIR(st.st_mode) && !access(sys, X_OK);
}

const char16_t* PathFindFileName(const char16_t* path) {
    const char16_t* name = path;
    for (const char16_t* p = path; *p; ++p)
        if (IsSlash(*p) || *p == ':')
            name = p + 1;
    return name;
}

const char16_t* PathFindExtension(const char16_t* path) {
    const char16_t* name = PathFindFileName(path);
    const char16_t* dot = StrRChr(name, '.');
    return dot ? dot : name + StrLen(name);
}

bool PathFromString(char16_t* dest, const char16_t* source, unsigned destChars) {
    if (!destChars)
        return false;
    char16_t work[WORK_CHARS];
    if (MakeFull(work, source, nullptr)) {
        dest[0] = 0;
        return false;
    }
    return CopyFits(dest, work, destChars);
}

bool GetDir(char16_t* dest, const char16_t* path, unsigned destChars, const char16_t* baseFolder) {
    if (!destChars)
        return false;
    char16_t base[WORK_CHARS];
    char16_t work[WORK_CHARS];
    if (MakeFull(base, baseFolder, nullptr) || !IsEnterable(base) || MakeFull(work, path, base)) {
        dest[0] = 0;
        return false;
    }
    return CopyFits(dest, work, destChars);
}

bool PathIsRelative(const char16_t* path) {
    if (!path[0])
        return true;
    return !IsSlash(path[0]) && path[1] != ':';
}

bool PathMakeRelative(char16_t* dest, unsigned fromFlags, const char16_t* from, unsigned toFlags,
                      const char16_t* to, unsigned destChars) {
    if (!destChars)
        return false;
    dest[0] = 0;
    char16_t fromFull[WORK_CHARS];
    char16_t toFull[WORK_CHARS];
    if (!(fromFlags & PATH_RELATIVE_FLAG_NO_NORMALIZE)) {
        if (MakeFull(fromFull, from, nullptr))
            return false;
        from = fromFull;
    }
    if (!(toFlags & PATH_RELATIVE_FLAG_NO_NORMALIZE)) {
        if (MakeFull(toFull, to, nullptr))
            return false;
        to = toFull;
    }

    // The common part ends where both stand at the end of a whole component; a full path's
    // root separator is such a component, as a drive is on other systems.
    bool common = false;
    unsigned prefixLength = 0;
    for (unsigned i = 0;; ++i) {
        bool fromEnd = !from[i] || IsSlash(from[i]);
        bool toEnd = !to[i] || IsSlash(to[i]);
        if (fromEnd && toEnd) {
            common = true;
            prefixLength = i;
            if (!from[i] || !to[i])
                break;
            continue;
        }
        if (fromEnd != toEnd || StrToLowerChar(from[i]) != StrToLowerChar(to[i]))
            break;
    }
    if (!common)
        return false;

    char16_t result[WORK_CHARS];
    unsigned length = 0;
    for (const char16_t* p = from + prefixLength; *p;) {
        while (IsSlash(*p))
            ++p;
        if (!*p)
            break;
        if (length + 4 >= WORK_CHARS)
            return false;
        if (length)
            result[length++] = '\\';
        result[length++] = '.';
        result[length++] = '.';
        while (*p && !IsSlash(*p))
            ++p;
    }
    if (!length)
        result[length++] = '.';
    // "to" may end at the common part: then the way is the climb alone.
    const char16_t* rest = to + prefixLength;
    unsigned restLength = StrLen(rest);
    if (length + restLength >= WORK_CHARS)
        return false;
    for (unsigned i = 0; i <= restLength; ++i)
        result[length + i] = rest[i] == '/' ? u'\\' : rest[i];
    return CopyFits(dest, result, destChars);
}

bool PathGetModuleName(void* module, char16_t* dest, unsigned destChars) {
    if (!destChars)
        return false;
    dest[0] = 0;
    char sys[SYS_PATH_BYTES];
    const char* name = nullptr;
    if (module) {
        struct link_map* map = nullptr;
        if (dlinfo(module, RTLD_DI_LINKMAP, &map) || !map) {
            LogWrite(LOG_TYPE_ERROR, "GetModuleName() failed %#x", EINVAL);
            return false;
        }
        // The program's own entry has no name.
        if (map->l_name && map->l_name[0])
            name = map->l_name;
    }
    if (!name) {
        ssize_t length = readlink("/proc/self/exe", sys, sizeof(sys) - 1);
        if (length < 0) {
            LogWrite(LOG_TYPE_ERROR, "GetModuleName() failed %#x", errno);
            return false;
        }
        sys[length] = 0;
        name = sys;
    }
    char16_t work[WORK_CHARS];
    if (!OsPathFromSystem(work, WORK_CHARS, name) || !PathFromString(dest, work, destChars)) {
        LogWrite(LOG_TYPE_ERROR, "GetFullPathName() failed %#x", ENAMETOOLONG);
        dest[0] = 0;
        return false;
    }
    return true;
}

bool PathGetProgramName(char16_t* dest, unsigned destChars) {
    return PathGetModuleName(nullptr, dest, destChars);
}

// Creates each prefix of a full system path that ends at a separator, then the whole path.
// With skipRoot the first name is left alone. The last creation's result (0 or the
// error number) counts; nothing created at all reads as "exists".
static int CreateChain(char* sys, bool skipRoot) {
    size_t length = strlen(sys);
    size_t start = 0;
    while (sys[start] == '/')
        ++start;
    if (skipRoot) {
        while (sys[start] && sys[start] != '/')
            ++start;
        if (sys[start])
            ++start;
    }
    int err = EEXIST;
    for (size_t i = start; i < length; ++i) {
        if (sys[i] != '/' || sys[i - 1] == '/')
            continue;
        sys[i] = 0;
        err = mkdir(sys, 0777) ? errno : 0;
        sys[i] = '/';
    }
    if (length > start && sys[length - 1] != '/')
        err = mkdir(sys, 0777) ? errno : 0;
    return err;
}

static bool IsFolder(const char* sys) {
    struct stat st;
    return !stat(sys, &st) && S_ISDIR(st.st_mode);
}

unsigned PathCreateDirectory(const char16_t* path, unsigned flags) {
    bool systemError = flags & PATH_CREATE_FLAG_SYSTEM_ERROR;
    char16_t full[WORK_CHARS];
    char sys[SYS_PATH_BYTES];
    int err = MakeFull(full, path, nullptr);
    if (!err && !OsPathToSystem(sys, sizeof(sys), full))
        err = ENAMETOOLONG;
    if (err)
        return systemError ? (unsigned)err : PATH_CREATE_FAILED;

    err = CreateChain(sys, flags & PATH_CREATE_FLAG_SKIP_ROOT);
    if (!err)
        return PATH_CREATE_OK;
    if (systemError) {
        if (err == EEXIST && IsFolder(sys) && !(flags & PATH_CREATE_FLAG_REPORT_EXISTS))
            return 0;
        return (unsigned)err;
    }
    if (err == EACCES || err == EPERM)
        return PATH_CREATE_ACCESS_DENIED;
    if (err != EEXIST)
        return PATH_CREATE_FAILED;
    struct stat st;
    if (stat(sys, &st))
        return PATH_CREATE_FAILED;
    if (S_ISDIR(st.st_mode))
        return (flags & PATH_CREATE_FLAG_REPORT_EXISTS) ? PATH_CREATE_EXISTS : PATH_CREATE_OK;
    return PATH_CREATE_NOT_A_FOLDER;
}

bool PathRemoveDirectories(const char16_t* path, unsigned flags) {
    char16_t full[WORK_CHARS];
    if (flags & PATH_REMOVE_FLAG_NORMALIZE) {
        if (MakeFull(full, path, nullptr))
            return false;
        path = full;
    }
    char sys[SYS_PATH_BYTES];
    if (!OsPathToSystem(sys, sizeof(sys), path))
        return false;
    size_t length = strlen(sys);
    while (length > 1 && sys[length - 1] == '/')
        sys[--length] = 0;

    bool removed = false;
    for (bool first = true;; first = false) {
        // Never through a link: only a plain folder is removed.
        struct stat st;
        if (lstat(sys, &st) || !S_ISDIR(st.st_mode) || rmdir(sys))
            break;
        if (first)
            removed = true;
        if (!(flags & PATH_REMOVE_FLAG_PARENTS))
            break;
        char* slash = strrchr(sys, '/');
        if (!slash)
            break;
        while (slash > sys && slash[-1] == '/')
            --slash;
        if (slash == sys)
            break;
        *slash = 0;
    }
    return removed;
}

// "*" and "?" over whole names, case ignored.
static bool WildMatch(const char16_t* pattern, const char16_t* patternEnd, const char16_t* name) {
    const char16_t* starPattern = nullptr;
    const char16_t* starName = nullptr;
    while (*name) {
        if (pattern < patternEnd && *pattern == '*') {
            starPattern = ++pattern;
            starName = name;
            continue;
        }
        if (pattern < patternEnd && (*pattern == '?' || StrToLowerChar(*pattern) == StrToLowerChar(*name))) {
            ++pattern;
            ++name;
            continue;
        }
        if (!starPattern)
            return false;
        pattern = starPattern;
        name = ++starName;
    }
    while (pattern < patternEnd && *pattern == '*')
        ++pattern;
    return pattern == patternEnd;
}

// As the program's searches expect, a pattern ending in ".*" also takes names without a dot.
static bool MatchName(const char16_t* pattern, const char16_t* name) {
    unsigned length = StrLen(pattern);
    if (WildMatch(pattern, pattern + length, name))
        return true;
    return length >= 2 && pattern[length - 2] == '.' && pattern[length - 1] == '*' &&
           !StrChr(name, '.') && WildMatch(pattern, pattern + length - 2, name);
}

static uint64_t FileTimeOf(const struct timespec& time) {
    return ((uint64_t)time.tv_sec + SECONDS_1601_TO_1970) * FILE_TIME_PER_SECOND + (uint64_t)time.tv_nsec / 100;
}

struct PathFindName {
    char16_t name[MAX_PATH];
};

static void FindIn(TArray<PathFindEntry>* entries, const char16_t* pattern, unsigned flags) {
    char16_t drive[PATH_PART_CHARS];
    char16_t dir[PATH_PART_CHARS];
    char16_t fname[PATH_PART_CHARS];
    char16_t ext[PATH_PART_CHARS];
    PathSplit(pattern, drive, dir, fname, ext);
    char16_t folder[MAX_PATH];
    PathMake(folder, MAX_PATH, drive, dir, nullptr, nullptr);
    char16_t namePattern[2 * PATH_PART_CHARS];
    StrCopy(namePattern, fname, 2 * PATH_PART_CHARS);
    StrCat(namePattern, ext, 2 * PATH_PART_CHARS);

    char sys[SYS_PATH_BYTES];
    if (!folder[0])
        StrCopyA(sys, ".", sizeof(sys));
    else if (!OsPathToSystem(sys, sizeof(sys), folder))
        return;
    DIR* handle = opendir(sys);
    if (!handle) {
        if (errno != ENOENT && errno != ENOTDIR)
            LogWriteW(LOG_TYPE_ERROR, u"PathFindFiles(%s) failed %#x", pattern, errno);
        return;
    }

    TArray<PathFindName> subfolders;
    int fd = dirfd(handle);
    while (struct dirent* found = readdir(handle)) {
        if (!strcmp(found->d_name, ".") || !strcmp(found->d_name, ".."))
            continue;
        struct stat st;
        if (fstatat(fd, found->d_name, &st, AT_SYMLINK_NOFOLLOW))
            continue;
        // A link shows what it points at, but a search never descends through one.
        bool link = S_ISLNK(st.st_mode);
        if (link) {
            struct stat target;
            if (!fstatat(fd, found->d_name, &target, 0))
                st = target;
        }
        PathFindName name;
        if (!OsPathFromSystem(name.name, MAX_PATH, found->d_name))
            continue;
        bool isFolder = S_ISDIR(st.st_mode);
        uint32_t kind = isFolder ? PATH_KIND_DIRECTORY : PATH_KIND_FILE;
        if (found->d_name[0] == '.')
            kind |= PATH_KIND_HIDDEN;
        if ((kind & PATH_KIND_HIDDEN) && !(flags & PATH_FIND_HIDDEN))
            continue;

        if ((flags & (isFolder ? PATH_FIND_DIRECTORIES : PATH_FIND_FILES)) && MatchName(namePattern, name.name)) {
            PathFindEntry entry;
            entry.kind = kind;
            entry.reserved = 0;
            entry.size = isFolder ? 0 : (uint64_t)st.st_size;
            entry.lastWriteTime = FileTimeOf(st.st_mtim);
            // A cut path would name another file: such an entry is left out.
            if (StrLen(folder) + StrLen(name.name) < MAX_PATH) {
                PathMake(entry.path, MAX_PATH, nullptr, folder, name.name, nullptr);
                entries->Add(entry);
            }
        }
        if ((flags & PATH_FIND_RECURSE) && isFolder && !link)
            subfolders.Add(name);
    }
    closedir(handle);

    for (unsigned i = 0; i < subfolders.Count(); ++i) {
        char16_t subPattern[MAX_PATH];
        if (StrLen(folder) + StrLen(subfolders[i].name) + 1 + StrLen(namePattern) >= MAX_PATH)
            continue;
        StrPrintf(subPattern, MAX_PATH, u"%s%s\\%s", folder, subfolders[i].name, namePattern);
        FindIn(entries, subPattern, flags);
    }
}

void PathFindFiles(TArray<PathFindEntry>* entries, const char16_t* pattern, unsigned flags) {
    int savedError = errno;
    if (StrStr(pattern, u"**"))
        flags |= PATH_FIND_RECURSE;
    FindIn(entries, pattern, flags);
    errno = savedError;
}

static bool ToSystem(char* sys, const char16_t* path) {
    return OsPathToSystem(sys, SYS_PATH_BYTES, path);
}

bool OsFileExists(const char16_t* path) {
    char sys[SYS_PATH_BYTES];
    struct stat st;
    return ToSystem(sys, path) && !stat(sys, &st) && !S_ISDIR(st.st_mode);
}

bool OsFileDelete(const char16_t* path) {
    char sys[SYS_PATH_BYTES];
    return ToSystem(sys, path) && !unlink(sys);
}

bool OsFileMove(const char16_t* from, const char16_t* to) {
    char sysFrom[SYS_PATH_BYTES];
    char sysTo[SYS_PATH_BYTES];
    return ToSystem(sysFrom, from) && ToSystem(sysTo, to) && !rename(sysFrom, sysTo);
}

bool OsCreateDirectory(const char16_t* path) {
    char sys[SYS_PATH_BYTES];
    return ToSystem(sys, path) && !mkdir(sys, 0777);
}

bool OsRemoveDirectory(const char16_t* path) {
    char sys[SYS_PATH_BYTES];
    return ToSystem(sys, path) && !rmdir(sys);
}

uint64_t OsDiskFreeSpace(const char16_t* path) {
    char sys[SYS_PATH_BYTES];
    struct statvfs info;
    if (!ToSystem(sys, path) || statvfs(sys, &info))
        return 0;
    uint64_t available = (uint64_t)info.f_bavail * info.f_frsize;
    uint64_t free = (uint64_t)info.f_bfree * info.f_frsize;
    return available < free ? available : free;
}

bool OsGetCurrentDirectory(char16_t* dest, unsigned destChars) {
    if (!destChars)
        return false;
    char cwd[SYS_PATH_BYTES];
    if (!getcwd(cwd, sizeof(cwd))) {
        dest[0] = 0;
        return false;
    }
    return OsPathFromSystem(dest, destChars, cwd);
}

bool OsSetCurrentDirectory(const char16_t* dir) {
    ASSERT(dir);
    char sys[SYS_PATH_BYTES];
    return ToSystem(sys, dir) && !chdir(sys);
}

bool OsSetCurrentToProgramFolder() {
    char16_t program[MAX_PATH];
    if (!PathGetProgramName(program, MAX_PATH))
        return false;
    char16_t drive[PATH_PART_CHARS];
    char16_t dir[PATH_PART_CHARS];
    PathSplit(program, drive, dir, nullptr, nullptr);
    char16_t folder[MAX_PATH];
    PathMake(folder, MAX_PATH, drive, dir, nullptr, nullptr);
    return OsSetCurrentDirectory(folder);
}

// The user's folder from an XDG variable or its default below the home folder, created.
static int GetUserFolder(char* sys, const char* variable, const char* fallback) {
    const char* value = getenv(variable);
    // The base-directory rules ignore a relative value.
    if (value && value[0] == '/') {
        if (strlen(value) >= SYS_PATH_BYTES)
            return ENAMETOOLONG;
        StrCopyA(sys, value, SYS_PATH_BYTES);
    } else {
        const char* home = getenv("HOME");
        char buffer[SYS_PATH_BYTES];
        struct passwd entry;
        struct passwd* result = nullptr;
        if (!home || !home[0]) {
            int err = getpwuid_r(getuid(), &entry, buffer, sizeof(buffer), &result);
            if (err || !result)
                return err ? err : ENOENT;
            home = result->pw_dir;
        }
        if ((unsigned)snprintf(sys, SYS_PATH_BYTES, "%s/%s", home, fallback) >= SYS_PATH_BYTES)
            return ENAMETOOLONG;
    }
    size_t length = strlen(sys);
    while (length > 1 && sys[length - 1] == '/')
        sys[--length] = 0;
    int err = CreateChain(sys, false);
    if (err && (err != EEXIST || !IsFolder(sys)))
        return err;
    return 0;
}

static bool GetUserFolderW(char16_t* dest, unsigned chars, const char* variable, const char* fallback,
                           const char* failure) {
    char sys[SYS_PATH_BYTES];
    int err = GetUserFolder(sys, variable, fallback);
    if (!err && !OsPathFromSystem(dest, chars, sys))
        err = ENAMETOOLONG;
    if (err) {
        LogWrite(LOG_TYPE_ERROR, failure, err);
        dest[0] = 0;
        return false;
    }
    return true;
}

bool GetPersonalDir(char16_t* dest, unsigned chars) {
    ASSERT(chars>=MAX_PATH);
    return GetUserFolderW(dest, chars, "XDG_DATA_HOME", ".local/share", "GetPersonalDir() failed %#x");
}

bool OsGetSettingsDir(char16_t* dest, unsigned chars) {
    ASSERT(chars>=MAX_PATH);
    return GetUserFolderW(dest, chars, "XDG_CONFIG_HOME", ".config", "OsGetSettingsDir() failed %#x");
}

void PathGetTempDir(char16_t* dest, unsigned destChars) {
    if (!destChars)
        return;
    const char* value = getenv("TMPDIR");
    char16_t given[WORK_CHARS];
    char16_t full[WORK_CHARS];
    if (value && value[0] && OsPathFromSystem(given, WORK_CHARS, value) && !MakeFull(full, given, nullptr)) {
        unsigned length = StrLen(full);
        if (!IsSlash(full[length - 1]) && length + 1 < WORK_CHARS) {
            full[length++] = '\\';
            full[length] = 0;
        }
        if (length < destChars) {
            StrCopy(dest, full, destChars);
            return;
        }
    }
    StrCopy(dest, u"\\tmp\\", destChars);
}

static char16_t* BuildCommandLine() {
    TArray<char> raw;
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    if (fd >= 0) {
        char chunk[4096];
        ssize_t got;
        while ((got = read(fd, chunk, sizeof(chunk))) > 0)
            raw.Add(chunk, (unsigned)got);
        close(fd);
    }

    // The parser groups words by double quotes, so an argument with a blank in it is quoted.
    unsigned rawCount = raw.Count();
    raw.Add('\0');
    TArray<char> line;
    for (unsigned i = 0; i < rawCount;) {
        const char* arg = raw.Ptr() + i;
        unsigned length = (unsigned)strlen(arg);
        bool quote = !length || strpbrk(arg, " \t\r\n\x1a");
        if (line.Count())
            line.Add(' ');
        if (quote)
            line.Add('"');
        line.Add(arg, length);
        if (quote)
            line.Add('"');
        i += length + 1;
    }
    line.Add('\0');

    unsigned units = Utf16Units(line.Ptr()) + 1;
    char16_t* text = (char16_t*)MEM_ALLOC(units * sizeof(char16_t), 0);
    StrUtf8ToUtf16(text, units, line.Ptr());
    return text;
}

const char16_t* OsGetCommandLine() {
    static const char16_t* s_commandLine = BuildCommandLine();
    return s_commandLine;
}

void OsFormatSystemMessage(int error, unsigned destChars, char16_t* dest) {
    char buffer[512];
    const char* text = strerror_r(error, buffer, sizeof(buffer));
    char line[512];
    StrCopyA(line, text, sizeof(line));
    for (char* p = line; *p; ++p)
        if (*p == '\r' || *p == '\n')
            *p = ' ';
    OsStrAnsiToWide(dest, line, destChars);
}
