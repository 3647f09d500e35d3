#include "Engine/Event/EvtApi.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ErrDump/ErrReport.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"
#include "Base/Os/Linux/Exe/OsTime.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"
#include "Base/Rtl/PriQ.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Str.h"
#include "Base/Rtl/StrFormat.h"
#include "Base/Rtl/Time.h"
#include "Engine/Event/EvtDispatch.h"
#include "Engine/Event/EvtFile.h"
#include "Engine/Event/EvtOs.h"
#include "Engine/Event/EvtQueue.h"
#include "Engine/Event/EvtRec.h"
#include "Engine/Event/EvtTimer.h"

#include <atomic>
#include <mutex>

static constexpr uint32_t STATS_PERIOD_MS = 2000;
static constexpr int64_t SPIN_US = 250;
static constexpr unsigned MAX_IDLE_WAIT_MS = 16;
static constexpr unsigned SIGNAL_GROWTH_STEP = 64;
static constexpr unsigned CONTEXT_QUEUE_GROWTH_STEP = 64;

struct EventContext {
    TLink childLink;
    TList<EventContext> children;
    EventContext* parent = nullptr;
    uint32_t flags = 0;
    // The flags the context was made with; posting threads read only these.
    uint32_t kind = 0;
    PropContext* property = nullptr;
    EvtDispatcher dispatcher;
    EvtQueue liveQueue;
    EvtQueue replayQueue;
    EvtTimerQueue timers;
    PriQTimeSeq schedule;  // under s_lock
    uint32_t frameReport[2] = {};
    uint32_t longestWait = 0;
    uint32_t lastPumpTime = 0;
    uint32_t startTime = 0;
    uint32_t contextTime = 0;
    uint32_t timeAtTimeSet = 0;
    uint32_t wakeDelay = 0;
    uint64_t busyTicks = 0;
    uint32_t pumps = 0;
    uint64_t lastBusyTicks = 0;
    uint32_t lastPumps = 0;
    float load = 0;
    uint32_t periodStart = 0;
    uint32_t period = STATS_PERIOD_MS;
    uint64_t frameStart = 0;
    uint32_t mapId = 0;
    CEvtSource* source = nullptr;
    CEvtStream* stream = nullptr;
    EvtRecBuffer streamBuffer;
    EvtRecBuffer fileBuffer;
    std::mutex lock;  // the signal set and the awaited signal
    TArray<uint32_t> signals{SIGNAL_GROWTH_STEP};
    uint32_t awaitedSignal = 0;
    unsigned boundWorker = 0;
    char16_t recordFile[EVENT_RECORD_NAME_CHARS] = {};
};

typedef TPriQ<EventContext, PriQTimeSeq> ContextQueue;

// s_lock guards the context queue, the count, the frame rate and the free hook.
static std::mutex s_lock;
static unsigned s_count;
static std::atomic<bool> s_quit;
// The pool was told to quit because the last context ended (s_lock): a context made after
// that, with no quit asked for, must not find its run over before it starts.
static bool s_poolEndedByContexts;
static unsigned s_frameRate;
static uint32_t s_framePeriodUs;
static void (*s_freeHook)();
static std::atomic<uint32_t> s_sequence;
static std::atomic<unsigned> s_testWorker;

static ContextQueue& Contexts() {
    static ContextQueue& s_contexts = *new ContextQueue(&EventContext::schedule, CONTEXT_QUEUE_GROWTH_STEP);
    return s_contexts;
}

static void* EventSlotCreate();
static void EventSlotFree(void* value);

static const unsigned s_slot =
    (PropRegisterSlotCreate(PROP_SLOT_EVENT, EventSlotCreate), PropRegisterSlotDestroy(PROP_SLOT_EVENT, EventSlotFree));

// Scheduling, with s_lock held. A context being pumped is out of the queue; the driver
// sets its due time when it puts it back.

static void Reposition(EventContext* context) {
    if (!context->schedule.IsLinked())
        return;
    ContextQueue& contexts = Contexts();
    contexts.Remove(context->schedule.m_index);
    contexts.Add(context);
}

static void ScheduleLocked(EventContext* context, uint32_t due) {
    context->schedule.m_time = due;
    context->schedule.m_seq = s_sequence.fetch_add(1);
    Reposition(context);
}

static void ScheduleNow(EventContext* context) {
    std::lock_guard<std::mutex> guard(s_lock);
    ScheduleLocked(context, TimeGetSystemMs() + context->wakeDelay);
}

