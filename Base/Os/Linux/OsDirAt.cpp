#include "Base/Os/Linux/OsDirAt.h"

#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Log.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr unsigned SYS_PATH_BYTES = 4096;
static constexpr unsigned OS_DIR_TEMP_TRIES = 16;

static bool IsEntryName(const char* name) {
    return name && name[0] && strcmp(name, ".") && strcmp(name, "..") && !strchr(name, '/');
}

int OsDirOpenRoot(const char16_t* path, bool create) {
    char system[SYS_PATH_BYTES];
    if (!OsPathToSystem(system, sizeof(system), path) || !system[0])
        return OS_DIR_NONE;
    if (create) {
        for (char* p = system + 1; *p; ++p) {
            if (*p != '/')
                continue;
            *p = 0;
            mkdir(system, 0755);
            *p = '/';
        }
        mkdir(system, 0755);
    }
    return open(system, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

int OsDirOpenAt(int dir, const char* name, bool create) {
    if (dir < 0 || !IsEntryName(name))
        return OS_DIR_NONE;
    int fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0 && errno == ENOENT && create) {
        if (mkdirat(dir, name, 0755) && errno != EEXIST)
            return OS_DIR_NONE;
        fd = openat(dir, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    }
    return fd < 0 ? OS_DIR_NONE : fd;
}

void OsDirClose(int dir) {
    if (dir >= 0)
        close(dir);
}

void OsDirList(int dir, std::vector<OsDirEntry>* entries) {
    entries->clear();
    int fd = dir >= 0 ? dup(dir) : -1;
    if (fd < 0)
        return;
    DIR* stream = fdopendir(fd);
    if (!stream) {
        close(fd);
        return;
    }
    rewinddir(stream);
    while (dirent* entry = readdir(stream)) {
        if (entry->d_name[0] == '.')
            continue;
        struct stat st;
        if (fstatat(dir, entry->d_name, &st, AT_SYMLINK_NOFOLLOW))
            continue;
        if (S_ISDIR(st.st_mode))
            entries->push_back({entry->d_name, true});
        else if (S_ISREG(st.st_mode))
            entries->push_back({entry->d_name, false});
    }
    closedir(stream);
}

unsigned OsDirReadFile(int dir, const char* name, unsigned maxBytes, std::vector<uint8_t>* data) {
    data->clear();
    if (dir < 0 || !IsEntryName(name))
        return OS_DIR_READ_FAILED;
    int fd = openat(dir, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0)
        return OS_DIR_READ_FAILED;
    struct stat st;
    unsigned result = OS_DIR_READ_OK;
    if (fstat(fd, &st) || !S_ISREG(st.st_mode)) {
        result = OS_DIR_READ_FAILED;
    } else if ((uint64_t)st.st_size > maxBytes) {
        result = OS_DIR_READ_TOO_LONG;
    } else {
        // One byte of room past the cap tells a file that grew since fstat.
        data->resize((size_t)maxBytes + 1);
        size_t got = 0;
        while (got < data->size()) {
            ssize_t n = read(fd, data->data() + got, data->size() - got);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                result = OS_DIR_READ_FAILED;
                break;
            }
            if (n == 0)
                break;
            got += (size_t)n;
        }
        data->resize(got);
        if (result == OS_DIR_READ_OK && got > maxBytes)
            result = OS_DIR_READ_TOO_LONG;
    }
    close(fd);
    if (result != OS_DIR_READ_OK)
        data->clear();
    return result;
}

bool OsDirWriteFile(int dir, const char* name, const void* data, unsigned bytes) {
    if (dir < 0 || !IsEntryName(name))
        return false;
    // A link in the target's place is not written through: the rename replaces the link itself.
    char temp[64];
    int fd = -1;
    for (unsigned attempt = 0; attempt < OS_DIR_TEMP_TRIES && fd < 0; ++attempt) {
        snprintf(temp, sizeof(temp), ".write-%d-%u.tmp", (int)getpid(), attempt);
        fd = openat(dir, temp, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const uint8_t* at = (const uint8_t*)data;
    unsigned left = bytes;
    bool ok = true;
    while (left && ok) {
        ssize_t n = write(fd, at, left);
        if (n < 0 && errno == EINTR)
            continue;
        ok = n > 0;
        if (ok) {
            at += n;
            left -= (unsigned)n;
        }
    }
    ok = !close(fd) && ok;
    if (ok)
        ok = !renameat(dir, temp, dir, name);
    if (!ok)
        unlinkat(dir, temp, 0);
    return ok;
}

bool OsDirExists(int dir, const char* name) {
    struct stat st;
    return dir >= 0 && IsEntryName(name) && !fstatat(dir, name, &st, AT_SYMLINK_NOFOLLOW);
}

bool OsDirRenameNoReplace(int fromDir, const char* fromName, int toDir, const char* toName) {
    if (fromDir < 0 || toDir < 0 || !IsEntryName(fromName) || !IsEntryName(toName))
        return false;
    return !renameat2(fromDir, fromName, toDir, toName, RENAME_NOREPLACE);
}

bool OsDirDeleteFile(int dir, const char* name) {
    return dir >= 0 && IsEntryName(name) && !unlinkat(dir, name, 0);
}
