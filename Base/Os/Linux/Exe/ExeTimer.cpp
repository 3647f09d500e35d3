#include "Base/Os/Linux/Exe/ExeTimer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Rtl/List.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/PriQ.h"

#include <atomic>
#include <errno.h>
#include <new>
#include <pthread.h>
#include <time.h>

struct ExeTimer {
    // Due time, then the order of queuing, so timers due together run first come first served.
    PriQTimeSeq priority;
    TimerProc proc;
    void* param;
    PropContext* context;
    TLink deleteLink;
    bool negativeLogged;
};

class CTimerQueue : public TPriQ<ExeTimer, PriQTimeSeq> {
public:
    CTimerQueue() : TPriQ(&ExeTimer::priority) {}
    ExeTimer* Root() const { return Top(); }
};

// The wake event: auto-reset, waited on until an absolute CLOCK_MONOTONIC moment.
struct WakeEvent {
    pthread_mutex_t mutex;
    pthread_cond_t cond;
    bool set;
};

// The timer lock guards the queue, the delete list, the sequence number and the thread's
// handles. Never destroyed: the thread may outlive static destruction.
static pthread_mutex_t s_lock = PTHREAD_MUTEX_INITIALIZER;
static CTimerQueue& s_timerProcs = *new CTimerQueue;
static TList<ExeTimer>& s_deleteList = *new TList<ExeTimer>(&ExeTimer::deleteLink);
static unsigned s_sequence;
static ThreadHandle* s_thread;
static WakeEvent* s_wake;
static std::atomic<bool> s_running;
// The procedure running now, read without the lock by TimerDelete.
static std::atomic<TimerProc> s_runningProc;

static WakeEvent* WakeCreate() {
    WakeEvent* wake = (WakeEvent*)MEM_ALLOC(sizeof(WakeEvent), 0);
    pthread_condattr_t attr;
    bool result = pthread_mutex_init(&wake->mutex, nullptr) == 0 && pthread_condattr_init(&attr) == 0 &&
                  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC) == 0 &&
                  pthread_cond_init(&wake->cond, &attr) == 0;
    if (!result)
        IoFatal("CreateEvent %u", (unsigned)errno);
    pthread_condattr_destroy(&attr);
    wake->set = false;
    return wake;
}

static void WakeDestroy(WakeEvent* wake) {
    pthread_cond_destroy(&wake->cond);
    pthread_mutex_destroy(&wake->mutex);
    MemFree(wake);
}

static void WakeSet(WakeEvent* wake) {
    pthread_mutex_lock(&wake->mutex);
    wake->set = true;
    pthread_cond_signal(&wake->cond);
    pthread_mutex_unlock(&wake->mutex);
}

// deadlineNs 0: no limit.
static void WakeWait(WakeEvent* wake, uint64_t deadlineNs) {
    timespec deadline = {(time_t)(deadlineNs / 1000000000), (long)(deadlineNs % 1000000000)};
    pthread_mutex_lock(&wake->mutex);
    while (!wake->set) {
        if (!deadlineNs)
            pthread_cond_wait(&wake->cond, &wake->mutex);
        else if (pthread_cond_timedwait(&wake->cond, &wake->mutex, &deadline))
            break;
    }
    wake->set = false;
    pthread_mutex_unlock(&wake->mutex);
}

// With the lock held. Returns the delay to use: any negative one but TIMER_STOP is
// logged once per timer and replaced.
static int CheckDelay(ExeTimer* timer, int ms) {
    if (ms >= 0 || ms == TIMER_STOP)
        return ms;
    if (!timer->negativeLogged) {
        timer->negativeLogged = true;
        LogWrite(LOG_TYPE_ERROR, "ExeTimer: negative sleep from %p", (void*)timer->proc);
    }
    return TIMER_NEGATIVE_DELAY;
}

// With the lock held.
static void Queue(ExeTimer* timer, uint32_t due) {
    if (timer->priority.IsLinked())
        s_timerProcs.Remove(timer->priority.m_index);
    timer->priority.m_time = due;
    timer->priority.m_seq = s_sequence++;
    s_timerProcs.Add(timer);
}

// With the lock held: the thread must look again when the timer became the first.
static void WakeIfFirst(ExeTimer* timer) {
    if (s_timerProcs.Top() == timer && s_wake)
        WakeSet(s_wake);
}

static void FreeDeleted() {
    while (ExeTimer* timer = s_deleteList.Head()) {
        s_deleteList.Unlink(timer);
        if (timer->priority.IsLinked())
            s_timerProcs.Remove(timer->priority.m_index);
        timer->~ExeTimer();
        MemFree(timer);
    }
}

