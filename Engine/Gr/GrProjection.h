#pragma once
// Projections on the projection stack, in a reduced 3x4 form: a view-space point (x right,
// y up, z forward) maps to homogeneous screen (X, Y, W), the visible window being [−1, 1] of
// X/W and Y/W. A perspective has W = z/far; an orthographic one (GR_MATRIX_ORTHOGRAPHIC) an
// affine depth. Depth is derived from W when the drivers get a 4x4 clip matrix, which puts
// the near plane at 1/1024 of the far distance.

#include "Base/Rtl/MathTypes.h"
#include "Engine/Gr/GrMatrix.h"
#include "Engine/Services/Rect.h"

#include <stdint.h>

// What the field of view of a perspective spans.
enum EGrPerspectiveType : uint32_t {
    GR_PERSPECTIVE_DIAGONAL = 0,  // the diagonal of a window of aspect at most 16:9
    GR_PERSPECTIVE_HORIZONTAL = 1,
    GR_PERSPECTIVE_VERTICAL = 2,
};

// W of the near plane.
constexpr float GR_PROJECTION_NEAR_W = 1.0f / 1024.0f;

// rect: the window cut through the view volume at the far distance.
void GrTransformFrustum(uint32_t transform, const RectF& rect, float farDistance);
void GrTransformOrtho(uint32_t transform, const RectF& rect, float depth);
// fov in radians.
void GrTransformPerspective(uint32_t transform, float fov, float farDistance, float aspect, uint32_t type);
// The aspect of the default device's window; 1 when its size is not known.
void GrTransformPerspectiveScreen(uint32_t transform, float fov, float farDistance, uint32_t type);
// The field of view of another convention for the same window.
float GrPerspectiveConvertFov(float fov, float aspect, uint32_t fromType, uint32_t toType);

// Row-vector 4x4 matrices of the current view and of the current projection, expanded by
// its own rule.
void GrTransformGetViewProjection(float view4x4[16], float projection4x4[16]);
// halfW/d and halfH/d of a centred perspective: the tangents of the half angles.
void GrTransformGetProjectionTangents(Vec2* out);
// The screen position of a world point; undefined for a point in the eye plane.
void GrTransformProjectPoint(Vec2* out, const Vec3& point);
// Each (x, y, z, w) times the perspective expansion of the current projection.
void GrTransformProjectPoints(unsigned count, GrVec4* points);
// The world point seen at screen (sx, sy) on the far plane, or else on the near plane.
void GrTransformUnprojectPoint(Vec3* out, float sx, float sy, int onFarPlane);
// The unit world direction of the ray through screen (sx, sy).
void GrTransformUnprojectDirection(Vec3* out, float sx, float sy);

// The clip matrix of a reduced projection, by the perspective rule (Zc/Wc 0 on the near
// plane and 1 on the far plane, Wc = view z) or, with GR_MATRIX_ORTHOGRAPHIC, the
// orthographic one; row-vector order.
void IGrProjectionExpand(const GrMatrix& projection, float out[16]);
void IGrProjectionExpandPerspective(const GrMatrix& projection, float out[16]);
