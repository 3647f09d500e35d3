#include "Base/Os/Linux/Exe/OsFileRead.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/OsPath.h"
#include "Base/Rtl/Mem.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr unsigned SYS_PATH_BYTES = 4096;
static constexpr size_t ZERO_TAIL_BYTES = 4;  // terminates text of one- and two-byte units at either parity

void* OsFileReadAll(const char16_t* path, unsigned* bytes) {
    ASSERT(path);
    ASSERT(bytes);
    *bytes = 0;
    char sysPath[SYS_PATH_BYTES];
    if (!path[0] || !OsPathToSystem(sysPath, sizeof(sysPath), path))
        return nullptr;
    int fd = open(sysPath, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    struct stat st;
    if (fstat(fd, &st) || !S_ISREG(st.st_mode) || (uint64_t)st.st_size + ZERO_TAIL_BYTES >= MAX_ALLOC) {
        close(fd);
        return nullptr;
    }

    // The size is a hint: read until the end, growing when the file grew meanwhile. One
    // spare byte lets the read that finds the end do so without growing.
    size_t capacity = (size_t)st.st_size + 1;
    size_t got = 0;
    uint8_t* data = (uint8_t*)MEM_ALLOC(capacity + ZERO_TAIL_BYTES, 0);
    for (;;) {
        if (got == capacity) {
            if (capacity + ZERO_TAIL_BYTES >= MAX_ALLOC / 2) {
                MemFree(data);
                close(fd);
                return nullptr;
            }
            capacity *= 2;
            data = (uint8_t*)MEM_REALLOC(data, capacity + ZERO_TAIL_BYTES, 0);
        }
        ssize_t n = read(fd, data + got, capacity - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            MemFree(data);
            close(fd);
            return nullptr;
        }
        if (!n)
            break;
        got += (size_t)n;
    }
    close(fd);
    MemZero(data + got, ZERO_TAIL_BYTES);
    *bytes = (unsigned)got;
    return data;
}
