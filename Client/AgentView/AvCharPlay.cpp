#include "Client/AgentView/AvCharPlay.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Random.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvFootprint.h"
#include "Client/AgentView/AvGadget.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/AgentView/AvCharAttack.h"
#include "Client/AgentView/AvCharEffect.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvCharSpeed.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvShadow.h"
#include "Client/AgentView/AvSound.h"
#include "Client/AgentView/AvUtil.h"
#include "Client/AgentView/avmap.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Cinematic/Cli/CiCliApi.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Model/ModelSeq.h"

#include <math.h>
#include <string.h>

using IAgentView::ActionChar;
using IAgentView::CTrigger;

namespace {
struct TriggerKind {
    uint32_t bits;  // in m_animFlags while one is pending
    bool flush;     // a flush fires it (else cancels it)
};
const TriggerKind TRIGGER_KINDS[IAgentView::TRIGGER_TYPES] = {
    {0, false},     {0, true},     {0, true}, {0x40, true}, {0x100, true}, {0x200, true}, {0, true}, {0, true},
    {0, true},      {0, false},    {0x80, false}, {0, false}, {0, false}, {0, true},   {0, true},   {0, true},
    {0, true},      {0, false},    {0, true}, {0, true},    {0, false},    {0, true},
};

constexpr float SCALE_LIMIT = 50.0f;
constexpr uint32_t CLASS_FLAG_SLOW_FIDGET = 0x200;
constexpr uint32_t CLASS_FLAG_ALERT_IDLE = 0x8000;
constexpr uint32_t STATUS_KNEEL = 0x2000;
constexpr uint32_t STATUS_SIT = 0x4000;
constexpr uint32_t STATUS_SLOW_MOVE = 0x8;
constexpr uint32_t MAP_ID_DRY_WATER = 677;
constexpr uint32_t SEQ_EVENT_FOOT_0 = 2;
constexpr uint32_t SEQ_EVENT_FOOT_1 = 6;
}  // namespace

uint32_t CharAnimPriority(uint32_t animation) {
    return animation < CHAR_ANIMATIONS ? CHAR_ANIM_ROWS[animation].priority : 0;
}

uint32_t CharAnimPlayFlags(uint32_t animation) {
    return animation < CHAR_ANIMATIONS ? CHAR_ANIM_ROWS[animation].value : 0;
}

static bool IsAlert(const CCharView* view) {
    return (view->m_viewFlags & CHAR_VIEW_ALERT) != 0;
}

uint32_t CharAnimMovement(CCharView* view) {
    float vx = view->m_velocity.x, vy = view->m_velocity.y;
    float speedSq = vx * vx + vy * vy;
    if (speedSq == 0) {
        if (view->m_flags & AV_FLAG_TURN_POSITIVE)
            return 31;
        if (view->m_flags & AV_FLAG_TURN_NEGATIVE)
            return 32;
        return CHAR_ANIM_NONE;
    }
    float length = sqrtf(speedSq);
    float dx = vx / length, dy = vy / length;
    float fx = view->m_facing.x, fy = view->m_facing.y;
    float r = dx * fx + dy * fy;
    bool side = dy * fx - dx * fy >= 0;
    unsigned direction;
    if (r > 0.92388f)
        direction = 0;
    else if (r < -0.92388f)
        direction = 4;
    else if (r > 0.382683f)
        direction = side ? 7 : 1;
    else if (r > -0.382683f)
        direction = side ? 6 : 2;
    else
        direction = side ? 5 : 3;
    static const uint8_t TABLES[5][8] = {
        {29, 29, 29, 20, 18, 19, 29, 29}, {30, 30, 26, 20, 18, 19, 25, 30}, {21, 23, 26, 20, 18, 19, 25, 22},
        {24, 28, 26, 20, 18, 19, 25, 27}, {17, 17, 17, 20, 18, 19, 17, 17},
    };
    unsigned table;
    if (view->m_dataVisible.status & STATUS_SLOW_MOVE)
        table = 0;
    else if (view->m_playerId && speedSq >= 99225)
        table = 1;
    else if (speedSq >= 22500 && IsAlert(view))
        table = 2;
    else if (speedSq >= 22500)
        table = 3;
    else
        table = 4;
    return TABLES[table][direction];
}

