#include "Engine/Gr/GrMatrix.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Rtl/Math.h"

#include <limits>
#include <math.h>
#include <string.h>

// Squared row lengths further than this from 1 (or from each other) count as scale.
static constexpr float SCALE_EPSILON = 0.01f;
// The general inverse refuses determinants not above this, mirrors included.
static constexpr float DETERMINANT_EPSILON = 1e-8f;

static float Dot3(const Vec3& a, const Vec3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

static Vec3 Cross3(const Vec3& a, const Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

static Vec3 Sub3(const Vec3& a, const Vec3& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}

static Vec3 NormalizeExact(const Vec3& v) {
    float scale = 1.0f / sqrtf(Dot3(v, v));
    return {v.x * scale, v.y * scale, v.z * scale};
}

static Vec3 NormalizeFast(const Vec3& v) {
    float lengthSq = Dot3(v, v);
    // Degenerate input (coincident points) keeps a zero normal rather than a table guess.
    if (lengthSq == 0)
        return {0, 0, 0};
    MathFastRecipSqrt(&lengthSq);
    return {v.x * lengthSq, v.y * lengthSq, v.z * lengthSq};
}

static void SetRow(GrMatrix* m, unsigned r, const GrVec4& row) {
    m->m[r][0] = row.x;
    m->m[r][1] = row.y;
    m->m[r][2] = row.z;
    m->m[r][3] = row.w;
}

static float RowLengthSq(const GrMatrix& m, unsigned r) {
    return m.m[r][0] * m.m[r][0] + m.m[r][1] * m.m[r][1] + m.m[r][2] * m.m[r][2];
}

// Scale flags from squared row lengths; the rows beyond count are ignored.
static uint32_t ScaleFlags(const float* lengthSq, unsigned count) {
    bool scaled = false;
    for (unsigned i = 0; i < count; ++i)
        scaled |= fabsf(lengthSq[i] - 1.0f) > SCALE_EPSILON;
    if (!scaled)
        return 0;
    bool nonUniform = false;
    for (unsigned i = 1; i < count; ++i)
        nonUniform |= fabsf(lengthSq[0] - lengthSq[i]) > SCALE_EPSILON;
    return nonUniform ? GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE : GR_MATRIX_SCALE;
}

void GrMatrixSetIdentity(GrMatrix* m) {
    *m = {{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}}, 0};
}

void GrMatrixSetRows(GrMatrix* m, const GrVec4& row0, const GrVec4& row1, const GrVec4& row2) {
    SetRow(m, 0, row0);
    SetRow(m, 1, row1);
    SetRow(m, 2, row2);
    uint32_t flags = 0;
    if (row0.y != 0 || row0.z != 0 || row1.x != 0 || row1.z != 0 || row2.x != 0 || row2.y != 0)
        flags |= GR_MATRIX_ROTATION;
    float lengthSq[3] = {RowLengthSq(*m, 0), RowLengthSq(*m, 1), RowLengthSq(*m, 2)};
    m->flags = flags | ScaleFlags(lengthSq, 3);
}

void GrMatrixSetTexture2d(GrMatrix* m, const Vec3& p, const Vec3& q) {
    *m = {{{p.x, p.y, 0, p.z}, {q.x, q.y, 0, q.z}, {0, 0, 1, 0}}, 0};
    uint32_t flags = 0;
    if (p.y != 0 || q.x != 0)
        flags |= GR_MATRIX_ROTATION;
    float lengthSq[2] = {p.x * p.x + p.y * p.y, q.x * q.x + q.y * q.y};
    m->flags = flags | ScaleFlags(lengthSq, 2);
}

void GrMatrixLookDirection(GrMatrix* m, const Vec3& eye, const Vec3& direction, const Vec3& up) {
    Vec3 right = NormalizeExact(Cross3(up, direction));
    Vec3 upOrtho = NormalizeExact(Cross3(direction, right));
    *m = {{{right.x, right.y, right.z, -Dot3(right, eye)},
           {upOrtho.x, upOrtho.y, upOrtho.z, -Dot3(upOrtho, eye)},
           {direction.x, direction.y, direction.z, -Dot3(direction, eye)}},
          GR_MATRIX_ROTATION};
}

// dest = a·b over the raw elements; the implied fourth rows are (0, 0, 0, 1). Each output
// row is a combination of b's rows, four lanes wide, so the compiler keeps it in vector
// registers; the sums run in the same order as the scalar formula. Both inputs are read
// before anything is written.
static void MultiplyElements(float dest[3][4], const float a[3][4], const float b[3][4]) {
    float left[3][4], right[3][4];
    memcpy(left, a, sizeof(left));
    memcpy(right, b, sizeof(right));
    for (unsigned r = 0; r < 3; ++r) {
        float row[4];
        for (unsigned c = 0; c < 4; ++c)
            row[c] = left[r][0] * right[0][c] + left[r][1] * right[1][c] + left[r][2] * right[2][c];
        memcpy(dest[r], row, sizeof(row));
        dest[r][3] += left[r][3];
    }
}

void GrMatrixMultiply(GrMatrix* dest, const GrMatrix& a, const GrMatrix& b) {
    ASSERT(dest != &a && dest != &b);
    MultiplyElements(dest->m, a.m, b.m);
    dest->flags = a.flags | b.flags;
}

GrMatrix GrMatrixMultiply(const GrMatrix& a, const GrMatrix& b) {
    GrMatrix dest;
    GrMatrixMultiply(&dest, a, b);
    return dest;
}

void GrMatrixPostMultiplyRows(GrMatrix* dest, const GrMatrix& src, const GrVec4& row0, const GrVec4& row1,
                              const GrVec4& row2, uint32_t flags) {
    ASSERT(dest != &src);
    const float rows[3][4] = {{row0.x, row0.y, row0.z, row0.w},
                              {row1.x, row1.y, row1.z, row1.w},
                              {row2.x, row2.y, row2.z, row2.w}};
    MultiplyElements(dest->m, src.m, rows);
    dest->flags = src.flags | flags;
}

void GrMatrixPreMultiplyRows(GrMatrix* dest, const GrVec4& row0, const GrVec4& row1, const GrVec4& row2,
                             uint32_t flags, const GrMatrix& src) {
    ASSERT(dest != &src);
    const float rows[3][4] = {{row0.x, row0.y, row0.z, row0.w},
                              {row1.x, row1.y, row1.z, row1.w},
                              {row2.x, row2.y, row2.z, row2.w}};
    MultiplyElements(dest->m, rows, src.m);
    dest->flags = flags | src.flags;
}

void GrMatrixPostTranslate(GrMatrix* dest, const GrMatrix& src, const Vec3& t) {
    for (unsigned r = 0; r < 3; ++r) {
        const float* s = src.m[r];
        float translation = s[0] * t.x + s[1] * t.y + s[2] * t.z + s[3];
        dest->m[r][0] = s[0];
        dest->m[r][1] = s[1];
        dest->m[r][2] = s[2];
        dest->m[r][3] = translation;
    }
    dest->flags = src.flags;
}

void GrMatrixPreTranslate(GrMatrix* dest, const Vec3& t, const GrMatrix& src) {
    const float offset[3] = {t.x, t.y, t.z};
    for (unsigned r = 0; r < 3; ++r) {
        dest->m[r][0] = src.m[r][0];
        dest->m[r][1] = src.m[r][1];
        dest->m[r][2] = src.m[r][2];
        dest->m[r][3] = src.m[r][3] + offset[r];
    }
    dest->flags = src.flags;
}

// The translation of an inverse whose block is already in place: −block·t.
static void SetInverseTranslation(GrMatrix* m, const float t[3]) {
    for (unsigned r = 0; r < 3; ++r)
        m->m[r][3] = -(m->m[r][0] * t[0] + m->m[r][1] * t[1] + m->m[r][2] * t[2]);
}

void GrMatrixInvert(GrMatrix* m) {
    const float(*a)[4] = m->m;
    float c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    float c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    float c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    float det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    if (!(det > DETERMINANT_EPSILON)) {
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned c = 0; c < 4; ++c)
                m->m[r][c] = 0;
        return;
    }
    float recip = 1.0f / det;
    float inv[3][3] = {
        {c00 * recip, (a[0][2] * a[2][1] - a[0][1] * a[2][2]) * recip,
         (a[0][1] * a[1][2] - a[0][2] * a[1][1]) * recip},
        {c01 * recip, (a[0][0] * a[2][2] - a[0][2] * a[2][0]) * recip,
         (a[0][2] * a[1][0] - a[0][0] * a[1][2]) * recip},
        {c02 * recip, (a[0][1] * a[2][0] - a[0][0] * a[2][1]) * recip,
         (a[0][0] * a[1][1] - a[0][1] * a[1][0]) * recip},
    };
    const float t[3] = {a[0][3], a[1][3], a[2][3]};
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            m->m[r][c] = inv[r][c];
    SetInverseTranslation(m, t);
}