static unsigned TimerThreadProc(ThreadRec*) {
    while (s_running.load()) {
        pthread_mutex_lock(&s_lock);
        uint32_t now = ExeTimeGetMs();
        uint64_t deadlineNs;
        for (;;) {
            FreeDeleted();
            ExeTimer* timer = s_timerProcs.Top();
            if (!timer) {
                deadlineNs = 0;
                break;
            }
            if (ExeTimeIsLater(timer->priority.m_time, now)) {
                deadlineNs = ExeTimeMsToMonotonicNs(timer->priority.m_time);
                if (!deadlineNs)
                    deadlineNs = 1;
                break;
            }

            s_timerProcs.Remove(timer->priority.m_index);
            TimerProc proc = timer->proc;
            s_runningProc.store(proc);
            pthread_mutex_unlock(&s_lock);
            PropContextSet(timer->context);
            int result = proc(timer->param);
            s_runningProc.store(nullptr);
            PropContextSet(nullptr);
            pthread_mutex_lock(&s_lock);

            now = ExeTimeGetMs();
            result = CheckDelay(timer, result);
            if (result != TIMER_STOP) {
                uint32_t due = now + (uint32_t)result;
                // The procedure may have set its timer itself: the earlier time wins.
                if (!timer->priority.IsLinked() || ExeTimeIsLater(timer->priority.m_time, due))
                    Queue(timer, due);
            }
        }
        WakeEvent* wake = s_wake;
        pthread_mutex_unlock(&s_lock);
        WakeWait(wake, deadlineNs);
    }
    return 0;
}

void TimerCreate(ExeTimer** timer, TimerProc proc, int firstDelayMs, void* param, PropContext* context) {
    ExeTimer* created = new (MEM_ALLOC(sizeof(ExeTimer), 0)) ExeTimer();
    created->proc = proc;
    created->param = param;
    created->context = context;
    *timer = created;

    pthread_mutex_lock(&s_lock);
    if (!s_thread) {
        s_wake = WakeCreate();
        s_running.store(true);
        s_thread = ThreadCreate(TimerThreadProc, nullptr, u"ExeTimer");
    }
    if (firstDelayMs != TIMER_STOP) {
        Queue(created, ExeTimeGetMs() + (uint32_t)firstDelayMs);
        WakeIfFirst(created);
    }
    pthread_mutex_unlock(&s_lock);
}

void TimerSet(ExeTimer* timer, int ms, unsigned flags) {
    pthread_mutex_lock(&s_lock);
    if (ms == TIMER_STOP) {
        if (!(flags & TIMER_SET_EARLIER) && timer->priority.IsLinked())
            s_timerProcs.Remove(timer->priority.m_index);
        pthread_mutex_unlock(&s_lock);
        return;
    }
    ms = CheckDelay(timer, ms);
    uint32_t due = ExeTimeGetMs() + (uint32_t)ms;
    bool keep = (flags & TIMER_SET_EARLIER) && timer->priority.IsLinked() &&
                ExeTimeIsLater(due, timer->priority.m_time);
    if (!keep) {
        Queue(timer, due);
        WakeIfFirst(timer);
    }
    pthread_mutex_unlock(&s_lock);
}

void TimerDelete(ExeTimer* timer, bool wait) {
    pthread_mutex_lock(&s_lock);
    ASSERT(!timer->deleteLink.IsLinked());
    // Read before the timer thread can free it.
    TimerProc proc = timer->proc;
    s_deleteList.Link(timer);
    pthread_mutex_unlock(&s_lock);

    if (!wait)
        return;
    AssertCanWait();
    while (s_runningProc.load() == proc) {
        timespec step = {0, 1000000};
        nanosleep(&step, nullptr);
    }
}

void TimerShutdown(unsigned waitMs) {
    pthread_mutex_lock(&s_lock);
    ThreadHandle* thread = s_thread;
    WakeEvent* wake = s_wake;
    s_running.store(false);
    if (wake)
        WakeSet(wake);
    pthread_mutex_unlock(&s_lock);

    if (thread) {
        bool ended = ThreadWait(thread, waitMs);
        ThreadClose(thread);
        pthread_mutex_lock(&s_lock);
        s_thread = nullptr;
        s_wake = nullptr;
        pthread_mutex_unlock(&s_lock);
        // A thread that has not ended may still wait on its event.
        if (ended)
            WakeDestroy(wake);
    }

    pthread_mutex_lock(&s_lock);
    FreeDeleted();
    ASSERT(!s_timerProcs.Root());
    pthread_mutex_unlock(&s_lock);
    NtPoolAssertNoIdleProcs();
}
