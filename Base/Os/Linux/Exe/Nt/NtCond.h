#pragma once
// Condition variables timed on CLOCK_MONOTONIC, for the pool's events and thread handles.

#include <pthread.h>

void NtCondInit(pthread_cond_t* cond);
// With mutex held: waits until *flag is set or waitMs has passed (IO_INFINITE: no limit);
// returns *flag.
bool NtCondWait(pthread_cond_t* cond, pthread_mutex_t* mutex, const bool* flag, unsigned waitMs);
