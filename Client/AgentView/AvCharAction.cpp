#include "Client/AgentView/AvCharAction.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharEmote.h"
#include "Client/AgentView/AvCharAttack.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSelect.h"
#include "Client/AgentView/AvTrigger.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"

#include <math.h>
#include <string.h>

using IAgentView::ActionChar;
using IAgentView::TRIGGER_TYPE_ATTACK_START;
using IAgentView::TRIGGER_TYPE_END;
using IAgentView::TRIGGER_TYPE_HIT;
using IAgentView::TRIGGER_TYPE_PROJECTILE_ARRIVAL;
using IAgentView::TRIGGER_TYPE_PROJECTILE_IN_HAND;
using IAgentView::TRIGGER_TYPE_RELEASE;
using IAgentView::TRIGGER_TYPE_SKILL_START;
using IAgentView::TRIGGER_TYPE_SWING;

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
    action->triggerLink.Unlink();
    AvActionFree(action);
}

void ActionFree(CCharView*, ActionChar* action) {
    Release(action);
    RunDeferredCalls();
}

// The per-code table of how an action rides on the one being shown: bit 0 released through a
// type-6 trigger, bit 1 through a type-7 trigger, bit 2 through a type-8 trigger first, bit 3 an
// attack or skill start.
static uint32_t CodeFlags(int32_t code) {
    switch (code) {
    case IAgentView::ACTION_ATTACK_IMPACT:
    case IAgentView::ACTION_SKILL_HIT:
        return 5;
    case IAgentView::ACTION_ATTACK_END:
    case IAgentView::ACTION_SKILL_END:
        return 2;
    case IAgentView::ACTION_LAUNCH:
    case IAgentView::ACTION_SKILL_EXECUTED:
        return 1;
    case IAgentView::ACTION_ATTACK_START:
    case IAgentView::ACTION_SKILL_WARMUP:
    case IAgentView::ACTION_SKILL_ACTIVATE:
        return 8;
    }
    return 0;
}

static bool IsBlocked(const CCharView* view) {
    return (view->m_play.animFlags & CHAR_ANIM_FLAG_BLOCKED) != 0;
}

static void ClearBlock(CCharView* view) {
    view->m_play.animFlags &= ~CHAR_ANIM_FLAG_BLOCKED;
}

static IAgentView::CTrigger* PendingOrNew(CCharView* view, int32_t type) {
    if (IAgentView::CTrigger* trigger = CharAnimFindPending(view, type))
        return trigger;
    return CharAnimSchedule(view, 0, type, 0, 0);
}

// The action rides on the pending release trigger of its kind (one due at once when none
// waits), sidelined, and the queue waits for it.
static void HandOver(CCharView* view, ActionChar* action) {
    uint32_t flags = CodeFlags(action->code);
    int32_t type = (flags & 1) ? ((flags & 4) ? TRIGGER_TYPE_HIT : TRIGGER_TYPE_RELEASE) : TRIGGER_TYPE_END;
    IAgentView::CTrigger* trigger = PendingOrNew(view, type);
    CharViewEnterAlert(view);
    ASSERT_MSG(action->queueLink.IsLinked(), "action->queueLink.IsLinked()");
    view->m_actionQueue.Unlink(action);
    view->m_play.sideline.Link(action);
    trigger->actions.Link(action);
    view->m_play.animFlags |= CHAR_ANIM_FLAG_BLOCKED;
}

static void ClearSkill(CCharView* view) {
    view->m_skillId = 0;
    view->m_play.attackStreak = 0;
}

// What a stop or an interruption ends: the triggers of the attack shown that hold nothing.
static void StopAttack(CCharView* view) {
    CharViewUnlinkObject(view, CHAR_LINK_HAND_PROJECTILE, 0);
    s_pendingWarmup = INFINITY;
    if (view->m_play.animFlags & CHAR_ANIM_FLAG_ATTACK_PENDING)
        CharAnimCancelKind(view, TRIGGER_TYPE_ATTACK_START);
    static const int32_t TYPES[] = {TRIGGER_TYPE_PROJECTILE_IN_HAND, TRIGGER_TYPE_SWING, TRIGGER_TYPE_HIT,
                                    TRIGGER_TYPE_RELEASE, TRIGGER_TYPE_END};
    for (int32_t type : TYPES)
        CharAnimCancelKind(view, type);
}

