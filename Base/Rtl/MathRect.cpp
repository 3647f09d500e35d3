#include "Base/Rtl/MathRect.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"

#include <math.h>

float MathMaxFloat(const float* a, const float* b) { return *b < *a ? *a : *b; }

float MathMinFloat(const float* a, const float* b) { return *a < *b ? *a : *b; }

bool MathRectIsValid(const float rect[4]) { return rect[2] >= rect[0] && rect[3] >= rect[1]; }

float* MathRectGetSize(float size[2], const float rect[4]) {
    ASSERT_MSG(MathRectIsValid(rect), "MathRectIsValid(rect)");
    float w = rect[2] - rect[0], h = rect[3] - rect[1];
    size[0] = w;
    size[1] = h;
    return size;
}

float* MathRectFromPosSize(float out[4], const float pos[2], const float size[2]) {
    float r[4] = {pos[0], pos[1], pos[0] + size[0], pos[1] + size[1]};
    for (int i = 0; i < 4; ++i)
        out[i] = r[i];
    return out;
}

float* MathRectAdd(float out[4], const float a[4], const float b[4]) {
    for (int i = 0; i < 4; ++i)
        out[i] = a[i] + b[i];  // element i is read before it is written
    return out;
}

float* MathRectAddInPlace(float rect[4], float out[4], const float b[4]) {
    MathRectAdd(rect, rect, b);
    for (int i = 0; i < 4; ++i)
        out[i] = rect[i];
    return out;
}

float* MathVecAdd2(float out[2], const float a[2], const float b[2]) {
    float x = a[0] + b[0], y = a[1] + b[1];
    out[0] = x;
    out[1] = y;
    return out;
}

float* MathVecScale2(float out[2], const float v[2], float s) {
    float x = v[0] * s, y = v[1] * s;
    out[0] = x;
    out[1] = y;
    return out;
}

float* MathVecNormalize2(float out[2], const float v[2]) {
    float r = v[0] * v[0] + v[1] * v[1];
    MathFastRecipSqrt(&r);
    return MathVecScale2(out, v, r);
}

float* MathLerp2(float out[2], const float a[2], const float b[2], float t) {
    float x = a[0] + (b[0] - a[0]) * t, y = a[1] + (b[1] - a[1]) * t;
    out[0] = x;
    out[1] = y;
    return out;
}

float* MathVecSub3(float out[3], const float a[3], const float b[3]) {
    float r[3] = {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
    for (int i = 0; i < 3; ++i)
        out[i] = r[i];
    return out;
}

float* MathVecLerp3(float out[3], const float a[3], const float b[3], float t) {
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = a[i] + (b[i] - a[i]) * t;
    for (int i = 0; i < 3; ++i)
        out[i] = r[i];
    return out;
}

float* MathVecRotateAxis3(float out[3], const float v[3], const float k[3], float angle) {
    float c = (float)cos((double)angle), s = (float)sin((double)angle), t = 1 - c;
    float x = k[0], y = k[1], z = k[2];
    float vx = v[0], vy = v[1], vz = v[2];
    out[0] = (t * x * x + c) * vx + (t * x * y + s * z) * vy + (t * x * z - s * y) * vz;
    out[1] = (t * x * y - s * z) * vx + (t * y * y + c) * vy + (t * y * z + s * x) * vz;
    out[2] = (t * x * z + s * y) * vx + (t * y * z - s * x) * vy + (t * z * z + c) * vz;
    return out;
}

float* MathSplineInterp3(float t, const float p0[3], const float p1[3], const float p2[3], float out[3]) {
    float a = 0.75f * t * t - 0.25f * t * t * t;
    float w0 = a - t / 2, w1 = 1 - 2 * a, w2 = a + t / 2;
    float r[3];
    for (int i = 0; i < 3; ++i)
        r[i] = p0[i] * w0 + p1[i] * w1 + p2[i] * w2;
    for (int i = 0; i < 3; ++i)
        out[i] = r[i];
    return out;
}
