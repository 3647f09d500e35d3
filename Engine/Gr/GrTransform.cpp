#include "Engine/Gr/GrTransform.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Gr/GrFrustum.h"

#include <math.h>

namespace {

constexpr int PUSH_COUNT = GR_TRANSFORM_PUSH_COUNT;
constexpr int MATRIX_COUNT = GR_TRANSFORM_MATRIX_COUNT;

// The shadow of the projection stack, after the five public ones.
constexpr uint32_t INVERSE_PROJECTION = GR_TRANSFORMS;

struct CTransformStack {
    int m_pushStack[PUSH_COUNT] = {};
    int m_pushIndex = 0;
    GrMatrix m_matrices[MATRIX_COUNT] = {{{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0}};
    int m_matrixIndex = 0;

    GrMatrix* Current() { return &m_matrices[m_matrixIndex]; }
    bool CurrentIsProtected() const { return m_matrixIndex == m_pushStack[m_pushIndex]; }

    // The entry after the current one becomes current; the caller fills it.
    GrMatrix* Append() {
        ++m_matrixIndex;
        ASSERT(m_matrixIndex != MATRIX_COUNT);
        return &m_matrices[m_matrixIndex];
    }

    // A load starts the level afresh after the entry its push saved.
    GrMatrix* Restart() {
        m_matrixIndex = m_pushStack[m_pushIndex] + 1;
        ASSERT(m_matrixIndex != MATRIX_COUNT);
        return &m_matrices[m_matrixIndex];
    }

    void Push() {
        ++m_pushIndex;
        ASSERT(m_pushIndex != PUSH_COUNT);
        m_pushStack[m_pushIndex] = m_matrixIndex;
    }

    void Pop(int popCount) {
        ASSERT(popCount);
        ASSERT(m_pushIndex >= popCount);
        m_pushIndex -= popCount;
        m_matrixIndex = m_pushStack[m_pushIndex + 1];
    }

    void PopRestore(int popCount) {
        Push();
        ASSERT(m_pushIndex >= popCount);
        m_pushIndex -= popCount;
        m_matrixIndex = m_pushStack[m_pushIndex];
    }

    // Leaves one level; the new entry (after the saved one) is left for the caller to fill.
    // Returns the saved entry's index.
    int PopOne() {
        const int popCount = 1;
        ASSERT(m_pushIndex >= popCount);
        m_pushIndex -= popCount;
        int saved = m_pushStack[m_pushIndex + 1];
        m_matrixIndex = saved + 1;
        ASSERT(m_matrixIndex != MATRIX_COUNT);
        return saved;
    }

    // The entry an in-place operation may change: a copy when the current one is protected.
    GrMatrix* Writable() {
        if (!CurrentIsProtected())
            return Current();
        GrMatrix copy = *Current();
        GrMatrix* entry = Append();
        *entry = copy;
        return entry;
    }
};

CTransformStack s_stacks[GR_TRANSFORMS + 1];

}  // namespace

static CTransformStack* Stack(uint32_t transform) {
    ASSERT(transform < GR_TRANSFORMS);
    return &s_stacks[transform];
}

static CTransformStack* Inverse() {
    return &s_stacks[INVERSE_PROJECTION];
}

// The frustum caches the view and projection of its moment.
static void ViewOrProjectionChanged(uint32_t transform) {
    if (transform == GR_TRANSFORM_PROJECTION || transform == GR_TRANSFORM_VIEW)
        IGrTransformReleaseCachedFrustum();
}

static float Dot3(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

static Vec3 Cross3(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static Vec3 NormalizeExact(const Vec3& v) {
    float scale = 1.0f / sqrtf(Dot3(v, v));
    return {v.x * scale, v.y * scale, v.z * scale};
}

static uint32_t ScaleFlags(const Vec3& scale) {
    float dxy = scale.x - scale.y;
    float dyz = scale.y - scale.z;
    bool nonUniform = dxy * dxy + dyz * dyz >= 0.0001f;
    return nonUniform ? GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE : GR_MATRIX_SCALE;
}

void IGrTransformMultiply(uint32_t transform, const GrVec4 rows[3], uint32_t flags, const GrVec4 inverseRows[3],
                          uint32_t inverseFlags) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    const GrMatrix* current = stack->Current();
    GrMatrixPostMultiplyRows(stack->Append(), *current, rows[0], rows[1], rows[2], flags);
    if (transform != GR_TRANSFORM_PROJECTION)
        return;
    CTransformStack* inverse = Inverse();
    const GrMatrix* inverseCurrent = inverse->Current();
    GrMatrixPreMultiplyRows(inverse->Append(), inverseRows[0], inverseRows[1], inverseRows[2], inverseFlags,
                            *inverseCurrent);
}

const GrMatrix* IGrTransformGetInverseProjection() {
    return Inverse()->Current();
}

void IGrTransformResetStacks() {
    IGrTransformReleaseCachedFrustum();
    for (CTransformStack& stack : s_stacks) {
        stack.m_pushIndex = 0;
        stack.m_pushStack[0] = 0;
        stack.m_matrixIndex = 0;
        GrMatrixSetIdentity(&stack.m_matrices[0]);
    }
}

void GrTransformLoadIdentity(uint32_t transform) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    GrMatrixSetIdentity(stack->Restart());
    if (transform == GR_TRANSFORM_PROJECTION)
        GrMatrixSetIdentity(Inverse()->Restart());
}

void GrTransformLoadMatrix(uint32_t transform, const GrMatrix& matrix) {
    CTransformStack* stack = Stack(transform);
    *stack->Restart() = matrix;
    // Not used on the view and projection stacks, but kept consistent there all the same:
    // the projection is affine in its reduced form, so its inverse is the general one.
    ViewOrProjectionChanged(transform);
    if (transform == GR_TRANSFORM_PROJECTION) {
        GrMatrix* inverse = Inverse()->Restart();
        *inverse = matrix;
        GrMatrixInvert(inverse);
    }
}

const GrMatrix* GrTransformGetMatrix(uint32_t transform) {
    return Stack(transform)->Current();
}

void GrTransformPush(uint32_t transform) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    stack->Push();
    if (transform == GR_TRANSFORM_PROJECTION)
        Inverse()->Push();
}

