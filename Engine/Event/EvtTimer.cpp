#include "Engine/Event/EvtTimer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Mem.h"

// What every timer handler receives as its header.
static const EventHeader s_timerHeader = {0, EVENT_TIMER, sizeof(EventTimerData), nullptr, nullptr};

static void FreeTimer(EvtTimerRec* timer) {
    timer->~EvtTimerRec();
    MemFree(timer);
}

uint32_t EvtTimerSet(EvtTimerQueue* timers, uint32_t now, float seconds, EventHandler handler, uintptr_t param) {
    ASSERT(handler);
    EvtTimerRec* timer = new (MEM_ALLOC(sizeof(EvtTimerRec), 0)) EvtTimerRec;
    timer->handler = handler;
    timer->param = param;
    timer->setTime = now;
    // Truncated toward zero; through 64 bits so that large delays wrap instead of overflowing.
    timer->priority.m_time = now + (uint32_t)(int64_t)((double)seconds * 1000.0);
    timer->priority.m_seq = timers->sequence++;
    timers->heap.Add(timer);
    return timer->priority.m_time;
}

bool EvtTimerKill(EvtTimerQueue* timers, EventHandler handler, uintptr_t param) {
    for (unsigned i = 0; i < timers->heap.Count(); ++i) {
        EvtTimerRec* timer = timers->heap[i];
        if (timer->handler == handler && timer->param == param) {
            FreeTimer(timers->heap.Remove(i));
            return true;
        }
    }
    return false;
}

void EvtTimerRun(EvtTimerQueue* timers, uint32_t now) {
    while (EvtTimerRec* timer = timers->heap.Top()) {
        if ((int32_t)(timer->priority.m_time - now) > 0)
            break;
        timers->heap.Remove(0);
        EventHandler handler = timer->handler;
        EventTimerData data = {timer->param, (float)(now - timer->setTime) / 1000.0f};
        FreeTimer(timer);
        ASSERT(handler);
        handler(&s_timerHeader, &data);
    }
}

bool EvtTimerGetFirstDue(const EvtTimerQueue* timers, uint32_t* due) {
    EvtTimerRec* timer = timers->heap.Top();
    if (!timer)
        return false;
    *due = timer->priority.m_time;
    return true;
}

void EvtTimerFree(EvtTimerQueue* timers) {
    while (timers->heap.Count())
        FreeTimer(timers->heap.Remove(timers->heap.Count() - 1));
    timers->heap.Clear();
}