static uint32_t AlertIdle() {
    return (RandomU32() & 7) < 5 ? 7 : 3;
}

uint32_t CharAnimIdle(CCharView* view) {
    if (view->IsDead())
        return 61;
    if (view->m_dataVisible.status & STATUS_SIT)
        return 0;
    if (view->m_dataVisible.status & STATUS_KNEEL)
        return 1;
    if (IsAlert(view) || ((view->ClassFlags() & CLASS_FLAG_ALERT_IDLE) && (RandomU32() & 3) == 3))
        return AlertIdle();
    return 2;
}

uint32_t CharAnimCurrent(CCharView* view) {
    if (view->IsDead())
        return 61;
    uint32_t movement = CharAnimMovement(view);
    return movement != CHAR_ANIM_NONE ? movement : CharAnimIdle(view);
}

static CCharAnimSet* AnimSet(CCharView* view) {
    return view->m_play.animSet;
}

static void PlayChosen(CCharView* view, uint32_t animation, float seconds) {
    uint32_t id = 0, index = CHAR_SEQ_INDEX_NONE;
    if (CCharAnimSet* set = AnimSet(view)) {
        uint32_t found, variant;
        if (AvCharAnimChoose(set, view->m_play.stance, animation, &found, &variant)) {
            id = found;
            index = variant;
        }
    }
    CharAnimStart(view, animation, id, index, seconds);
}

void CharAnimPlay(CCharView* view, uint32_t animation) {
    PlayChosen(view, animation, INFINITY);
}

void CharAnimPlayFor(CCharView* view, uint32_t animation, float seconds) {
    PlayChosen(view, animation, seconds);
}

// Steps 3 to 5 of a start: the length, the scale and the sequence taken.
static void TakeSequence(CCharView* view, uint32_t sequenceName, uint32_t sequenceIndex, float seconds) {
    CharPlayState& play = view->m_play;
    if (sequenceIndex == CHAR_SEQ_INDEX_NONE || !view->m_model) {
        play.seqLength = 1;
        play.animScale = 1;
    } else {
        play.seqLength = AvSeqGetDuration(view->m_model, (int)sequenceIndex);
        if (!(play.seqLength > 0))
            play.seqLength = 1;
        play.animScale = isfinite(seconds) && seconds > 0 ? play.seqLength / seconds : 1;
        if (play.animScale > SCALE_LIMIT) {
            AvLog(LOG_TYPE_ERROR, "Animation scale limit exceeded (AgentId=%u)", view->m_agentId);
            play.animScale = 1;
        }
    }
    play.seqIndex = sequenceIndex;
    play.seqName = sequenceName;
}

void CharAnimStart(CCharView* view, uint32_t animation, uint32_t sequenceName, uint32_t sequenceIndex,
                   float seconds) {
    ASSERT_MSG(animation < CHAR_ANIMATIONS, "animation < CHAR_ANIMATIONS");
    CharPlayState& play = view->m_play;
    uint32_t set = 0, clear = 0;
    AvCharAnimGetFlags(play.animation < CHAR_ANIMATIONS ? play.animation : 0, animation, &set, &clear);
    // The ended animation's bits go, the new one's come (the same animation keeps its own).
    play.animFlags = (play.animFlags & ~clear) | set;
    play.animation = animation;
    view->m_viewFlags |= CHAR_VIEW_SEQ_CHANGED;
    if (sequenceIndex != play.seqIndex || !(play.animFlags & CHAR_ANIM_FLAG_LOOPING))
        view->m_viewFlags |= CHAR_VIEW_SEQ_RESTART;
    TakeSequence(view, sequenceName, sequenceIndex, seconds);
}

void CharAnimStartSequence(CCharView* view, uint32_t animation, uint32_t sequenceName, uint32_t sequenceIndex) {
    ASSERT_MSG(animation < CHAR_ANIMATIONS, "animation < CHAR_ANIMATIONS");
    view->m_play.animation = animation;
    view->m_viewFlags |= CHAR_VIEW_SEQ_CHANGED | CHAR_VIEW_SEQ_RESTART;
    TakeSequence(view, sequenceName, sequenceIndex, INFINITY);
}