void GrTransformPop(uint32_t transform, int popCount) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    stack->Pop(popCount);
    if (transform == GR_TRANSFORM_PROJECTION)
        Inverse()->Pop(popCount);
}

void GrTransformPopRestore(uint32_t transform, int count) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    stack->PopRestore(count);
    if (transform == GR_TRANSFORM_PROJECTION)
        Inverse()->PopRestore(count);
}

void GrTransformPopInverse(uint32_t transform) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    GrMatrix current = *stack->Current();
    GrMatrix currentInverse;
    if (transform == GR_TRANSFORM_PROJECTION) {
        currentInverse = *Inverse()->Current();
    } else {
        currentInverse = current;
        if (current.flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR))
            GrMatrixInvert(&currentInverse);
        else
            GrMatrixInvertRigid(&currentInverse);
    }
    int saved = stack->PopOne();
    GrMatrixMultiply(stack->Current(), currentInverse, stack->m_matrices[saved]);
    if (transform == GR_TRANSFORM_PROJECTION) {
        CTransformStack* inverse = Inverse();
        int inverseSaved = inverse->PopOne();
        GrMatrixMultiply(inverse->Current(), current, inverse->m_matrices[inverseSaved]);
    }
}

void GrTransformMultiplyRows(uint32_t transform, const GrVec4& row0, const GrVec4& row1, const GrVec4& row2) {
    const GrVec4 rows[3] = {row0, row1, row2};
    // Rigid: the inverse block is the transpose, its translation −(transpose)·t.
    const Vec3 t = {row0.w, row1.w, row2.w};
    const Vec3 col0 = {row0.x, row1.x, row2.x};
    const Vec3 col1 = {row0.y, row1.y, row2.y};
    const Vec3 col2 = {row0.z, row1.z, row2.z};
    const GrVec4 inverseRows[3] = {{col0.x, col0.y, col0.z, -Dot3(col0, t)},
                                   {col1.x, col1.y, col1.z, -Dot3(col1, t)},
                                   {col2.x, col2.y, col2.z, -Dot3(col2, t)}};
    IGrTransformMultiply(transform, rows, GR_MATRIX_ROTATION, inverseRows, GR_MATRIX_ROTATION);
}

