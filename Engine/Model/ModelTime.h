#pragma once
// The model clock, key tracks and their interpolation, rotation arithmetic, and the placement
// of model instances in the world.
//
// The clock counts ticks of 10 µs in 64 bits, so that it never wraps in a session; times on a
// skeleton's time line, and the key times of tracks, are 32-bit as the files give them.
//
// A key track is keyCount 32-bit tick times, never decreasing, followed by as many values.
// Tracks of file data lie at any byte, so they are read through byte pointers.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Model/ModelApi.h"

#include <stdint.h>

class CModel;

constexpr float MODEL_TICKS_PER_SECOND = 100000.0f;
constexpr float MODEL_TICK_SECONDS = 0.00001f;
// The clock time after which unused model data are purged once.
constexpr int64_t MODEL_PURGE_TICKS = 1000000;

// ---- The clock

// Advances the clock once per frame, before the frame's models are animated. A step that is
// not a forward time advances nothing.
void ModelUpdateTime(float seconds);
int64_t ModelGetClock();
// The clock modulo a span of the time line (0 for a span that is not positive).
int32_t ModelClockInSpan(int32_t span);
// Seconds as ticks, truncated toward zero; saturated at the 32-bit range, 0 for NaN.
int32_t ModelSecondsToTicks(float seconds);
// The purge accumulator, for the runtime's own checks.
int64_t IModelGetPurgeAccumulator();

// ---- Key tracks

// The key pair around a time (index of the first) and the fraction between them; needs at
// least two keys.
float ModelFindKeyFraction(const void* keyTimes, uint32_t keyCount, int32_t time, uint32_t* outIndex);
// The last key at or before the time (0 before the first); needs at least two keys.
uint32_t ModelFindKey(const void* keyTimes, uint32_t keyCount, int32_t time);

// A track of floats per key (vectors 3, scalars 1, 4-vectors 4) at a tick time. track points
// at its first key time; a single key gives its value.
void ModelEvalFloatTrack(const void* track, uint32_t keyCount, uint32_t components, int32_t time, float* out);
void ModelEvalVectorTrack(const void* track, uint32_t keyCount, int32_t time, float out[3]);
void ModelEvalRotationTrack(const void* track, uint32_t keyCount, int32_t time, float outQuat[4]);
// Colour words' bytes blue, green, red, alpha; the alpha is scaled by alphaScale.
void ModelEvalColorTrack(const void* track, uint32_t keyCount, int32_t time, float alphaScale, uint8_t outColor[4]);
// Three-byte colours: blue, green, red.
void ModelEvalColor3Track(const void* track, uint32_t keyCount, int32_t time, uint8_t outColor[3]);

// ---- Rotations (quaternions x, y, z, w)

// The normalised linear blend along the short way.
void ModelQuatBlend(const float a[4], const float b[4], float t, float out[4]);
// The rows of the rigid matrix of the rotation and the translation.
void ModelQuatToRows(const float q[4], const float translation[3], GrVec4 outRows[3]);
void ModelQuatBlendToRows(const float a[4], const float b[4], float t, GrVec4 outRows[3]);

// ---- Placement

// The three rows of the placement matrix of position, forward, up and scale.
void ModelMakeTransform(const float position[3], const float forward[3], const float up[3], float scale,
                        float row0[4], float row1[4], float row2[4]);
// Places the model with the default up.
void ModelSetPosition(HModel model, const Vec3& position, const Vec3& forward);
void ModelSetPositionAndUp(HModel model, const Vec3& position, const Vec3& forward, const Vec3& up);
// Places the model without orientation: its transform is a translation (and its scale).
void ModelSetPositionOnly(HModel model, const Vec3& position);
// 0 < scale < 10000.
void ModelSetScale(HModel model, float scale);
float ModelGetScale(HModel model);
// The world transform of the model's placement as the current matrix of the world stack.
void IModelLoadWorldTransform(const CModel* model);

// ---- Wind

void ModelSetWind(const Vec3& wind);
Vec3 ModelGetWind();

// ---- Cameras

// The skeleton's camera record at the model's primary time: position, rotation and value.
void EvalCamera(CModel* model, const uint8_t* camera, float outPosition[3], float outRotation[4], float* outValue);
