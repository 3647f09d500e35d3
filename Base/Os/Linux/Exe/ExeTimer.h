#pragma once
// Timed callbacks on the "ExeTimer" thread. A procedure returns its next delay in ms,
// or TIMER_STOP to leave its timer unscheduled (it can be set again). Procedures run one
// at a time, outside the timer lock, with the owner's property context installed.

#include <stdint.h>

struct ExeTimer;
struct PropContext;

typedef int (*TimerProc)(void* param);

constexpr int TIMER_STOP = -1;
// What any other negative delay becomes (it is logged once per timer).
constexpr int TIMER_NEGATIVE_DELAY = 120000;

enum : unsigned {
    TIMER_SET_EARLIER = 1,  // only ever move the timer earlier
};

// *timer is stored before the timer can run. A first delay of TIMER_STOP leaves it unscheduled.
void TimerCreate(ExeTimer** timer, TimerProc proc, int firstDelayMs, void* param, PropContext* context);
// TIMER_STOP unschedules (with TIMER_SET_EARLIER: changes nothing).
void TimerSet(ExeTimer* timer, int ms, unsigned flags);
// The timer is freed by the timer thread before it runs any timer again. With wait the
// caller must be allowed to wait; it returns once the timer's procedure is not running.
void TimerDelete(ExeTimer* timer, bool wait);

// Part of the I/O shutdown: stops the thread; every timer must have been deleted.
void TimerShutdown(unsigned waitMs);
