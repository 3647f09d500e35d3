#pragma once
// Sequence events and model sounds: the skeleton's sound effects and attachment events fire
// as a play state passes over the time line; the sounds a model started follow it until they
// end, and every one of them receives the model's sound variables.

#include "Engine/Model/ModelApi.h"

#include <stdint.h>

class CModel;
struct ModelSequence;
struct ModelFileSoundEffect;
struct ModelFileAttachPair;
struct ModelSoundEntry;

// The time of the attachment event that the build itself spawns.
constexpr int32_t MODEL_BUILD_EVENT_TIME = 0x7FFFFFFF;

// Sets a sound-script variable of the model, on every sound it plays now and later.
void ModelSetSoundVar(HModel model, uint32_t key, uint32_t value);

// The window [from, to) of absolute time-line ticks that a play state of the sequence passed:
// its sound effects and then the attachment events of its skeleton block.
void ModelFireSequenceEvents(CModel* model, const ModelSequence* sequence, int32_t from, int32_t to);
// Sound effects of the sequence whose times, relative to its start, lie in [from, to).
void FireSoundEvents(CModel* model, const ModelSequence* sequence, int64_t from, int64_t to);
// Attachment events of the sequence's skeleton block in [from, to) of absolute ticks.
void FireAttachEvents(CModel* model, const ModelSequence* sequence, int32_t from, int32_t to);
// Creates the model the event names and links it at the key its skeleton names, transient
// unless the event is the build's.
void SpawnAttachEvent(CModel* model, int32_t time, const ModelFileAttachPair& pair);

// Starts the effect's sound at its point of the model, with the model's variables; the entry
// keeps no handle when none comes back.
ModelSoundEntry IModelStartSound(CModel* model, const ModelFileSoundEffect& effect, uint32_t flags);
// Moves the model's sounds to its placement and releases the ended ones; the sounds flag stays
// while any plays.
void UpdateSounds(CModel* model);
