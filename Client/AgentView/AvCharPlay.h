#pragma once
// Character animation playback and its triggers: which of the 63 character animations a
// character plays from its movement and state, the start of one with a wanted duration, the
// timed triggers that mark its events (hits, footsteps, its end) kept per view, and what each
// trigger type does when it fires. The alert stance lives here too, since a trigger ends it.

#include "Base/Rtl/List.h"
#include "Client/AgentView/AvTrigger.h"

#include <stdint.h>

class CCharView;
class CCharAnimSet;

namespace IAgentView {
enum : int32_t {
    TRIGGER_TYPE_NONE = 0,
    TRIGGER_TYPE_ALERT_END = 1,
    TRIGGER_TYPE_PROJECTILE_IN_HAND = 2,
    TRIGGER_TYPE_ANIM_END = 3,
    TRIGGER_TYPE_ATTACK_START = 4,
    TRIGGER_TYPE_SKILL_START = 5,
    TRIGGER_TYPE_RELEASE = 6,
    TRIGGER_TYPE_END = 7,
    TRIGGER_TYPE_HIT = 8,
    TRIGGER_TYPE_FIDGET = 9,
    TRIGGER_TYPE_FOOTSTEP = 10,
    TRIGGER_TYPE_DAMAGE_FLASH_END = 13,
    TRIGGER_TYPE_PROJECTILE_ARRIVAL = 14,
    TRIGGER_TYPE_PICK_UP = 16,
    TRIGGER_TYPE_SWING = 18,
    TRIGGER_TYPE_GET_UP = 19,
    TRIGGER_TYPE_LINK_FADED = 21,
    TRIGGER_TYPES = 22,
};
}  // namespace IAgentView

// Bits of m_animFlags.
enum : uint32_t {
    CHAR_ANIM_FLAG_ACTIVATION = 0x1,
    CHAR_ANIM_FLAG_LOOPING = 0x4,       // the sequence shown loops
    CHAR_ANIM_FLAG_KNOCKED_DOWN = 0x10,
    CHAR_ANIM_FLAG_ALT_ATTACK = 0x20,
    CHAR_ANIM_FLAG_END_PENDING = 0x40,  // a type-3 trigger waits
    CHAR_ANIM_FLAG_STEP_PENDING = 0x80,
    CHAR_ANIM_FLAG_ATTACK_PENDING = 0x100,
    CHAR_ANIM_FLAG_SKILL_PENDING = 0x200,
    CHAR_ANIM_FLAG_BLOCKED = 0x400,     // the action queue waits for the action shown
};

// Bits of the view's m_viewFlags this module keeps (the character view's own are beside it:
// its second-variant bit also picks the footprint kinds, its death-pending bit the death).
enum : uint32_t {
    CHAR_VIEW_DAMAGE_FLASH = 0x2000,
    CHAR_VIEW_UNDER_WATER = 0x4000,
    CHAR_VIEW_DEEP_WATER = 0x8000,
    CHAR_VIEW_SPECIAL_IDLE = 0x40000,
    CHAR_VIEW_SEQ_RESTART = 0x100000,
    CHAR_VIEW_SEQ_CHANGED = 0x200000,
};

constexpr uint32_t CHAR_ANIM_NONE = 63;
constexpr uint32_t CHAR_SEQ_INDEX_NONE = 0xFFFFFFFF;

// What a character view keeps of its playback, its triggers and its sidelined actions.
struct CharPlayState {
    TList<IAgentView::CTrigger> triggers{&IAgentView::CTrigger::ownerLink};
    TList<IAgentView::ActionChar> sideline{&IAgentView::ActionChar::queueLink};
    CCharAnimSet* animSet = nullptr;  // the model's set (the override's while one is set)
    uint32_t animFlags = 0;
    uint32_t animation = CHAR_ANIM_NONE;
    uint32_t seqIndex = CHAR_SEQ_INDEX_NONE;
    uint32_t seqName = 0;
    float seqLength = 1;
    float animScale = 1;
    uint8_t stance = 0;
    uint8_t attackStreak = 0;
};

// The priority of an animation: a higher one is not replaced by a lower movement.
uint32_t CharAnimPriority(uint32_t animation);
// The playback flags handed to the model (0x4: plays once).
uint32_t CharAnimPlayFlags(uint32_t animation);

uint32_t CharAnimMovement(CCharView* view);
uint32_t CharAnimIdle(CCharView* view);
uint32_t CharAnimCurrent(CCharView* view);
// Plays the animation's sequence for the stance, at its natural speed or stretched to seconds.
void CharAnimPlay(CCharView* view, uint32_t animation);
void CharAnimPlayFor(CCharView* view, uint32_t animation, float seconds);
void CharAnimStart(CCharView* view, uint32_t animation, uint32_t sequenceName, uint32_t sequenceIndex, float seconds);
// The sequence at its natural speed as the animation, set directly: no flag transition.
void CharAnimStartSequence(CCharView* view, uint32_t animation, uint32_t sequenceName, uint32_t sequenceIndex);
// What a start leaves for the model once it is drawn: the sequence, the footsteps and the end.
void CharAnimPostStart(CCharView* view);
// Every frame: the movement animation replaces a lower one, the idle follows a stop.
void CharAnimRefresh(CCharView* view);

IAgentView::CTrigger* CharAnimSchedule(CCharView* view, float seconds, int32_t type, uintptr_t value1,
                                       uintptr_t value2);
// The first pending trigger of the type, or null.
IAgentView::CTrigger* CharAnimFindPending(CCharView* view, int32_t type);
// Cancels the pending triggers of the type that hold no actions (the first only).
void CharAnimCancelKind(CCharView* view, int32_t type);
void CharAnimCancelFirstOfKind(CCharView* view, int32_t type);
// Fires every trigger the view holds now (flush true: only the types a flush fires, the
// others cancelled); the ones made meanwhile wait. The triggers fired or cancelled.
unsigned CharAnimFirePass(CCharView* view, bool flush);
// Cancels every trigger of the view (it is going or flushed).
void CharAnimCancelAll(CCharView* view);
// Whether a flush fires (true) or cancels a pending trigger of the type.
bool CharAnimTriggerFlushes(int32_t type);

// The combat stance: on for 4 seconds after the last alerting event.
void CharViewEnterAlert(CCharView* view);
void CharViewLeaveAlert(CCharView* view);

// The attack speeds the character client reports; zero values are the server's mistake,
// logged, and the previous speeds kept.
void CharViewSetAttackSpeed(CCharView* view, float interval, float modifier);

// The fall and the get-up within the seconds (the server's; others are logged and ignored).
void CharViewKnockDown(CCharView* view, float seconds);
// The delay of the next idle fidget (none during a cinematic); random in [0, 1).
float CharAnimFidgetDelay(CCharView* view, float random);
void CharAnimScheduleFidget(CCharView* view);
// The ground kind a footstep of the view sounds on.
uint32_t CharAnimFootstepGround(CCharView* view);