static bool StepsSounded(CCharView* view) {
    if (AvMapGetKind() == AV_MAP_GAME)
        return (view->m_viewFlags & CHAR_VIEW_PARTY_SIDE) != 0;
    return (view->m_viewFlags & CHAR_VIEW_OWN) != 0;
}

void CharAnimPostStart(CCharView* view) {
    CharPlayState& play = view->m_play;
    if (!(view->m_viewFlags & (CHAR_VIEW_SEQ_RESTART | CHAR_VIEW_SEQ_CHANGED)))
        return;
    uint32_t playFlags = CharAnimPlayFlags(play.animation);
    if ((view->m_viewFlags & CHAR_VIEW_SEQ_RESTART) && play.seqIndex != CHAR_SEQ_INDEX_NONE && view->m_model)
        ModelPlaySequenceIndex(view->m_model, play.seqIndex, playFlags | (view->m_flags & AV_FLAG_DRAWN ? 0 : 2));
    if (view->m_viewFlags & CHAR_VIEW_SEQ_CHANGED) {
        if (playFlags & 0x4)
            play.animFlags &= ~CHAR_ANIM_FLAG_LOOPING;
        else
            play.animFlags |= CHAR_ANIM_FLAG_LOOPING;
        if (play.animFlags & CHAR_ANIM_FLAG_END_PENDING)
            CharAnimCancelKind(view, IAgentView::TRIGGER_TYPE_ANIM_END);
        if (play.animFlags & CHAR_ANIM_FLAG_STEP_PENDING)
            CharAnimCancelKind(view, IAgentView::TRIGGER_TYPE_FOOTSTEP);
        if (StepsSounded(view) && view->m_model && play.seqIndex != CHAR_SEQ_INDEX_NONE) {
            float t0 = AvSeqFindEvent(view->m_model, (int)play.seqIndex, SEQ_EVENT_FOOT_0);
            float t1 = AvSeqFindEvent(view->m_model, (int)play.seqIndex, SEQ_EVENT_FOOT_1);
            if (isfinite(t0))
                CharAnimSchedule(view, t0 / play.animScale, IAgentView::TRIGGER_TYPE_FOOTSTEP, 0, 0);
            if (isfinite(t1))
                CharAnimSchedule(view, t1 / play.animScale, IAgentView::TRIGGER_TYPE_FOOTSTEP, 1, 0);
        }
        CharAnimSchedule(view, play.seqLength / play.animScale, IAgentView::TRIGGER_TYPE_ANIM_END, play.animation, 0);
    }
    view->m_viewFlags &= ~(CHAR_VIEW_SEQ_RESTART | CHAR_VIEW_SEQ_CHANGED);
}

void CharAnimRefresh(CCharView* view) {
    CharPlayState& play = view->m_play;
    if (view->IsDead())
        return;
    uint32_t movement = CharAnimMovement(view);
    if (movement != CHAR_ANIM_NONE) {
        // A looping movement already shown runs on; a higher animation is not cut short.
        if (movement == play.animation && (play.animFlags & CHAR_ANIM_FLAG_LOOPING))
            return;
        if (movement != play.animation && CharAnimPriority(play.animation) <= CharAnimPriority(movement))
            CharAnimPlay(view, movement);
        return;
    }
    // A movement ended: back to standing.
    if (play.animation >= 17 && play.animation <= 32)
        CharAnimPlay(view, CharAnimIdle(view));
    else if (play.animation == CHAR_ANIM_NONE)
        CharAnimPlay(view, CharAnimIdle(view));
}

// ---- Triggers

static void RefreshKindBits(CCharView* view, int32_t type) {
    uint32_t bits = TRIGGER_KINDS[type].bits;
    if (!bits)
        return;
    for (CTrigger* t = view->m_play.triggers.Head(); t; t = view->m_play.triggers.Next(t))
        if (t->type == type)
            return;
    view->m_play.animFlags &= ~bits;
}