static void RescheduleAll(uint32_t due) {
    ContextQueue& contexts = Contexts();
    TArray<EventContext*> all;
    while (contexts.Count())
        all.Add(contexts.Remove(contexts.Count() - 1));
    for (unsigned i = 0; i < all.Count(); ++i) {
        all[i]->schedule.m_time = due;
        contexts.Add(all[i]);
    }
}

// Signals

static bool SignalRaised(EventContext* context, uint32_t signal) {
    std::lock_guard<std::mutex> guard(context->lock);
    unsigned word = signal / 32;
    return word < context->signals.Count() && ((context->signals[word] >> (signal % 32)) & 1);
}

static bool SignalAwaitedNotRaised(EventContext* context) {
    uint32_t awaited;
    {
        std::lock_guard<std::mutex> guard(context->lock);
        awaited = context->awaitedSignal;
    }
    return awaited && !SignalRaised(context, awaited);
}

static void SetAwaitedSignal(EventContext* context, uint32_t signal) {
    std::lock_guard<std::mutex> guard(context->lock);
    context->awaitedSignal = signal;
}

// The slot procedures of PROP_SLOT_EVENT: every property context made with its slots
// carries an event context.

static void* EventSlotCreate() {
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (s_count++ == 0) {
            if (s_poolEndedByContexts && !s_quit.load())
                IoCancelQuit();
            s_poolEndedByContexts = false;
            TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
            IoIdleProcAdd(EventRunContexts);
            EdErrorSetContextProc("Game Context", EventWriteCrashContext);
        }
    }
    EventContext* context = new (MEM_ALLOC(sizeof(EventContext), MEM_FLAG_ZERO)) EventContext;
    context->children.SetLinkOffset(ListMemberOffset(&EventContext::childLink));
    context->property = PropContextGet();
    EvtDispatchInit(&context->dispatcher);
    EvtQueueInit(&context->liveQueue, true);
    EvtQueueInit(&context->replayQueue, false);
    context->frameStart = OsTimeGetCounter();
    return context;
}

static void EventSlotFree(void* value) {
    EventContext* context = (EventContext*)value;
    if (context->kind & EVENT_CONTEXT_FLAG_INTERACTIVE) {
        void (*hook)();
        {
            std::lock_guard<std::mutex> guard(s_lock);
            hook = s_freeHook;
            s_freeHook = nullptr;
        }
        if (hook)
            hook();
        // The whole program winds down with its interactive context.
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_quit.exchange(true))
            RescheduleAll(context->lastPumpTime);
    }

    delete context->source;
    context->source = nullptr;
    delete context->stream;
    context->stream = nullptr;
    EvtRecFree(&context->streamBuffer);
    EvtRecFree(&context->fileBuffer);
    context->signals.Clear();
    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (context->schedule.IsLinked())
            Contexts().Remove(context->schedule.m_index);
    }
    EvtTimerFree(&context->timers);
    EvtQueueDestroy(&context->liveQueue);
    EvtQueueDestroy(&context->replayQueue);
    EvtDispatchFree(&context->dispatcher);
    context->childLink.Unlink();
    while (EventContext* child = context->children.Head()) {
        context->children.Unlink(child);
        child->parent = nullptr;
    }
    context->~EventContext();
    MemFree(context);

    std::lock_guard<std::mutex> guard(s_lock);
    if (--s_count == 0) {
        IoIdleProcRemove(EventRunContexts);
        TimeSetClockMode(TIME_CLOCK_MODE_ENDED);
        IoQuit();
        s_poolEndedByContexts = true;
    }
}

// Context dispatch: every event a context processes is noted by the input layer, takes
// effect on the context, is recorded, goes on to the children, and reaches the handlers.

static void RecordAndForward(EventContext* context, unsigned id, unsigned bytes, const void* data, bool live) {
    if (context->recordFile[0] && !EvtRecAppend(&context->fileBuffer, id, bytes, data, live)) {
        EvtRecFree(&context->fileBuffer);
        context->recordFile[0] = 0;
    }
    if (context->stream)
        EvtRecAppend(&context->streamBuffer, id, bytes, data, live);
    for (EventContext* child = context->children.Head(); child; child = context->children.Next(child))
        EvtQueuePush(&child->liveQueue, id, bytes, data, 0, nullptr, live);
}

