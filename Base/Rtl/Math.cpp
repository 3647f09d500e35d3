#include "Base/Rtl/Math.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"

#include <bit>
#include <math.h>

int MathRound(float x) {
    return (int)roundf(x);
}

float MathRoundFloat(float x) {
    return roundf(x);
}

float MathFloor(float x) {
    return floorf(x);
}

int MathFloorToInt(float x) {
    return (int)floorf(x);
}

float MathCeil(float x) {
    return ceilf(x);
}

int MathCeilToInt(float x) {
    return (int)ceilf(x);
}

unsigned MathRoundUnsigned(float val) {
    ASSERT(val >= -0.5f);
    // -0.5 itself would round away from zero to -1, which has no unsigned form.
    return val <= 0 ? 0 : (unsigned)roundf(val);
}

unsigned MathCeilUnsigned(float val) {
    ASSERT(val > -1);
    return (unsigned)ceilf(val);
}

unsigned MathFloorUnsigned(float val) {
    ASSERT(val >= 0);
    return (unsigned)val;
}

unsigned MathHighBitPos(uint32_t v) {
    return v ? 31 - (unsigned)std::countl_zero(v) : 0;
}

unsigned MathLowBitPos(uint32_t v) {
    return v ? (unsigned)std::countr_zero(v) : 31;
}

uint64_t MathNextMultiplePow2(uint64_t value, uint64_t multiple) {
    ASSERT(multiple);
    ASSERT(MathIsPow2(multiple));
    return (value + multiple - 1) & ~(multiple - 1);
}

// The approximation tables are built at compile time from their rules; each entry holds
// the result's bits for a sample input less the exponent part that the lookup adds back
// for that input, so one addition rebuilds the result for any exponent.
constexpr int FAST_TABLE_SIZE = 256;

struct FastTable {
    uint32_t bits[FAST_TABLE_SIZE];
};

// Newton's method from above falls monotonically onto the root; it stops when rounding
// no longer lets it fall.
static constexpr double ConstSqrt(double v) {
    double root = v > 1 ? v : 1;
    for (;;) {
        double next = 0.5 * (root + v / root);
        if (next >= root)
            return root;
        root = next;
    }
}

static constexpr uint32_t FloatBits(double value) {
    return std::bit_cast<uint32_t>((float)value);
}

static constexpr FastTable BuildRecipTable() {
    FastTable table{};
    for (int i = 0; i < FAST_TABLE_SIZE; ++i)
        table.bits[i] = FloatBits(1.0 / (1.0 + (i + 0.5) / 256.0)) & 0x007FFFFF;
    return table;
}

// Index: the lowest exponent bit, then the top seven mantissa bits. The samples sit at the
// top of each mantissa step; an even biased exponent doubles them (the odd power of two
// that the halved exponent leaves behind).
static constexpr double SqrtTableSample(int i) {
    double sample = 1.0 + ((i & 0x7F) + 1) / 128.0;
    return (i & 0x80) ? sample : 2 * sample;
}

// The biased exponent of inputs in [1, 2) is 127 (odd), of inputs in [2, 4) 128 (even).
static constexpr uint32_t SampleExponent(int i) {
    return (i & 0x80) ? 127 : 128;
}

static constexpr FastTable BuildRecipSqrtTable() {
    FastTable table{};
    for (int i = 0; i < FAST_TABLE_SIZE; ++i) {
        uint32_t added = 0x5E800000u - ((SampleExponent(i) >> 1) << 23);
        table.bits[i] = FloatBits(1.0 / ConstSqrt(SqrtTableSample(i))) - added;
    }
    return table;
}

static constexpr FastTable BuildSqrtTable() {
    FastTable table{};
    for (int i = 0; i < FAST_TABLE_SIZE; ++i) {
        uint32_t added = ((SampleExponent(i) >> 1) + 63) << 23;
        table.bits[i] = FloatBits(ConstSqrt(SqrtTableSample(i))) - added;
    }
    return table;
}

static constexpr FastTable s_recipTable = BuildRecipTable();
static constexpr FastTable s_recipSqrtTable = BuildRecipSqrtTable();
static constexpr FastTable s_sqrtTable = BuildSqrtTable();

