#pragma once
// Effect animation: after the pose, everything of a model that is not a bone follows the
// skeleton's key tracks: submodel colours, material constants, visibility tracks, particle
// clouds, cloth, lightning, streaks and animated lights.

#include "Engine/Model/ModelApi.h"

#include <stdint.h>

class CModel;
class ModelSkeleton;

// Clouds are stepped at most once per this many ticks, with the time gathered meanwhile.
constexpr int32_t MODEL_CLOUD_STEP_TICKS = 500;
// Set while a model's particles live.
constexpr uint32_t MODEL_INSTANCE_FLAG_PARTICLES_ALIVE = 0x10000000;
// The state bit that records that the cloths run in their reduced form.
constexpr uint32_t MODEL_STATE_FLAG_CLOTH_REDUCED = 0x8;

// The longest remaining particle time of the model and its linked children, in seconds; with
// stop, their emission stops first.
float ModelGetEmitterTimeLeft(HModel model, bool stop);
float IModelGetEmitterTimeLeft(CModel* model, bool stop);

// The colour word of colour list id (1-based) of the block at the time, or white with the
// alpha scale when the block has no such list. Without materialFlags 0x4 the list loops on
// the model clock instead.
uint32_t EvalSkelColorTrack(const ModelSkeleton* block, uint32_t id, uint32_t materialFlags, int32_t time,
                            float alphaScale);

// The steps of the update pass, in its order.
void UpdateColors(CModel* model);
void UpdateMaterialConstants(CModel* model);
void UpdateVisibility(CModel* model);
// Whether particles live or emitters emit.
bool UpdateClouds(CModel* model, int32_t dt);
void UpdateCloth(CModel* model, int32_t dt, bool resetAllowed);
void UpdateLightning(CModel* model, int32_t dt);
void UpdateStreaks(CModel* model, int32_t dt);
void UpdateLights(CModel* model, int32_t time);
