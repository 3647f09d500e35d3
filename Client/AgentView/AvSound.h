#pragma once
// Agent sounds: hits by the attacker's sound kind and the struck armour, footsteps by ground and
// profession with the armour worn, the model's own event sounds, a projectile's flight, attack
// outcomes and the crowd sound when many hits fall close together. Sounds play at the agent's
// position; model sounds are the file groups of the model file under 32-bit keys. Flag F (the
// camera's agent) raises a sound's priority.

#include "Engine/Model/ModelApi.h"
#include "Engine/Sound/SndMain.h"

#include <stdint.h>

constexpr unsigned AV_SOUND_KINDS = 15;
constexpr unsigned AV_SOUND_TARGET_BITS = 10;
constexpr unsigned AV_SOUND_MODEL_EVENTS = 6;

void AvSoundStartup();
void AvSoundShutdown();

// kind 0 takes the model's own hit sounds; targets are the struck armour's bits.
void AvSoundPlayHit(HModel model, unsigned kind, uint32_t targets, const SndVector* position, float value,
                    bool critical, bool atZero, bool priority);
unsigned AvSoundKindFromDamageType(uint32_t damageType);
void AvSoundPlayFootstep(HModel model, unsigned foot, unsigned footstepClass, unsigned tileType,
                         const SndVector* position, bool priority);
HSound AvSoundPlayModelEvent(HModel model, unsigned event, const SndVector* position, bool priority);
void AvSoundPlayArmour(unsigned row, uint32_t armour, const SndVector* position, bool priority);
void AvSoundPlayFlight(float seconds, const SndVector* from, const SndVector* to, bool priority);
void AvSoundPlayImpact(uint32_t weaponKind, uint32_t armour, uint32_t outcome, const SndVector* position,
                       bool priority);
// One file of the model's group under the key, at random among several; null for none. The
// name lives as long as the model.
const char16_t* AvSoundPickModelFile(HModel model, uint32_t key);

// The parts of a hit the tests look at: the hit-rate window's total after counting a hit at
// the clock's now, the one target bit chosen, the file id of a table hit (0 for none) and the
// footstep key (0 for none).
unsigned AvSoundCountHit(double now);
uint32_t AvSoundChooseTarget(uint32_t targets);
uint32_t AvSoundTableFile(unsigned kind, uint32_t bit);
uint32_t AvSoundCrowdFile(unsigned kind);
// The model's own file for a kind-0 hit on the bit: its two keys, then the fallback key.
const char16_t* AvSoundModelHitFile(HModel model, uint32_t bit);
uint32_t AvSoundFootstepKey(unsigned footstepClass, unsigned tileType, unsigned foot);
// The flight sound's variable: the flight past its first 0.22 seconds in ms, at least 100.
int32_t AvSoundFlightVar(float seconds);
// Whether an armour sound of the priority plays at the channel preference.
bool AvSoundArmourAllowed(bool priority);