void GrMatrixInvertRigid(GrMatrix* m) {
    uint32_t flags = m->flags;
    ASSERT(!(flags & (GR_MATRIX_NON_UNIFORM_SCALE | GR_MATRIX_SHEAR)));
    float recipScaleSq = 1.0f / RowLengthSq(*m, 0);
    const float t[3] = {m->m[0][3], m->m[1][3], m->m[2][3]};
    float block[3][3];
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            block[r][c] = m->m[c][r] * recipScaleSq;
    for (unsigned r = 0; r < 3; ++r)
        for (unsigned c = 0; c < 3; ++c)
            m->m[r][c] = block[r][c];
    SetInverseTranslation(m, t);
}

// (block)ᵀ·d, divided by the squared scale when the matrix is scaled.
static void ApplyInverseBlock(const GrMatrix& m, Vec3* out, float x, float y, float z) {
    uint32_t flags = m.flags;
    ASSERT(!(flags & GR_MATRIX_NON_UNIFORM_SCALE));
    const float(*a)[4] = m.m;
    Vec3 result = {a[0][0] * x + a[1][0] * y + a[2][0] * z, a[0][1] * x + a[1][1] * y + a[2][1] * z,
                   a[0][2] * x + a[1][2] * y + a[2][2] * z};
    if (flags & GR_MATRIX_SCALE) {
        float recipScaleSq = 1.0f / (a[0][0] * a[0][0] + a[1][0] * a[1][0] + a[2][0] * a[2][0]);
        result.x *= recipScaleSq;
        result.y *= recipScaleSq;
        result.z *= recipScaleSq;
    }
    *out = result;
}

