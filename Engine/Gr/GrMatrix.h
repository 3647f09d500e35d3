#pragma once
// The one affine transform type of the graphics layer: a 3x4 matrix acting on column vectors
// (row r gives output component r; column 3 is the translation) with a flags word recording
// which kinds of transform it holds, so that common cases take cheap paths. Flags are
// conservative: products OR their factors' flags; only the constructors compute them.

#include "Base/Rtl/MathTypes.h"

#include <stdint.h>

enum : uint32_t {
    GR_MATRIX_ROTATION = 0x1,
    GR_MATRIX_SCALE = 0x2,
    GR_MATRIX_NON_UNIFORM_SCALE = 0x4,  // always together with GR_MATRIX_SCALE
    GR_MATRIX_SHEAR = 0x8,              // not a scaled rotation (a projective offset)
    GR_MATRIX_ORTHOGRAPHIC = 0x10,      // on a projection
};

// What GrMatrixStrip removes.
enum : uint32_t {
    GR_MATRIX_STRIP_TRANSLATION = 0x1,
    GR_MATRIX_STRIP_ROTATION = 0x2,
    GR_MATRIX_STRIP_SCALE = 0x4,
};

struct GrMatrix {
    float m[3][4];
    uint32_t flags;
};

// A matrix row, or a sphere (centre x, y, z, radius). Planes (Plane) are a·x + b·y + c·z + d
// = 0, with the positive side where the sum is positive.
struct GrVec4 {
    float x, y, z, w;
};

void GrMatrixSetIdentity(GrMatrix* m);
void GrMatrixSetRows(GrMatrix* m, const GrVec4& row0, const GrVec4& row1, const GrVec4& row2);
// u' = p.x·u + p.y·v + p.z, v' = q.x·u + q.y·v + q.z.
void GrMatrixSetTexture2d(GrMatrix* m, const Vec3& p, const Vec3& q);
// direction is taken as a unit vector.
void GrMatrixLookDirection(GrMatrix* m, const Vec3& eye, const Vec3& direction, const Vec3& up);

// dest = a·b (b applied first); dest may not be a source.
void GrMatrixMultiply(GrMatrix* dest, const GrMatrix& a, const GrMatrix& b);
GrMatrix GrMatrixMultiply(const GrMatrix& a, const GrMatrix& b);
// dest = src·R and dest = R·src, with R given by three rows and its flags.
void GrMatrixPostMultiplyRows(GrMatrix* dest, const GrMatrix& src, const GrVec4& row0, const GrVec4& row1,
                              const GrVec4& row2, uint32_t flags);
void GrMatrixPreMultiplyRows(GrMatrix* dest, const GrVec4& row0, const GrVec4& row1, const GrVec4& row2,
                             uint32_t flags, const GrMatrix& src);
// dest = src·T(t) and dest = T(t)·src.
void GrMatrixPostTranslate(GrMatrix* dest, const GrMatrix& src, const Vec3& t);
void GrMatrixPreTranslate(GrMatrix* dest, const Vec3& t, const GrMatrix& src);

// General inverse; a determinant not above 1e-8 (every mirror included) gives all zeros.
void GrMatrixInvert(GrMatrix* m);
// Rotation with optional uniform scale only; stops otherwise.
void GrMatrixInvertRigid(GrMatrix* m);
// The inverse applied without building it; stops on non-uniform scale.
void GrMatrixApplyInversePoint(const GrMatrix& m, Vec3* out, float x, float y, float z);
void GrMatrixApplyInverseVector(const GrMatrix& m, Vec3* out, float x, float y, float z);

// Forward application, for callers outside the hot vertex paths.
void GrMatrixApplyPoint(const GrMatrix& m, Vec3* out, float x, float y, float z);
void GrMatrixApplyVector(const GrMatrix& m, Vec3* out, float x, float y, float z);

// The sixteen floats of the same map as a row-vector 4x4 matrix, the way drivers take it:
// out[r·4 + c] = m[c][r], last column (0, 0, 0, 1).
void GrMatrixTo4x4(const GrMatrix& m, float out[16]);

// what: GR_MATRIX_STRIP_* bits.
void GrMatrixStrip(GrMatrix* m, uint32_t what);
float GrMatrixGetMaxScale(const GrMatrix& m);

// The plane through a, b, c with normal normalise((c − b) × (a − b)).
void GrPlaneFromPoints(Plane* out, const Vec3& a, const Vec3& b, const Vec3& c);
// Distance along a unit ray to the sphere's surface: +infinity on a miss, 0 from inside.
float GrSphereRayDistance(const GrVec4& sphere, const Vec3& origin, const Vec3& direction);
