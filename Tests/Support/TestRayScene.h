#pragma once
// Brute-force references for the ray tests of geosets and models: double-precision vectors,
// the nearest hit of a thin ray, a thick ray or a cone over world triangles, the check of a
// float result against a slightly widened and a slightly narrowed reference, and random
// scenes of triangles around a ray (in MgTestGr).

#include "Engine/Gr/GrMatrix.h"

#include <array>
#include <optional>
#include <random>
#include <stdint.h>
#include <vector>

struct TestD3 {
    double x, y, z;
};
inline TestD3 operator-(TestD3 a, TestD3 b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline TestD3 operator+(TestD3 a, TestD3 b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
inline TestD3 operator*(TestD3 a, double s) {
    return {a.x * s, a.y * s, a.z * s};
}
double TestDot(TestD3 a, TestD3 b);
TestD3 TestCross(TestD3 a, TestD3 b);
TestD3 TestToD(Vec3 v);
TestD3 TestNormalized(TestD3 v);
// A unit vector at right angles to d.
TestD3 TestPerpendicular(TestD3 d);

using TestTriangle = std::array<TestD3, 3>;

// The nearest hit of the ray over the triangles facing it (Möller–Trumbore); slack widens
// (positive) or narrows (negative) every triangle.
std::optional<double> TestRayReference(const std::vector<TestTriangle>& mesh, TestD3 start, TestD3 direction,
                                       double slack);

enum TestShape { TEST_SHAPE_THICK, TEST_SHAPE_CONE };
// The nearest distance along the ray of a point of a facing triangle inside the shape, over a
// grid of grid x grid points on each triangle; r is the thick ray's radius or the cone's
// slope, widened (positive margin) or narrowed (negative) by margin units.
std::optional<double> TestShapeReference(const std::vector<TestTriangle>& mesh, TestD3 start, TestD3 direction,
                                         TestShape shape, double r, double margin, int grid);

// A ray test's result against the references: a hit must lie within the tolerance of a point
// the widened shape meets, and whatever the narrowed shape meets must be hit; a miss leaves
// the distance at its start of 100.
void TestCheckAgainst(std::optional<double> widened, std::optional<double> narrowed, int hit, float distance,
                      double tolerance);

// Triangles around a random ray, each group of them placed by its own random part matrix
// (rotation, uniform scale of 1.5 +- scaleSpread, translation): triangle t belongs to group
// t % parts. The world transform is left at identity.
struct TestRayScene {
    std::vector<GrMatrix> parts;
    Vec3 start, direction;
    std::vector<Vec3> model;       // model-space corners, three a triangle, group 0's first
    std::vector<uint32_t> group;   // of each corner
    std::vector<TestTriangle> world;  // the same triangles in world space
};
TestRayScene TestRandomRayScene(std::mt19937& random, int triangles, uint32_t parts, double scaleSpread);
