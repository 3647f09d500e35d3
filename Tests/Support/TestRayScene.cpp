#include "Tests/Support/TestRayScene.h"

#include "Engine/Gr/GrTransform.h"

#include <gtest/gtest.h>

#include <math.h>

double TestDot(TestD3 a, TestD3 b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

TestD3 TestCross(TestD3 a, TestD3 b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

TestD3 TestToD(Vec3 v) {
    return {v.x, v.y, v.z};
}

TestD3 TestNormalized(TestD3 v) {
    return v * (1 / sqrt(TestDot(v, v)));
}

TestD3 TestPerpendicular(TestD3 d) {
    TestD3 other = fabs(d.x) < 0.9 ? TestD3{1, 0, 0} : TestD3{0, 1, 0};
    return TestNormalized(TestCross(d, other));
}

static bool FacesRay(const TestTriangle& t, TestD3 direction) {
    return TestDot(TestCross(t[1] - t[0], t[2] - t[0]), direction) <= 0;
}

std::optional<double> TestRayReference(const std::vector<TestTriangle>& mesh, TestD3 start, TestD3 direction,
                                       double slack) {
    std::optional<double> best;
    for (const TestTriangle& t : mesh) {
        if (!FacesRay(t, direction))
            continue;
        TestD3 e1 = t[1] - t[0], e2 = t[2] - t[0];
        TestD3 p = TestCross(direction, e2);
        double det = TestDot(e1, p);
        if (fabs(det) < 1e-12)
            continue;
        TestD3 s = start - t[0];
        TestD3 q = TestCross(s, e1);
        double u = TestDot(s, p) / det, v = TestDot(direction, q) / det, hit = TestDot(e2, q) / det;
        if (u < -slack || v < -slack || u + v > 1 + slack || hit < 0)
            continue;
        if (!best || hit < *best)
            best = hit;
    }
    return best;
}

std::optional<double> TestShapeReference(const std::vector<TestTriangle>& mesh, TestD3 start, TestD3 direction,
                                         TestShape shape, double r, double margin, int grid) {
    std::optional<double> best;
    for (const TestTriangle& t : mesh) {
        if (!FacesRay(t, direction))
            continue;
        for (int i = 0; i <= grid; ++i)
            for (int j = 0; i + j <= grid; ++j) {
                TestD3 p = t[0] + (t[1] - t[0]) * (i / (double)grid) + (t[2] - t[0]) * (j / (double)grid);
                TestD3 w = p - start;
                double along = TestDot(w, direction);
                if (along < 0)
                    continue;
                TestD3 off = w - direction * along;
                double limit = (shape == TEST_SHAPE_THICK ? r : r * along) + margin;
                if (TestDot(off, off) > limit * limit || limit < 0)
                    continue;
                if (!best || along < *best)
                    best = along;
            }
    }
    return best;
}

void TestCheckAgainst(std::optional<double> widened, std::optional<double> narrowed, int hit, float distance,
                      double tolerance) {
    if (hit) {
        ASSERT_TRUE(widened.has_value());
        EXPECT_LE(*widened, distance + tolerance);
        if (narrowed) {
            EXPECT_LE(distance, *narrowed + tolerance);
        }
    } else {
        EXPECT_FALSE(narrowed.has_value()) << *narrowed;
        EXPECT_EQ(distance, 100.0f);
    }
}

TestRayScene TestRandomRayScene(std::mt19937& random, int triangles, uint32_t parts, double scaleSpread) {
    std::uniform_real_distribution<double> unit(-1, 1);
    TestRayScene scene;
    scene.parts.resize(parts);
    for (GrMatrix& part : scene.parts) {
        TestD3 axis = TestNormalized({unit(random), unit(random), unit(random)});
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD,
                             {(float)unit(random) * 5, (float)unit(random) * 5, (float)unit(random) * 5});
        GrTransformRotate(GR_TRANSFORM_WORLD, (float)(unit(random) * 3), {(float)axis.x, (float)axis.y, (float)axis.z});
        GrTransformScaleUniform(GR_TRANSFORM_WORLD, (float)(1.5 + unit(random) * scaleSpread));
        part = *GrTransformGetMatrix(GR_TRANSFORM_WORLD);
    }
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    TestD3 start = {unit(random) * 3, unit(random) * 3, unit(random) * 3};
    TestD3 direction = TestNormalized({unit(random), unit(random), unit(random)});
    scene.start = {(float)start.x, (float)start.y, (float)start.z};
    scene.direction = {(float)direction.x, (float)direction.y, (float)direction.z};
    // The references work along the ray the test is given, rounded to float.
    direction = TestToD(scene.direction);
    TestD3 side = TestPerpendicular(direction), up = TestCross(direction, side);
    for (uint32_t group = 0; group < parts; ++group) {
        GrMatrix toModel = scene.parts[group];
        GrMatrixInvert(&toModel);
        for (int t = (int)group; t < triangles; t += (int)parts) {
            TestD3 centre = TestToD(scene.start) + direction * (2 + 3 * (unit(random) + 1)) + side * unit(random) +
                            up * unit(random);
            TestTriangle corners;
            for (int k = 0; k < 3; ++k) {
                TestD3 w = centre + TestD3{unit(random), unit(random), unit(random)} * 1.2;
                Vec3 model;
                GrMatrixApplyPoint(toModel, &model, (float)w.x, (float)w.y, (float)w.z);
                scene.model.push_back(model);
                scene.group.push_back(group);
                Vec3 back;
                GrMatrixApplyPoint(scene.parts[group], &back, model.x, model.y, model.z);
                corners[k] = TestToD(back);
            }
            scene.world.push_back(corners);
        }
    }
    return scene;
}
