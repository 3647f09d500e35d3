#include "Client/AgentView/AvCharAttack.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Log.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvCharAction.h"
#include "Client/AgentView/AvCharAnim.h"
#include "Client/AgentView/AvCharForm.h"
#include "Client/AgentView/AvCharLink.h"
#include "Client/AgentView/AvCharPlay.h"
#include "Engine/Model/ModelQuery.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvProj.h"
#include "Client/AgentView/AvSeq.h"
#include "Client/AgentView/AvSound.h"
#include "Client/AgentView/AvSoundCalls.h"
#include "Client/AgentView/AvStreak.h"
#include "Client/AgentView/AvUtil.h"
#include "Base/Rtl/Random.h"
#include "Client/Composite/CpsApi.h"
#include "Client/Const/Tool/ConstEffect.h"
#include "Engine/Model/ModelSeq.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Ui/UiMsg.h"
#include "Engine/Frame/FrMsg.h"
#include "Base/Rtl/File.h"
#include "Engine/Map/MapQuery.h"
#include "Engine/Agent/AgApi.h"
#include "Client/AgentView/AvCharGhost.h"
#include "Client/AgentView/AvGhost.h"

#include <math.h>
#include <string.h>

using IAgentView::CTrigger;

// Sequence events: the hit or release, the projectile shown in hand, the attack's end.
constexpr uint32_t SEQ_EVENT_HIT = 1;
constexpr uint32_t SEQ_EVENT_PROJECTILE = 19;
constexpr uint32_t SEQ_EVENT_END = 21;
// The animation a character waits in until its attack may start.
constexpr uint32_t ANIM_PREPARATION = 35;

bool CharViewSkillKnown(uint32_t agent, uint32_t skill) {
    if (ConstSkillFindData(skill))
        return true;
    AvLog(LOG_TYPE_ERROR, "Unknown skill #%u dropped (AgentId=%u)", skill, agent);
    return false;
}

bool CharViewEffectKnown(uint32_t agent, uint32_t effect) {
    if (ConstEffectFindData(effect))
        return true;
    AvLog(LOG_TYPE_ERROR, "Unknown effect #%u dropped (AgentId=%u)", effect, agent);
    return false;
}

CharWeaponStance CharViewWeaponStance(uint32_t mainKind, uint32_t offKind, bool passesKindTest,
                                      uint8_t damageSoundKind) {
    CharWeaponStance out = {0, 0};
    switch (mainKind) {
    case 2: out = {2, 2}; break;
    case 5: out = {4, 1}; break;
    case 6: out = {(uint8_t)(passesKindTest ? 3 : 6), 0}; break;
    case 15: out = {3, 3}; break;
    case 22: out = {7, damageSoundKind}; break;
    case 26: out = {8, damageSoundKind}; break;
    case 27: out = {2, 7}; break;
    case 28:
    case 42: out = {5, 0}; break;
    case 32: out = {9, 4}; break;
    case 35: out = {10, 5}; break;
    case 36: out = {11, 6}; break;
    default: break;
    }
    // A shield (or other off-hand kind 24) turns the stance into the one-handed guard, except
    // beside the weapons that keep their own grip.
    if (offKind == 24 && mainKind != 22 && mainKind != 36)
        out.stance = 1;
    return out;
}

static uint32_t KindOf(uint32_t item) {
    if (item == AV_CHAR_NO_ITEM || !ItemCliValidate(item))
        return CHAR_WEAPON_NONE;
    return ItemCliGetData(item).type;
}

