#include "Base/Os/Linux/OsPatch.h"

#include "Base/Os/Linux/Exe/OsArgs.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Os/Linux/Exe/OsReg.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <sodium.h>
#include <spawn.h>
#include <stdlib.h>
#include <string.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

extern char** environ;

static constexpr unsigned PATCH_PATH_BYTES = MAX_PATH * 3;
static constexpr size_t PATCH_WRITE_PIECE = 65536;
static constexpr unsigned PATCH_SPARES = 100;  // ".000" to ".099", all cleared at start-up
static constexpr size_t PATCH_IMAGE_MAX_BYTES = (size_t)1 << 30;
static const char PATCH_TEMP_SUFFIX[] = ".tmp";
static const char PATCH_LOCK_NAME[] = "MG-Mutex-OsPatch";
static const char PATCH_HAND_OVER_VARIABLE[] = "MG_PATCH_HANDED_OVER";
static constexpr unsigned PATCH_MAX_ENVIRONMENT = 4096;

static int s_lockFd = -1;
static bool s_handedOver;

const char* OsPatchResultName(unsigned result) {
    static const char* const names[] = {
        "started",      "no key",        "bad companion", "bad signature", "older build",
        "write failed", "launch failed", "same build",    "handed over",
    };
    return result < sizeof(names) / sizeof(names[0]) ? names[result] : "unknown";
}

static int HexDigit(char16_t c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

static bool GetKey(uint8_t key[OS_PATCH_KEY_BYTES]) {
    char16_t text[OS_PATCH_KEY_BYTES * 2 + 2];
    OsRegReadProgramString(u"Mossgate\\Tarnwold", u"PatchKey", text, sizeof(text) / sizeof(text[0]));
    if (StrLen(text) != OS_PATCH_KEY_BYTES * 2)
        return false;
    for (unsigned i = 0; i < OS_PATCH_KEY_BYTES; ++i) {
        int high = HexDigit(text[2 * i]);
        int low = HexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return false;
        key[i] = (uint8_t)(high << 4 | low);
    }
    return true;
}

static uint32_t ReadLe32(const uint8_t* p) {
    return (uint32_t)p[0] | (uint32_t)p[1] << 8 | (uint32_t)p[2] << 16 | (uint32_t)p[3] << 24;
}

static uint64_t ReadLe64(const uint8_t* p) {
    return (uint64_t)ReadLe32(p) | (uint64_t)ReadLe32(p + 4) << 32;
}

unsigned OsPatchCheck(const void* image, size_t bytes, const void* companion, size_t companionBytes,
                      uint32_t runningBuild, bool sameBuildPasses, uint32_t* build) {
    *build = 0;
    uint8_t key[OS_PATCH_KEY_BYTES];
    if (sodium_init() < 0 || !GetKey(key))
        return OS_PATCH_NO_KEY;
    const uint8_t* record = (const uint8_t*)companion;
    if (!record || companionBytes != sizeof(OsPatchCompanion) ||
        memcmp(record, OS_PATCH_COMPANION_MAGIC, sizeof(OS_PATCH_COMPANION_MAGIC)))
        return OS_PATCH_BAD_COMPANION;
    const size_t signedBytes = offsetof(OsPatchCompanion, recordSignature);
    if (crypto_sign_verify_detached(record + signedBytes, record, signedBytes, key))
        return OS_PATCH_BAD_SIGNATURE;
    // Only signed fields are read from here on.
    if (ReadLe32(record + offsetof(OsPatchCompanion, reserved)) ||
        ReadLe64(record + offsetof(OsPatchCompanion, imageBytes)) != bytes || !image || !bytes)
        return OS_PATCH_BAD_COMPANION;
    if (crypto_sign_verify_detached(record + offsetof(OsPatchCompanion, imageSignature), (const uint8_t*)image, bytes,
                                    key))
        return OS_PATCH_BAD_SIGNATURE;
    *build = ReadLe32(record + offsetof(OsPatchCompanion, build));
    if (*build < runningBuild)
        return OS_PATCH_OLDER_BUILD;
    if (*build == runningBuild && !sameBuildPasses)
        return OS_PATCH_SAME_BUILD;
    return OS_PATCH_STARTED;
}

// The user's runtime folder, or a folder of this user's own in the temporary folder, as the
// single-instance guard finds it; false when neither can be trusted.
static bool RuntimeFolder(char* dest, unsigned destBytes) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && runtime[0] == '/' && !stat(runtime, &st) && S_ISDIR(st.st_mode) && st.st_uid == getuid())
        return StrPrintfA(dest, destBytes, "%s", runtime) + 1 < destBytes;
    const char* temp = getenv("TMPDIR");
    if (!temp || temp[0] != '/')
        temp = "/tmp";
    if (StrPrintfA(dest, destBytes, "%s/MG-%u", temp, (unsigned)getuid()) + 1 >= destBytes)
        return false;
    mkdir(dest, 0700);
    return !lstat(dest, &st) && S_ISDIR(st.st_mode) && st.st_uid == getuid() && !(st.st_mode & 077);
}