void GrTransformLookAt(uint32_t transform, const Vec3& eye, const Vec3& target, const Vec3& up) {
    float upMag = sqrtf(Dot3(up, up));
    ASSERT(fabs(upMag - 1.0f) < 0.01f);
    Vec3 forward = NormalizeExact({target.x - eye.x, target.y - eye.y, target.z - eye.z});
    Vec3 right = NormalizeExact(Cross3(up, forward));
    Vec3 upOrtho = NormalizeExact(Cross3(forward, right));
    const GrVec4 rows[3] = {{right.x, right.y, right.z, -Dot3(right, eye)},
                            {upOrtho.x, upOrtho.y, upOrtho.z, -Dot3(upOrtho, eye)},
                            {forward.x, forward.y, forward.z, -Dot3(forward, eye)}};
    const GrVec4 inverseRows[3] = {{right.x, upOrtho.x, forward.x, eye.x},
                                   {right.y, upOrtho.y, forward.y, eye.y},
                                   {right.z, upOrtho.z, forward.z, eye.z}};
    IGrTransformMultiply(transform, rows, GR_MATRIX_ROTATION, inverseRows, GR_MATRIX_ROTATION);
}

void GrTransformRotate(uint32_t transform, float angle, const Vec3& axis) {
    float magSq = Dot3(axis, axis);
    ASSERT(fabs(magSq - 1.0f) < 0.02f);
    float c = cosf(angle);
    float s = sinf(angle);
    float t = 1.0f - c;
    float x = axis.x, y = axis.y, z = axis.z;
    const GrVec4 rows[3] = {{c + x * x * t, x * y * t + z * s, x * z * t - y * s, 0},
                            {x * y * t - z * s, c + y * y * t, y * z * t + x * s, 0},
                            {x * z * t + y * s, y * z * t - x * s, c + z * z * t, 0}};
    const GrVec4 inverseRows[3] = {{rows[0].x, rows[1].x, rows[2].x, 0},
                                   {rows[0].y, rows[1].y, rows[2].y, 0},
                                   {rows[0].z, rows[1].z, rows[2].z, 0}};
    IGrTransformMultiply(transform, rows, GR_MATRIX_ROTATION, inverseRows, GR_MATRIX_ROTATION);
}

// The texture and bump stacks take mirrors and collapsed axes; the others positive scales
// only, and never the view.
static void CheckScale(uint32_t transform, const Vec3& scale) {
    if (transform == GR_TRANSFORM_TEXTURE || transform == GR_TRANSFORM_BUMP_ENV)
        return;
    ASSERT(scale.x > 0);
    ASSERT(scale.y > 0);
    ASSERT(scale.z > 0);
    ASSERT(transform != GR_TRANSFORM_VIEW);
}

// Only the projection stack needs an inverse, and so a non-zero scale.
static void CheckInvertibleScale(uint32_t transform, const Vec3& scale) {
    if (transform != GR_TRANSFORM_PROJECTION)
        return;
    ASSERT(scale.x);
    ASSERT(scale.y);
    ASSERT(scale.z);
}

// R rows (sx, 0, 0, tx), (0, sy, 0, ty), (0, 0, sz, tz) and their inverse.
static void MultiplyScaleTranslate(uint32_t transform, const Vec3& scale, const Vec3& t, uint32_t flags) {
    const GrVec4 rows[3] = {{scale.x, 0, 0, t.x}, {0, scale.y, 0, t.y}, {0, 0, scale.z, t.z}};
    GrVec4 inverseRows[3] = {};
    if (transform == GR_TRANSFORM_PROJECTION) {
        inverseRows[0] = {1.0f / scale.x, 0, 0, -t.x / scale.x};
        inverseRows[1] = {0, 1.0f / scale.y, 0, -t.y / scale.y};
        inverseRows[2] = {0, 0, 1.0f / scale.z, -t.z / scale.z};
    }
    IGrTransformMultiply(transform, rows, flags, inverseRows, flags);
}

