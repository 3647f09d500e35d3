#include "Engine/Model/ModelTime.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Log.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Model/ModelImpostor.h"
#include "Engine/Model/ModelInstance.h"
#include "Engine/Model/ModelLoad.h"
#include "Engine/Model/ModelMtls.h"
#include "Engine/Model/ModelPreload.h"
#include "Engine/Model/ModelSeq.h"

#include <math.h>
#include <string.h>

static int64_t s_clock;
static int64_t s_purgeAccumulator;
static Vec3 s_wind;

// ---- The clock

int32_t ModelSecondsToTicks(float seconds) {
    const float ticks = seconds * MODEL_TICKS_PER_SECOND;
    if (!(ticks == ticks))
        return 0;
    if (ticks >= 2147483648.0f)
        return INT32_MAX;
    if (ticks <= -2147483648.0f)
        return INT32_MIN;
    return (int32_t)ticks;
}

void ModelUpdateTime(float seconds) {
    ImpostorTick(s_clock);
    int64_t ticks = (int64_t)ModelSecondsToTicks(seconds);
    // The clock never goes back.
    if (ticks < 0)
        ticks = 0;
    s_clock += ticks;
    ModelMtlsAge((int32_t)(ticks > INT32_MAX ? INT32_MAX : ticks));
    IModelPreloadUpdate();
    s_purgeAccumulator += ticks;
    if (s_purgeAccumulator >= MODEL_PURGE_TICKS) {
        s_purgeAccumulator = 0;
        ModelPurgeUnused();
    }
}

int64_t ModelGetClock() {
    return s_clock;
}

int32_t ModelClockInSpan(int32_t span) {
    return span > 0 ? (int32_t)(s_clock % span) : 0;
}

int64_t IModelGetPurgeAccumulator() {
    return s_purgeAccumulator;
}

// ---- Key tracks

static inline int32_t TimeAt(const void* times, uint32_t i) {
    int32_t t;
    memcpy(&t, (const uint8_t*)times + 4 * (size_t)i, 4);
    return t;
}

static inline float FloatAt(const uint8_t* values, size_t i) {
    float f;
    memcpy(&f, values + 4 * i, 4);
    return f;
}

// Bisection keeping keyTimes[lo] <= time < keyTimes[lo + n]; the pair it ends on is the one
// pair around the time, so halving by the span instead of the midpoint finds the same key,
// without a branch to mispredict.
static inline uint32_t Bisect(const void* keyTimes, uint32_t keyCount, int32_t time) {
    uint32_t lo = 0, n = keyCount - 1;
    while (n > 1) {
        const uint32_t half = n / 2;
        lo = TimeAt(keyTimes, lo + half) <= time ? lo + half : lo;
        n -= half;
    }
    return lo;
}

float ModelFindKeyFraction(const void* keyTimes, uint32_t keyCount, int32_t time, uint32_t* outIndex) {
    ASSERT(keyCount >= 2);
    if (time <= TimeAt(keyTimes, 0)) {
        *outIndex = 0;
        return 0;
    }
    if (time >= TimeAt(keyTimes, keyCount - 1)) {
        *outIndex = keyCount - 2;
        return 1;
    }
    const uint32_t lo = Bisect(keyTimes, keyCount, time);
    const int32_t t0 = TimeAt(keyTimes, lo), t1 = TimeAt(keyTimes, lo + 1);
    ASSERT_MSG(t1 > t0, "keyTimes[lo+1]>keyTimes[lo]");
    *outIndex = lo;
    // Key times of a file may lie a whole 32-bit range apart.
    return (float)((int64_t)time - t0) / (float)((int64_t)t1 - t0);
}

uint32_t ModelFindKey(const void* keyTimes, uint32_t keyCount, int32_t time) {
    ASSERT(keyCount >= 2);
    if (time >= TimeAt(keyTimes, keyCount - 1))
        return keyCount - 1;
    if (time <= TimeAt(keyTimes, 0))
        return 0;
    return Bisect(keyTimes, keyCount, time);
}

// The pair and fraction of a track; a single key is the pair of itself.
static inline const uint8_t* FindPair(const void* track, uint32_t keyCount, int32_t time, size_t valueBytes,
                                      const uint8_t** next, float* fraction) {
    ASSERT(keyCount >= 1);
    const uint8_t* values = (const uint8_t*)track + 4 * (size_t)keyCount;
    if (keyCount == 1) {
        *next = values;
        *fraction = 0;
        return values;
    }
    uint32_t i = 0;
    *fraction = ModelFindKeyFraction(track, keyCount, time, &i);
    *next = values + valueBytes * (i + 1);
    return values + valueBytes * i;
}

