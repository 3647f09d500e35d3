#include "Client/AgentView/AvCharAction.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvTrigger.h"

#include <math.h>
#include <string.h>

using IAgentView::ActionChar;

static TList<ActionChar> s_actions{&ActionChar::sequenceLink};
static int32_t s_markerCode;
static uint32_t s_markerAgent;
static bool s_skillTargetMark;
static float s_pendingWarmup = INFINITY;
static unsigned s_holdDepth;

constexpr double AV_ACTION_STALE_AGE = 5;
constexpr double AV_ACTION_STALE_AFTER = 30;

// Codes whose effects wait for the action: the hits, ends, launches and impact markers.
static bool Marks(int32_t code) {
    switch (code) {
    case IAgentView::ACTION_ATTACK_IMPACT:
    case IAgentView::ACTION_ATTACK_END:
    case IAgentView::ACTION_LAUNCH:
    case IAgentView::ACTION_MARKER:
    case IAgentView::ACTION_SKILL_HIT:
    case IAgentView::ACTION_SKILL_END:
    case IAgentView::ACTION_SKILL_EXECUTED:
        return true;
    }
    return false;
}

// Codes that leave the marker as it was.
static bool KeepsMarker(int32_t code) {
    return code == IAgentView::ACTION_STOP || code == IAgentView::ACTION_INTERRUPTED ||
           code == IAgentView::ACTION_SKILL_CANCELLED || code == IAgentView::ACTION_SET_WARMUP_TIME;
}

static ActionChar* NewAction(int32_t code, uint32_t agent) {
    ActionChar* action = AvActionAlloc();
    action->code = code;
    action->agent = agent;
    action->time = AvTriggerGetClock();
    memset(action->args, 0, sizeof(action->args));
    action->call = nullptr;
    s_actions.Link(action);
    return action;
}

ActionChar* ActionCreate(CCharView* view, int32_t code) {
    ActionChar* action = NewAction(code, view->m_agentId);
    view->m_actionQueue.Link(action);
    if (Marks(code)) {
        s_markerCode = code;
        s_markerAgent = view->m_agentId;
    } else if (!KeepsMarker(code)) {
        s_markerAgent = 0;
    }
    if (code == IAgentView::ACTION_ATTACK_START || code == IAgentView::ACTION_SKILL_WARMUP) {
        action->args[3] = s_skillTargetMark;
        s_skillTargetMark = false;
    }
    return action;
}

static void RunDeferredCalls() {
    if (s_holdDepth)
        return;
    while (ActionChar* head = s_actions.Head()) {
        if (head->code != IAgentView::ACTION_DEFERRED_CALL)
            return;
        s_actions.Unlink(head);
        IAgentView::DeferredCall call = head->call;
        AvActionFree(head);
        call();
    }
}

static void Release(ActionChar* action) {
    // Their effects stay queued on their views, shown in turn.
    while (IAgentView::EffectChar* effect = action->effects.Head()) {
        action->effects.Unlink(effect);
        effect->action = nullptr;
    }
    action->queueLink.Unlink();
    action->sequenceLink.Unlink();
    AvActionFree(action);
}

void ActionFree(CCharView*, ActionChar* action) {
    Release(action);
    RunDeferredCalls();
}

// What the view keeps of an action until the character animations show it.
static void Handle(CCharView* view, ActionChar* action) {
    const uintptr_t* a = action->args;
    switch (action->code) {
    case IAgentView::ACTION_EQUIP:
    case IAgentView::ACTION_HIDE_WEAPON: {
        uintptr_t hand = a[0];
        // Other values name a composite slot, which the character's model empties.
        if (hand < 2)
            view->m_weaponItem[hand] = action->code == IAgentView::ACTION_EQUIP ? (uint32_t)a[1] : AV_CHAR_NO_ITEM;
        break;
    }
    case IAgentView::ACTION_SKILL_WARMUP:
        view->m_skillId = (uint16_t)a[2];
        break;
    case IAgentView::ACTION_SKILL_ACTIVATE:
        view->m_skillId = (uint16_t)a[1];
        break;
    case IAgentView::ACTION_STOP:
    case IAgentView::ACTION_INTERRUPTED:
    case IAgentView::ACTION_SKILL_CANCELLED:
    case IAgentView::ACTION_SKILL_END:
        view->m_skillId = 0;
        break;
    case IAgentView::ACTION_SET_WARMUP_TIME: {
        uint32_t bits = (uint32_t)a[0];
        memcpy(&s_pendingWarmup, &bits, sizeof(s_pendingWarmup));
        break;
    }
    default:
        break;
    }
}

// Shows the head actions in order, each releasing the effects that waited for it.
static void Dispatch(CCharView* view) {
    while (ActionChar* action = view->m_actionQueue.Head()) {
        Handle(view, action);
        EffectShowForAction(action);
        ActionFree(view, action);
    }
}

void ActionQueueService(CCharView* view) {
    Dispatch(view);
}

void ActionQueueFlush(CCharView* view) {
    Dispatch(view);
}

void ActionFreeAll(CCharView* view) {
    while (ActionChar* action = view->m_actionQueue.Head())
        Release(action);
    RunDeferredCalls();
}

void ActionHoldDeferredCalls() {
    ++s_holdDepth;
}

void ActionReleaseDeferredCalls() {
    ASSERT_MSG(s_holdDepth, "s_holdDepth");
    if (!--s_holdDepth)
        RunDeferredCalls();
}

void ActionPostDeferredCall(IAgentView::DeferredCall call) {
    if (!s_actions.Head() && !s_holdDepth) {
        call();
        return;
    }
    NewAction(IAgentView::ACTION_DEFERRED_CALL, 0)->call = call;
}

bool ActionIsStale() {
    ActionChar* oldest = s_actions.Head();
    double now = AvTriggerGetClock();
    return oldest && now > AV_ACTION_STALE_AFTER && now - oldest->time > AV_ACTION_STALE_AGE;
}

void ActionGetMarker(int32_t* code, uint32_t* agent) {
    *code = s_markerCode;
    *agent = s_markerAgent;
}

void ActionClearMarker() {
    s_markerCode = 0;
    s_markerAgent = 0;
    s_skillTargetMark = false;
    s_pendingWarmup = INFINITY;
}

void ActionMarkSkillTarget() {
    s_skillTargetMark = true;
}

float ActionGetPendingWarmup() {
    return s_pendingWarmup;
}

unsigned ActionCount(const CCharView* view) {
    unsigned count = 0;
    for (ActionChar* a = view->m_actionQueue.Head(); a; a = view->m_actionQueue.Next(a))
        ++count;
    return count;
}

void ActionShutdown() {
    // Deferred calls left are dropped with the map.
    // Views still registered keep their effects, untied, for their removal's flush.
    while (ActionChar* action = s_actions.Head())
        Release(action);
}
