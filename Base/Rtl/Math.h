#pragma once
// Single-precision math: rounding with range checks, bit positions,
// table-driven approximations and small 2-D and 3-D geometry.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

// Rounding: halves go away from zero.
int MathRound(float x);
float MathRoundFloat(float x);
float MathFloor(float x);
int MathFloorToInt(float x);
float MathCeil(float x);
int MathCeilToInt(float x);

// To unsigned; a value below the stated bound stops the program.
unsigned MathRoundUnsigned(float val);  // val >= -0.5
unsigned MathCeilUnsigned(float val);   // val > -1
unsigned MathFloorUnsigned(float val);  // val >= 0

unsigned MathHighBitPos(uint32_t v);  // 0 for 0 and 1
// 0 counts as a power of two.
inline bool MathIsPow2(uint64_t value) { return !(value & (value - 1)); }
// value rounded up to a multiple of multiple, a non-zero power of two.
uint64_t MathNextMultiplePow2(uint64_t value, uint64_t multiple);
unsigned MathLowBitPos(uint32_t v);   // 31 for 0
// The lowest set bit of v as a value (0 for 0).
inline uint32_t MathLowBitValue(uint32_t v) { return v & (0u - v); }

// In place, within about 0.4 %.
void MathFastRecip(float* x);
void MathFastRecipSqrt(float* x);  // x > 0
void MathFastSqrt(float* x);       // x >= 0

// Scaled by the fast reciprocal square root; the zero vector stays zero.
Vec2 MathNormalize2(const Vec2& v);
Vec3 MathNormalize3(const Vec3& v);
void MathNormalize2InPlace(Vec2* v);
void MathNormalize3InPlace(Vec3* v);

// Squared length of a 2-D vector and the squared distance between two points.
inline float MathMagnitudeSq(const Vec2& v) { return v.x * v.x + v.y * v.y; }
inline float MathDistanceSq2(const Vec2& a, const Vec2& b) { return MathMagnitudeSq(Vec2{b.x - a.x, b.y - a.y}); }

void MathClosestPointOnSegment(Vec3* out, const Vec3& p, const Vec3& a, const Vec3& b);
float MathDistSqPointSegment2(const Vec2& p, const Vec2& a, const Vec2& b);
float MathDistSqPointSegmentParam2(const Vec2& p, const Vec2& a, const Vec2& b, float* t);
// Non-zero when p lies inside the polygon (closed from its last point back to its first) by
// the nonzero winding rule; crossings count only when their cross product truncates to a
// non-zero integer.
int MathPointInPolygon(const Vec2& p, const Vec2* points, unsigned count);

// p + s·dirP = q + t·dirQ; false (s and t untouched) when the lines are parallel.
bool MathLineIntersect2(const Vec2& p, const Vec2& dirP, const Vec2& q, const Vec2& dirQ, float* s, float* t);
// Both parameters within 0..1.
bool MathSegmentIntersect2(const Vec2& p, const Vec2& dirP, const Vec2& q, const Vec2& dirQ);

// Entry t0 <= exit t1 of the line p + t·dir; false for a zero direction or a miss.
bool MathCircleIntersectLine2(const Circle& circle, const Vec2& p, const Vec2& dir, float* t0, float* t1);
// As above (t0 and t1 of the whole line), and true only when [t0, t1] overlaps 0..1:
// some point of the segment lies on or inside the circle.
bool MathCircleIntersectSegment2(const Circle& circle, const Vec2& p, const Vec2& dir, float* t0, float* t1);

// Normal = normalised (p3 − p2) × (p1 − p2), d = −(normal · p1).
void MathPlaneFromPoints(Plane* out, const Vec3& p1, const Vec3& p2, const Vec3& p3);

// One step over dt of a critically damped spring towards the target; each
// component of the two-, three- and four-component forms takes the same step. A
// smoothing time of 0 is the caller's to avoid.
void MathSmoothDamp1(MathSmooth1* value, float dt);
void MathSmoothDamp2(MathSmooth2* value, float dt);
void MathSmoothDamp3(MathSmooth3* value, float dt);
void MathSmoothDamp4(MathSmooth4* value, float dt);