void CharViewSetWeapons(CCharView* view, uint32_t mainItem, uint32_t offItem) {
    uint32_t mainKind = KindOf(mainItem), offKind = KindOf(offItem);
    // The item client keeps no test for kind 6 nor the damage modifier yet: kind 6 takes its
    // plain stance and the elemental weapons the sound of damage type 0.
    CharWeaponStance ws = CharViewWeaponStance(mainKind, offKind, false, (uint8_t)AvSoundKindFromDamageType(0));
    uint8_t oldStance = view->m_play.stance;
    view->m_weaponItem[0] = mainItem;
    view->m_weaponItem[1] = offItem;
    view->m_weaponKind = (uint8_t)mainKind;
    view->m_play.stance = ws.stance;
    view->m_weaponSoundKind = ws.soundKind;
    uint32_t shown = view->m_play.animation;
    if (ws.stance != oldStance && (shown == 2 || shown == 3))
        CharAnimPlay(view, CharAnimCurrent(view));
}

void CharViewEquip(CCharView* view, uint32_t hand, uint32_t item) {
    if (item != AV_CHAR_NO_ITEM && !ItemCliValidate(item)) {
        AvLog(LOG_TYPE_ERROR, "(AgentId=%d) equipped unreported item #%d", (int)view->m_agentId, (int)item);
        return;
    }
    if (hand < 2) {
        if (hand == 0)
            CharViewSetWeapons(view, item, view->m_weaponItem[1]);
        else
            CharViewSetWeapons(view, view->m_weaponItem[0], item);
        if (CharViewHasForm(view)) {
            CharViewApplyForms(view);
            return;
        }
        if (hand == 0 && (view->m_dataVisible.status & CHAR_STATUS_MAIN_HAND_FORM)) {
            CharViewApplyMainHandForm(view);
            return;
        }
    }
    CharViewSetSlot(view, hand, item);
}

void CharViewHideWeapon(CCharView* view, uint32_t hand) {
    if (hand >= 2) {
        CharViewSetSlot(view, hand, AV_CHAR_NO_ITEM);
        return;
    }
    if (KindOf(view->m_weaponItem[hand]) != CHAR_WEAPON_NONE) {
        if (hand == 0)
            CharViewSetWeapons(view, AV_CHAR_NO_ITEM, view->m_weaponItem[1]);
        else
            CharViewSetWeapons(view, view->m_weaponItem[0], AV_CHAR_NO_ITEM);
    }
    if (CharViewHasForm(view)) {
        CharViewApplyForms(view);
        if (view->m_weaponItem[hand] == AV_CHAR_NO_ITEM)
            CharViewSetSlot(view, hand, AV_CHAR_NO_ITEM);
        return;
    }
    if (hand == 0 && (view->m_dataVisible.status & CHAR_STATUS_MAIN_HAND_FORM)) {
        CharViewApplyMainHandForm(view);
        if (view->m_weaponItem[0] == AV_CHAR_NO_ITEM)
            CharViewSetSlot(view, 0, AV_CHAR_NO_ITEM);
        return;
    }
    CharViewSetSlot(view, hand, AV_CHAR_NO_ITEM);
}

bool CharViewWeaponStreak(CCharView* view, uint32_t streakClass, float seconds) {
    if (!(view->m_flags & AV_FLAG_DRAWN) || !(seconds > 0) || !streakClass || !view->m_model)
        return false;
    unsigned before = AvStreakCount();
    if (view->m_weaponKind == CHAR_WEAPON_NONE) {
        AvStreakCreate(streakClass, view->m_model, seconds, true, true);
    } else if (view->m_composite) {
        // The weapon's own models as the composite shows them; a double weapon trails both.
        for (bool second : {false, true}) {
            if (second && view->m_weaponKind != 32)
                break;
            if (HModel weapon = CompositeGetLinkModel(view->m_composite, 0, second)) {
                AvStreakCreate(streakClass, weapon, seconds, true, true);
                HandleClose(weapon);
            }
        }
    }
    return AvStreakCount() > before;
}

static float Event(CCharView* view, uint32_t index, uint32_t code) {
    if (!view->m_model || index == CHAR_SEQ_INDEX_NONE)
        return INFINITY;
    return AvSeqFindEvent(view->m_model, (int)index, code);
}

