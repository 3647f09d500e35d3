#include "Engine/Gr/GrProjection.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"

#include <math.h>
#include <string.h>

// 1024/1023 in single precision: scales W − 1/1024 so that the far plane gets depth 1.
static constexpr float DEPTH_SCALE = 1024.0f / 1023.0f;
// The diagonal convention clamps wider windows to 16:9.
static constexpr float DIAGONAL_MAX_ASPECT = 1.777778f;

void GrTransformFrustum(uint32_t transform, const RectF& rect, float farDistance) {
    ASSERT(transform != GR_TRANSFORM_VIEW);
    float w = rect.x1 - rect.x0;
    float h = rect.y1 - rect.y0;
    float d = farDistance;
    float f = 1.0f / d;
    float offsetX = -f * (rect.x1 + rect.x0) / w;
    float offsetY = -f * (rect.y1 + rect.y0) / h;
    uint32_t flags = GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
    if (offsetX != 0 || offsetY != 0)
        flags |= GR_MATRIX_SHEAR;
    const GrVec4 rows[3] = {{2.0f / w, 0, offsetX, 0}, {0, 2.0f / h, offsetY, 0}, {0, 0, f, 0}};
    // From the forward terms, so that the pair multiplies back to the identity closely.
    float halfW = w / 2;
    float halfH = h / 2;
    const GrVec4 inverseRows[3] = {
        {halfW, 0, -d * halfW * offsetX, 0}, {0, halfH, -d * halfH * offsetY, 0}, {0, 0, d, 0}};
    IGrTransformMultiply(transform, rows, flags, inverseRows, flags);
}

void GrTransformOrtho(uint32_t transform, const RectF& rect, float depth) {
    float w = rect.x1 - rect.x0;
    float h = rect.y1 - rect.y0;
    uint32_t flags = GR_MATRIX_ORTHOGRAPHIC | GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE;
    const GrVec4 rows[3] = {{2.0f / w, 0, 0, -(rect.x1 + rect.x0) / w},
                            {0, 2.0f / h, 0, -(rect.y1 + rect.y0) / h},
                            {0, 0, 1.0f / depth, 0}};
    const GrVec4 inverseRows[3] = {
        {w / 2, 0, 0, (rect.x1 + rect.x0) / 2}, {0, h / 2, 0, (rect.y1 + rect.y0) / 2}, {0, 0, depth, 0}};
    IGrTransformMultiply(transform, rows, flags, inverseRows, flags);
}

void GrTransformPerspective(uint32_t transform, float fov, float farDistance, float aspect, uint32_t type) {
    float t = tanf(fov / 2) * farDistance;
    float halfW, halfH;
    switch ((EGrPerspectiveType)type) {
    case GR_PERSPECTIVE_DIAGONAL: {
        float a = fminf(aspect, DIAGONAL_MAX_ASPECT);
        halfH = t / sqrtf(a * a + 1);
        halfW = halfH * aspect;
        break;
    }
    case GR_PERSPECTIVE_HORIZONTAL:
        halfW = t;
        halfH = halfW / aspect;
        break;
    case GR_PERSPECTIVE_VERTICAL:
        halfH = t;
        halfW = halfH * aspect;
        break;
    default:
        ASSERT_SWITCH(EGrPerspectiveType);
    }
    GrTransformFrustum(transform, {-halfW, -halfH, halfW, halfH}, farDistance);
}

void GrTransformPerspectiveScreen(uint32_t transform, float fov, float farDistance, uint32_t type) {
    uint32_t width = GrDeviceGetMetric(nullptr, GR_METRIC_WIDTH);
    uint32_t height = GrDeviceGetMetric(nullptr, GR_METRIC_HEIGHT);
    float aspect = width && height ? (float)width / (float)height : 1.0f;
    GrTransformPerspective(transform, fov, farDistance, aspect, type);
}

float GrPerspectiveConvertFov(float fov, float aspect, uint32_t fromType, uint32_t toType) {
    // Both must be real conventions, not just a pair whose table index happens to exist.
    if (fromType > GR_PERSPECTIVE_VERTICAL || toType > GR_PERSPECTIVE_VERTICAL)
        ASSERT_SWITCH(EGrPerspectiveType);
    if (fromType == toType)
        return fov;
    float s = sqrtf(aspect * aspect + 1);
    float a, b;
    switch (toType + 3 * fromType) {
    case 1: a = s; b = aspect; break;
    case 2: a = s; b = 1; break;
    case 3: a = aspect; b = s; break;
    case 5: a = aspect; b = 1; break;
    case 6: a = 1; b = s; break;
    case 7: a = 1; b = aspect; break;
    default: ASSERT_SWITCH(EGrPerspectiveType);
    }
    return 2 * atanf(tanf(fov / 2) * b / a);
}