void MathFastRecip(float* x) {
    uint32_t bits = std::bit_cast<uint32_t>(*x);
    uint32_t index = (bits >> 15) & 0xFF;
    *x = std::bit_cast<float>(s_recipTable.bits[index] + 0x7E800001u - (bits & 0xFF800000u));
}

void MathFastRecipSqrt(float* x) {
    uint32_t bits = std::bit_cast<uint32_t>(*x);
    uint32_t index = (bits >> 16) & 0xFF;
    *x = std::bit_cast<float>(s_recipSqrtTable.bits[index] - ((bits >> 24) << 23) + 0x5E800000u);
}

void MathFastSqrt(float* x) {
    uint32_t bits = std::bit_cast<uint32_t>(*x);
    uint32_t index = (bits >> 16) & 0xFF;
    *x = std::bit_cast<float>(s_sqrtTable.bits[index] + (((bits >> 24) + 63) << 23));
}

static float Dot2(const Vec2& u, const Vec2& v) {
    return u.x * v.x + u.y * v.y;
}

static float Cross2(const Vec2& u, const Vec2& v) {
    return u.x * v.y - u.y * v.x;
}

static Vec2 Sub2(const Vec2& u, const Vec2& v) {
    return {u.x - v.x, u.y - v.y};
}

static float Dot3(const Vec3& u, const Vec3& v) {
    return u.x * v.x + u.y * v.y + u.z * v.z;
}

static Vec3 Sub3(const Vec3& u, const Vec3& v) {
    return {u.x - v.x, u.y - v.y, u.z - v.z};
}

static Vec3 Cross3(const Vec3& u, const Vec3& v) {
    return {u.y * v.z - u.z * v.y, u.z * v.x - u.x * v.z, u.x * v.y - u.y * v.x};
}

void MathNormalize2InPlace(Vec2* v) {
    float scale = Dot2(*v, *v);
    if (scale == 0)
        return;
    MathFastRecipSqrt(&scale);
    v->x *= scale;
    v->y *= scale;
}

void MathNormalize3InPlace(Vec3* v) {
    float scale = Dot3(*v, *v);
    if (scale == 0)
        return;
    MathFastRecipSqrt(&scale);
    v->x *= scale;
    v->y *= scale;
    v->z *= scale;
}

Vec2 MathNormalize2(const Vec2& v) {
    Vec2 unit = v;
    MathNormalize2InPlace(&unit);
    return unit;
}

Vec3 MathNormalize3(const Vec3& v) {
    Vec3 unit = v;
    MathNormalize3InPlace(&unit);
    return unit;
}

void MathClosestPointOnSegment(Vec3* out, const Vec3& p, const Vec3& a, const Vec3& b) {
    Vec3 ab = Sub3(b, a);
    float along = Dot3(Sub3(p, a), ab);
    if (along <= 0) {
        *out = a;
        return;
    }
    float lengthSq = Dot3(ab, ab);
    if (along >= lengthSq) {
        *out = b;
        return;
    }
    float t = along / lengthSq;
    *out = {a.x + ab.x * t, a.y + ab.y * t, a.z + ab.z * t};
}

float MathDistSqPointSegmentParam2(const Vec2& p, const Vec2& a, const Vec2& b, float* t) {
    Vec2 ab = Sub2(b, a);
    Vec2 ap = Sub2(p, a);
    // Clamping before dividing also covers a segment of zero length.
    float along = Dot2(ap, ab);
    float lengthSq = Dot2(ab, ab);
    if (along <= 0)
        *t = 0;
    else if (along >= lengthSq)
        *t = 1;
    else
        *t = along / lengthSq;
    Vec2 offset = {ap.x - ab.x * *t, ap.y - ab.y * *t};
    return Dot2(offset, offset);
}

float MathDistSqPointSegment2(const Vec2& p, const Vec2& a, const Vec2& b) {
    float t;
    return MathDistSqPointSegmentParam2(p, a, b, &t);
}

bool MathLineIntersect2(const Vec2& p, const Vec2& dirP, const Vec2& q, const Vec2& dirQ, float* s, float* t) {
    float cross = Cross2(dirP, dirQ);
    if (cross == 0)
        return false;
    Vec2 pq = Sub2(q, p);
    *s = Cross2(pq, dirQ) / cross;
    *t = Cross2(pq, dirP) / cross;
    return true;
}