// The type-4 trigger's value: the animation, whether the override class was shown, the
// streak class and the sequence index.
static uintptr_t PackDelayed(uint32_t animation, bool overridden, uint8_t streak, uint32_t index) {
    return (uintptr_t)((animation & 0xFF) << 24 | (overridden ? 1u : 0u) << 23 | (streak & 0x7Fu) << 16 |
                       (index & 0xFFFF));
}

CharAttackTiming CharViewTimedAttack(CCharView* view, uint32_t animation, uint32_t sequenceName,
                                     uint32_t sequenceIndex, bool skillAttack, float duration, uint8_t streak,
                                     uint8_t streakFallback, uint8_t streakWord) {
    CharAttackTiming out = {duration, 0, streakWord};
    float h = Event(view, sequenceIndex, SEQ_EVENT_HIT);
    if (!isfinite(h))
        h = 0.001f;
    float inHand = INFINITY;
    if (view->m_weaponKind == 5 || view->m_weaponKind == 28)
        out.streak = streakFallback;
    if (view->m_weaponKind == 5)
        inHand = Event(view, sequenceIndex, SEQ_EVENT_PROJECTILE);
    float swing = duration * (skillAttack ? 0.4f : 0.5f) - 0.1f;
    if (swing < 0)
        swing = 0;
    float hit = swing + 0.1f;
    float end = Event(view, sequenceIndex, SEQ_EVENT_END);
    if (!isfinite(end) && skillAttack)
        end = hit + 0.3f * duration;
    if (hit > h + 0.05f) {
        // The animation would hit too early: the character waits in its preparation first.
        float wait = hit - h;
        CharAnimPlay(view, ANIM_PREPARATION);
        CharAnimSchedule(view, wait, IAgentView::TRIGGER_TYPE_ATTACK_START, sequenceName,
                         PackDelayed(animation, view->m_classOverride != 0, streak, sequenceIndex));
        inHand += wait;
        end += wait;
        out.played = duration;
    } else {
        float r = hit / h;
        float length = 1;
        if (view->m_model && sequenceIndex != CHAR_SEQ_INDEX_NONE)
            length = AvSeqGetDuration(view->m_model, (int)sequenceIndex);
        CharAnimStart(view, animation, sequenceName, sequenceIndex, length * r);
        inHand *= r;
        end *= r;
        out.played = length * r;
        if (streak)
            CharViewWeaponStreak(view, streak, hit);
    }
    CharAnimSchedule(view, swing, IAgentView::TRIGGER_TYPE_SWING, 0, 0);
    CharAnimSchedule(view, swing + 0.05f, IAgentView::TRIGGER_TYPE_HIT, 0, 0);
    CharAnimSchedule(view, hit, IAgentView::TRIGGER_TYPE_RELEASE, 0, 0);
    if (isfinite(inHand))
        CharAnimSchedule(view, inHand, IAgentView::TRIGGER_TYPE_PROJECTILE_IN_HAND, 0, 0);
    if (isfinite(end)) {
        CharAnimSchedule(view, end > 0.05f ? end - 0.05f : 0, IAgentView::TRIGGER_TYPE_SWING, 0, 0);
        CharAnimSchedule(view, end, IAgentView::TRIGGER_TYPE_END, 0, 0);
    }
    out.hit = hit;
    return out;
}

void CharViewStartDelayedAttack(CCharView* view, CTrigger* trigger) {
    uint32_t packed = (uint32_t)trigger->param2;
    uint32_t animation = packed >> 24;
    bool overridden = (packed >> 23 & 1) != 0;
    uint32_t name = (uint32_t)trigger->param1;
    uint32_t index = name ? (packed & 0xFFFF) : CHAR_SEQ_INDEX_NONE;
    if (animation >= CHAR_ANIMATIONS)
        return;
    // The class shown changed meanwhile: the old set's sequence means nothing to the new model.
    if (overridden != (view->m_classOverride != 0))
        CharAnimPlay(view, animation);
    else
        CharAnimStart(view, animation, name, index, INFINITY);
    // The trail runs until the release.
    uint32_t streak = packed >> 16 & 0x7F;
    if (streak)
        if (CTrigger* release = CharAnimFindPending(view, IAgentView::TRIGGER_TYPE_RELEASE)) {
            float left = (float)(release->priority.m_time - AvTriggerGetClock());
            if (left > 0)
                CharViewWeaponStreak(view, streak, left);
        }
}