void IGrProjectionExpandPerspective(const GrMatrix& projection, float out[16]) {
    const float(*p)[4] = projection.m;
    float m[4][4];
    for (unsigned r = 0; r < 4; ++r) {
        m[r][0] = p[0][r];
        m[r][1] = p[1][r];
        m[r][3] = p[2][r];
    }
    m[0][2] = DEPTH_SCALE * p[2][0];
    m[1][2] = DEPTH_SCALE * p[2][1];
    m[2][2] = DEPTH_SCALE * p[2][2];
    m[3][2] = DEPTH_SCALE * (p[2][3] - GR_PROJECTION_NEAR_W);
    if (m[2][3] != 1) {
        ASSERT(m[2][3]);
        float divisor = m[2][3];
        for (unsigned r = 0; r < 4; ++r)
            for (unsigned c = 0; c < 4; ++c)
                m[r][c] /= divisor;
    }
    // A perspective W must depend on view z alone.
    ASSERT(m[0][3] == 0);
    ASSERT(m[1][3] == 0);
    ASSERT(m[2][3] == 1);
    ASSERT(m[3][3] == 0);
    memcpy(out, m, sizeof(m));
}

void IGrProjectionExpand(const GrMatrix& projection, float out[16]) {
    if (projection.flags & GR_MATRIX_ORTHOGRAPHIC)
        GrMatrixTo4x4(projection, out);
    else
        IGrProjectionExpandPerspective(projection, out);
}

void GrTransformGetViewProjection(float view4x4[16], float projection4x4[16]) {
    GrMatrixTo4x4(*GrTransformGetMatrix(GR_TRANSFORM_VIEW), view4x4);
    IGrProjectionExpand(*GrTransformGetMatrix(GR_TRANSFORM_PROJECTION), projection4x4);
}

void GrTransformGetProjectionTangents(Vec2* out) {
    const GrMatrix& p = *GrTransformGetMatrix(GR_TRANSFORM_PROJECTION);
    *out = {p.m[2][2] / p.m[0][0], p.m[2][2] / p.m[1][1]};
}

void GrTransformProjectPoint(Vec2* out, const Vec3& point) {
    Vec3 viewPoint, screen;
    GrMatrixApplyPoint(*GrTransformGetMatrix(GR_TRANSFORM_VIEW), &viewPoint, point.x, point.y, point.z);
    GrMatrixApplyPoint(*GrTransformGetMatrix(GR_TRANSFORM_PROJECTION), &screen, viewPoint.x, viewPoint.y,
                       viewPoint.z);
    *out = {screen.x / screen.z, screen.y / screen.z};
}

void GrTransformProjectPoints(unsigned count, GrVec4* points) {
    float q[16];
    IGrProjectionExpandPerspective(*GrTransformGetMatrix(GR_TRANSFORM_PROJECTION), q);
    for (unsigned i = 0; i < count; ++i) {
        const GrVec4 v = points[i];
        float result[4];
        for (unsigned c = 0; c < 4; ++c)
            result[c] = v.x * q[c] + v.y * q[4 + c] + v.z * q[8 + c] + v.w * q[12 + c];
        points[i] = {result[0], result[1], result[2], result[3]};
    }
}

void GrTransformUnprojectPoint(Vec3* out, float sx, float sy, int onFarPlane) {
    float u = onFarPlane ? 1.0f : GR_PROJECTION_NEAR_W;
    Vec3 viewPoint;
    GrMatrixApplyPoint(*IGrTransformGetInverseProjection(), &viewPoint, sx * u, sy * u, u);
    GrMatrixApplyInversePoint(*GrTransformGetMatrix(GR_TRANSFORM_VIEW), out, viewPoint.x, viewPoint.y, viewPoint.z);
}

void GrTransformUnprojectDirection(Vec3* out, float sx, float sy) {
    Vec3 viewDirection, d;
    GrMatrixApplyVector(*IGrTransformGetInverseProjection(), &viewDirection, sx, sy, 1);
    GrMatrixApplyInverseVector(*GrTransformGetMatrix(GR_TRANSFORM_VIEW), &d, viewDirection.x, viewDirection.y,
                               viewDirection.z);
    float scale = d.x * d.x + d.y * d.y + d.z * d.z;
    MathFastRecipSqrt(&scale);
    *out = {d.x * scale, d.y * scale, d.z * scale};
}
