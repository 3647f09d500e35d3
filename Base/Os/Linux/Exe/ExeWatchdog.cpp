#include "Base/Os/Linux/Exe/ExeWatchdog.h"

#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"

#include <atomic>
#include <errno.h>
#include <mutex>
#include <pthread.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

static constexpr unsigned WATCHDOG_PERIOD_MS = 5000;

static std::atomic<unsigned> s_flags;
static std::atomic<WatchdogChordProc> s_chordProc;
static std::once_flag s_startOnce;
static std::atomic<bool> s_started;
static std::atomic<bool> s_quit;
static pthread_t s_thread;

// The event: auto-reset.
static pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t s_cond;
static bool s_set;

static bool ChordHeld() {
    WatchdogChordProc proc = s_chordProc.load();
    return proc && proc();
}

static void* WatchdogThread(void*) {
    // Highest priority where the system allows it; reports must get through a busy machine.
    setpriority(PRIO_PROCESS, (id_t)gettid(), -20);
    pthread_setname_np(pthread_self(), "Watchdog");
    EdErrorThreadInit();
    for (;;) {
        timespec deadline;
        clock_gettime(CLOCK_MONOTONIC, &deadline);
        deadline.tv_sec += WATCHDOG_PERIOD_MS / 1000;
        pthread_mutex_lock(&s_mutex);
        while (!s_set && !pthread_cond_timedwait(&s_cond, &s_mutex, &deadline)) {
        }
        s_set = false;
        pthread_mutex_unlock(&s_mutex);
        if (s_quit.load()) {
            EdErrorThreadExit();
            return nullptr;
        }

        ThreadRegistryLock();
        if ((s_flags.load() & WATCHDOG_FLAG_KEY_CHORD) && ChordHeld())
            EdErrorReportDeadlock();
        ThreadRegistryUnlock();
    }
}

static void StartThread() {
    pthread_condattr_t attr;
    bool result = pthread_condattr_init(&attr) == 0 && pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 &&
                  pthread_cond_init(&s_cond, &attr) == 0;
    if (!result)
        IoFatal("CreateEvent %#x", (unsigned)errno);
    pthread_condattr_destroy(&attr);
    int error = pthread_create(&s_thread, nullptr, WatchdogThread, nullptr);
    if (error)
        IoFatal("_beginthreadex %#x", (unsigned)error);
    s_started.store(true);
}

void WatchdogStart(unsigned set, unsigned clear) {
    unsigned flags = s_flags.load();
    while (!s_flags.compare_exchange_weak(flags, (flags | set) & ~clear)) {
    }
    if (set)
        std::call_once(s_startOnce, StartThread);
}

void WatchdogStop() {
    if (!s_started.exchange(false))
        return;
    s_quit.store(true);
    pthread_mutex_lock(&s_mutex);
    s_set = true;
    pthread_cond_signal(&s_cond);
    pthread_mutex_unlock(&s_mutex);
    pthread_join(s_thread, nullptr);
    pthread_cond_destroy(&s_cond);
}

void WatchdogSetChordProc(WatchdogChordProc proc) {
    s_chordProc.store(proc);
}