void GrMatrixApplyInversePoint(const GrMatrix& m, Vec3* out, float x, float y, float z) {
    ApplyInverseBlock(m, out, x - m.m[0][3], y - m.m[1][3], z - m.m[2][3]);
}

void GrMatrixApplyInverseVector(const GrMatrix& m, Vec3* out, float x, float y, float z) {
    ApplyInverseBlock(m, out, x, y, z);
}

void GrMatrixApplyPoint(const GrMatrix& m, Vec3* out, float x, float y, float z) {
    const float(*a)[4] = m.m;
    *out = {a[0][0] * x + a[0][1] * y + a[0][2] * z + a[0][3], a[1][0] * x + a[1][1] * y + a[1][2] * z + a[1][3],
            a[2][0] * x + a[2][1] * y + a[2][2] * z + a[2][3]};
}

void GrMatrixApplyVector(const GrMatrix& m, Vec3* out, float x, float y, float z) {
    const float(*a)[4] = m.m;
    *out = {a[0][0] * x + a[0][1] * y + a[0][2] * z, a[1][0] * x + a[1][1] * y + a[1][2] * z,
            a[2][0] * x + a[2][1] * y + a[2][2] * z};
}

void GrMatrixTo4x4(const GrMatrix& m, float out[16]) {
    for (unsigned r = 0; r < 4; ++r) {
        out[r * 4 + 0] = m.m[0][r];
        out[r * 4 + 1] = m.m[1][r];
        out[r * 4 + 2] = m.m[2][r];
        out[r * 4 + 3] = r == 3 ? 1.0f : 0.0f;
    }
}