static void ContextDispatch(EventContext* context, unsigned id, unsigned bytes, const void* data, bool fromQueue,
                            bool live) {
    EventOsNote(id, data);
    void* param = nullptr;
    switch (id) {
        case EVENT_TIME_SET:
            // A recording may hold a second one, or a malformed one: the clock starts once.
            if (bytes >= EVENT_TIME_SET_HEAD_BYTES && !(context->flags & EVENT_CONTEXT_FLAG_TIME_SET)) {
                uint64_t time;
                uint32_t ms;
                memcpy(&time, data, sizeof(time));
                memcpy(&ms, (const uint8_t*)data + 8, sizeof(ms));
                if (time) {
                    TimeSetRealTime(time, ms);
                    context->flags |= EVENT_CONTEXT_FLAG_TIME_SET;
                    context->contextTime = context->timeAtTimeSet = ms;
                }
            }
            break;
        case EVENT_TICK:
            if (context->flags & EVENT_CONTEXT_FLAG_TIME_SET)
                context->contextTime = TimeAdvance(EventGetU32(data, 0));
            break;
        case EVENT_QUIT:
            context->flags |= EVENT_CONTEXT_FLAG_QUIT_SEEN;
            break;
        case EVENT_PLAYBACK_END:
            context->flags |= EVENT_CONTEXT_FLAG_PLAYBACK_END;
            break;
        case EVENT_FRAME:
            context->frameReport[0] = context->frameReport[1] = 0;
            param = context->frameReport;
            break;
        case EVENT_FRAME_REPORT:
            // Only replays see it here; live pumps record it without dispatching it.
            if ((context->kind & EVENT_CONTEXT_FLAG_PLAYBACK) &&
                memcmp(data, context->frameReport, sizeof(context->frameReport))) {
                uint32_t reports[4];
                memcpy(reports, data, 8);
                memcpy(reports + 2, context->frameReport, 8);
                EvtDispatch(&context->dispatcher, EVENT_FRAME_MISMATCH, EVENT_HEADER_FLAG_FROM_QUEUE, sizeof(reports),
                            reports, nullptr);
            }
            break;
    }
    RecordAndForward(context, id, bytes, data, live);
    if (id >= EVENTS)
        return;

    constexpr uint32_t DISPATCH_FLAGS = EVENT_CONTEXT_FLAG_FROM_QUEUE | EVENT_CONTEXT_FLAG_LIVE;
    uint32_t saved = context->flags & DISPATCH_FLAGS;
    uint32_t header = 0, mirror = 0;
    if (fromQueue) {
        header |= EVENT_HEADER_FLAG_FROM_QUEUE;
        mirror |= EVENT_CONTEXT_FLAG_FROM_QUEUE;
    }
    if (live) {
        header |= EVENT_HEADER_FLAG_LIVE;
        mirror |= EVENT_CONTEXT_FLAG_LIVE;
    }
    context->flags = (context->flags & ~DISPATCH_FLAGS) | mirror;
    EvtDispatch(&context->dispatcher, id, header, bytes, data, param);
    context->flags = (context->flags & ~DISPATCH_FLAGS) | saved;
}

static void ProcessQueue(EventContext* context, EvtQueue* queue) {
    EvtQueueReader reader;
    EvtQueueBeginRead(queue, &reader);
    EvtQueueEvent event;
    while (EvtQueueReadNext(&reader, &event))
        ContextDispatch(context, event.id, event.bytes, event.data, true, event.live);
    EvtQueueEndRead(&reader);
}

// Replays recorded events up to and including the next frame.
static void ReplayPass(EventContext* context) {
    EvtQueueReader reader;
    EvtQueueBeginRead(&context->replayQueue, &reader);
    EvtQueueEvent event;
    while (EvtQueueReadNext(&reader, &event)) {
        switch (event.id) {
            case EVENT_TICK:
                context->flags &= ~EVENT_CONTEXT_FLAG_WAIT_REAL_TIME;
                ContextDispatch(context, event.id, event.bytes, event.data, true, event.live);
                continue;
            case EVENT_FRAME:
                // Input and posts arriving now are handled before the recorded frame.
                ProcessQueue(context, &context->liveQueue);
                if (context->flags & EVENT_CONTEXT_FLAG_QUIT_SEEN) {
                    EvtQueueUnread(&reader);
                    break;
                }
                ContextDispatch(context, event.id, event.bytes, event.data, true, event.live);
                break;
            case EVENT_QUIT:
            case EVENT_CREATE:
            case EVENT_PLAYBACK_END:
                continue;
            case EVENT_SIGNAL: {
                uint32_t signal = EventGetU32(event.data, 0);
                SetAwaitedSignal(context, signal);
                if (!SignalRaised(context, signal)) {
                    EvtQueueUnread(&reader);
                    break;
                }
                SetAwaitedSignal(context, 0);
                ContextDispatch(context, event.id, event.bytes, event.data, true, event.live);
                continue;
            }
            default:
                ContextDispatch(context, event.id, event.bytes, event.data, true, event.live);
                continue;
        }
        break;
    }
    EvtQueueEndRead(&reader);
}