CTrigger* CharAnimSchedule(CCharView* view, float seconds, int32_t type, uintptr_t value1, uintptr_t value2) {
    ASSERT_MSG(type >= 0 && type < IAgentView::TRIGGER_TYPES, "type < TRIGGER_TYPES");
    CTrigger* trigger = AvTriggerCreateForAgent(type, seconds, value1, value2, view->m_agentId);
    view->m_play.animFlags |= TRIGGER_KINDS[type].bits;
    view->m_play.triggers.Link(trigger);
    return trigger;
}

CTrigger* CharAnimFindPending(CCharView* view, int32_t type) {
    for (CTrigger* t = view->m_play.triggers.Head(); t; t = view->m_play.triggers.Next(t))
        if (t->type == type && !t->fired)
            return t;
    return nullptr;
}

static void CancelOfKind(CCharView* view, int32_t type, bool firstOnly) {
    CTrigger* next;
    for (CTrigger* t = view->m_play.triggers.Head(); t; t = next) {
        next = view->m_play.triggers.Next(t);
        if (t->type != type || t->fired || t->actions.Head())
            continue;
        AvTriggerCancel(t);
        if (firstOnly)
            break;
    }
    RefreshKindBits(view, type);
}

void CharAnimCancelKind(CCharView* view, int32_t type) {
    CancelOfKind(view, type, false);
}

void CharAnimCancelFirstOfKind(CCharView* view, int32_t type) {
    CancelOfKind(view, type, true);
}

bool CharAnimTriggerFlushes(int32_t type) {
    return type >= 0 && type < IAgentView::TRIGGER_TYPES && TRIGGER_KINDS[type].flush;
}

unsigned CharAnimFirePass(CCharView* view, bool flush) {
    // Only those present now: the ones their firing makes wait for the next pass.
    unsigned present = 0;
    for (CTrigger* t = view->m_play.triggers.Head(); t; t = view->m_play.triggers.Next(t))
        ++present;
    uint32_t agent = view->m_agentId;
    unsigned done = 0;
    for (; done < present; ++done) {
        CTrigger* head = view->m_play.triggers.Head();
        if (!head)
            break;
        if (flush && !TRIGGER_KINDS[head->type].flush) {
            int32_t type = head->type;
            AvTriggerCancel(head);
            RefreshKindBits(view, type);
            continue;
        }
        AvTriggerFire(head);
        // A view the firing removed (a deferred call may) has nothing more to fire.
        if (agent && !ManagerFindChar(agent))
            return done + 1;
    }
    return done;
}

void CharAnimCancelAll(CCharView* view) {
    while (CTrigger* t = view->m_play.triggers.Head()) {
        // Actions a trigger holds stay sidelined; their owner frees them.
        t->actions.UnlinkAll();
        AvTriggerCancel(t);
    }
    view->m_play.animFlags &= ~(CHAR_ANIM_FLAG_END_PENDING | CHAR_ANIM_FLAG_STEP_PENDING |
                                CHAR_ANIM_FLAG_ATTACK_PENDING | CHAR_ANIM_FLAG_SKILL_PENDING);
}

// ---- Alert stance

void CharViewEnterAlert(CCharView* view) {
    if (!view->m_agentId)
        return;
    if (IsAlert(view)) {
        CharAnimCancelKind(view, IAgentView::TRIGGER_TYPE_ALERT_END);
    } else {
        if (view->m_viewFlags & CHAR_VIEW_PARTY_SIDE)
            AvRefCountAlertAdd();
        view->m_viewFlags |= CHAR_VIEW_ALERT;
        if (view->m_play.animation == 2 || view->m_play.animation == 6)
            CharAnimPlay(view, 3);
    }
    CharAnimSchedule(view, CHAR_ALERT_SECONDS, IAgentView::TRIGGER_TYPE_ALERT_END, 0, 0);
}

static void EndAlert(CCharView* view) {
    if (!IsAlert(view))
        return;
    view->m_viewFlags &= ~CHAR_VIEW_ALERT;
    if (view->m_viewFlags & CHAR_VIEW_PARTY_SIDE)
        AvRefCountAlertRelease();
    if (view->m_play.animation == 3 || view->m_play.animation == 7)
        CharAnimPlay(view, 2);
}

void CharViewLeaveAlert(CCharView* view) {
    CharAnimCancelKind(view, IAgentView::TRIGGER_TYPE_ALERT_END);
    EndAlert(view);
}

