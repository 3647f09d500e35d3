#include "Engine/Agent/AgTimer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/AgNotify.h"

AgTimerNode::~AgTimerNode() {
    AgTimerNodeUnlink(this);
}

// Earlier by the sign of the difference, then the smaller tie-break.
static bool Precedes(const AgTimerEntry& a, const AgTimerEntry& b) {
    if (a.targetMs != b.targetMs)
        return (int)(a.targetMs - b.targetMs) < 0;
    return a.tieBreak < b.tieBreak;
}

CAgTimer::~CAgTimer() {
    for (unsigned i = 0; i < m_heap.Count(); ++i) {
        m_heap[i].node->m_queue = nullptr;
        m_heap[i].node->m_index = 0;
    }
}

void CAgTimer::Place(const AgTimerEntry& entry, unsigned index) {
    m_heap.Ptr()[index] = entry;
    entry.node->m_queue = this;
    entry.node->m_index = index;
}

unsigned CAgTimer::SiftUp(const AgTimerEntry& entry, unsigned index) {
    const AgTimerEntry* heap = m_heap.Ptr();
    while (index) {
        unsigned parent = (index - 1) / 2;
        if (!Precedes(entry, heap[parent]))
            break;
        Place(heap[parent], index);
        index = parent;
    }
    return index;
}

unsigned CAgTimer::SiftDown(const AgTimerEntry& entry, unsigned index) {
    unsigned count = m_heap.Count();
    const AgTimerEntry* heap = m_heap.Ptr();
    for (;;) {
        unsigned child = 2 * index + 1;
        if (child >= count)
            break;
        if (child + 1 < count && Precedes(heap[child + 1], heap[child]))
            ++child;
        if (Precedes(entry, heap[child]))
            break;
        Place(heap[child], index);
        index = child;
    }
    return index;
}

void CAgTimer::Reposition(unsigned index) {
    AgTimerEntry entry = m_heap[index];
    unsigned up = SiftUp(entry, index);
    Place(entry, up != index ? up : SiftDown(entry, index));
}

void CAgTimer::CheckTarget(uint32_t time) const {
    ASSERT_MSG((int)(time - m_time) >= 0, "(int)(timer->GetTargetMs() - m_time) >= 0");
    ASSERT_MSG(!m_errorRepsAtTime || ((int)(time - m_time) > 0),
               "!m_errorRepsAtTime || ((int)(timer->GetTargetMs() - m_time) > 0)");
}

void CAgTimer::Insert(AgTimerNode* timer) {
    ASSERT_MSG(!timer->IsLinked(), "!priority->IsLinked()");
    CheckTarget(timer->m_targetMs);
    AgTimerEntry entry = {timer->m_targetMs, timer->m_tieBreak, timer};
    unsigned index = m_heap.Add(entry);
    Place(entry, SiftUp(entry, index));
}

void CAgTimer::Rearm(AgTimerNode* timer, uint32_t time) {
    if (!timer->IsLinked()) {
        timer->m_targetMs = time;
        Insert(timer);
        return;
    }
    ASSERT(timer->m_queue == this);
    CheckTarget(time);
    timer->m_targetMs = time;
    m_heap[timer->m_index].targetMs = time;
    Reposition(timer->m_index);
}

void CAgTimer::Remove(unsigned index) {
    AgTimerNode* node = m_heap[index].node;
    node->m_queue = nullptr;
    node->m_index = 0;
    AgTimerEntry last = m_heap.Pop();
    if (index == m_heap.Count())
        return;
    m_heap[index] = last;
    Reposition(index);
}

void CAgTimer::SetTime(uint32_t time) {
    // A common shift keeps the heap's order.
    uint32_t shift = time - m_time;
    for (unsigned i = 0; i < m_heap.Count(); ++i) {
        m_heap[i].targetMs += shift;
        m_heap[i].node->m_targetMs += shift;
    }
    m_time = time;
}

// Every node still due at the clock moves a millisecond on, so one crowded millisecond
// cannot stall the world.
static void DeferDue(CAgTimer* timer) {
    while (AgTimerNode* top = timer->Top()) {
        if (top->GetTargetMs() != timer->m_time)
            return;
        timer->Rearm(top, timer->m_time + 1);
    }
}

uint32_t CAgTimer::Advance(uint32_t elapsedMs, CAgNotify* notices) {
    ASSERT((int)elapsedMs >= 0);
    ASSERT(!m_advancing);
    m_advancing = true;
    uint32_t repsAtTime = 0;
    for (;;) {
        if (notices)
            notices->Flush();
        AgTimerNode* top = Top();
        if (!top)
            break;
        uint32_t delay = top->GetTargetMs() - m_time;
        if (!delay) {
            if (++repsAtTime >= AG_TIMER_REPS_MAX) {
                LogWrite(LOG_TYPE_ERROR, "Agent timers: %u callbacks at %u ms, the rest wait 1 ms", repsAtTime - 1,
                         m_time);
                DeferDue(this);
                repsAtTime = 0;
                continue;
            }
            m_errorRepsAtTime = repsAtTime > AG_TIMER_REPS_REFUSE;
            top->OnTimer();
            continue;
        }
        ASSERT((int)delay >= 0);
        if (elapsedMs < delay)
            break;
        m_time += delay;
        elapsedMs -= delay;
        repsAtTime = 1;
        m_errorRepsAtTime = false;
        top->OnTimer();
    }
    m_time += elapsedMs;
    if (elapsedMs)
        m_errorRepsAtTime = false;
    m_advancing = false;
    AgTimerNode* top = Top();
    if (!top)
        return AG_TIMER_NONE;
    uint32_t delay = top->GetTargetMs() - m_time;
    ASSERT(delay);
    return delay;
}

void AgPriQRemove(CAgTimer* queue, unsigned index) {
    queue->Remove(index);
}

void AgTimerNodeUnlink(AgTimerNode* node) {
    if (node->IsLinked())
        AgPriQRemove(node->m_queue, node->m_index);
}

static void SetTimerMs(AgTimerNode* node, uint32_t time, uint32_t world) {
    (node->IsLinked() ? node->m_queue : &IAgentGetContext()->world[world].timerQueue)->Rearm(node, time);
}

void AgAgentSetTimerMs(AgTimerNode* node, uint32_t time) {
    SetTimerMs(node, time, WORLD_SYNC);
}

void AgAgentSetClientTimerMs(AgTimerNode* node, uint32_t time) {
    SetTimerMs(node, time, WORLD_CLIENT);
}