// The time-set of a playback context that goes on live after its recording.
static void RaiseTimeSet(EventContext* context, bool live) {
    uint8_t head[EVENT_TIME_SET_HEAD_BYTES] = {};
    uint64_t time = ExeTimeGetSystemTime();
    memcpy(head, &time, 8);
    memcpy(head + 8, &context->lastPumpTime, 4);
    ContextDispatch(context, EVENT_TIME_SET, sizeof(head), head, false, live);
}

static void EndContext(EventContext* context) {
    while (EventContext* child = context->children.Head())
        EndContext(child);
    if ((context->kind & EVENT_CONTEXT_FLAG_INTERACTIVE) && context->recordFile[0])
        EvtRecWriteFile(&context->fileBuffer, context->recordFile);
    PropContextDestroy(context->property);
}

// One pump; false when the context has ended.
static bool EventPump(EventContext* context, uint32_t now) {
    if ((int32_t)(now - context->periodStart) > (int32_t)context->period) {
        context->load = (float)OsTimeCounterToUs(context->busyTicks) / (float)context->period;
        context->lastBusyTicks = context->busyTicks;
        context->lastPumps = context->pumps;
        context->busyTicks = 0;
        context->pumps = 0;
        context->periodStart = now;
    }
    ++context->pumps;
    uint64_t pumpStart = OsTimeGetCounter();

    int32_t delta = (int32_t)(now - context->lastPumpTime);
    uint32_t elapsed = delta <= 0 ? 0 : (uint32_t)delta;
    if (elapsed > EVENT_LONGEST_WAIT_MS)
        elapsed = EVENT_LONGEST_WAIT_MS;
    context->lastPumpTime = now;
    PropContextSet(context->property);

    if (context->kind & EVENT_CONTEXT_FLAG_INTERACTIVE)
        EventOsPoll(&context->liveQueue);
    bool live = !(context->kind & EVENT_CONTEXT_FLAG_PLAYBACK);

    if (s_quit.load()) {
        ContextDispatch(context, EVENT_QUIT, 0, nullptr, false, live);
    } else if (context->source || !EvtQueueIsEmpty(&context->replayQueue)) {
        ReplayPass(context);
        if (context->source && !context->source->Supply(EvtQueuePendingBytes(&context->replayQueue))) {
            delete context->source;
            context->source = nullptr;
        }
    } else {
        if (context->kind & EVENT_CONTEXT_FLAG_PLAYBACK) {
            if (context->flags & EVENT_CONTEXT_FLAG_QUIT_AT_END) {
                ContextDispatch(context, EVENT_QUIT, 0, nullptr, false, live);
            } else {
                if (!(context->flags & EVENT_CONTEXT_FLAG_TIME_SET))
                    RaiseTimeSet(context, live);
                if (!(context->flags & EVENT_CONTEXT_FLAG_PLAYBACK_END))
                    ContextDispatch(context, EVENT_PLAYBACK_END, 0, nullptr, false, live);
            }
        }
        if (context->flags & EVENT_CONTEXT_FLAG_QUIT_SEEN) {
            // The recording has ended the playback: nothing more this pump.
        } else if (!(context->flags & EVENT_CONTEXT_FLAG_TIME_SET)) {
            ProcessQueue(context, &context->liveQueue);
        } else {
            ContextDispatch(context, EVENT_TICK, sizeof(elapsed), &elapsed, false, live);
            ProcessQueue(context, &context->liveQueue);
            if (!(context->flags & EVENT_CONTEXT_FLAG_QUIT_SEEN)) {
                EvtTimerRun(&context->timers, context->contextTime);
                context->longestWait = EVENT_LONGEST_WAIT_MS;
                ContextDispatch(context, EVENT_FRAME, sizeof(elapsed), &elapsed, false, live);
                RecordAndForward(context, EVENT_FRAME_REPORT, sizeof(context->frameReport), context->frameReport, live);
            }
        }
    }

    if (context->stream)
        EvtRecFlush(&context->streamBuffer, context->stream);
    for (EventContext* child = context->children.Head(); child; child = context->children.Next(child)) {
        PropContextSet(child->property);
        ProcessQueue(child, &child->liveQueue);
    }
    PropContextSet(context->property);

    if (!(context->flags & EVENT_CONTEXT_FLAG_QUIT_SEEN)) {
        context->busyTicks += OsTimeGetCounter() - pumpStart;
        return true;
    }
    EndContext(context);
    return false;
}

