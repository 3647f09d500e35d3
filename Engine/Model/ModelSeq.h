#pragma once
// Animation sequences of an instance: the primary play state, the cross-fade or scripted blend
// from a secondary one, the loop seam smoothing, and overlays that animate only the bones a
// sequence's deformer lists. Sequence records are found by id, through the fallback table
// when the skeleton lacks the id.

#include "Base/Rtl/Array.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

class CModel;
struct ModelSequence;
struct ModelSeqPlay;
struct ModelMarker;

enum : uint32_t {
    MODEL_SEQ_START_AT_END = 0x1,
    MODEL_SEQ_NO_CROSSFADE = 0x2,
    MODEL_SEQ_ONCE = 0x4,
    MODEL_SEQ_HOLD = 0x8,
    MODEL_SEQ_CONTINUE = 0x10,
};

// The length of a start's cross-fade from the old pose, in ticks.
constexpr int32_t MODEL_SEQ_FADE_TICKS = 20000;

struct ModelSequenceInfo {
    uint32_t sequenceId;
    float duration;
    float seqFloat;
};

// ---- Handle operations

void ModelPlaySequence(HModel model, uint32_t sequenceId, uint32_t flags);
void ModelPlaySequenceIndex(HModel model, uint32_t index, uint32_t flags);
// An overlay of the id's first record, at the weight (clamped to [0, 1]).
void ModelPlaySequenceBlend(HModel model, uint32_t sequenceId, float weight, uint32_t flags);
// A scripted blend of the index-th record over the primary for blendSeconds, ramping in and
// out; 0 < blendRatio <= 1.
void ModelBlendSequence(HModel model, uint32_t index, float startSeconds, float blendSeconds, float rampInSeconds,
                        float rampOutSeconds, float blendRatio);
// Moves the overlays of the id's first record to the fraction (clamped to [0, 1]).
void ModelSetSequencePosition(HModel model, uint32_t sequenceId, float fraction);
void ModelStopSequence(HModel model, uint32_t sequenceId);
void ModelGetSequenceRange(HModel model, uint32_t sequenceId, uint32_t* count, uint32_t* firstIndex);
void ModelGetSequenceInfo(HModel model, uint32_t index, ModelSequenceInfo* info);
const ModelMarker* ModelGetSequenceData(HModel model, uint32_t index, uint32_t* count);
void ModelGetSequences(HModel model, TArray<uint32_t>* ids);
// {id, fallback id} pairs; a fallback of 0xFFFFFFFF is none. Once per process.
void ModelSetFallbackSequence(uint32_t count, const uint32_t (*pairs)[2]);
// Frees the fallback table at exit (and between tests).
void IModelFreeFallbackSequences();

// ---- The runtime's own

// The skeleton's record of the id, or of its fallback, else its first record (null without
// sequences).
const ModelSequence* FindSequence(CModel* model, uint32_t id);
// Makes the record the primary play state, fading from the old pose unless told not to, and
// passes the start on to the children that follow their parent's sequence.
void StartSequence(CModel* model, const ModelSequence* record, uint32_t flags);
void PlayOverlay(CModel* model, const ModelSequence* record, uint32_t variant, float weight, uint32_t flags);
// Advances a play state by dt ticks; whether it still moves.
bool AdvancePlay(CModel* model, ModelSeqPlay* play, int32_t dt);
// Advances every play state; the weight of the secondary pose (0: the primary alone).
float AdvanceSequences(CModel* model, int32_t dt);

// The time-line windows [from, to) that one advance passes over, absolute ticks: the
// events of a play state fire in them (sounds relative to the sequence's start).
struct ModelSeqWindow {
    int32_t from, to;
};
struct ModelSeqStep {
    int32_t time;
    bool moving;
    uint32_t windowCount;
    ModelSeqWindow windows[2];
};
ModelSeqStep ModelSeqAdvance(const ModelSequence& record, uint32_t flags, int32_t time, int32_t dt);

class ModelSkeleton;
// The skeleton block that holds the sequence's bone keys, or null when its animation file is
// missing.
const ModelSkeleton* IModelSequenceBlock(const CModel* model, const ModelSequence* sequence);