void GrMatrixStrip(GrMatrix* m, uint32_t what) {
    uint32_t block = what & (GR_MATRIX_STRIP_ROTATION | GR_MATRIX_STRIP_SCALE);
    if (block == (GR_MATRIX_STRIP_ROTATION | GR_MATRIX_STRIP_SCALE)) {
        for (unsigned r = 0; r < 3; ++r)
            for (unsigned c = 0; c < 3; ++c)
                m->m[r][c] = r == c ? 1.0f : 0.0f;
    } else if (block == GR_MATRIX_STRIP_ROTATION) {
        // Rotation goes, each row's scale stays on the diagonal.
        for (unsigned r = 0; r < 3; ++r) {
            float length = RowLengthSq(*m, r);
            if (length != 0)
                MathFastSqrt(&length);
            for (unsigned c = 0; c < 3; ++c)
                m->m[r][c] = r == c ? length : 0.0f;
        }
    } else if (block == GR_MATRIX_STRIP_SCALE) {
        for (unsigned r = 0; r < 3; ++r) {
            float scale = RowLengthSq(*m, r);
            if (scale == 0)
                continue;  // a collapsed row has no direction to keep
            MathFastRecipSqrt(&scale);
            for (unsigned c = 0; c < 3; ++c)
                m->m[r][c] *= scale;
        }
    }
    if (what & GR_MATRIX_STRIP_TRANSLATION) {
        m->m[0][3] = 0;
        m->m[1][3] = 0;
        m->m[2][3] = 0;
    }
    if (what & GR_MATRIX_STRIP_SCALE)
        m->flags &= ~(GR_MATRIX_SCALE | GR_MATRIX_NON_UNIFORM_SCALE);
    if (what & GR_MATRIX_STRIP_ROTATION)
        m->flags &= ~GR_MATRIX_ROTATION;
}

float GrMatrixGetMaxScale(const GrMatrix& m) {
    if (!(m.flags & GR_MATRIX_SCALE))
        return 1.0f;
    float lengthSq = RowLengthSq(m, 0);
    if (m.flags & GR_MATRIX_NON_UNIFORM_SCALE)
        lengthSq = fmaxf(lengthSq, fmaxf(RowLengthSq(m, 1), RowLengthSq(m, 2)));
    MathFastSqrt(&lengthSq);
    return lengthSq;
}

void GrPlaneFromPoints(Plane* out, const Vec3& a, const Vec3& b, const Vec3& c) {
    Vec3 n = NormalizeFast(Cross3(Sub3(c, b), Sub3(a, b)));
    *out = {n.x, n.y, n.z, -Dot3(n, a)};
}

float GrSphereRayDistance(const GrVec4& sphere, const Vec3& origin, const Vec3& direction) {
    Vec3 e = {sphere.x - origin.x, sphere.y - origin.y, sphere.z - origin.z};
    float g = Dot3(e, direction);
    Vec3 p = e;
    if (g > 0)
        p = {e.x - g * direction.x, e.y - g * direction.y, e.z - g * direction.z};
    else
        g = 0;
    float radiusSq = sphere.w * sphere.w;
    float offsetSq = Dot3(p, p);
    if (radiusSq < offsetSq)
        return std::numeric_limits<float>::infinity();
    float distance = g - sqrtf(radiusSq - offsetSq);
    return distance < 0 ? 0.0f : distance;
}