// Microseconds of the frame period still to go; negative when the frame is late.
static int64_t FrameRemainingUs(const EventContext* context, uint32_t periodUs) {
    uint64_t ticks = OsTimeGetCounter() - context->frameStart;
    // Past a second every frame period is over; the conversion keeps only 32 bits.
    int64_t elapsedUs = ticks >= OsTimeGetCounterFrequency() ? 1000000 : (int64_t)OsTimeCounterToUs(ticks);
    return (int64_t)periodUs - elapsedUs;
}

static uint32_t Max(uint32_t a, uint32_t b) {
    return a > b ? a : b;
}

// With s_lock held, after a pump that left the context alive.
static uint32_t NextDue(EventContext* context, bool interactive, int64_t remainingUs) {
    uint32_t last = context->lastPumpTime;
    if (interactive)
        return last + (remainingUs > 0 ? (uint32_t)(remainingUs / 1000) : 0);
    if (s_quit.load())
        return last;
    if (context->flags & EVENT_CONTEXT_FLAG_WAIT_REAL_TIME)
        return last + Max(context->longestWait, context->wakeDelay);
    if (SignalAwaitedNotRaised(context))
        return last + EVENT_LONGEST_WAIT_MS;
    if (!EvtQueueIsEmpty(&context->replayQueue))
        return last + context->wakeDelay;
    if (context->source)
        return last + EVENT_LONGEST_WAIT_MS;
    if (!EvtQueueIsEmpty(&context->liveQueue))
        return last + context->wakeDelay;
    uint32_t timerDue;
    if (EvtTimerGetFirstDue(&context->timers, &timerDue) &&
        (int32_t)(timerDue - context->contextTime) < (int32_t)context->longestWait)
        return last + (timerDue - context->contextTime);
    return last + Max(context->longestWait, context->wakeDelay);
}

unsigned EventRunContexts(unsigned now, unsigned worker) {
    uint32_t pass = s_sequence.fetch_add(1);
    unsigned sleep = IO_INFINITE;
    bool knowNextDue = false;
    uint32_t nextDue = 0;
    bool isInteractive = false;
    {
        std::unique_lock<std::mutex> lock(s_lock);
        ContextQueue& contexts = Contexts();
        while (EventContext* context = contexts.Top()) {
            bool interactive = (context->kind & EVENT_CONTEXT_FLAG_INTERACTIVE) != 0;
            if (interactive) {
                if (context->boundWorker && context->boundWorker != worker) {
                    sleep = 1;
                    break;
                }
                context->boundWorker = worker;
                isInteractive = true;
                sleep = 0;
            } else {
                now = TimeGetSystemMs();
            }

            uint32_t due = context->schedule.m_time;
            bool ready = (int32_t)(pass - context->schedule.m_seq) > 0 && (int32_t)(now - due) >= 0;
            if (!ready) {
                if ((int32_t)(due - now) > 0) {
                    if (interactive) {
                        sleep = s_framePeriodUs ? due - now : 0;
                    } else {
                        // Other contexts are looked at again within 16 ms.
                        sleep = due - now;
                        knowNextDue = true;
                        nextDue = due;
                    }
                } else {
                    sleep = 0;
                }
                break;
            }

            if (interactive && s_framePeriodUs) {
                uint32_t periodUs = s_framePeriodUs;
                int64_t remaining = FrameRemainingUs(context, periodUs);
                if (remaining > SPIN_US) {
                    sleep = 1;
                    break;
                }
                // Only this worker takes the context out of the queue, so it can spin unlocked.
                if (remaining > 0) {
                    lock.unlock();
                    while (remaining > 0)
                        remaining = FrameRemainingUs(context, periodUs);
                    lock.lock();
                }
                context->frameStart = OsTimeGetCounter();
            }

            contexts.Remove(context->schedule.m_index);
            lock.unlock();
            bool alive = EventPump(context, now);
            lock.lock();

            int64_t remaining = 0;
            if (alive) {
                context->schedule.m_seq = s_sequence.fetch_add(1);
                if (interactive && s_framePeriodUs)
                    remaining = FrameRemainingUs(context, s_framePeriodUs);
                context->schedule.m_time = NextDue(context, interactive, remaining);
                contexts.Add(context);
            }
            if (interactive) {
                if (remaining > 0)
                    sleep = (unsigned)(remaining / 1000);
            } else if (EventContext* first = contexts.Top()) {
                knowNextDue = true;
                nextDue = first->schedule.m_time;
            }
        }
    }

    PropContextSet(nullptr);
    if (isInteractive && sleep) {
        IoSleep(sleep > 1 ? 1 : 0);
        sleep = 0;
    }
    if (knowNextDue) {
        if ((int32_t)(nextDue - now) <= 0) {
            sleep = 0;
        } else {
            if (nextDue - now < sleep)
                sleep = nextDue - now;
            if (sleep > MAX_IDLE_WAIT_MS)
                sleep = MAX_IDLE_WAIT_MS;
        }
    }
    ASSERT(!isInteractive || !sleep);
    return sleep;
}

