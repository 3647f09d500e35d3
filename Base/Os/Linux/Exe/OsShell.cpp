#include "Base/Os/Linux/Exe/OsShell.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"

#include <errno.h>
#include <spawn.h>
#include <sys/wait.h>

#include <thread>

extern char** environ;

static const char OPENER[] = "xdg-open";

bool OsShellOpen(const char* target) {
    ASSERT(target);
    char* argv[] = {(char*)OPENER, (char*)target, nullptr};
    pid_t pid;
    int error = posix_spawnp(&pid, OPENER, nullptr, nullptr, argv, environ);
    if (error) {
        LogWrite(LOG_TYPE_ERROR, "OsShellOpen: %s could not be started (error %d)", OPENER, error);
        return false;
    }
    // The opener may run as long as the browser it starts; reap it without holding the caller.
    std::thread([pid] {
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}
