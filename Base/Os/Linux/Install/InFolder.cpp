#include "Base/Os/Linux/Install/InFolder.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Install/InInstall.h"
#include "Base/Rtl/Product.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrConv.h"
#include "Base/Rtl/StrFormat.h"

#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

enum : int {
    FOLDER_UNSET,
    FOLDER_SETTING,
    FOLDER_SET,
};

static char16_t s_folder[MAX_PATH];
static std::atomic<int> s_state;

static void CutTrailingSeparator(char16_t* path) {
    unsigned length = StrLen(path);
    while (length > 1 && (path[length - 1] == '\\' || path[length - 1] == '/'))
        path[--length] = 0;
}

void OsSetUserDataFolder(const char16_t* path) {
    if (!path || !path[0])
        return;
    int state = FOLDER_UNSET;
    if (!s_state.compare_exchange_strong(state, FOLDER_SETTING))
        return;
    char16_t full[MAX_PATH];
    if (!PathFromString(full, path, MAX_PATH)) {
        s_state.store(FOLDER_UNSET);
        return;
    }
    CutTrailingSeparator(full);
    PathCreateDirectory(full, 0);
    StrCopy(s_folder, full, MAX_PATH);
    s_state.store(FOLDER_SET, std::memory_order_release);
}

void OsGetUserDataFolder(unsigned chars, char16_t* dest) {
    if (!chars)
        return;
    if (s_state.load(std::memory_order_acquire) == FOLDER_SET) {
        StrCopy(dest, s_folder, chars);
        return;
    }
    // The program's folder always exists: there is nothing to create.
    char sys[MAX_PATH * 3];
    ssize_t length = readlink("/proc/self/exe", sys, sizeof(sys) - 1);
    if (length <= 0) {
        dest[0] = 0;
        return;
    }
    while (length > 1 && sys[length - 1] != '/')
        --length;
    if (length > 1)
        --length;
    sys[length] = 0;
    if (!OsPathFromSystem(dest, chars, sys))
        dest[0] = 0;
}

static constexpr unsigned FOLDER_PATH_BYTES = MAX_PATH * 3;

static bool IsFolder(const char* sys) {
    struct stat st;
    return !stat(sys, &st) && S_ISDIR(st.st_mode);
}

unsigned InFolderPrepare(char16_t* path, unsigned chars) {
    char16_t full[MAX_PATH];
    char sys[FOLDER_PATH_BYTES];
    if (!path[0] || PathIsRelative(path))
        return ENOENT;
    if (!PathFromString(full, path, MAX_PATH) || !OsPathToSystem(sys, sizeof(sys), full))
        return ENAMETOOLONG;
    CutTrailingSeparator(full);
    // The deepest part that exists already: what lies below it is made here.
    char existing[FOLDER_PATH_BYTES];
    StrCopyA(existing, sys, sizeof(existing));
    while (!IsFolder(existing)) {
        char* slash = strrchr(existing, '/');
        if (!slash)
            break;
        *(slash > existing ? slash : slash + 1) = 0;
    }
    bool made = StrCmpA(existing, sys) != 0;
    unsigned err = PathCreateDirectory(full, PATH_CREATE_FLAG_SYSTEM_ERROR);
    if (!err) {
        char probe[FOLDER_PATH_BYTES + 16];
        StrPrintfA(probe, sizeof(probe), "%s/_temp$.dat", sys);
        int fd = open(probe, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            err = (unsigned)errno;
        } else {
            close(fd);
            unlink(probe);
        }
    }
    if (made) {
        char remove[FOLDER_PATH_BYTES];
        StrCopyA(remove, sys, sizeof(remove));
        unsigned keep = StrLenA(existing);
        while (StrLenA(remove) > keep && rmdir(remove) == 0) {
            char* slash = strrchr(remove, '/');
            if (!slash)
                break;
            *slash = 0;
        }
    }
    if (!err)
        StrCopy(path, full, chars);
    return err;
}

bool IInFolderCheckSpace(uint64_t freeBytes, unsigned messageChars, char16_t* message) {
    uint64_t availableMb = freeBytes / 1000000;
    if (availableMb >= IN_FOLDER_REQUIRED_MB)
        return true;
    char16_t format[1024];
    InStrGetWide(IN_STR_DISK_SPACE, 1024, format);
    StrPrintf(message, messageChars, format, IN_FOLDER_REQUIRED_MB,
              (unsigned)(availableMb > 0xFFFFFFFF ? 0xFFFFFFFF : availableMb));
    return false;
}

bool InFolderValidate(unsigned chars, char16_t* path, unsigned messageChars, char16_t* message) {
    message[0] = 0;
    unsigned err = InFolderPrepare(path, chars);
    if (err) {
        char16_t text[512];
        OsFormatSystemMessage((int)err, 512, text);
        StrPrintf(message, messageChars, u"%S %s (%u)", InStrGet(err == ENOENT ? IN_STR_INVALID_FOLDER : IN_STR_CREATE_FAILED),
                  text, err);
        return false;
    }
    return IInFolderCheckSpace(OsDiskFreeSpace(path), messageChars, message);
}

void InGetUserDataPath(char16_t* out, unsigned chars) {
    char16_t* userDataPath = out;
    ASSERT(userDataPath);
    ASSERT(chars);
    out[0] = 0;
    char16_t base[MAX_PATH];
    const char16_t* name = IInStrGetLocalizedGameName();
    if (GetPersonalDir(base, MAX_PATH))
        StrPrintf(out, chars, u"%s\\%s", base, name[0] ? name : ProductGetName());
}

static bool IsSetupName(const char16_t* name) {
    return !StrCmp(name, u"TnSetup") || !StrCmp(name, u"TnSetupFull");
}

void InFolderGetDefault(unsigned chars, char16_t* out) {
    char16_t path[MAX_PATH];
    if (InGetInstallPath(MAX_PATH, path)) {
        char16_t* name = (char16_t*)PathFindFileName(path);
        if (name > path)
            name[-1] = 0;
        StrCopy(out, path, chars);
        return;
    }
    char16_t program[MAX_PATH];
    if (PathGetProgramName(program, MAX_PATH) && !IsSetupName(PathFindFileName(program))) {
        char16_t* name = (char16_t*)PathFindFileName(program);
        if (name > program)
            name[-1] = 0;
        StrCopy(out, program, chars);
        return;
    }
    char16_t base[MAX_PATH];
    const char16_t* product = IInStrGetLocalizedGameName();
    if (GetPersonalDir(base, MAX_PATH)) {
        StrPrintf(path, MAX_PATH, u"%s\\%s", base, product);
        if (!InFolderPrepare(path, MAX_PATH)) {
            StrCopy(out, path, chars);
            return;
        }
    }
    // The home folder is the last resort, prepared or not.
    const char* home = getenv("HOME");
    if (home && home[0] == '/' && OsPathFromSystem(base, MAX_PATH, home)) {
        CutTrailingSeparator(base);
        StrPrintf(out, chars, u"%s\\%s", base, product);
    } else {
        StrPrintf(out, chars, u"\\%s", product);
    }
}