// Creation

EventContext* EventContextCreate(const EventContextParams* params) {
    ASSERT(params);
    uint32_t flags = params->flags;
    ASSERT(params->extraBytes <= 0xFFFF - EVENT_TIME_SET_HEAD_BYTES);
    ASSERT(!params->extraBytes || params->extraData);

    PropContext* previous = PropContextGet();
    unsigned propFlags = (flags & EVENT_CONTEXT_FLAG_INTERACTIVE) ? (unsigned)PROP_CONTEXT_FLAG_INTERACTIVE : 0;
    PropContext* property = PropContextCreate(propFlags);
    ASSERT(property);
    PropContextSet(property);
    EventContext* context = (EventContext*)PropGetSlot(PROP_SLOT_EVENT);
    ASSERT(context);

    context->longestWait = EVENT_LONGEST_WAIT_MS;
    context->wakeDelay = 0;
    context->flags = context->kind = flags;
    if (flags & EVENT_CONTEXT_FLAG_INTERACTIVE)
        context->boundWorker = s_testWorker.load();
    context->property = property;
    uint32_t now = TimeGetSystemMs();
    context->lastPumpTime = context->startTime = context->periodStart = now;
    context->mapId = params->mapId;
    EvtQueueInit(&context->liveQueue, !(flags & EVENT_CONTEXT_FLAG_PLAYBACK));
    {
        std::lock_guard<std::mutex> guard(s_lock);
        ScheduleLocked(context, now);
    }

    if (params->recordFile && params->recordFile[0]) {
        StrCopy(context->recordFile, params->recordFile, EVENT_RECORD_NAME_CHARS);
        context->fileBuffer.limit = EVT_REC_FILE_LIMIT;
    }
    if (params->source) {
        context->source = params->source;
        context->source->Attach(context);
    }
    if (params->stream) {
        context->stream = params->stream;
        context->stream->Attach(context);
    }
    if (params->createHandler) {
        EvtDispatchSetHandler(&context->dispatcher, EVENT_CREATE, params->createHandler, 0);
        ContextDispatch(context, EVENT_CREATE, sizeof(params->createArg), &params->createArg, false, true);
    }
    if (params->timeSetHandler)
        EvtDispatchSetHandler(&context->dispatcher, EVENT_TIME_SET, params->timeSetHandler, 0);
    if (!(flags & EVENT_CONTEXT_FLAG_PLAYBACK)) {
        uint8_t head[EVENT_TIME_SET_HEAD_BYTES];
        uint64_t time = ExeTimeGetSystemTime();
        memcpy(head, &time, 8);
        memcpy(head + 8, &context->lastPumpTime, 4);
        memcpy(head + 12, &params->extraBytes, 4);
        bool queued = EvtQueuePushMarked(&context->liveQueue, EVENT_TIME_SET, sizeof(head), head, params->extraBytes,
                                         params->extraData);
        ASSERT(queued);
    }
    PropContextSet(previous);

    {
        std::lock_guard<std::mutex> guard(s_lock);
        if (!s_quit.load()) {
            Contexts().Add(context);
            return context;
        }
    }
    PropContextDestroy(property);
    PropContextSet(previous);
    return nullptr;
}