void CharViewAttack(CCharView* view, uint32_t target, bool alternate, bool skillAttack, uint8_t* streakWord) {
    float interval = view->m_attackInterval, modifier = view->m_attackModifier;
    if (interval == 0 || modifier == 0) {
        // The server showed an attack before telling its speed: the plain second stands in.
        AvLog(LOG_TYPE_ERROR, "Attack before any attack speed (AgentId=%u)", view->m_agentId);
        interval = 1;
        modifier = 1;
    }
    uint32_t animation = skillAttack ? 42
                         : alternate ? 43
                         : (view->m_play.animFlags & CHAR_ANIM_FLAG_ALT_ATTACK) ? 44
                                                                                : 41;
    uint32_t name = 0, index = CHAR_SEQ_INDEX_NONE;
    if (view->m_play.animSet) {
        uint32_t id, variant;
        if (AvCharAnimChoose(view->m_play.animSet, view->m_play.stance, animation, &id, &variant)) {
            name = id;
            index = variant;
        }
    }
    float duration = modifier * interval * (skillAttack ? 1.25f : 1.0f);
    // The form's trail: forms 6 to 14 and 15 have their own classes; otherwise the weapon's.
    uint32_t status = view->m_dataVisible.status;
    uint32_t form = status >> 16 & 0xFF, formClass = status >> 24 & 0x7F;
    uint8_t streak = 1, fallback = 2;
    if (form >= 6 && form <= 15) {
        streak = fallback = *streakWord = (uint8_t)(form == 15 ? 12 : form + 7);
    } else if (formClass == 2) {
        switch (view->m_weaponKind) {
        case 35: streak = 9; break;
        case 27: streak = 10; break;
        case 36: streak = fallback = *streakWord = 10; break;
        case 15: streak = 11; break;
        default: break;
        }
    }
    CharAttackTiming timing =
        CharViewTimedAttack(view, animation, name, index, skillAttack, duration, streak, fallback, *streakWord);
    *streakWord = timing.streak;
    view->m_play.attackStreak = timing.streak;
    if (CCharView* victim = static_cast<CCharView*>(ManagerFindChar(target)))
        CharViewEnterAlert(victim);
}

// The hand points a projectile leaves from: the launch point, else the main hand.
constexpr uint32_t ATTACH_LAUNCH = 0xaff10225;
constexpr uint32_t ATTACH_MAIN_HAND = 0x5f19ea9b;
// The bow skill whose arrow is the bow's own.
constexpr uint32_t EFFECT_OWN_ARROW = 143;
// The target point's height above the ground; the reach of the ground under the hand.
constexpr float TARGET_HEIGHT = 24;
constexpr float GROUND_RADIUS = 5;

static float Float(uintptr_t word) {
    uint32_t bits = (uint32_t)word;
    float f;
    memcpy(&f, &bits, sizeof(f));
    return f;
}