void CharViewSetAttackSpeed(CCharView* view, float interval, float modifier) {
    if (interval == 0 || modifier == 0 || !isfinite(interval) || !isfinite(modifier)) {
        LogWrite(LOG_TYPE_ERROR, "Agent %u: attack speed %g x %g ignored", view->m_agentId, interval, modifier);
        // What is kept stands in for the refused values, so they are refused once.
        if (view->m_attackInterval > 0 && view->m_attackModifier > 0)
            AvCharSetAttackSpeed(view->m_agentId, view->m_attackInterval, view->m_attackModifier);
        else
            AvCharSpeedReset(view->m_agentId);
        return;
    }
    view->m_attackInterval = interval;
    view->m_attackModifier = modifier;
}

// ---- Fidgets, footsteps, getting up

float CharAnimFidgetDelay(CCharView* view, float random) {
    if (view->m_playerId)
        return 5 + 15 * random;
    if (view->ClassFlags() & CLASS_FLAG_SLOW_FIDGET)
        return 60 + 340 * random;
    return 5 + 10 * random;
}

// A context without the cinematic client (a tool's, a test's) plays no cut-scene.
static bool CutSceneRunning() {
    return PropGetSlot(PROP_SLOT_CINEMATIC) && CinematicCliIsRunning();
}

void CharAnimScheduleFidget(CCharView* view) {
    CharAnimCancelFirstOfKind(view, IAgentView::TRIGGER_TYPE_FIDGET);
    if (CutSceneRunning())
        return;
    CharAnimSchedule(view, CharAnimFidgetDelay(view, RandomFloat()), IAgentView::TRIGGER_TYPE_FIDGET, 0, 0);
}

static void Fidget(CCharView* view) {
    CharPlayState& play = view->m_play;
    if (!CutSceneRunning()) {
        if (play.animation == 1) {
            CharAnimPlay(view, 5);
        } else if (play.animation == 0) {
            CharAnimPlay(view, 4);
        } else if (play.animation == 2) {
            uint32_t special = CHAR_SEQ_INDEX_NONE;
            if ((view->ClassFlags() & CLASS_FLAG_SLOW_FIDGET) && AnimSet(view))
                special = AvCharAnimRandomSpecial(AnimSet(view));
            if (special != CHAR_SEQ_INDEX_NONE && view->m_model) {
                int index = AvSeqPickIndex(view->m_model, special, 0);
                // The set lists only sequences of its own model, so an index exists: one that
                // does not is a set out of step with its model, shown as the plain fidget.
                if (index >= 0) {
                    play.animation = 12;
                    view->m_viewFlags |= CHAR_VIEW_SEQ_CHANGED | CHAR_VIEW_SEQ_RESTART;
                    TakeSequence(view, special, (uint32_t)index, INFINITY);
                } else {
                    CharAnimPlay(view, 6);
                }
            } else {
                CharAnimPlay(view, 6);
            }
        }
    }
    CharAnimScheduleFidget(view);
}

uint32_t CharAnimFootstepGround(CCharView* view) {
    uint32_t ground;
    if ((view->m_viewFlags & CHAR_VIEW_UNDER_WATER) && MissionCliGetMapId() != MAP_ID_DRY_WATER)
        ground = view->m_viewFlags & CHAR_VIEW_DEEP_WATER ? 36 : 32;
    else
        ground = (uint32_t)MapQueryGroundType(view->m_groundKey);
    if (ground == 0)
        ground = view->m_plane ? 12 : 4;
    return ground;
}

// Attachment points of the feet.
constexpr uint32_t FOOT_POINT[2] = {0x0932a411, 0x5f19f6f2};

static void LeaveFootprint(CCharView* view, unsigned foot) {
    Vec3 at = view->m_position;
    if (view->m_model && view->m_modelRange[0]) {
        Vec3 point;
        if (AvFindActionPoints(view->m_model, FOOT_POINT[foot], 1, &point))
            at = point;
    }
    uint32_t kind = (view->m_viewFlags & CHAR_VIEW_SECOND_VARIANT ? 0 : 2) + foot;
    AvFootprintAdd(view->m_groundKey, at, view->m_facing, view->m_scale, kind);
}

