#include "Base/Os/Linux/Exe/OsRandom.h"

#include <errno.h>
#include <stdint.h>
#include <sys/random.h>

bool OsRandomBytes(void* buffer, size_t bytes) {
    uint8_t* p = (uint8_t*)buffer;
    while (bytes) {
        ssize_t got = getrandom(p, bytes, 0);
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += got;
        bytes -= (size_t)got;
    }
    return true;
}