EventContext* EventCreateAppContext(EventHandler timeSetHandler, uint32_t extraBytes, const void* extraData,
                                    const char16_t* recordFile) {
    ASSERT(PropIsDefault());
    ASSERT(timeSetHandler);
    EventContextParams params = {};
    params.flags = EVENT_CONTEXT_FLAG_INTERACTIVE;
    params.timeSetHandler = timeSetHandler;
    params.extraBytes = extraBytes;
    params.extraData = extraData;
    params.recordFile = recordFile;
    return EventContextCreate(&params);
}

EventContext* EventCreatePlaybackContext(EventHandler timeSetHandler, const char16_t* file) {
    ASSERT(timeSetHandler);
    ASSERT(file);
    EventContextParams params = {};
    params.flags = EVENT_CONTEXT_FLAG_INTERACTIVE | EVENT_CONTEXT_FLAG_PLAYBACK | EVENT_CONTEXT_FLAG_QUIT_AT_END;
    params.timeSetHandler = timeSetHandler;
    params.source = EvtFileCreate(file);
    return EventContextCreate(&params);
}

EventContext* EventContextGetActive() {
    ASSERT(!PropIsDefault());
    return (EventContext*)PropGetSlot(PROP_SLOT_EVENT);
}

static EventContext* GetCurrent() {
    EventContext* context = EventContextGetActive();
    ASSERT(context);
    return context;
}

bool EventIsPlayback() {
    EventContext* context = (EventContext*)PropGetSlot(PROP_SLOT_EVENT);
    return context && (context->kind & EVENT_CONTEXT_FLAG_PLAYBACK);
}

uint32_t EventContextGetFlags(const EventContext* context) {
    return context->flags;
}

float EventContextGetLoad(const EventContext* context) {
    return context->load;
}

void EventContextGetQueueBytes(EventContext* context, EventQueueBytes* bytes) {
    bytes->pending = EvtQueuePendingBytes(&context->liveQueue);
    bytes->blocks = EvtQueueBlockBytes(&context->liveQueue, &bytes->peakBlocks);
}

unsigned EventWriteCrashContext(char* text, unsigned bytes) {
    EventContext* context = (EventContext*)PropGetSlot(PROP_SLOT_EVENT);
    if (!context || !(context->kind & EVENT_CONTEXT_FLAG_INTERACTIVE))
        return 0;
    // Runs inside the fatal-signal report: no log and no locks here.
    uint32_t seconds = (context->lastPumpTime - context->startTime) / 1000;
    unsigned used = StrPrintfA(text, bytes, "MapId: %u\r\nFlags: 0x%x\r\nElapsedTime: %02u:%02u:%02u\r\n",
                               context->mapId, context->flags, seconds / 3600, seconds / 60 % 60, seconds % 60);
    // The record write makes system calls only; its line goes to the report, not the log.
    if (context->recordFile[0] && used < bytes && EvtRecWriteFile(&context->fileBuffer, context->recordFile))
        used += StrPrintfA(text + used, bytes - used, "Saved game record '%S'\r\n", context->recordFile);
    return used;
}

void IEventContextSetFlags(EventContext* context, uint32_t flags) {
    context->flags |= flags;
}

// Control

void EventSetFrameRate(unsigned fps) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_frameRate = fps;
    s_framePeriodUs = fps ? 1000000 / fps : 0;
}

void EventSetMapId(uint32_t id) {
    GetCurrent()->mapId = id;
}

void EventQuit() {
    if (EventIsPlayback())
        return;
    std::lock_guard<std::mutex> guard(s_lock);
    s_quit.store(true);
    if (!s_count)
        IoQuit();
    else
        RescheduleAll(TimeGetSystemMs());
}

void EventContextQuit() {
    EventContext* context = GetCurrent();
    EvtQueuePushMarked(&context->liveQueue, EVENT_QUIT, 0, nullptr);
    ScheduleNow(context);
}