static void Footstep(CCharView* view, uintptr_t foot) {
    uint32_t ground = CharAnimFootstepGround(view);
    uint8_t primary, secondary;
    CharViewGetProfessions(view, &primary, &secondary);
    SndVector at = {view->m_position.x, view->m_position.y, view->m_position.z};
    bool camera = (view->m_viewFlags & CHAR_VIEW_CAMERA) != 0;
    if (ground / 4)
        AvSoundPlayFootstep(view->m_model, (unsigned)foot & 1, primary, ground / 4, &at, camera);
    // The armour of the body slots comes with the character's equipment; until then none rattles.
    AvSoundPlayArmour(0, 0, &at, camera);
    LeaveFootprint(view, (unsigned)foot & 1);
}

static void GetUp(CCharView* view, uintptr_t secondsBits) {
    CharPlayState& play = view->m_play;
    if (!(play.animFlags & CHAR_ANIM_FLAG_KNOCKED_DOWN) || CharAnimPriority(play.animation) >= 514)
        return;
    uint32_t bits = (uint32_t)secondsBits;
    float seconds;
    memcpy(&seconds, &bits, sizeof(seconds));
    uint32_t id, index;
    if (AnimSet(view) && AvCharAnimChoose(AnimSet(view), play.stance, 58, &id, &index))
        CharAnimStart(view, 58, id, index, seconds);
    else
        CharAnimPlay(view, CharAnimIdle(view));
}

// Lengths of the animation's sequence in the view's set; 0 when the set has none.
static float SequenceLength(CCharView* view, uint32_t animation, uint32_t* id, uint32_t* index) {
    if (!AnimSet(view) || !view->m_model ||
        !AvCharAnimChoose(AnimSet(view), view->m_play.stance, animation, id, index))
        return 0;
    float length = AvSeqGetDuration(view->m_model, (int)*index);
    return length > 0 ? length : 0;
}

void CharViewKnockDown(CCharView* view, float seconds) {
    CharPlayState& play = view->m_play;
    // The seconds are the server's: a knock-down of no length, or of none that can be timed,
    // shows nothing.
    if (!(seconds > 0) || !isfinite(seconds)) {
        AvLog(LOG_TYPE_ERROR, "Knock-down of %g s ignored (AgentId=%u)", seconds, view->m_agentId);
        return;
    }
    if (CharAnimPriority(play.animation) > 513)
        return;
    uint32_t fallId, fallIndex, riseId, riseIndex;
    float fall = SequenceLength(view, 56, &fallId, &fallIndex);
    float rise = SequenceLength(view, 58, &riseId, &riseIndex);
    if (!fall || !rise) {
        CharAnimPlayFor(view, 58, seconds);
        return;
    }
    if (fall + rise > seconds) {
        float scale = seconds / (fall + rise);
        fall *= scale;
        rise *= scale;
    }
    if ((play.animFlags & CHAR_ANIM_FLAG_KNOCKED_DOWN) && (play.animation == 56 || play.animation == 57))
        CharAnimCancelKind(view, IAgentView::TRIGGER_TYPE_GET_UP);
    else
        CharAnimStart(view, 56, fallId, fallIndex, fall);
    uint32_t bits;
    memcpy(&bits, &rise, sizeof(bits));
    CharAnimSchedule(view, seconds - rise, IAgentView::TRIGGER_TYPE_GET_UP, bits, 0);
}

