#pragma once
// The character effect queue at its start: every change a character's view must show (damage,
// healing, levels, combo states, floating texts, auras, effect models) is queued on the view as
// an effect, tied to the action being created for the same agent when there is one. Effects
// that wait for no action are shown on the view's next update, tied ones when their action is
// released, all of them when the view is flushed. Showing an effect here applies what the
// view already keeps (its shown data, combo state and allegiance); the effect models, sounds
// and floating texts come with the character view's effects.

#include "Base/Rtl/List.h"

#include <stdint.h>

class CCharView;

namespace IAgentView {
struct ActionChar;

// Effect codes; 20 and above are freed unshown.
enum : int32_t {
    EFFECT_AURA = 0,
    EFFECT_PULSE = 1,
    EFFECT_DAMAGE = 2,
    EFFECT_COMBO = 3,
    EFFECT_FLOAT_TEXT = 4,
    EFFECT_FLOAT_COLOURED_TEXT = 5,
    EFFECT_LEVEL_UP = 6,
    EFFECT_OUTCOME = 7,
    EFFECT_ALLEGIANCE = 8,
    EFFECT_PLAY = 9,
    EFFECT_GROUND = 10,
    EFFECT_STAT_CHANGE = 11,
    EFFECT_STAT_BASE = 12,
    EFFECT_FLOAT_NUMBER = 13,
    EFFECT_STAT_MAXIMUM = 14,
    EFFECT_STAT_RATE = 15,
    EFFECT_ENERGY = 16,
    EFFECT_SET_STATUS = 17,
    EFFECT_UPDATE_STATUS = 18,
    EFFECT_KNOCK_DOWN = 19,
    EFFECT_CODES = 20,
};

// Damage flags of word e.
enum : uintptr_t {
    EFFECT_FLAG_CRITICAL = 0x1,
    EFFECT_FLAG_INCREASE = 0x2,
    EFFECT_FLAG_FATAL = 0x10000,
    EFFECT_FLAG_REACTION_DONE = 0x20000,
};

struct EffectChar {
    int32_t code;
    uint32_t agent;           // the owning view's agent (0: the null view)
    ActionChar* action;       // the action the effect waits for, or null
    TLink queueLink;          // in the view's effect queue
    TLink effectLink;         // in the action's effect list
    uintptr_t args[6];        // per code; pointer-sized so a text or point fits
};
}  // namespace IAgentView

// UI_MSG_AGENT_VIEW_EFFECT: a pulse around the character, its radius and seconds.
struct AvViewEffectMsg {
    float radius;
    float seconds;
    uintptr_t agent;
};

// A new effect at the tail of the view's queue, tied to the marked action of the agent being
// created when there is one.
IAgentView::EffectChar* EffectCreate(CCharView* view, int32_t code);
void EffectFree(CCharView* view, IAgentView::EffectChar* effect);
// The damage flash ends: its flag clears and its material effect leaves the model.
void CharViewEndDamageFlash(CCharView* view);
// Shows the effect, then frees it.
void EffectShow(CCharView* view, IAgentView::EffectChar* effect);
// From the head of the queue while the head waits for no action.
void EffectShowUntied(CCharView* view);
// Every effect of the view, tied or not.
void EffectShowAll(CCharView* view);
// Frees every effect of the view unshown (the view is going).
void EffectFreeAll(CCharView* view);
// A death (or a knock-down) queued ahead of the effect makes the last damage ahead of it the
// fatal hit, which plays no reaction: that damage, or null.
IAgentView::EffectChar* EffectMarkFatal(CCharView* view, IAgentView::EffectChar* effect);
// Each effect tied to the action, with everything queued before it on its view.
void EffectShowForAction(IAgentView::ActionChar* action);
// Effects queued on the view, for the tests and the later display.
unsigned EffectCount(const CCharView* view);