void EventSignal(EventContext* context, unsigned signal) {
    ASSERT(context);
    uint32_t kind = context->kind;
    if (!(kind & EVENT_CONTEXT_FLAG_PLAYBACK)) {
        uint32_t value = signal;
        if (kind & EVENT_CONTEXT_FLAG_INTERACTIVE) {
            EvtQueuePushMarked(&context->liveQueue, EVENT_SIGNAL, sizeof(value), &value);
            return;
        }
        // As for posts: the wake-up is set before the context can end.
        std::lock_guard<std::mutex> guard(s_lock);
        if (EvtQueuePushMarked(&context->liveQueue, EVENT_SIGNAL, sizeof(value), &value))
            ScheduleLocked(context, TimeGetSystemMs() + context->wakeDelay);
        return;
    }
    // The replay may see the signal and end at once: it cannot be freed before its
    // wake-up is set while the module lock is held.
    std::lock_guard<std::mutex> guard(s_lock);
    bool awaited;
    {
        std::lock_guard<std::mutex> signalGuard(context->lock);
        unsigned words = signal / 32 + 1;
        if (context->signals.Count() < words)
            context->signals.SetCountZero(words);
        context->signals[signal / 32] |= 1u << (signal % 32);
        awaited = context->awaitedSignal == signal;
    }
    if (awaited)
        ScheduleLocked(context, TimeGetSystemMs() + context->wakeDelay);
}

void IEventTestSetWorker(unsigned worker) {
    s_testWorker.store(worker);
}

void EventSetFreeHook(void (*hook)()) {
    std::lock_guard<std::mutex> guard(s_lock);
    s_freeHook = hook;
}

// Posting

bool EventPost(EventContext* context, uintptr_t target, uint32_t messageId, const void* data, unsigned bytes) {
    ASSERT(context);
    uint32_t kind = context->kind;
    if ((kind & EVENT_CONTEXT_FLAG_PLAYBACK) && !target)
        return true;
    if (kind & EVENT_CONTEXT_FLAG_INTERACTIVE)
        return EvtQueuePostMessage(&context->liveQueue, messageId, target, data, bytes);
    // Held from the post to the wake-up: a context that reads the post and ends meanwhile
    // cannot be freed before its wake-up is set.
    std::lock_guard<std::mutex> guard(s_lock);
    if (!EvtQueuePostMessage(&context->liveQueue, messageId, target, data, bytes))
        return false;
    ScheduleLocked(context, TimeGetSystemMs() + context->wakeDelay);
    return true;
}

bool EventPostStream(EventContext* context, const void* data, unsigned* bytes) {
    ASSERT(context);
    ASSERT(bytes);
    const uint8_t* start = (const uint8_t*)data;
    const uint8_t* cursor = start;
    const uint8_t* end = start + *bytes;
    EvtRecEvent event;
    unsigned status;
    // Records after a recorded quit are refused by the closed queue and dropped.
    while ((status = EvtRecParseNext(&cursor, end, &event)) == EVT_REC_PARSE_OK)
        EvtQueuePush(&context->replayQueue, event.id, event.bytes, event.data, 0, nullptr, event.live);
    *bytes = (unsigned)(cursor - start);
    return status != EVT_REC_PARSE_INVALID;
}

// Handlers and timers

void EventSetHandler(unsigned id, EventHandler handler, int priority) {
    EvtDispatchSetHandler(&GetCurrent()->dispatcher, id, handler, priority);
}

void EventRemoveHandler(unsigned id, EventHandler handler) {
    EvtDispatchRemoveHandler(&GetCurrent()->dispatcher, id, handler);
}

void EventSetTimer(float seconds, EventHandler handler, uintptr_t param) {
    EventContext* context = GetCurrent();
    ASSERT(handler);
    EvtTimerSet(&context->timers, context->contextTime, seconds, handler, param);
    if (context->kind & (EVENT_CONTEXT_FLAG_INTERACTIVE | EVENT_CONTEXT_FLAG_PLAYBACK))
        return;
    uint32_t first;
    EvtTimerGetFirstDue(&context->timers, &first);
    uint32_t due = context->lastPumpTime + (first - context->contextTime);
    std::lock_guard<std::mutex> guard(s_lock);
    if ((int32_t)(due - context->schedule.m_time) < 0) {
        context->schedule.m_time = due;
        Reposition(context);
    }
}

void EventKillTimer(EventHandler handler, uintptr_t param) {
    EvtTimerKill(&GetCurrent()->timers, handler, param);
}