AvProjectile* CharViewLaunchProjectile(CCharView* view, const IAgentView::ActionChar* action) {
    const uintptr_t* a = action->args;
    float seconds = Float(a[1]);
    uint32_t effect = (uint32_t)a[2];
    if (!CharViewEffectKnown(view->m_agentId, effect))
        return nullptr;
    Vec3 start = view->m_position;
    if (view->m_model) {
        uint32_t key = view->m_play.animSet && AvCharAnimHasAttachPoint(view->m_play.animSet, ATTACH_LAUNCH)
                           ? ATTACH_LAUNCH
                           : ATTACH_MAIN_HAND;
        Vec3 point;
        if (AvFindActionPoint(view->m_model, key, &point))
            start = point;
    }
    // Heights grow downwards: a hand in or near the ground leaves from just above it.
    float ground = MapGetAltitude({{start.x, start.y}, view->m_plane, nullptr}, GROUND_RADIUS);
    if (start.z > ground)
        start.z = ground - 1;
    CharViewUnlinkObject(view, CHAR_LINK_HAND_PROJECTILE, 0);
    uint32_t file = CharViewEffectFile(effect);
    if (view->m_weaponKind == 36 && effect == EFFECT_OWN_ARROW && ItemCliValidate(view->m_weaponItem[0]))
        file = ItemCliGetData(view->m_weaponItem[0]).fileId;
    if (!file)
        return nullptr;
    Vec3 target = {Float(a[3]), Float(a[4]), 0};
    target.z = MapGetAltitude({{target.x, target.y}, (uint32_t)a[5], nullptr}, 0) - TARGET_HEIGHT;
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, file);
    AvProjectile* proj = AvProjLaunch(path, start, target, seconds, 0);
    if (!proj)
        return nullptr;
    if (view->m_play.attackStreak)
        AvProjSetStreak(proj, view->m_play.attackStreak);
    if (view->m_play.stance == 4 && seconds > 0.25f) {
        SndVector from = {start.x, start.y, start.z}, to = {target.x, target.y, target.z};
        AvSoundPlayFlight(seconds, &from, &to, (view->m_viewFlags & CHAR_VIEW_CAMERA) != 0);
    }
    CharAnimSchedule(view, seconds, IAgentView::TRIGGER_TYPE_PROJECTILE_ARRIVAL, a[0], 0);
    return proj;
}

// Skill types with a warm-up attack, and the skill flag of the two-handed activations.
constexpr uint32_t SKILL_TYPE_WARMUP_ATTACK = 14;
constexpr uint32_t SKILL_TYPE_CHANT = 22;
constexpr uint32_t SKILL_FLAG_OWN_ACTIVATION = 0x100;
constexpr uint32_t ANIM_WARMUP = 45;
// Below this an activation shows no animation at all.
constexpr float QUICK_ACTIVATION = 0.1f;

// The skill type whose stances glow for the player-like, the warm-up and the short and long
// activations' rows; the row every warm-up attack shows as well.
constexpr uint32_t SKILL_TYPE_STANCE_GLOW = 27;
constexpr uint32_t EFFECT_GLOW_SHORT = 1587;
constexpr uint32_t EFFECT_GLOW_LONG = 1588;
constexpr uint32_t EFFECT_WARMUP_ATTACK = 620;
constexpr float GLOW_SHORT_BELOW = 1.5f;

unsigned CharViewSkillEffectRows(const ConstSkillData& row, bool playerLike, uint32_t out[CHAR_SKILL_EFFECT_ROWS]) {
    unsigned count = 0;
    if (row.type == SKILL_TYPE_STANCE_GLOW && playerLike)
        out[count++] = row.activation < GLOW_SHORT_BELOW ? EFFECT_GLOW_SHORT : EFFECT_GLOW_LONG;
    // The first of the skill's stage effects is its warm-up's.
    if (row.effects[0] < CONST_EFFECTS)
        out[count++] = row.effects[0];
    if (row.type == SKILL_TYPE_WARMUP_ATTACK)
        out[count++] = EFFECT_WARMUP_ATTACK;
    return count;
}

// Preloads the skill's effects and plays its warm-up rows on the character.
static void PlaySkillEffects(CCharView* view, uint32_t skill, const ConstSkillData& row) {
    CharViewPreloadSkill(skill);
    bool playerLike = view->m_playerId || (view->ClassFlags() & (CHAR_CLASS_FLAG_COMPANION | CHAR_CLASS_FLAG_HERO));
    uint32_t rows[CHAR_SKILL_EFFECT_ROWS];
    unsigned count = CharViewSkillEffectRows(row, playerLike, rows);
    for (unsigned i = 0; i < count; ++i)
        CharViewPlayEffectRow(view, rows[i], 0);
}

