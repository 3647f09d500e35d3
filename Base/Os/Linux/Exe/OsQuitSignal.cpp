#include "Base/Os/Linux/Exe/OsQuitSignal.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Rtl/Log.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <string.h>
#include <unistd.h>

#include <atomic>
#include <thread>

static int s_pipe[2] = {-1, -1};
static OsQuitProc s_proc;
static std::atomic<bool> s_installed;

// Only what a signal handler may do: one write, and the default action for the next signal.
static void OnSignal(int signal) {
    int saved = errno;
    unsigned char byte = (unsigned char)signal;
    ssize_t written = write(s_pipe[1], &byte, 1);
    (void)written;
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = SIG_DFL;
    sigaction(signal, &action, nullptr);
    errno = saved;
}

static void Watch() {
    EdErrorThreadInit();
    for (;;) {
        unsigned char byte;
        ssize_t got = read(s_pipe[0], &byte, 1);
        if (got == 1) {
            LogWrite(LOG_TYPE_DEBUG, "Quit requested by signal %u", (unsigned)byte);
            s_proc();
        } else if (got < 0 && errno == EINTR) {
            continue;
        } else {
            break;
        }
    }
    EdErrorThreadExit();
}

void OsQuitSignalInstall(OsQuitProc proc) {
    if (!proc || s_installed.exchange(true))
        return;
    if (pipe2(s_pipe, O_CLOEXEC) != 0) {
        LogWrite(LOG_TYPE_ERROR, "No quit signals: pipe failed (%d)", errno);
        return;
    }
    // A full pipe never blocks the handler: one byte waiting is request enough.
    fcntl(s_pipe[1], F_SETFL, O_NONBLOCK);
    s_proc = proc;
    // The watcher lives as long as the process and is never waited for.
    std::thread(Watch).detach();
    struct sigaction action;
    memset(&action, 0, sizeof(action));
    action.sa_handler = OnSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}