void ModelEvalFloatTrack(const void* track, uint32_t keyCount, uint32_t components, int32_t time, float* out) {
    const uint8_t* b = nullptr;
    float f = 0;
    const uint8_t* a = FindPair(track, keyCount, time, 4 * (size_t)components, &b, &f);
    for (uint32_t c = 0; c < components; ++c) {
        const float va = FloatAt(a, c);
        out[c] = va + f * (FloatAt(b, c) - va);
    }
}

void ModelEvalVectorTrack(const void* track, uint32_t keyCount, int32_t time, float out[3]) {
    ModelEvalFloatTrack(track, keyCount, 3, time, out);
}

void ModelEvalRotationTrack(const void* track, uint32_t keyCount, int32_t time, float outQuat[4]) {
    const uint8_t* b = nullptr;
    float f = 0;
    const uint8_t* a = FindPair(track, keyCount, time, 16, &b, &f);
    float qa[4], qb[4];
    memcpy(qa, a, 16);
    memcpy(qb, b, 16);
    ModelQuatBlend(qa, qb, f, outQuat);
}

static void EvalBytes(const void* track, uint32_t keyCount, int32_t time, uint32_t bytes, float alphaScale,
                      uint8_t* out) {
    const uint8_t* b = nullptr;
    float f = 0;
    const uint8_t* a = FindPair(track, keyCount, time, bytes, &b, &f);
    for (uint32_t c = 0; c < bytes; ++c) {
        float v = (float)a[c] + f * ((float)b[c] - (float)a[c]);
        if (c == 3)
            v *= alphaScale;
        out[c] = v <= 0 ? 0 : v >= 255 ? 255 : (uint8_t)v;
    }
}

void ModelEvalColorTrack(const void* track, uint32_t keyCount, int32_t time, float alphaScale, uint8_t outColor[4]) {
    EvalBytes(track, keyCount, time, 4, alphaScale, outColor);
}

void ModelEvalColor3Track(const void* track, uint32_t keyCount, int32_t time, uint8_t outColor[3]) {
    EvalBytes(track, keyCount, time, 3, 1, outColor);
}

// ---- Rotations

void ModelQuatBlend(const float a[4], const float b[4], float t, float out[4]) {
    const float d = a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3];
    const float ts = d < 0 ? -t : t;
    const float ta = 1 - t;
    float r[4];
    for (int c = 0; c < 4; ++c)
        r[c] = ta * a[c] + ts * b[c];
    const float w = r[0] * r[0] + r[1] * r[1] + r[2] * r[2] + r[3] * r[3];
    float k;
    if (w >= 0.9f && w <= 1.1f) {
        // Two Newton steps of 1/sqrt(w) from 1.
        const float y = 3 - w;
        k = y * (12 - w * y * y) * 0.0625f;
    } else {
        k = 1 / sqrtf(w);
    }
    for (int c = 0; c < 4; ++c)
        out[c] = k * r[c];
}

void ModelQuatToRows(const float q[4], const float translation[3], GrVec4 outRows[3]) {
    const float x = q[0], y = q[1], z = q[2], w = q[3];
    outRows[0] = {1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w), translation[0]};
    outRows[1] = {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w), translation[1]};
    outRows[2] = {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y), translation[2]};
}

void ModelQuatBlendToRows(const float a[4], const float b[4], float t, GrVec4 outRows[3]) {
    float q[4];
    ModelQuatBlend(a, b, t, q);
    const float zero[3] = {0, 0, 0};
    ModelQuatToRows(q, zero, outRows);
}

// ---- Placement

void ModelMakeTransform(const float position[3], const float forward[3], const float up[3], float scale,
                        float row0[4], float row1[4], float row2[4]) {
    const float* f = forward;
    const float* u = up;
    // The model's side is forward x up; the model space's axes run against the world's.
    const float c[3] = {f[1] * u[2] - f[2] * u[1], f[2] * u[0] - f[0] * u[2], f[0] * u[1] - f[1] * u[0]};
    const float* axes[3] = {c, f, u};
    float* rows[3] = {row0, row1, row2};
    for (int r = 0; r < 3; ++r) {
        rows[r][0] = -scale * axes[r][0];
        rows[r][1] = scale * axes[r][1];
        rows[r][2] = -scale * axes[r][2];
        rows[r][3] = position[r];
    }
}

