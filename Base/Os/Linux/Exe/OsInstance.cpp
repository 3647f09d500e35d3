#include "Base/Os/Linux/Exe/OsInstance.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Str.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr unsigned INSTANCE_PATH_BYTES = 1024;
static const char INSTANCE_PREFIX[] = "MG-Mutex-Window-";

// The user's runtime folder, or a folder of this user's own in the temporary folder;
// false when neither can be trusted.
static bool RuntimeFolder(char* dest) {
    const char* runtime = getenv("XDG_RUNTIME_DIR");
    struct stat st;
    if (runtime && runtime[0] == '/' && !stat(runtime, &st) && S_ISDIR(st.st_mode) && st.st_uid == getuid())
        return StrPrintfA(dest, INSTANCE_PATH_BYTES, "%s", runtime) + 1 < INSTANCE_PATH_BYTES;

    const char* temp = getenv("TMPDIR");
    if (!temp || temp[0] != '/')
        temp = "/tmp";
    if (StrPrintfA(dest, INSTANCE_PATH_BYTES, "%s/MG-%u", temp, (unsigned)getuid()) + 1 >= INSTANCE_PATH_BYTES)
        return false;
    mkdir(dest, 0700);
    // Anyone may have made that name first: only a plain folder of ours, closed to others, will do.
    return !lstat(dest, &st) && S_ISDIR(st.st_mode) && st.st_uid == getuid() && !(st.st_mode & 077);
}

// The title as a file name after the prefix: bytes other than letters, digits, " ", "-",
// "_" and "." are written as %XX, so no title can name another folder.
static bool LockPath(char* dest, const char* title) {
    if (!RuntimeFolder(dest))
        return false;
    unsigned at = StrLenA(dest);
    at += StrPrintfA(dest + at, INSTANCE_PATH_BYTES - at, "/%s", INSTANCE_PREFIX);
    for (const unsigned char* p = (const unsigned char*)title; *p; ++p) {
        if (at + 4 >= INSTANCE_PATH_BYTES)
            return false;
        bool plain = (*p >= 'a' && *p <= 'z') || (*p >= 'A' && *p <= 'Z') || (*p >= '0' && *p <= '9') ||
                     *p == ' ' || *p == '-' || *p == '_' || *p == '.';
        if (plain)
            dest[at++] = (char)*p;
        else
            at += StrPrintfA(dest + at, INSTANCE_PATH_BYTES - at, "%%%02X", *p);
    }
    dest[at] = 0;
    return true;
}

int OsInstanceMutexWait(const char* title, unsigned* error) {
    ASSERT(title);
    ASSERT(error);
    char path[INSTANCE_PATH_BYTES];
    if (!LockPath(path, title)) {
        *error = ENAMETOOLONG;
        LogWrite(LOG_TYPE_ERROR, "CreateMutexA() failed with GetLastError() %x", *error);
        return 1;
    }
    int fd = open(path, O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        LogWrite(LOG_TYPE_ERROR, "CreateMutexA() failed with GetLastError() %x", (unsigned)errno);
        fd = open(path, O_RDWR | O_CLOEXEC | O_NOFOLLOW);
        if (fd < 0) {
            *error = (unsigned)errno;
            LogWrite(LOG_TYPE_ERROR, "OpenMutexA() failed with GetLastError() %x", *error);
            return 1;
        }
    }
    // Never closed: the lock lasts as long as the process.
    if (!flock(fd, LOCK_EX | LOCK_NB)) {
        // The process number is only for people looking at the folder.
        char pid[16];
        unsigned length = StrPrintfA(pid, sizeof(pid), "%u\n", (unsigned)getpid());
        if (!ftruncate(fd, 0)) {
            ssize_t written = pwrite(fd, pid, length, 0);
            (void)written;
        }
        return 0;
    }
    int lockError = errno;
    close(fd);
    if (lockError != EWOULDBLOCK) {
        *error = (unsigned)lockError;
        return 1;
    }
    // Another instance holds the lock. Its window cannot be looked up and raised here, so
    // this instance gives way at once; that is no failure of the guard.
    *error = 0;
    return 1;
}