// Waits without limit: the holder is the previous hop, which ends once it has started the
// next. A holder that dies releases the lock with it, so there is nothing abandoned to clear.
// A lock that cannot be had is logged, and the hops go on without it.
static void PatchLock() {
    if (s_lockFd >= 0)
        return;
    char path[PATCH_PATH_BYTES];
    unsigned at = 0;
    if (RuntimeFolder(path, sizeof(path)))
        at = StrLenA(path);
    if (!at || StrPrintfA(path + at, sizeof(path) - at, "/%s", PATCH_LOCK_NAME) + 1 >= sizeof(path) - at) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: no folder for the lock");
        return;
    }
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: lock open failed [%u]", (unsigned)errno);
        return;
    }
    while (flock(fd, LOCK_EX)) {
        if (errno != EINTR) {
            LogWrite(LOG_TYPE_ERROR, "OsPatch: lock failed [%u]", (unsigned)errno);
            close(fd);
            return;
        }
    }
    s_lockFd = fd;
}

static void PatchUnlock() {
    if (s_lockFd >= 0)
        close(s_lockFd);
    s_lockFd = -1;
}

void IOsPatchUnlock() {
    PatchUnlock();
}

// The suffix's length when the file name ends in ".tmp" or a spare's ".NNN", else 0.
static unsigned CopySuffixLength(const char* name) {
    unsigned length = StrLenA(name);
    if (length <= 4 || name[length - 4] != '.')
        return 0;
    const char* suffix = name + length - 4;
    if (!StrCmpA(suffix, PATCH_TEMP_SUFFIX))
        return 4;
    for (unsigned i = 1; i < 4; ++i)
        if (suffix[i] < '0' || suffix[i] > '9')
            return 0;
    return 4;
}

// A system path's file name: after its last "/".
static const char* SysFileName(const char* path) {
    const char* slash = strrchr(path, '/');
    return slash ? slash + 1 : path;
}

static bool SysProgramPath(char* dest, unsigned destBytes, const char* running) {
    StrCopyA(dest, running, destBytes);
    unsigned suffix = CopySuffixLength(SysFileName(dest));
    dest[StrLenA(dest) - suffix] = 0;
    return suffix != 0;
}

bool OsPatchGetProgramPath(char16_t* dest, unsigned chars, const char16_t* running) {
    char sys[PATCH_PATH_BYTES];
    char program[PATCH_PATH_BYTES];
    if (!OsPathToSystem(sys, sizeof(sys), running)) {
        StrCopy(dest, running, chars);
        return false;
    }
    bool copy = SysProgramPath(program, sizeof(program), sys);
    if (!OsPathFromSystem(dest, chars, program)) {
        StrCopy(dest, running, chars);
        return false;
    }
    return copy;
}

static bool SysRunningPath(char* dest, unsigned destBytes) {
    char16_t running[MAX_PATH];
    return PathGetProgramName(running, MAX_PATH) && OsPathToSystem(dest, destBytes, running);
}

// The program file's own permission bits, owner-executable and never writable by others:
// an image must run for whoever ran the program it replaces.
static unsigned ImageMode(const char* programSys) {
    struct stat st;
    unsigned mode = 0755;
    if (!stat(programSys, &st) && S_ISREG(st.st_mode))
        mode = st.st_mode & 0777;
    return (mode | S_IRWXU) & ~(unsigned)S_IWOTH;
}

