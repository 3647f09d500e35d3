#pragma once
// Attack presentation and the weapons behind it: the stance and sound kind the held weapons
// give, equipping and hiding them, and the timing of an attack animation so that the hit it
// shows falls when the server's attack speed says.

#include "Client/Char/Cli/CharCliAgent.h"

#include <stdint.h>

class CCharView;
struct ConstSkillData;
namespace IAgentView {
struct CTrigger;
}

// Skill and effect ids the constant tables hold; others come from a faulty server.
bool CharViewSkillKnown(uint32_t agent, uint32_t skill);
bool CharViewEffectKnown(uint32_t agent, uint32_t effect);

struct CharWeaponStance {
    uint8_t stance;
    uint8_t soundKind;
};
// The stance and weapon sound kind of the hands' weapon kinds. passesKindTest: the main item
// of kind 6 passes the item client's test; damageSoundKind: the sound kind of the main item's
// damage type (kinds 22 and 26).
CharWeaponStance CharViewWeaponStance(uint32_t mainKind, uint32_t offKind, bool passesKindTest,
                                      uint8_t damageSoundKind);

// The hands hold the items (AV_CHAR_NO_ITEM for none): kinds, stance and sound kind follow; a
// changed stance restarts a standing or walking animation.
void CharViewSetWeapons(CCharView* view, uint32_t mainItem, uint32_t offItem);
// Equips the item in the hand (0 main, 1 off; other values name a composite slot). An item the
// item client does not know is logged and ignored.
void CharViewEquip(CCharView* view, uint32_t hand, uint32_t item);
// The hand's weapon is put away (other values only empty a composite slot).
void CharViewHideWeapon(CCharView* view, uint32_t hand);

struct CharAttackTiming {
    float played;    // seconds the attack animation is shown for
    float hit;       // seconds to the hit
    uint8_t streak;  // the streak class the attack leaves
};
// Plays the animation (its sequence name and index) so that its hit falls at the moment the
// duration gives, by stretching it or by a preparation animation first, and schedules the
// swing, hit, release, hand-projectile and end triggers. skillAttack: the skill-attack mark.
CharAttackTiming CharViewTimedAttack(CCharView* view, uint32_t animation, uint32_t sequenceName,
                                     uint32_t sequenceIndex, bool skillAttack, float duration, uint8_t streak,
                                     uint8_t streakFallback, uint8_t streakWord);
// A weapon trail of the streak class for the seconds while the character is drawn: on the
// main-hand weapon's model, or on the character itself when the hand is empty. False when none
// was started.
bool CharViewWeaponStreak(CCharView* view, uint32_t streakClass, float seconds);
// The delayed start of an attack after its preparation (a type-4 trigger).
void CharViewStartDelayedAttack(CCharView* view, IAgentView::CTrigger* trigger);
// The projectile of a launch action (at its release) flies from the hand to the target point;
// its arrival trigger holds the impact marker. Null when no projectile could be shown.
struct AvProjectile;
namespace IAgentView {
struct ActionChar;
}
AvProjectile* CharViewLaunchProjectile(CCharView* view, const IAgentView::ActionChar* action);
// The skill warm-up broadcast's record.
struct AvSkillWarmupMsg {
    uint32_t agent;
    uint32_t skill;
    float toHit;       // seconds to the hit (warm-up attacks) or the activation time
    float activation;  // the skill row's activation time
};
// A skill's warm-up (the action's words: target, streak word, skill, skill-attack mark): a
// warm-up attack for the skill types that show one, and the broadcast.
void CharViewSkillWarmup(CCharView* view, IAgentView::ActionChar* action);
// A skill's activation over seconds on the target: the activation animation, after its
// preparation when its release would come early, the release trigger and the broadcast.
void CharViewSkillActivate(CCharView* view, uint32_t target, uint32_t skill, float seconds);
// The delayed start of an activation after its preparation (a type-5 trigger).
void CharViewStartDelayedSkill(CCharView* view, IAgentView::CTrigger* trigger);
// The sound flags of the armour a hit on the body slot strikes, from the item class flags (or
// model geometry flags) remapped bit by bit; 0x8 (cloth) when none is set.
uint32_t CharViewArmourSoundFlags(uint32_t itemFlags);
uint32_t CharViewGetArmourFlags(CCharView* view, uint32_t slot);
// The armour flags of a body slot drawn at random (2, 2, 2, 3, 3, 4, 5, 6 by random & 7): where
// a hit or an attack outcome strikes.
uint32_t CharViewRandomArmourFlags(CCharView* view);
// Hit-reaction flags: a critical hit, a fatal one, the sound kind is the skill's, no sound.
enum : uint32_t {
    CHAR_HIT_CRITICAL = 0x1,
    CHAR_HIT_FATAL = 0x10000,
    CHAR_HIT_SKILL_SOUND = 0x80000,
    CHAR_HIT_SILENT = 0x40000,
};
// The victim's sound and hit reaction, run on the attacker's view. True when the victim's
// reaction animation was blended in (not for a fatal hit, a knocked-down or dead victim).
bool CharViewHitReaction(CCharView* attacker, uint32_t victim, uint32_t flags, uint32_t value);
// The spark of a hit between this character and the other, by kind (0 a hit, 1 a blocked or
// missed blow, 2 a critical hit): on the line toward the other at half this character's
// radius, at 0.45 of its height. False for a kind outside the three.
bool CharViewHitSpark(CCharView* view, uint32_t other, uint32_t kind);
constexpr uint32_t CHAR_HIT_SPARKS = 3;
// The effect rows a skill's warm-up and activation play on the character (player-like: a
// player, or a class whose record marks companions or heroes). Returns how many were written.
constexpr unsigned CHAR_SKILL_EFFECT_ROWS = 3;
unsigned CharViewSkillEffectRows(const ConstSkillData& row, bool playerLike, uint32_t out[CHAR_SKILL_EFFECT_ROWS]);
// The attack action: its animation and duration from the view's attack speed.
void CharViewAttack(CCharView* view, uint32_t target, bool alternate, bool skillAttack, uint8_t* streakWord);
// A skill interrupted (or, with the sound, cancelled): the interrupt effect model on the
// character, and the interrupt sound at its position.
void CharViewPlayInterrupt(CCharView* view, bool sound);
