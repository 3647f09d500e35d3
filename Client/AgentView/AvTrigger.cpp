#include "Client/AgentView/AvTrigger.h"

#include "Base/Rtl/Log.h"
#include "Base/Rtl/Pool.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvManager.h"

#include <new>

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

static double s_clock;
static TPriQ<CTrigger, IAgentView::TriggerTime> s_queue{&CTrigger::priority};
static Pool s_triggerPool;
static Pool s_actionPool;
static Pool s_effectPool;
static unsigned s_actionsOut;
static unsigned s_effectsOut;
// Set when the pools were shut down with records out: the last one back frees its pool.
static bool s_poolsClosing;

void AvTriggerResetClock() {
    s_clock = 0;
}

double AvTriggerGetClock() {
    return s_clock;
}

unsigned AvTriggerGetCount() {
    return s_queue.Count();
}

static CTrigger* Create(int32_t type, float delay, uintptr_t param1, uintptr_t param2, uint32_t agent,
                        IAgentView::TriggerCallback callback) {
    CTrigger* trigger = new (PoolAlloc(&s_triggerPool, sizeof(CTrigger), "IAgentView::CTrigger")) CTrigger;
    trigger->priority.m_time = s_clock + delay;
    trigger->agent = agent;
    trigger->fired = false;
    trigger->type = type;
    trigger->callback = callback;
    trigger->param1 = param1;
    trigger->param2 = param2;
    s_queue.Add(trigger);
    return trigger;
}

CTrigger* AvTriggerCreateForAgent(int32_t type, float delay, uintptr_t param1, uintptr_t param2, uint32_t agent) {
    return Create(type, delay, param1, param2, agent, nullptr);
}

CTrigger* AvTriggerCreateWithCallback(int32_t type, float delay, uintptr_t param1, uintptr_t param2,
                                      IAgentView::TriggerCallback callback) {
    return Create(type, delay, param1, param2, 0, callback);
}

void AvTriggerDetach(CTrigger* trigger) {
    if (trigger->priority.IsLinked())
        s_queue.Remove(trigger->priority.m_index);
    trigger->ownerLink.Unlink();
}

static void Destroy(CTrigger* trigger) {
    AvTriggerDetach(trigger);
    // The receiver took the actions it wanted; the rest stay with their other lists.
    trigger->actions.UnlinkAll();
    trigger->~CTrigger();
    PoolFree(&s_triggerPool, trigger);
}

void AvTriggerFire(CTrigger* trigger) {
    trigger->fired = true;
    if (trigger->agent) {
        // A view gone since the trigger was made gets nothing.
        if (CAgentView* view = ManagerFindAgent(trigger->agent))
            view->OnTrigger(trigger);
    } else if (trigger->callback) {
        trigger->callback(trigger);
    }
    Destroy(trigger);
}

void AvTriggerCancel(CTrigger* trigger) {
    if (trigger->fired) {
        AvTriggerDetach(trigger);
        return;
    }
    Destroy(trigger);
}

void AvTriggerTick(float dt) {
    s_clock += dt;
    // The earliest is looked up after every firing: receivers add and cancel triggers.
    while (CTrigger* top = s_queue.Top()) {
        if (top->priority.m_time > s_clock)
            break;
        AvTriggerFire(top);
    }
}

void AvTriggerShutdown() {
    while (CTrigger* top = s_queue.Top())
        Destroy(top);
    PoolFreeAll(&s_triggerPool);
    s_queue.Clear();
}

ActionChar* AvActionAlloc() {
    ++s_actionsOut;
    return new (PoolAlloc(&s_actionPool, sizeof(ActionChar), "IAgentView::ActionChar")) ActionChar;
}

void AvActionFree(ActionChar* action) {
    action->effects.UnlinkAll();
    action->queueLink.Unlink();
    action->sequenceLink.Unlink();
    action->triggerLink.Unlink();
    action->~ActionChar();
    PoolFree(&s_actionPool, action);
    if (!--s_actionsOut && s_poolsClosing)
        PoolFreeAll(&s_actionPool);
}

EffectChar* AvEffectAlloc() {
    ++s_effectsOut;
    return new (PoolAlloc(&s_effectPool, sizeof(EffectChar), "IAgentView::EffectChar")) EffectChar;
}

void AvEffectFree(EffectChar* effect) {
    effect->queueLink.Unlink();
    effect->effectLink.Unlink();
    effect->~EffectChar();
    PoolFree(&s_effectPool, effect);
    if (!--s_effectsOut && s_poolsClosing)
        PoolFreeAll(&s_effectPool);
}

void AvRecordPoolsShutdown() {
    if (s_actionsOut || s_effectsOut)
        LogWrite(LOG_TYPE_ERROR, "Agent view records still out at shutdown: %u actions, %u effects", s_actionsOut,
                 s_effectsOut);
    if (!s_actionsOut)
        PoolFreeAll(&s_actionPool);
    if (!s_effectsOut)
        PoolFreeAll(&s_effectPool);
    s_poolsClosing = s_actionsOut || s_effectsOut;
}