static bool SysWriteFile(const char* path, const void* data, size_t bytes, unsigned mode) {
    char temp[PATCH_PATH_BYTES];
    const char* name = SysFileName(path);
    unsigned folderLength = (unsigned)(name - path);
    static unsigned s_counter;
    int fd = -1;
    for (unsigned attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        // A hidden name of this process's own beside the target, so the rename stays on one file system.
        if (StrPrintfA(temp, sizeof(temp), "%.*s.%s.%u-%u.part", (int)folderLength, path, name, (unsigned)getpid(),
                       s_counter++) + 1 >= sizeof(temp)) {
            LogWrite(LOG_TYPE_ERROR, "OsPatch: path too long '%s'", path);
            return false;
        }
        fd = open(temp, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: open failed [%u] '%s'", (unsigned)errno, path);
        return false;
    }
    bool ok = true;
    const uint8_t* p = (const uint8_t*)data;
    for (size_t done = 0; ok && done < bytes;) {
        size_t piece = bytes - done < PATCH_WRITE_PIECE ? bytes - done : PATCH_WRITE_PIECE;
        ssize_t written = write(fd, p + done, piece);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0) {
            LogWrite(LOG_TYPE_ERROR, "OsPatch: write failed [%u]", written < 0 ? (unsigned)errno : ENOSPC);
            ok = false;
            break;
        }
        done += (size_t)written;
    }
    if (ok && fchmod(fd, mode & 0777 & ~(unsigned)S_IWOTH)) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: chmod failed [%u]", (unsigned)errno);
        ok = false;
    }
    // On disk before the name moves, so a crash never leaves a short file under it.
    if (ok && fsync(fd)) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: write failed [%u]", (unsigned)errno);
        ok = false;
    }
    if (close(fd) && ok) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: close failed [%u]", (unsigned)errno);
        ok = false;
    }
    if (ok && rename(temp, path)) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: rename failed [%u] '%s'", (unsigned)errno, path);
        ok = false;
    }
    if (!ok)
        unlink(temp);
    return ok;
}

bool OsPatchWriteFile(const char16_t* path, const void* data, size_t bytes, unsigned mode) {
    char sys[PATCH_PATH_BYTES];
    if (!OsPathToSystem(sys, sizeof(sys), path) || !sys[0]) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: bad path");
        return false;
    }
    return SysWriteFile(sys, data, bytes, mode);
}

static bool IsHandOverMark(const char* entry) {
    size_t length = sizeof(PATCH_HAND_OVER_VARIABLE) - 1;
    return !strncmp(entry, PATCH_HAND_OVER_VARIABLE, length) && entry[length] == '=';
}

// This process's environment without the hand-over mark, and with it when handOver is set.
static void LaunchEnvironment(TArray<char*>* env, bool handOver) {
    static char s_mark[] = "MG_PATCH_HANDED_OVER=1";
    for (char** p = environ; p && *p && env->Count() < PATCH_MAX_ENVIRONMENT; ++p)
        if (!IsHandOverMark(*p))
            env->Add(*p);
    if (handOver)
        env->Add(s_mark);
    env->Add(nullptr);
}

static bool SysLaunch(const char* path, bool imageSwitch, bool handOver) {
    TArray<const char*> argv;
    argv.Add(path);
    OsArgsGetRelaunch(&argv);
    for (unsigned i = 1; i < argv.Count() && imageSwitch; ++i)
        imageSwitch = StrCmpA(argv[i], "-image") != 0;
    if (imageSwitch)
        argv.Add("-image");
    argv.Add(nullptr);

    // The new process starts clean whatever this one's threads had blocked or ignored.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &all);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    TArray<char*> env;
    LaunchEnvironment(&env, handOver);
    pid_t pid;
    int err = posix_spawn(&pid, path, nullptr, &attr, (char* const*)argv.Ptr(), env.Ptr());
    posix_spawnattr_destroy(&attr);
    if (err) {
        LogWrite(LOG_TYPE_ERROR, "posix_spawn(%s) failed [%u]", path, (unsigned)err);
        return false;
    }
    return true;
}

bool OsPatchLaunch(const char16_t* path, bool imageSwitch) {
    char sys[PATCH_PATH_BYTES];
    if (!OsPathToSystem(sys, sizeof(sys), path) || !sys[0]) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: bad path");
        return false;
    }
    return SysLaunch(sys, imageSwitch, false);
}

// The program path for a run: target when it names an existing file, else the running
// program's file (a copy's suffix taken off).
static bool RunProgramPath(char* dest, unsigned destBytes, const char16_t* target) {
    char path[PATCH_PATH_BYTES];
    if (target && target[0] && OsFileExists(target)) {
        if (!OsPathToSystem(path, sizeof(path), target))
            return false;
    } else if (!SysRunningPath(path, sizeof(path))) {
        return false;
    }
    // A copy names its program: the installer's own ".tmp" target is one.
    SysProgramPath(dest, destBytes, path);
    return true;
}

// Writes the image at the temporary name, or at the first spare name when something that
// cannot be replaced sits there; the name written is left in path.
static bool WriteImage(char* path, unsigned pathBytes, const char* program, const void* image, size_t bytes) {
    unsigned mode = ImageMode(program);
    for (unsigned i = 0; i <= PATCH_SPARES; ++i) {
        unsigned written = i ? StrPrintfA(path, pathBytes, "%s.%03u", program, i - 1)
                             : StrPrintfA(path, pathBytes, "%s%s", program, PATCH_TEMP_SUFFIX);
        if (written + 1 >= pathBytes)
            break;
        if (SysWriteFile(path, image, bytes, mode))
            return true;
        struct stat st;
        if (lstat(path, &st))
            break;
    }
    LogWrite(LOG_TYPE_ERROR, "Unable to write patch file '%s'", program);
    return false;
}