static void BroadcastWarmup(CCharView* view, uint32_t skill, float toHit, float activation) {
    AvSkillWarmupMsg msg = {view->m_agentId, skill, toHit, activation};
    FrameBroadcastMessage(UI_MSG_SKILL_WARMUP, (uintptr_t)&msg, 0);
}

static void Choose(CCharView* view, uint32_t animation, uint32_t* name, uint32_t* index) {
    *name = 0;
    *index = CHAR_SEQ_INDEX_NONE;
    uint32_t id, variant;
    if (view->m_play.animSet && AvCharAnimChoose(view->m_play.animSet, view->m_play.stance, animation, &id, &variant)) {
        *name = id;
        *index = variant;
    }
}

void CharViewSkillWarmup(CCharView* view, IAgentView::ActionChar* action) {
    uint32_t skill = (uint32_t)action->args[2];
    const ConstSkillData* row = ConstSkillFindData(skill);
    view->m_skillId = (uint16_t)skill;
    PlaySkillEffects(view, skill, *row);
    float toHit = row->activation;
    if (row->type == SKILL_TYPE_WARMUP_ATTACK) {
        bool mark = action->args[3] != 0;
        float interval = row->activation != 0 ? row->activation : view->m_attackInterval;
        float duration = interval * view->m_attackModifier * (mark ? 1.25f : 1.0f);
        if (!(duration > 0))
            duration = 1;  // no speed told yet
        // The warm-up shows the attack's sequence, stretched to the skill's hit.
        uint32_t name, index;
        Choose(view, mark ? 42 : 41, &name, &index);
        CharAttackTiming timing =
            CharViewTimedAttack(view, ANIM_WARMUP, name, index, mark, duration, 0, 2, (uint8_t)action->args[1]);
        view->m_play.attackStreak = (uint8_t)action->args[1];
        toHit = timing.hit;
    }
    if (CCharView* target = static_cast<CCharView*>(ManagerFindChar((uint32_t)action->args[0])))
        CharViewEnterAlert(target);
    BroadcastWarmup(view, skill, toHit, row->activation);
}

static uintptr_t PackSkill(uint32_t animation, bool overridden, uint32_t index) {
    return (uintptr_t)((overridden ? 1u : 0u) << 24 | (animation & 0xFF) << 16 | (index & 0xFFFF));
}

void CharViewSkillActivate(CCharView* view, uint32_t target, uint32_t skill, float seconds) {
    const ConstSkillData* row = ConstSkillFindData(skill);
    view->m_skillId = (uint16_t)skill;
    PlaySkillEffects(view, skill, *row);
    float c = seconds;
    if (c >= QUICK_ACTIVATION) {
        bool other = target && target != view->m_agentId;
        uint32_t shown, preparation;
        if (row->flags & SKILL_FLAG_OWN_ACTIVATION) {
            bool chant = row->type == SKILL_TYPE_CHANT;
            shown = chant ? 46 : 47;
            preparation = chant ? 38 : 39;
        } else {
            shown = c <= 0.667f ? 52 : c <= 1.5f ? (other ? 51 : 50) : (other ? 49 : 48);
            preparation = other ? 37 : 36;
        }
        uint32_t name, index;
        Choose(view, shown, &name, &index);
        float m = Event(view, index, SEQ_EVENT_HIT);
        if (!isfinite(m))
            m = 0;
        if (c - m > QUICK_ACTIVATION || !(m > 0)) {
            CharAnimPlay(view, preparation);
            CharAnimSchedule(view, c - m, IAgentView::TRIGGER_TYPE_SKILL_START, name,
                             PackSkill(shown, view->m_classOverride != 0, index));
        } else {
            float length = view->m_model && index != CHAR_SEQ_INDEX_NONE ? AvSeqGetDuration(view->m_model, (int)index) : 1;
            CharAnimStart(view, shown, name, index, length * c / m);
        }
    }
    CharAnimSchedule(view, c, IAgentView::TRIGGER_TYPE_RELEASE, 0, 0);
    BroadcastWarmup(view, skill, c, c);
}

