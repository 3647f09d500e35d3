#include "Base/Os/Linux/Exe/Nt/NtCond.h"

#include "Base/Os/Linux/Exe/Nt/Io.h"

#include <time.h>

void NtCondInit(pthread_cond_t* cond) {
    pthread_condattr_t attr;
    pthread_condattr_init(&attr);
    pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
    pthread_cond_init(cond, &attr);
    pthread_condattr_destroy(&attr);
}

bool NtCondWait(pthread_cond_t* cond, pthread_mutex_t* mutex, const bool* flag, unsigned waitMs) {
    timespec deadline;
    clock_gettime(CLOCK_MONOTONIC, &deadline);
    deadline.tv_sec += waitMs / 1000;
    deadline.tv_nsec += (long)(waitMs % 1000) * 1000000;
    if (deadline.tv_nsec >= 1000000000) {
        ++deadline.tv_sec;
        deadline.tv_nsec -= 1000000000;
    }
    while (!*flag) {
        if (waitMs == IO_INFINITE)
            pthread_cond_wait(cond, mutex);
        else if (pthread_cond_timedwait(cond, mutex, &deadline))
            break;
    }
    return *flag;
}
