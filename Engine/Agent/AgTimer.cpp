#include "Engine/Agent/AgTimer.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/AgNotify.h"

AgTimerNode::~AgTimerNode() {
    AgTimerNodeUnlink(this);
}

void CAgTimer::Insert(AgTimerNode* timer) {
    ASSERT_MSG(!timer->IsLinked(), "!priority->IsLinked()");
    ASSERT_MSG((int)(timer->GetTargetMs() - m_time) >= 0, "(int)(timer->GetTargetMs() - m_time) >= 0");
    ASSERT_MSG(!m_errorRepsAtTime || ((int)(timer->GetTargetMs() - m_time) > 0),
               "!m_errorRepsAtTime || ((int)(timer->GetTargetMs() - m_time) > 0)");
    m_queue.Add(timer);
}

void CAgTimer::Rearm(AgTimerNode* timer, uint32_t time) {
    if (!timer->IsLinked()) {
        timer->m_priority.m_time = time;
        Insert(timer);
        return;
    }
    ASSERT(timer->m_priority.m_queue == &m_queue);
    ASSERT_MSG((int)(time - m_time) >= 0, "(int)(timer->GetTargetMs() - m_time) >= 0");
    ASSERT_MSG(!m_errorRepsAtTime || ((int)(time - m_time) > 0),
               "!m_errorRepsAtTime || ((int)(timer->GetTargetMs() - m_time) > 0)");
    timer->m_priority.m_time = time;
    m_queue.Reposition(timer->m_priority.m_index);
}

void CAgTimer::SetTime(uint32_t time) {
    // A common shift keeps the heap's order.
    uint32_t shift = time - m_time;
    for (unsigned i = 0; i < m_queue.Count(); ++i)
        m_queue[i]->m_priority.m_time += shift;
    m_time = time;
}

// Every node still due at the clock moves a millisecond on, so one crowded millisecond
// cannot stall the world.
static void DeferDue(CAgTimer* timer) {
    AgTimerNode* due[64];
    for (;;) {
        unsigned count = 0;
        AgTimerNode* top;
        while (count < 64 && (top = timer->Top()) && top->GetTargetMs() == timer->m_time) {
            AgPriQRemove(&timer->m_queue, top->m_priority.m_index);
            due[count++] = top;
        }
        for (unsigned i = 0; i < count; ++i) {
            due[i]->m_priority.m_time = timer->m_time + 1;
            timer->m_queue.Add(due[i]);
        }
        if (count < 64)
            return;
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
        AgTimerNode* top = m_queue.Top();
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
    AgTimerNode* top = m_queue.Top();
    if (!top)
        return AG_TIMER_NONE;
    uint32_t delay = top->GetTargetMs() - m_time;
    ASSERT(delay);
    return delay;
}

void AgPriQRemove(AgPriQ* queue, unsigned index) {
    queue->Remove(index);
}

void AgTimerNodeUnlink(AgTimerNode* node) {
    if (node->IsLinked())
        AgPriQRemove((AgPriQ*)node->m_priority.m_queue, node->m_priority.m_index);
}

// The world whose queue holds the node, or null.
static CAgTimer* OwnerOf(const AgTimerNode* node) {
    AgentContext* context = IAgentGetContext();
    for (AgentWorld& world : context->world)
        if (node->m_priority.m_queue == &world.timerQueue.m_queue)
            return &world.timerQueue;
    ASSERT(!node->IsLinked());
    return nullptr;
}

static void SetTimerMs(AgTimerNode* node, uint32_t time, uint32_t world) {
    CAgTimer* timer = OwnerOf(node);
    (timer ? timer : &IAgentGetContext()->world[world].timerQueue)->Rearm(node, time);
}

void AgAgentSetTimerMs(AgTimerNode* node, uint32_t time) {
    SetTimerMs(node, time, WORLD_SYNC);
}

void AgAgentSetClientTimerMs(AgTimerNode* node, uint32_t time) {
    SetTimerMs(node, time, WORLD_CLIENT);
}