void CharViewStartDelayedSkill(CCharView* view, CTrigger* trigger) {
    uint32_t packed = (uint32_t)trigger->param2;
    uint32_t animation = packed >> 16 & 0xFF;
    bool overridden = (packed >> 24 & 1) != 0;
    uint32_t name = (uint32_t)trigger->param1;
    uint32_t index = name ? (packed & 0xFFFF) : CHAR_SEQ_INDEX_NONE;
    if (animation >= CHAR_ANIMATIONS)
        return;
    if (overridden != (view->m_classOverride != 0))
        CharAnimPlay(view, animation);
    else
        CharAnimStart(view, animation, name, index, INFINITY);
}

uint32_t CharViewArmourSoundFlags(uint32_t itemFlags) {
    static const uint32_t MAP[][2] = {{0x1, 0x1},     {0x8, 0x40},    {0x10, 0x20},  {0x80, 0x80},  {0x400, 0x4},
                                      {0x800, 0x2},   {0x100, 0x100}, {0x2000, 0x10}, {0x4000, 0x200}};
    uint32_t out = 0;
    for (const auto& bit : MAP)
        if (itemFlags & bit[0])
            out |= bit[1];
    return out ? out : 0x8;
}

uint32_t CharViewGetArmourFlags(CCharView* view, uint32_t slot) {
    // Players' armour is their composite's items; other characters sound as their model's
    // geometry says, whatever the slot.
    if (view->m_playerId)
        return CharViewArmourSoundFlags(view->m_composite ? CompositeGetItemClassFlags(view->m_composite, slot) : 0);
    return CharViewArmourSoundFlags(view->m_model ? ModelGetGeometryFlags(view->m_model) : 0);
}

uint32_t CharViewRandomArmourFlags(CCharView* view) {
    static const uint32_t SLOTS[8] = {2, 2, 2, 3, 3, 4, 5, 6};
    return CharViewGetArmourFlags(view, SLOTS[RandomU32() & 7]);
}

// Hit reactions and their blends.
constexpr uint32_t ANIM_HIT = 53;
constexpr uint32_t ANIM_HIT_ALT = 54;
constexpr uint32_t STATUS_ALT_HIT = 0x4000;
// Impact sounds of ranged stances heard from the camera's own character come later.
constexpr float RANGED_SOUND_DELAY = 2000;

bool CharViewHitReaction(CCharView* attacker, uint32_t victimAgent, uint32_t flags, uint32_t value) {
    CCharView* victim = static_cast<CCharView*>(ManagerFindChar(victimAgent));
    if (!victim)
        return false;
    bool attackerCamera = (attacker->m_viewFlags & CHAR_VIEW_CAMERA) != 0;
    uint8_t stance = attacker->m_play.stance;
    float delay = attackerCamera && (stance == 4 || stance == 7 || stance == 8) ? RANGED_SOUND_DELAY : 0;
    bool atZero = false;
    if (victim->m_charData) {
        const AvCharStat& health = victim->m_charData->stats[AV_CHAR_STAT_HEALTH];
        atZero = fminf(health.base, health.value) <= 0;
    }
    unsigned kind = (flags & CHAR_HIT_SKILL_SOUND) ? (value & 0xFF) : attacker->m_weaponSoundKind;
    bool critical = (flags & CHAR_HIT_CRITICAL) != 0;
    if (!(flags & CHAR_HIT_SILENT)) {
        uint32_t armour = CharViewRandomArmourFlags(victim);
        SndVector at = {victim->m_position.x, victim->m_position.y, victim->m_position.z};
        bool camera = attackerCamera || (victim->m_viewFlags & CHAR_VIEW_CAMERA);
        AvSoundPlayHit(victim->m_model, kind, armour, &at, delay, critical, atZero, camera);
    }
    CharViewHitSpark(victim, attacker->m_agentId, critical ? 2 : 0);
    if ((flags & CHAR_HIT_FATAL) || (victim->m_play.animFlags & CHAR_ANIM_FLAG_KNOCKED_DOWN) || victim->IsDead())
        return false;
    if (!victim->m_model || !victim->m_play.animSet)
        return false;
    uint32_t id, index;
    uint32_t animation = victim->m_dataVisible.TestStatus(STATUS_ALT_HIT) ? ANIM_HIT_ALT : ANIM_HIT;
    if (!AvCharAnimChoose(victim->m_play.animSet, victim->m_play.stance, animation, &id, &index))
        return false;
    if (critical)
        ModelBlendSequence(victim->m_model, index, 0, 0.4f, 0.1f, 0.3f, 0.8f);
    else
        ModelBlendSequence(victim->m_model, index, 0, 0.25f, 0.05f, 0.2f, 0.5f);
    return true;
}

