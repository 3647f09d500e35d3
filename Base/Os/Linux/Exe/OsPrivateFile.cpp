#include "Base/Os/Linux/Exe/OsPrivateFile.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr mode_t PRIVATE_MODE = S_IRUSR | S_IWUSR;

static int Refuse(int fd, int error) {
    close(fd);
    errno = error;
    return -1;
}

int OsPrivateFileOpen(const char* sysPath, unsigned flags) {
    // No O_TRUNC: the file is cut only once it is known to be ours. O_NONBLOCK keeps a pipe
    // planted under the name from holding the open.
    int openFlags = O_WRONLY | O_CREAT | O_NOFOLLOW | O_NOCTTY | O_NONBLOCK | O_CLOEXEC;
    if (flags & OS_PRIVATE_FILE_APPEND)
        openFlags |= O_APPEND;
    int fd = open(sysPath, openFlags, PRIVATE_MODE);
    if (fd < 0)
        return -1;
    struct stat info;
    if (fstat(fd, &info))
        return Refuse(fd, errno);
    if (!S_ISREG(info.st_mode) || info.st_uid != geteuid() || info.st_nlink != 1)
        return Refuse(fd, EPERM);
    if ((info.st_mode & 07777) != PRIVATE_MODE && fchmod(fd, PRIVATE_MODE))
        return Refuse(fd, errno);
    if ((flags & OS_PRIVATE_FILE_TRUNCATE) && ftruncate(fd, 0))
        return Refuse(fd, errno);
    if (fcntl(fd, F_SETFL, openFlags & O_APPEND))
        return Refuse(fd, errno);
    return fd;
}

FILE* OsPrivateFileOpenStream(const char* sysPath, unsigned flags) {
    int fd = OsPrivateFileOpen(sysPath, flags);
    if (fd < 0)
        return nullptr;
    FILE* file = fdopen(fd, (flags & OS_PRIVATE_FILE_APPEND) ? "a" : "w");
    if (!file)
        close(fd);
    return file;
}