static unsigned Run(const void* image, size_t bytes, const char16_t* target, bool imageSwitch) {
    char program[PATCH_PATH_BYTES];
    if (!RunProgramPath(program, sizeof(program), target)) {
        LogWrite(LOG_TYPE_ERROR, "OsPatch: no program path");
        return OS_PATCH_WRITE_FAILED;
    }
    // Without the lock the hops only lose their order; every file still arrives whole.
    PatchLock();
    char path[PATCH_PATH_BYTES];
    StrCopyA(path, program, sizeof(path));
    unsigned result = OS_PATCH_STARTED;
    if (bytes && !WriteImage(path, sizeof(path), program, image, bytes)) {
        result = OS_PATCH_WRITE_FAILED;
    } else if (!SysLaunch(path, imageSwitch, true)) {
        LogWrite(LOG_TYPE_ERROR, "Unable to execute patch file '%s'", path);
        result = OS_PATCH_LAUNCH_FAILED;
    }
    // The started copy waits for the lock until this process has ended.
    if (result != OS_PATCH_STARTED)
        PatchUnlock();
    return result;
}

bool OsPatchRun(const void* image, size_t bytes, const char16_t* target, bool imageSwitch) {
    return Run(image, bytes, target, imageSwitch) == OS_PATCH_STARTED;
}

unsigned OsPatchRunDownloaded(const void* image, size_t bytes, const void* companion, size_t companionBytes,
                              uint32_t runningBuild, const char16_t* target, bool imageSwitch) {
    uint32_t build;
    unsigned result = OsPatchCheck(image, bytes, companion, companionBytes, runningBuild, false, &build);
    if (result == OS_PATCH_STARTED && s_handedOver)
        result = OS_PATCH_HANDED_OVER;
    if (result == OS_PATCH_STARTED)
        result = Run(image, bytes, target, imageSwitch);
    if (result != OS_PATCH_STARTED)
        LogWrite(LOG_TYPE_ERROR, "OsPatch: update to build %u refused (%s); running build %u goes on", build,
                 OsPatchResultName(result), runningBuild);
    return result;
}

// The running image itself, not whatever its name holds now.
static bool ReadOwnImage(TArray<uint8_t>* image) {
    int fd = open("/proc/self/exe", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat st;
    bool ok = !fstat(fd, &st) && S_ISREG(st.st_mode) && st.st_size > 0 && (size_t)st.st_size <= PATCH_IMAGE_MAX_BYTES;
    if (ok) {
        image->SetCount((unsigned)st.st_size);
        size_t got = 0;
        while (got < image->Count()) {
            ssize_t n = read(fd, image->Ptr() + got, image->Count() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += (size_t)n;
        }
        ok = got == image->Count();
    }
    close(fd);
    return ok;
}

bool OsPatchWasHandedOver() {
    return s_handedOver;
}

bool OsPatchContinue() {
    // Taken out at once, so that nothing this process starts inherits it.
    if (const char* mark = getenv(PATCH_HAND_OVER_VARIABLE)) {
        s_handedOver = mark[0] == '1';
        unsetenv(PATCH_HAND_OVER_VARIABLE);
    }
    char running[PATCH_PATH_BYTES];
    char program[PATCH_PATH_BYTES];
    if (!SysRunningPath(running, sizeof(running)))
        return true;
    bool copy = SysProgramPath(program, sizeof(program), running);
    PatchLock();
    if (copy) {
        TArray<uint8_t> image;
        if (ReadOwnImage(&image) && SysWriteFile(program, image.Ptr(), image.Count(), ImageMode(program)) &&
            SysLaunch(program, false, true))
            return false;  // the lock stays until this process ends
        LogWrite(LOG_TYPE_ERROR, "OsPatch: unable to put '%s' in place of '%s'", running, program);
    } else {
        char path[PATCH_PATH_BYTES];
        StrPrintfA(path, sizeof(path), "%s%s", program, PATCH_TEMP_SUFFIX);
        unlink(path);
        for (unsigned i = 0; i < PATCH_SPARES; ++i) {
            StrPrintfA(path, sizeof(path), "%s.%03u", program, i);
            if (unlink(path))
                break;
        }
    }
    PatchUnlock();
    return true;
}

bool OsPatchRestart() {
    char running[PATCH_PATH_BYTES];
    char program[PATCH_PATH_BYTES];
    if (!SysRunningPath(running, sizeof(running)))
        return false;
    SysProgramPath(program, sizeof(program), running);
    return SysLaunch(program, false, false);
}