// The spark files by kind.
static const uint32_t HIT_SPARK_FILES[CHAR_HIT_SPARKS] = {9172, 284021, 80843};
constexpr float SPARK_REACH = 0.5f;    // of this character's radius
constexpr float SPARK_HEIGHT = 0.45f;  // of its height

static bool IsCamera(uint32_t agent) {
    CCharView* view = static_cast<CCharView*>(ManagerFindChar(agent));
    return view ? (view->m_viewFlags & CHAR_VIEW_CAMERA) != 0 : agent && agent == AvManagerGetCameraAgent();
}

bool CharViewHitSpark(CCharView* view, uint32_t other, uint32_t kind) {
    if (kind >= CHAR_HIT_SPARKS || !view->m_agentId)
        return false;
    Vec2 toward = {1, 0};
    Vec2 there = {view->m_position.x, view->m_position.y};
    if (CAgentView* otherView = ManagerFindChar(other)) {
        there = {otherView->m_position.x, otherView->m_position.y};
    } else if (AgentIsValid(other)) {
        PathPosition at;
        AgentGetCurrentPosition(&at, other);
        there = at.position;
    }
    float dx = there.x - view->m_position.x, dy = there.y - view->m_position.y;
    float length = sqrtf(dx * dx + dy * dy);
    if (length > 0 && isfinite(length))
        toward = {dx / length, dy / length};
    float reach = view->Radius() * SPARK_REACH;
    // Heights grow downwards: the spark stands above the feet.
    Vec3 point = {view->m_position.x + toward.x * reach, view->m_position.y + toward.y * reach,
                  view->m_position.z - SPARK_HEIGHT * view->Height()};
    char16_t path[FILE_ID_MAX_PATH];
    MakeArchiveFilePath(path, HIT_SPARK_FILES[kind]);
    IAgentView::PendingGhost* record = PendingGhostCreate(view, path, 0, 0, PENDING_GHOST_AT_POINT);
    record->point = point;
    if ((view->m_viewFlags & CHAR_VIEW_CAMERA) || IsCamera(other))
        record->ghostFlags = GHOST_FLAG_MODEL_OPTION;
    PendingGhostSubmit(record);
    return true;
}

// The effect model of an interruption on the character, and its sound (the one fixed effect).
constexpr uint32_t SOUND_EFFECT_INTERRUPT = 0;
constexpr uint32_t INTERRUPT_EFFECT_FILE = 22223;

void CharViewPlayInterrupt(CCharView* view, bool sound) {
    if (!view->m_agentId)
        return;
    CharViewPlayEffectFile(view, INTERRUPT_EFFECT_FILE, 0);
    if (!sound)
        return;
    SndVector at = {view->m_position.x, view->m_position.y, view->m_position.z};
    AvSoundPlayEffect(SOUND_EFFECT_INTERRUPT, &at, (view->m_viewFlags & CHAR_VIEW_CAMERA) != 0);
}