// What follows the animation that ended.
static void AnimEnded(CCharView* view, uint32_t ended) {
    CharPlayState& play = view->m_play;
    switch (ended) {
    case 0: case 1: case 2: case 57:
        CharAnimPlay(view, ended);
        break;
    case 3:
        CharAnimPlay(view, IsAlert(view) ? AlertIdle() : CharAnimIdle(view));
        break;
    case 4: case 5: case 6: case 7:
        CharAnimPlay(view, ended - 4);
        break;
    case 8: case 9: case 10: case 11: case 14: case 15: case 16: case 33: case 34: case 55:
        CharAnimPlay(view, CharAnimCurrent(view));
        break;
    case 12: case 58: case 59:
        CharAnimPlay(view, CharAnimIdle(view));
        break;
    case 13: case 60:
        CharAnimStart(view, ended, play.seqName, play.seqIndex, INFINITY);
        break;
    case 17: case 18: case 19: case 20: case 24: case 25: case 26: case 27: case 28: case 29: case 30:
        // The same sequence from its start; the animation stays.
        view->m_viewFlags |= CHAR_VIEW_SEQ_CHANGED | CHAR_VIEW_SEQ_RESTART;
        break;
    case 35: case 36: case 37: case 38: case 39: case 40:
        CharAnimPlay(view, play.animation);
        break;
    case 41: case 42: case 43: case 44: case 45: case 46: case 47: case 48: case 49: case 50: case 51: case 52:
        CharViewEnterAlert(view);
        CharAnimPlay(view, CharAnimCurrent(view));
        break;
    case 56:
        // The fall lies down only when nothing above the lying animation took over; an
        // uninterrupted fall (itself above it) lies on until the get-up trigger.
        if (CharAnimPriority(play.animation) <= CharAnimPriority(57)) {
            uint32_t id, index;
            if (AnimSet(view) && AvCharAnimChoose(AnimSet(view), play.stance, 57, &id, &index))
                CharAnimStart(view, 57, id, index, INFINITY);
        }
        break;
    case 62:
        ActionDropAll(view);
        if (view->m_viewFlags & CHAR_VIEW_CAMERA)
            FrameBroadcastMessage(UI_MSG_PLAYER_AGENT_UPDATE, 0, 0);
        // The body lies on; its shadow goes.
        if (view->m_shadow)
            AvShadowFadeOut(view->m_shadow, 5.0f);
        break;
    default:
        break;
    }
}

void CCharView::OnTrigger(CTrigger* trigger) {
    // Fired: no longer pending, and its kind's bits go with the last of its kind.
    trigger->ownerLink.Unlink();
    RefreshKindBits(this, trigger->type);
    if (ActionOnTrigger(this, trigger))
        return;
    switch (trigger->type) {
    case IAgentView::TRIGGER_TYPE_ALERT_END:
        EndAlert(this);
        break;
    case IAgentView::TRIGGER_TYPE_ANIM_END:
        AnimEnded(this, (uint32_t)trigger->param1);
        break;
    case IAgentView::TRIGGER_TYPE_FIDGET:
        Fidget(this);
        break;
    case IAgentView::TRIGGER_TYPE_PICK_UP:
        // The hand reaches the ground: the items picked up may go.
        AvItemFinishPickups(this);
        break;
    case IAgentView::TRIGGER_TYPE_FOOTSTEP:
        Footstep(this, trigger->param1);
        break;
    case IAgentView::TRIGGER_TYPE_DAMAGE_FLASH_END:
        CharViewEndDamageFlash(this);
        break;
    case IAgentView::TRIGGER_TYPE_SWING:
        if ((m_flags & AV_FLAG_DRAWN) && m_model) {
            SndVector at = {m_position.x, m_position.y, m_position.z};
            AvSoundPlayModelEvent(m_model, 5, &at, (m_viewFlags & CHAR_VIEW_CAMERA) != 0);
        }
        break;
    case IAgentView::TRIGGER_TYPE_GET_UP:
        GetUp(this, trigger->param1);
        break;
    case IAgentView::TRIGGER_TYPE_ATTACK_START:
        CharViewStartDelayedAttack(this, trigger);
        break;
    case IAgentView::TRIGGER_TYPE_PROJECTILE_IN_HAND:
        // The arrow shows in the hand until the launch or a stop.
        CharViewLinkObject(this, CHAR_LINK_HAND_PROJECTILE, 0, CHAR_HAND_PROJECTILE_FILE, 1,
                           CHAR_LINK_FLAG_UNIQUE | CHAR_LINK_FLAG_UNLOADED);
        break;
    case IAgentView::TRIGGER_TYPE_SKILL_START:
        CharViewStartDelayedSkill(this, trigger);
        break;
    case IAgentView::TRIGGER_TYPE_LINK_FADED:
        CharViewLinkFaded(this, trigger);
        break;
    default:
        // Projectiles in hand, delayed attack starts, pick-ups and faded links come with the
        // attack presentation and the linked objects.
        break;
    }
}