void GrTransformScale(uint32_t transform, const Vec3& scale) {
    Stack(transform);
    CheckScale(transform, scale);
    CheckInvertibleScale(transform, scale);
    MultiplyScaleTranslate(transform, scale, {0, 0, 0}, ScaleFlags(scale));
}

void GrTransformScaleUniform(uint32_t transform, float scale) {
    Stack(transform);
    if (transform != GR_TRANSFORM_TEXTURE) {
        ASSERT(scale > 0);
        ASSERT(scale < 10000.0f);
        ASSERT(transform != GR_TRANSFORM_VIEW);
    }
    if (transform == GR_TRANSFORM_PROJECTION)
        ASSERT(scale);
    MultiplyScaleTranslate(transform, {scale, scale, scale}, {0, 0, 0}, GR_MATRIX_SCALE);
}

void GrTransformScaleTranslate(uint32_t transform, const Vec3& scale, const Vec3& translation) {
    Stack(transform);
    if (transform != GR_TRANSFORM_TEXTURE) {
        ASSERT(scale.x > 0);
        ASSERT(scale.y > 0);
        ASSERT(scale.z > 0);
        ASSERT(transform != GR_TRANSFORM_VIEW);
    }
    CheckInvertibleScale(transform, scale);
    MultiplyScaleTranslate(transform, scale, translation, ScaleFlags(scale));
}

void GrTransformMultiplyInverseView(uint32_t transform) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    GrMatrix view = *s_stacks[GR_TRANSFORM_VIEW].Current();
    GrMatrix viewInverse = view;
    GrMatrixInvertRigid(&viewInverse);
    const GrMatrix* current = stack->Current();
    GrMatrixMultiply(stack->Append(), *current, viewInverse);
    if (transform == GR_TRANSFORM_PROJECTION) {
        CTransformStack* inverse = Inverse();
        const GrMatrix* inverseCurrent = inverse->Current();
        GrMatrixMultiply(inverse->Append(), view, *inverseCurrent);
    }
}

void GrTransformMapRect(uint32_t transform, const RectF& fromRect, const RectF& toRect, const Vec2& offset,
                        const Vec2& scale, int projective) {
    Stack(transform);
    ASSERT(transform != GR_TRANSFORM_VIEW);
    float sx = scale.x * (toRect.x1 - toRect.x0) / (fromRect.x1 - fromRect.x0);
    float sy = scale.y * (toRect.y1 - toRect.y0) / (fromRect.y1 - fromRect.y0);
    float tx = offset.x + ((toRect.x0 + toRect.x1) - (fromRect.x0 + fromRect.x1)) * 0.5f;
    float ty = offset.y + ((toRect.y0 + toRect.y1) - (fromRect.y0 + fromRect.y1)) * 0.5f;
    uint32_t flags = 0;
    if (sx != 1 || sy != 1)
        flags = sx != sy ? GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE : GR_MATRIX_SCALE;
    if (!projective) {
        const GrVec4 rows[3] = {{sx, 0, 0, tx}, {0, sy, 0, ty}, {0, 0, 1, 0}};
        const GrVec4 inverseRows[3] = {{1.0f / sx, 0, 0, -tx / sx}, {0, 1.0f / sy, 0, -ty / sy}, {0, 0, 1, 0}};
        IGrTransformMultiply(transform, rows, flags, inverseRows, flags);
        return;
    }
    if (tx != 0 || ty != 0)
        flags |= GR_MATRIX_SHEAR;
    const GrVec4 rows[3] = {{sx, 0, tx, 0}, {0, sy, ty, 0}, {0, 0, 1, 0}};
    const GrVec4 inverseRows[3] = {{1.0f / sx, 0, -tx / sx, 0}, {0, 1.0f / sy, -ty / sy, 0}, {0, 0, 1, 0}};
    IGrTransformMultiply(transform, rows, flags, inverseRows, flags);
}

