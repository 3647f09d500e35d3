#pragma once
// One-shot timers in a context's own time, in the order they fall due; timers due at the
// same moment fire in the order they were set. A handler that wants to repeat sets itself
// again.

#include "Base/Rtl/PriQ.h"
#include "Engine/Event/EvtTypes.h"

#include <stdint.h>

constexpr unsigned EVT_TIMER_GROWTH_STEP = 64;

struct EvtTimerRec {
    EventHandler handler;
    uintptr_t param;
    uint32_t setTime;      // context time when set, ms
    PriQTimeSeq priority;  // due time, then the order of setting
};

struct EvtTimerQueue {
    TPriQ<EvtTimerRec, PriQTimeSeq> heap{&EvtTimerRec::priority, EVT_TIMER_GROWTH_STEP};
    uint32_t sequence = 0;
};

// now is the context time; returns the new timer's due time.
uint32_t EvtTimerSet(EvtTimerQueue* timers, uint32_t now, float seconds, EventHandler handler, uintptr_t param);
// Removes the first timer of handler and param, in heap order; false when there is none.
bool EvtTimerKill(EvtTimerQueue* timers, EventHandler handler, uintptr_t param);
// Fires every timer due at now, also those that handlers set due meanwhile.
void EvtTimerRun(EvtTimerQueue* timers, uint32_t now);
// False when no timer is set.
bool EvtTimerGetFirstDue(const EvtTimerQueue* timers, uint32_t* due);
void EvtTimerFree(EvtTimerQueue* timers);