static float Float(uintptr_t word) {
    uint32_t bits = (uint32_t)word;
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

// The receivers read the record through the first word.
static void BroadcastSkillEvent(const CCharView* view, uint32_t msgId) {
    AvSkillEventMsg msg = {view->m_agentId, view->m_skillId};
    FrameBroadcastMessage(msgId, (uintptr_t)&msg, 0);
}

static void Interrupted(CCharView* view, bool sound) {
    CharViewPlayInterrupt(view, sound);
    BroadcastSkillEvent(view, UI_MSG_SKILL_INTERRUPTED);
}

// Runs the head action's handler; false when it rode on a trigger (and stays).
static void Handle(CCharView* view, ActionChar* action) {
    const uintptr_t* a = action->args;
    switch (action->code) {
    case IAgentView::ACTION_ATTACK_IMPACT:
    case IAgentView::ACTION_ATTACK_END:
    case IAgentView::ACTION_LAUNCH:
    case IAgentView::ACTION_SKILL_HIT:
    case IAgentView::ACTION_SKILL_END:
    case IAgentView::ACTION_SKILL_EXECUTED:
        HandOver(view, action);
        return;
    case IAgentView::ACTION_MARKER: {
        // A waiting marker holds back neither deferred calls nor the staleness test.
        ASSERT_MSG(action->sequenceLink.IsLinked(), "action->sequenceLink.IsLinked()");
        s_actions.Unlink(action);
        view->m_actionQueue.Unlink(action);
        view->m_play.sideline.Link(action);
        IAgentView::CTrigger* trigger = nullptr;
        for (IAgentView::CTrigger* t = view->m_play.triggers.Head(); t; t = view->m_play.triggers.Next(t))
            if (t->type == TRIGGER_TYPE_PROJECTILE_ARRIVAL && !t->fired && t->param1 == a[0]) {
                trigger = t;
                break;
            }
        if (!trigger)
            trigger = CharAnimSchedule(view, 0, TRIGGER_TYPE_PROJECTILE_ARRIVAL, a[0], 0);
        trigger->actions.Link(action);
        // Running the deferred calls the marker no longer holds back.
        RunDeferredCalls();
        return;
    }
    case IAgentView::ACTION_ATTACK_START: {
        uint8_t streak = (uint8_t)a[1];
        CharViewAttack(view, (uint32_t)a[0], a[2] != 0, a[3] != 0, &streak);
        action->args[1] = streak;
        break;
    }
    case IAgentView::ACTION_STOP: {
        StopAttack(view);
        uint32_t shown = view->m_play.animation;
        if (shown == 35 || (shown >= 41 && shown <= 44))
            CharAnimPlay(view, CharAnimCurrent(view));
        ClearSkill(view);
        break;
    }
    case IAgentView::ACTION_INTERRUPTED:
        StopAttack(view);
        if (view->m_play.animation == 45)
            CharAnimPlay(view, CharAnimCurrent(view));
        Interrupted(view, false);
        ClearSkill(view);
        break;
    case IAgentView::ACTION_SKILL_CANCELLED:
        s_pendingWarmup = INFINITY;
        if (view->m_play.animFlags & CHAR_ANIM_FLAG_SKILL_PENDING)
            CharAnimCancelKind(view, TRIGGER_TYPE_SKILL_START);
        CharAnimCancelKind(view, TRIGGER_TYPE_RELEASE);
        if (view->m_play.animFlags & CHAR_ANIM_FLAG_ACTIVATION)
            CharAnimPlay(view, CharAnimCurrent(view));
        Interrupted(view, true);
        ClearSkill(view);
        break;
    case IAgentView::ACTION_SKILL_WARMUP:
        if (!CharViewSkillKnown(view->m_agentId, (uint32_t)a[2]))
            break;
        CharViewSkillWarmup(view, action);
        break;
    case IAgentView::ACTION_SKILL_ACTIVATE: {
        uint32_t skill = (uint32_t)a[1];
        if (!CharViewSkillKnown(view->m_agentId, skill))
            break;
        // A warm-up time the server set stands in for the skill row's activation time.
        float seconds = ConstSkillFindData(skill)->activation;
        if (isfinite(s_pendingWarmup))
            seconds = s_pendingWarmup;
        s_pendingWarmup = INFINITY;
        if (!isfinite(seconds) || seconds < 0)
            seconds = 0;
        CharViewSkillActivate(view, (uint32_t)a[0], skill, seconds);
        break;
    }
    case IAgentView::ACTION_SET_WARMUP_TIME:
        s_pendingWarmup = Float(a[0]);
        break;
    case IAgentView::ACTION_EQUIP:
        CharViewEquip(view, (uint32_t)a[0], (uint32_t)a[1]);
        break;
    case IAgentView::ACTION_HIDE_WEAPON:
        CharViewHideWeapon(view, (uint32_t)a[0]);
        break;
    case IAgentView::ACTION_EMOTE:
    case IAgentView::ACTION_PROFESSION_EMOTE:
    case IAgentView::ACTION_EMOTE_INTENSITY:
    case IAgentView::ACTION_EMOTE_EFFECT:
    case IAgentView::ACTION_PICK_UP:
        CharViewShowEmote(view, action);
        break;
    case IAgentView::ACTION_REFRESH_COMPOSITE:
        // Composite refreshes are shown by their own module.
        break;
    default:
        ASSERT_MSG(false, "No valid case for switch variable 'action->code'");
        break;
    }
    EffectShowForAction(action);
    ActionFree(view, action);
}

constexpr unsigned DISPATCH_ROUNDS = 500;

static void Dispatch(CCharView* view) {
    uint32_t agent = view->m_agentId;
    unsigned loop = 0;
    while (ActionChar* action = view->m_actionQueue.Head()) {
        // The server decides how much is queued: a long queue is shown over several frames
        // rather than stopping the program.
        if (loop == DISPATCH_ROUNDS) {
            AvLog(LOG_TYPE_ERROR, "ActionChar dispatch stopped after %u actions (AgentId=%u)", loop, agent);
            return;
        }
        ++loop;
        Handle(view, action);
        // A deferred call the handler ran may have removed the view.
        if (agent && !ManagerFindChar(agent))
            return;
        if (IsBlocked(view))
            break;
    }
    // Blocked: the head actions that can ride on the action shown go to its triggers.
    while (ActionChar* head = view->m_actionQueue.Head()) {
        if (!IsBlocked(view) || !(CodeFlags(head->code) & 3))
            break;
        HandOver(view, head);
    }
}

constexpr double BLOCK_CONGESTION_AGE = 6.0;
constexpr double CATCH_UP_AGE = 2.0;
constexpr double CATCH_UP_MIN_AGE = 0.05;

// The death shown: the view lies down dead once what it was showing is done.
static void ShowDeath(CCharView* view) {
    CharViewPlayDeath(view);
}

void ActionQueueService(CCharView* view) {
    if (view->m_viewFlags & CHAR_VIEW_DEATH_PENDING) {
        ShowDeath(view);
        return;
    }
    ActionChar* head = view->m_actionQueue.Head();
    if (!head)
        return;
    double now = AvTriggerGetClock();
    if (IsBlocked(view)) {
        if (now - head->time <= BLOCK_CONGESTION_AGE)
            return;
        AvLog(LOG_TYPE_ERROR, "ActionChar queue congestion (AgentId=%u)", view->m_agentId);
        ClearBlock(view);
    }
    if (now - head->time < CATCH_UP_AGE) {
        Dispatch(view);
        return;
    }
    // Fallen behind: the triggers fire early until the backlog is worked off.
    uint32_t agent = view->m_agentId;
    for (unsigned round = 0; round < DISPATCH_ROUNDS; ++round) {
        head = view->m_actionQueue.Head();
        if (!head || now - head->time < CATCH_UP_MIN_AGE)
            break;
        CharAnimFirePass(view, false);
        if (agent && !ManagerFindChar(agent))
            return;
        Dispatch(view);
        if (agent && !ManagerFindChar(agent))
            return;
    }
}

constexpr unsigned FLUSH_ROUNDS = 100;

void ActionQueueFlush(CCharView* view) {
    uint32_t agent = view->m_agentId;
    auto gone = [&] { return agent && !ManagerFindChar(agent); };
    if (!IsBlocked(view)) {
        Dispatch(view);
        if (gone())
            return;
    }
    unsigned loop = 0;
    while (view->m_play.triggers.Head() || view->m_actionQueue.Head()) {
        // Each blocking action takes a round or two: a queue the server filled beyond the
        // rounds is shown at once below rather than stopping the program.
        if (loop == FLUSH_ROUNDS) {
            AvLog(LOG_TYPE_ERROR, "ActionChar flush stopped after %u rounds (AgentId=%u)", loop, agent);
            break;
        }
        ++loop;
        CharAnimFirePass(view, true);
        if (gone())
            return;
        // Whatever the fired triggers left blocked is shown regardless.
        ClearBlock(view);
        Dispatch(view);
        if (gone())
            return;
    }
    CharAnimFirePass(view, true);
    if (gone())
        return;
    while (ActionChar* action = view->m_actionQueue.Head()) {
        EffectShowForAction(action);
        Release(action);
    }
    while (ActionChar* action = view->m_play.sideline.Head()) {
        EffectShowForAction(action);
        Release(action);
    }
    CharAnimCancelAll(view);
    ClearBlock(view);
    ASSERT_MSG(!view->m_actionQueue.Head(), "!m_actionQueue.Head()");
    ASSERT_MSG(!view->m_play.sideline.Head(), "!m_actionSidelineQueue.Head()");
    ASSERT_MSG(!view->m_play.triggers.Head(), "!m_triggerList.Head()");
    RunDeferredCalls();
}

// Every action the trigger holds: effects shown, freed.
static void ReleaseHeld(CCharView* view, IAgentView::CTrigger* trigger) {
    while (ActionChar* action = trigger->actions.Head()) {
        trigger->actions.Unlink(action);
        EffectShowForAction(action);
        ActionFree(view, action);
    }
}

static IAgentView::EffectChar* LastDamage(ActionChar* action, IAgentView::EffectChar* found, bool* fatal) {
    for (IAgentView::EffectChar* e = action->effects.Head(); e; e = action->effects.Next(e)) {
        if (e->code == IAgentView::EFFECT_DAMAGE)
            found = e;
        else if (e->code == IAgentView::EFFECT_KNOCK_DOWN ||
                 (e->code == IAgentView::EFFECT_UPDATE_STATUS && (e->args[0] & CHAR_STATUS_DEAD)))
            *fatal = true;
    }
    return found;
}

bool ActionOnTrigger(CCharView* view, IAgentView::CTrigger* trigger) {
    switch (trigger->type) {
    case TRIGGER_TYPE_HIT: {
        if (!trigger->actions.Head())
            return true;
        if (view->m_flags & AV_FLAG_DRAWN) {
            IAgentView::EffectChar* damage = nullptr;
            bool fatal = false;
            for (ActionChar* a = trigger->actions.Head(); a; a = trigger->actions.Next(a))
                damage = LastDamage(a, damage, &fatal);
            if (damage) {
                if (fatal)
                    damage->args[4] |= IAgentView::EFFECT_FLAG_FATAL;
                // The reaction is played here, at the hit: the end trigger sounds no second one.
                if (IAgentView::CTrigger* end = CharAnimFindPending(view, TRIGGER_TYPE_END)) {
                    end->param1 = damage->agent;
                    end->param2 = 0;
                }
                damage->args[4] |= IAgentView::EFFECT_FLAG_REACTION_DONE;
                CharViewHitReaction(view, damage->agent, fatal ? (uint32_t)CHAR_HIT_FATAL : 0u, 0);
            }
        }
        IAgentView::CTrigger* release = PendingOrNew(view, TRIGGER_TYPE_RELEASE);
        while (ActionChar* action = trigger->actions.Head()) {
            trigger->actions.Unlink(action);
            release->actions.Link(action);
        }
        return true;
    }
    case TRIGGER_TYPE_RELEASE: {
        ClearBlock(view);
        bool held = trigger->actions.Head() != nullptr;
        uint32_t agent = view->m_agentId;
        while (ActionChar* action = trigger->actions.Head()) {
            trigger->actions.Unlink(action);
            switch (action->code) {
            case IAgentView::ACTION_ATTACK_END:
            case IAgentView::ACTION_SKILL_END:
                // Only type-7 triggers hold these.
                ASSERT_MSG(false, "0");
                break;
            case IAgentView::ACTION_ATTACK_IMPACT:
                // The projectile held in the hand has gone with the hit.
                CharViewUnlinkObject(view, CHAR_LINK_HAND_PROJECTILE, 0);
                break;
            case IAgentView::ACTION_LAUNCH:
                CharViewLaunchProjectile(view, action);
                break;
            case IAgentView::ACTION_SKILL_HIT:
            case IAgentView::ACTION_SKILL_EXECUTED:
                BroadcastSkillEvent(view, UI_MSG_SKILL_EXECUTED);
                break;
            default:
                break;
            }
            EffectShowForAction(action);
            ActionFree(view, action);
            if (agent && !ManagerFindChar(agent))
                return true;
        }
        if (held && !CharAnimFindPending(view, TRIGGER_TYPE_END))
            ClearSkill(view);
        return true;
    }
    case TRIGGER_TYPE_END: {
        // The victim's hit reaction at the end comes with the attack presentation.
        ClearBlock(view);
        bool held = trigger->actions.Head() != nullptr;
        ReleaseHeld(view, trigger);
        if (held && ManagerFindChar(view->m_agentId))
            ClearSkill(view);
        return true;
    }
    case TRIGGER_TYPE_PROJECTILE_ARRIVAL:
        ReleaseHeld(view, trigger);
        return true;
    }
    return false;
}

void ActionDropAll(CCharView* view) {
    while (ActionChar* action = view->m_actionQueue.Head())
        Release(action);
    RunDeferredCalls();
}

void ActionFreeAll(CCharView* view) {
    CharAnimCancelAll(view);
    while (ActionChar* action = view->m_actionQueue.Head())
        Release(action);
    while (ActionChar* action = view->m_play.sideline.Head())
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