void GrTransformTranslate(uint32_t transform, const Vec3& t) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    if (stack->CurrentIsProtected()) {
        const GrMatrix* current = stack->Current();
        GrMatrixPostTranslate(stack->Append(), *current, t);
    } else {
        float(*m)[4] = stack->Current()->m;
        for (unsigned r = 0; r < 3; ++r)
            m[r][3] += m[r][0] * t.x + m[r][1] * t.y + m[r][2] * t.z;
    }
    if (transform != GR_TRANSFORM_PROJECTION)
        return;
    CTransformStack* inverse = Inverse();
    const Vec3 back = {-t.x, -t.y, -t.z};
    if (inverse->CurrentIsProtected()) {
        const GrMatrix* current = inverse->Current();
        GrMatrixPreTranslate(inverse->Append(), back, *current);
    } else {
        float(*m)[4] = inverse->Current()->m;
        m[0][3] -= t.x;
        m[1][3] -= t.y;
        m[2][3] -= t.z;
    }
}

void GrTransformStrip(uint32_t transform, uint32_t what) {
    CTransformStack* stack = Stack(transform);
    ViewOrProjectionChanged(transform);
    GrMatrixStrip(stack->Writable(), what);
    if (transform == GR_TRANSFORM_PROJECTION)
        GrMatrixStrip(Inverse()->Writable(), what);
}

// Plain loops over a local copy of the matrix: the batch paths of picking and placement.
static void ApplyToPoints(const GrMatrix& matrix, unsigned count, Vec3* points) {
    // The matrix by columns, four lanes each (the fourth unused), so each point is three
    // vector multiply-adds; the sums keep the scalar formula's order.
    float columns[4][4] = {};
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 4; ++c)
            columns[c][r] = matrix.m[r][c];
    for (unsigned i = 0; i < count; ++i) {
        const Vec3 p = points[i];
        float out[4];
        for (unsigned r = 0; r < 4; ++r)
            out[r] = columns[0][r] * p.x + columns[1][r] * p.y + columns[2][r] * p.z + columns[3][r];
        points[i] = {out[0], out[1], out[2]};
    }
}

static void ApplyToVectors(const GrMatrix& matrix, unsigned count, Vec3* vectors) {
    float columns[3][4] = {};
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            columns[c][r] = matrix.m[r][c];
    for (unsigned i = 0; i < count; ++i) {
        const Vec3 v = vectors[i];
        float out[4];
        for (unsigned r = 0; r < 4; ++r)
            out[r] = columns[0][r] * v.x + columns[1][r] * v.y + columns[2][r] * v.z;
        vectors[i] = {out[0], out[1], out[2]};
    }
}

void GrTransformApplyToPoints(uint32_t transform, int inverse, unsigned count, Vec3* points) {
    CTransformStack* stack = Stack(transform);
    if (!inverse) {
        ApplyToPoints(*stack->Current(), count, points);
    } else if (transform == GR_TRANSFORM_PROJECTION) {
        ApplyToPoints(*Inverse()->Current(), count, points);
    } else {
        const GrMatrix& m = *stack->Current();
        for (unsigned i = 0; i < count; ++i)
            GrMatrixApplyInversePoint(m, &points[i], points[i].x, points[i].y, points[i].z);
    }
}

void GrTransformApplyToVectors(uint32_t transform, int inverse, unsigned count, Vec3* vectors) {
    CTransformStack* stack = Stack(transform);
    if (!inverse) {
        ApplyToVectors(*stack->Current(), count, vectors);
    } else if (transform == GR_TRANSFORM_PROJECTION) {
        ApplyToVectors(*Inverse()->Current(), count, vectors);
    } else {
        const GrMatrix& m = *stack->Current();
        for (unsigned i = 0; i < count; ++i)
            GrMatrixApplyInverseVector(m, &vectors[i], vectors[i].x, vectors[i].y, vectors[i].z);
    }
}
