#pragma once
// The five process-wide transform stacks in the fixed-function style. Each operation that
// multiplies appends its product as a new entry, so older entries stay intact while a level
// that saved them exists; loads and pops reclaim entries. The projection stack is shadowed by
// an inverse stack kept up to date operation by operation, so unprojection never needs a
// general 4x4 inverse. Changes of the view or projection drop the cached frustum.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Services/Rect.h"

#include <stdint.h>

enum : uint32_t {
    GR_TRANSFORM_PROJECTION = 0,
    GR_TRANSFORM_VIEW = 1,
    GR_TRANSFORM_WORLD = 2,
    GR_TRANSFORM_TEXTURE = 3,
    GR_TRANSFORM_BUMP_ENV = 4,
    GR_TRANSFORMS = 5,
};

constexpr int GR_TRANSFORM_PUSH_COUNT = 30;    // levels, the base level included
constexpr int GR_TRANSFORM_MATRIX_COUNT = 96;  // entries of one stack

void GrTransformLoadIdentity(uint32_t transform);
// Copies the matrix with its flags; meant for the world, texture and bump stacks.
void GrTransformLoadMatrix(uint32_t transform, const GrMatrix& matrix);
// Valid until the next operation on that stack.
const GrMatrix* GrTransformGetMatrix(uint32_t transform);

void GrTransformPush(uint32_t transform);
// Leaves popCount levels; the matrix becomes the one current when the outermost was entered.
void GrTransformPop(uint32_t transform, int popCount);
// Leaves count − 1 levels and returns to the matrix the remaining level began with.
void GrTransformPopRestore(uint32_t transform, int count);
// Leaves one level, multiplying the saved matrix by the inverse of the current one.
void GrTransformPopInverse(uint32_t transform);

// The rows are taken as a rigid transform.
void GrTransformMultiplyRows(uint32_t transform, const GrVec4& row0, const GrVec4& row1, const GrVec4& row2);
// A left-handed view: x right, y up, z forward; up must be of unit length.
void GrTransformLookAt(uint32_t transform, const Vec3& eye, const Vec3& target, const Vec3& up);
// Radians, about a unit axis.
void GrTransformRotate(uint32_t transform, float angle, const Vec3& axis);
void GrTransformScale(uint32_t transform, const Vec3& scale);
void GrTransformScaleUniform(uint32_t transform, float scale);
// p' = S·p + t.
void GrTransformScaleTranslate(uint32_t transform, const Vec3& scale, const Vec3& translation);
// Multiplies by the inverse of the current view.
void GrTransformMultiplyInverseView(uint32_t transform);
// Maps fromRect onto toRect; projective puts the offset in the z column, so that on the
// projection stack it moves the image by a fixed amount of the normalised screen.
void GrTransformMapRect(uint32_t transform, const RectF& fromRect, const RectF& toRect, const Vec2& offset,
                        const Vec2& scale, int projective);

// In place unless the current entry is the one the latest push saved.
void GrTransformTranslate(uint32_t transform, const Vec3& t);
// what: GR_MATRIX_STRIP_* bits.
void GrTransformStrip(uint32_t transform, uint32_t what);

// In place. On the projection stack the forward result is the undivided (X, Y, W); the
// inverse of the other stacks allows uniform scale only.
void GrTransformApplyToPoints(uint32_t transform, int inverse, unsigned count, Vec3* points);
void GrTransformApplyToVectors(uint32_t transform, int inverse, unsigned count, Vec3* vectors);

// For the projection builders: appends cur·R (R given by rows and flags) to a stack and, on
// the projection stack, R⁻¹·(inverse current) to the inverse stack.
void IGrTransformMultiply(uint32_t transform, const GrVec4 rows[3], uint32_t flags, const GrVec4 inverseRows[3],
                          uint32_t inverseFlags);
// The inverse stack's current entry: the inverse of the current projection.
const GrMatrix* IGrTransformGetInverseProjection();
// Every stack back to its start-up state (identity at entry 0, no levels); drops the cached
// frustum. For tests and shutdown.
void IGrTransformResetStacks();