bool MathSegmentIntersect2(const Vec2& p, const Vec2& dirP, const Vec2& q, const Vec2& dirQ) {
    float s, t;
    if (!MathLineIntersect2(p, dirP, q, dirQ, &s, &t))
        return false;
    return s >= 0 && s <= 1 && t >= 0 && t <= 1;
}

bool MathCircleIntersectLine2(const Circle& circle, const Vec2& p, const Vec2& dir, float* t0, float* t1) {
    // |p + t·dir − centre|² = radius², with the halved middle coefficient.
    float a = Dot2(dir, dir);
    if (a == 0)
        return false;
    Vec2 fromCentre = {p.x - circle.x, p.y - circle.y};
    float halfB = Dot2(fromCentre, dir);
    float c = Dot2(fromCentre, fromCentre) - circle.radius * circle.radius;
    float discriminant = halfB * halfB - a * c;
    if (discriminant < 0)
        return false;
    float root = sqrtf(discriminant);
    *t0 = (-halfB - root) / a;
    *t1 = (-halfB + root) / a;
    return true;
}

bool MathCircleIntersectSegment2(const Circle& circle, const Vec2& p, const Vec2& dir, float* t0, float* t1) {
    if (!MathCircleIntersectLine2(circle, p, dir, t0, t1))
        return false;
    return *t0 <= 1 && *t1 >= 0;
}

void MathPlaneFromPoints(Plane* out, const Vec3& p1, const Vec3& p2, const Vec3& p3) {
    Vec3 normal = Cross3(Sub3(p3, p2), Sub3(p1, p2));
    MathNormalize3InPlace(&normal);
    out->a = normal.x;
    out->b = normal.y;
    out->c = normal.z;
    out->d = -Dot3(normal, p1);
}

// Decay factor of the spring over dt: a cubic approximation of exp(-w dt).
static float SmoothDampFactor(float smoothTime, float dt, float* omega) {
    *omega = 2 / smoothTime;
    float x = *omega * dt;
    return 1 / (1 + x + 0.5f * x * x + 0.16666667f * x * x * x);
}

static void SmoothDampStep(float* current, float target, float* velocity, float omega, float k, float dt) {
    float change = *current - target;
    float temp = (*velocity + omega * change) * dt;
    *current = target + (change + temp) * k;
    *velocity = (*velocity - omega * temp) * k;
}

void MathSmoothDamp1(MathSmooth1* value, float dt) {
    float omega;
    float k = SmoothDampFactor(value->smoothTime, dt, &omega);
    SmoothDampStep(&value->current, value->target, &value->velocity, omega, k, dt);
}

void MathSmoothDamp2(MathSmooth2* value, float dt) {
    float omega;
    float k = SmoothDampFactor(value->smoothTime, dt, &omega);
    for (int i = 0; i < 2; ++i)
        SmoothDampStep(&value->current[i], value->target[i], &value->velocity[i], omega, k, dt);
}

void MathSmoothDamp3(MathSmooth3* value, float dt) {
    float omega;
    float k = SmoothDampFactor(value->smoothTime, dt, &omega);
    for (int i = 0; i < 3; ++i)
        SmoothDampStep(&value->current[i], value->target[i], &value->velocity[i], omega, k, dt);
}

void MathSmoothDamp4(MathSmooth4* value, float dt) {
    float omega;
    float k = SmoothDampFactor(value->smoothTime, dt, &omega);
    for (int i = 0; i < 4; ++i)
        SmoothDampStep(&value->current[i], value->target[i], &value->velocity[i], omega, k, dt);
}

int MathPointInPolygon(const Vec2& p, const Vec2* points, unsigned count) {
    int winding = 0;
    for (unsigned i = 0; i < count; ++i) {
        const Vec2& p0 = points[i];
        const Vec2& p1 = points[i + 1 < count ? i + 1 : 0];
        // Truncated toward zero without a conversion that could overflow.
        float cross = truncf((p1.x - p0.x) * (p.y - p0.y) - (p.x - p0.x) * (p1.y - p0.y));
        if (p0.y <= p.y && p.y < p1.y && cross > 0)
            ++winding;
        else if (p1.y <= p.y && p.y < p0.y && cross < 0)
            --winding;
    }
    return winding;
}
