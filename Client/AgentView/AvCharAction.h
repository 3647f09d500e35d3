#pragma once
// The character action queue: what a character does (attacks, skills, emotes, equipment
// changes, pick-ups) is queued on its view and on one list of every action in creation order.
// The view shows them one after the other; hits, ends, launches and impact markers ride on the
// release triggers of the animation shown and are released, with the effects tied to them,
// when it reaches its hit. Deferred calls wait behind every action created before them; an
// action left more than 5 seconds makes the registry flush every character view.

#include "Base/Rtl/List.h"
#include "Client/AgentView/AvCharEffect.h"

#include <stdint.h>

class CCharView;

namespace IAgentView {
enum : int32_t {
    ACTION_ATTACK_IMPACT = 0,
    ACTION_ATTACK_END = 1,
    ACTION_STOP = 2,
    ACTION_ATTACK_START = 3,
    ACTION_EMOTE = 5,
    ACTION_PROFESSION_EMOTE = 6,
    ACTION_EMOTE_INTENSITY = 7,
    ACTION_EMOTE_EFFECT = 8,
    ACTION_EQUIP = 9,
    ACTION_LAUNCH = 11,
    ACTION_MARKER = 12,
    ACTION_PICK_UP = 13,
    ACTION_REFRESH_COMPOSITE = 15,
    ACTION_DEFERRED_CALL = 16,
    ACTION_SKILL_HIT = 17,
    ACTION_SKILL_END = 18,
    ACTION_INTERRUPTED = 19,
    ACTION_SKILL_WARMUP = 21,
    ACTION_SKILL_EXECUTED = 22,
    ACTION_SKILL_CANCELLED = 23,
    ACTION_SET_WARMUP_TIME = 24,
    ACTION_SKILL_ACTIVATE = 25,
    ACTION_HIDE_WEAPON = 27,
    ACTION_CODES = 28,
};

typedef void (*DeferredCall)();

struct ActionChar {
    int32_t code;
    uint32_t agent;
    double time;          // the agent views' clock at creation
    TLink queueLink;      // in the view's action queue
    TLink sequenceLink;   // in the list of every action
    TLink triggerLink;    // in a trigger's action list
    TList<EffectChar> effects{&EffectChar::effectLink};
    uintptr_t args[6];
    DeferredCall call;    // code 16 only
};
}  // namespace IAgentView

// The record of the skill broadcasts (interrupted, executed), sent by address: the agent and
// the skill it was using.
struct AvSkillEventMsg {
    uint32_t agent;
    uint32_t skill;
};

// Appends an action to the view's queue and to the list of every action; codes that mark
// (0, 1, 11, 12, 17, 18, 22) make the effects created next wait for it.
IAgentView::ActionChar* ActionCreate(CCharView* view, int32_t code);
// Unties its effects, unlinks and frees it, then runs the deferred calls now at the head.
void ActionFree(CCharView* view, IAgentView::ActionChar* action);
// Shows queued actions of the view in order while none blocks (its update): a block older than
// 6 seconds is logged and dropped, a head 2 seconds old or more is caught up by firing the
// view's triggers early.
void ActionQueueService(CCharView* view);
// Shows and releases everything the view has queued (its flush).
void ActionQueueFlush(CCharView* view);
// Frees the view's actions unshown (the view is going), its triggers with them.
void ActionFreeAll(CCharView* view);
// Frees the actions still queued unshown (the death played out).
void ActionDropAll(CCharView* view);
namespace IAgentView {
struct CTrigger;
}
// The release triggers (hit, release, end, projectile arrival): true when the trigger was one.
bool ActionOnTrigger(CCharView* view, IAgentView::CTrigger* trigger);
// Runs the call now when no action waits anywhere, else after every action queued before it.
void ActionPostDeferredCall(IAgentView::DeferredCall call);
// While held (counted), deferred calls wait: the registry holds them while it walks its views,
// so a call that removes a view never pulls it from under the walk.
void ActionHoldDeferredCalls();
void ActionReleaseDeferredCalls();
// The oldest action is more than 5 seconds old, past the clock's first 30 seconds.
bool ActionIsStale();
// The code and agent that newly created effects are tied to.
void ActionGetMarker(int32_t* code, uint32_t* agent);
void ActionClearMarker();
// The next attack or warm-up takes the mark.
void ActionMarkSkillTarget();
// Seconds of the warm-up set by the last code-24 action (+infinity: none).
float ActionGetPendingWarmup();
unsigned ActionCount(const CCharView* view);
// Frees every action and deferred call left (the module's end).
void ActionShutdown();