static constexpr Vec3 DEFAULT_FORWARD = {0, 1, 0};
static constexpr Vec3 DEFAULT_UP = {0, 0, -1};

static float LengthSq(const Vec3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

static void Place(HModel handle, const Vec3& position, const Vec3& forward, const Vec3& up, uint32_t flags) {
    CModel* model = IModelGet(handle);
    model->m_position = position;
    model->m_forward = forward;
    model->m_up = up;
    model->m_flags = (model->m_flags & ~MODEL_INSTANCE_FLAG_ORIENTED) | flags;
    ImpostorOrient(model->m_impostor, position, forward, up);
}

void ModelSetPosition(HModel model, const Vec3& position, const Vec3& forward) {
    const float f = LengthSq(forward);
    if (fabsf(f - 1) >= 0.01f)
        LogWrite(LOG_TYPE_ERROR, "ModelSetPosition: Invalid forward(%f,%f,%f)", forward.x, forward.y, forward.z);
    Place(model, position, forward, DEFAULT_UP, MODEL_INSTANCE_FLAG_ORIENTED | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
}

void ModelSetPositionAndUp(HModel model, const Vec3& position, const Vec3& forward, const Vec3& up) {
    const float f = LengthSq(forward), u = LengthSq(up);
    const uint32_t flags = MODEL_INSTANCE_FLAG_ORIENTED | MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
    if (fabsf(f - 1) >= 0.01f || fabsf(u - 1) >= 0.01f) {
        LogWrite(LOG_TYPE_ERROR, "ModelSetPosition: Invalid forward(%f,%f,%f) mag %f or up(%f,%f,%f) mag %f", forward.x,
                 forward.y, forward.z, f, up.x, up.y, up.z, u);
        Place(model, position, DEFAULT_FORWARD, DEFAULT_UP, flags);
        return;
    }
    Place(model, position, forward, up, flags);
}

void ModelSetPositionOnly(HModel model, const Vec3& position) {
    Place(model, position, DEFAULT_FORWARD, DEFAULT_UP, MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY);
}

void ModelSetScale(HModel handle, float scale) {
    ASSERT_MSG(scale > 0, "scale>0");
    ASSERT_MSG(scale < 10000.0f, "scale<10000.0f");
    CModel* model = IModelGet(handle);
    model->m_scale = scale;
    model->m_flags |= MODEL_INSTANCE_FLAG_TRANSFORM_DIRTY;
}

float ModelGetScale(HModel model) {
    return IModelGet(model)->m_scale;
}

void IModelLoadWorldTransform(const CModel* model) {
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    if (model->m_flags & MODEL_INSTANCE_FLAG_ORIENTED) {
        GrVec4 rows[3];
        ModelMakeTransform(&model->m_position.x, &model->m_forward.x, &model->m_up.x, 1, &rows[0].x, &rows[1].x,
                           &rows[2].x);
        GrTransformMultiplyRows(GR_TRANSFORM_WORLD, rows[0], rows[1], rows[2]);
    } else {
        GrTransformTranslate(GR_TRANSFORM_WORLD, model->m_position);
    }
    // Only a scale whose bits differ from 1.0 costs a step.
    const float one = 1.0f;
    if (memcmp(&model->m_scale, &one, sizeof(one)) != 0)
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, model->m_scale);
}

// ---- Wind

void ModelSetWind(const Vec3& wind) {
    s_wind = wind;
}

Vec3 ModelGetWind() {
    return s_wind;
}

// ---- Cameras

void EvalCamera(CModel* model, const uint8_t* camera, float outPosition[3], float outRotation[4], float* outValue) {
    ModelFileCameraHead head;
    memcpy(&head, camera, sizeof(head));
    memcpy(outPosition, &head.words[0], 12);
    memcpy(outRotation, &head.words[3], 16);
    memcpy(outValue, &head.words[7], 4);
    AdvanceSequences(model, 0);
    const int32_t time = model->m_seqState.time;
    const uint8_t* track = camera + sizeof(head);
    if (head.positionKeys)
        ModelEvalVectorTrack(track, head.positionKeys, time, outPosition);
    track += 16 * (size_t)head.positionKeys;
    if (head.rotationKeys)
        ModelEvalRotationTrack(track, head.rotationKeys, time, outRotation);
    track += 20 * (size_t)head.rotationKeys;
    if (head.fovKeys)
        ModelEvalFloatTrack(track, head.fovKeys, 1, time, outValue);
}
