#include "Base/Rtl/Math.h"

#include "Tests/Support/TestSupport.h"

#include <bit>
#include <math.h>

TEST(Math, RoundingHalvesGoAwayFromZero) {
    struct Case {
        float x;
        int round, floor, ceil;
    };
    const Case cases[] = {
        {0.5f, 1, 0, 1},
        {-0.5f, -1, -1, 0},
        {1.5f, 2, 1, 2},
        {2.5f, 3, 2, 3},  // not to even
        {-2.5f, -3, -3, -2},
        {0.49999997f, 0, 0, 1},  // x + 0.5 would round up to 1 in float
        {-1.2f, -1, -2, -1},
        {1.7f, 2, 1, 2},
        {-1.7f, -2, -2, -1},
        {3.0f, 3, 3, 3},
        {-3.0f, -3, -3, -3},
        {0.0f, 0, 0, 0},
        {-0.0f, 0, 0, 0},
        {8388609.0f, 8388609, 8388609, 8388609},  // above 2^23 every float is whole
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathRound(c.x), c.round) << c.x;
        EXPECT_EQ(MathRoundFloat(c.x), (float)c.round) << c.x;
        EXPECT_EQ(MathFloorToInt(c.x), c.floor) << c.x;
        EXPECT_EQ(MathFloor(c.x), (float)c.floor) << c.x;
        EXPECT_EQ(MathCeilToInt(c.x), c.ceil) << c.x;
        EXPECT_EQ(MathCeil(c.x), (float)c.ceil) << c.x;
    }
}

TEST(Math, UnsignedConversionsWithinTheirBounds) {
    struct Case {
        float val;
        unsigned round, ceil, floor;
    };
    // The bounds differ: rounding accepts down to -0.5, ceiling above -1, floor from 0.
    const Case cases[] = {
        {0.0f, 0, 0, 0},
        {0.5f, 1, 1, 0},
        {2.5f, 3, 3, 2},
        {2.99f, 3, 3, 2},
        {0.49999997f, 0, 1, 0},
        {4000000000.0f, 4000000000u, 4000000000u, 4000000000u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathRoundUnsigned(c.val), c.round) << c.val;
        EXPECT_EQ(MathCeilUnsigned(c.val), c.ceil) << c.val;
        EXPECT_EQ(MathFloorUnsigned(c.val), c.floor) << c.val;
    }
    EXPECT_EQ(MathRoundUnsigned(-0.5f), 0u);
    EXPECT_EQ(MathRoundUnsigned(-0.4f), 0u);
    EXPECT_EQ(MathCeilUnsigned(-0.9f), 0u);
    EXPECT_EQ(MathCeilUnsigned(-0.0f), 0u);
}

TEST(MathDeathTest, UnsignedConversionsStopBelowTheirBounds) {
    EXPECT_ASSERT(MathRoundUnsigned(-0.6f), "val >= -0.5f");
    EXPECT_ASSERT(MathCeilUnsigned(-1.0f), "val > -1");
    EXPECT_ASSERT(MathFloorUnsigned(-0.001f), "val >= 0");
}

TEST(Math, BitPositions) {
    struct Case {
        uint32_t v;
        unsigned high, low;
        uint32_t lowValue;
    };
    const Case cases[] = {
        {0, 0, 31, 0},
        {1, 0, 0, 1},
        {2, 1, 1, 2},
        {8, 3, 3, 8},
        {0x80000000u, 31, 31, 0x80000000u},
        {0xFFFFFFFFu, 31, 0, 1},
        {0x00012300u, 16, 8, 0x100},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MathHighBitPos(c.v), c.high) << std::hex << c.v;
        EXPECT_EQ(MathLowBitPos(c.v), c.low) << std::hex << c.v;
        EXPECT_EQ(MathLowBitValue(c.v), c.lowValue) << std::hex << c.v;
    }
}

TEST(Math, PowersOfTwoAndTheirMultiples) {
    EXPECT_TRUE(MathIsPow2(0));
    EXPECT_TRUE(MathIsPow2(1));
    EXPECT_TRUE(MathIsPow2(0x80000000u));
    EXPECT_FALSE(MathIsPow2(3));
    EXPECT_FALSE(MathIsPow2(0xFFFFFFFFu));
    EXPECT_EQ(MathNextMultiplePow2(0, 4), 0u);
    EXPECT_EQ(MathNextMultiplePow2(1, 4), 4u);
    EXPECT_EQ(MathNextMultiplePow2(4, 4), 4u);
    EXPECT_EQ(MathNextMultiplePow2(5, 1), 5u);
    // A 32-bit value rounds past 2^32 without wrapping.
    EXPECT_EQ(MathNextMultiplePow2(0xFFFFFFFFu, 4), 0x100000000u);
}

TEST(MathDeathTest, MultipleMustBeANonZeroPowerOfTwo) {
    EXPECT_ASSERT(MathNextMultiplePow2(5, 0), "multiple");
    EXPECT_ASSERT(MathNextMultiplePow2(5, 3), "MathIsPow2(multiple)");
}

static float FastRecip(float x) {
    MathFastRecip(&x);
    return x;
}

static float FastRecipSqrt(float x) {
    MathFastRecipSqrt(&x);
    return x;
}

static float FastSqrt(float x) {
    MathFastSqrt(&x);
    return x;
}

TEST(Math, FastApproximationsKnownValues) {
    EXPECT_NEAR(FastRecip(2.0f), 0.49903f, 1e-5f);
    EXPECT_NEAR(FastSqrt(4.0f), 2.0078f, 1e-4f);
    EXPECT_NEAR(FastRecipSqrt(4.0f), 0.49806f, 1e-5f);
    EXPECT_NEAR(FastRecip(-2.0f), -0.49903f, 1e-5f);
}

// The result at the start of each mantissa step is the step's sample value, exactly
// (as the nearest float), scaled by the input's power of two.
TEST(Math, FastTablesFollowTheirSamples) {
    for (int i = 0; i < 256; ++i) {
        for (int e : {-60, -1, 0, 1, 7, 60}) {
            float x = ldexpf(1.0f + i / 256.0f, e);
            float recip = ldexpf((float)(1.0 / (1.0 + (i + 0.5) / 256.0)), -e);
            // The formula adds one unit in the last place to the table's mantissa.
            EXPECT_EQ(std::bit_cast<uint32_t>(FastRecip(x)), std::bit_cast<uint32_t>(recip) + 1) << i << " " << e;
        }
        // Index: lowest exponent bit, then seven mantissa bits; an even exponent doubles the sample.
        int m = i & 0x7F;
        bool oddExponent = (i & 0x80) != 0;
        for (int half : {-30, 0, 1, 30}) {
            int e = 2 * half + (oddExponent ? 0 : 1);
            float x = ldexpf(1.0f + m / 128.0f, e);
            double sample = (1.0 + (m + 1) / 128.0) * (oddExponent ? 1 : 2);
            float root = ldexpf((float)sqrt(sample), half);
            float recipRoot = ldexpf((float)(1.0 / sqrt(sample)), -half);
            EXPECT_EQ(FastSqrt(x), root) << i << " " << e;
            EXPECT_EQ(FastRecipSqrt(x), recipRoot) << i << " " << e;
        }
    }
}

TEST(Math, FastApproximationsStayWithinTheirBound) {
    const uint32_t first = std::bit_cast<uint32_t>(1e-30f);
    const uint32_t last = std::bit_cast<uint32_t>(1e30f);
    double worstRecip = 0, worstRecipSqrt = 0, worstSqrt = 0;
    for (uint32_t bits = first; bits <= last; bits += 4099) {
        float x = std::bit_cast<float>(bits);
        double exact = x;
        worstRecip = fmax(worstRecip, fabs(FastRecip(x) * exact - 1));
        worstRecip = fmax(worstRecip, fabs(FastRecip(-x) * -exact - 1));
        worstRecipSqrt = fmax(worstRecipSqrt, fabs(FastRecipSqrt(x) * sqrt(exact) - 1));
        worstSqrt = fmax(worstSqrt, fabs(FastSqrt(x) / sqrt(exact) - 1));
    }
    // Reciprocal samples sit mid-step (half a 1/256 step off at worst), the others at the
    // top of a 1/128 step.
    EXPECT_LT(worstRecip, 0.002);
    EXPECT_LT(worstRecipSqrt, 0.004);
    EXPECT_LT(worstSqrt, 0.004);
    EXPECT_GT(worstRecipSqrt, 0.003);  // the sweep did reach the steps' far ends
}

static void ExpectUnitAlong(const Vec3& unit, const Vec3& v) {
    double length = sqrt((double)unit.x * unit.x + (double)unit.y * unit.y + (double)unit.z * unit.z);
    EXPECT_NEAR(length, 1.0, 0.004);
    double scale = length / sqrt((double)v.x * v.x + (double)v.y * v.y + (double)v.z * v.z);
    EXPECT_NEAR(unit.x, v.x * scale, 1e-6);
    EXPECT_NEAR(unit.y, v.y * scale, 1e-6);
    EXPECT_NEAR(unit.z, v.z * scale, 1e-6);
}

TEST(Math, NormalizeKeepsDirectionAndZero) {
    const Vec3 cases[] = {{3, 4, 0}, {1, 2, 2}, {-1e-3f, 0, 0}, {1e6f, -2e6f, 5e5f}};
    for (const Vec3& v : cases) {
        Vec3 copy = MathNormalize3(v);
        ExpectUnitAlong(copy, v);
        Vec3 inPlace = v;
        MathNormalize3InPlace(&inPlace);
        EXPECT_EQ(inPlace.x, copy.x);
        EXPECT_EQ(inPlace.y, copy.y);
        EXPECT_EQ(inPlace.z, copy.z);

        Vec2 flat = MathNormalize2({v.x, v.y});
        ExpectUnitAlong({flat.x, flat.y, 0}, {v.x, v.y, 0});
        Vec2 flatInPlace = {v.x, v.y};
        MathNormalize2InPlace(&flatInPlace);
        EXPECT_EQ(flatInPlace.x, flat.x);
        EXPECT_EQ(flatInPlace.y, flat.y);
    }

    Vec3 zero3 = MathNormalize3({0, 0, 0});
    EXPECT_EQ(zero3.x, 0);
    EXPECT_EQ(zero3.y, 0);
    EXPECT_EQ(zero3.z, 0);
    Vec2 zero2 = {0, 0};
    MathNormalize2InPlace(&zero2);
    EXPECT_EQ(zero2.x, 0);
    EXPECT_EQ(zero2.y, 0);
}

TEST(Math, ClosestPointOnSegmentClampsToTheEnds) {
    struct Case {
        Vec3 p, a, b, expected;
    };
    const Case cases[] = {
        {{5, 3, 1}, {0, 0, 0}, {10, 0, 0}, {5, 0, 0}},
        {{-2, 1, 0}, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}},    // before a
        {{0, 7, -7}, {0, 0, 0}, {10, 0, 0}, {0, 0, 0}},    // projection exactly at a
        {{12, -1, 4}, {0, 0, 0}, {10, 0, 0}, {10, 0, 0}},  // beyond b
        {{3, 1, 5}, {1, 1, 1}, {3, 3, 1}, {2, 2, 1}},      // halfway along a diagonal
        {{4, 5, 6}, {1, 1, 1}, {1, 1, 1}, {1, 1, 1}},      // zero length
    };
    for (const Case& c : cases) {
        Vec3 out;
        MathClosestPointOnSegment(&out, c.p, c.a, c.b);
        EXPECT_EQ(out.x, c.expected.x);
        EXPECT_EQ(out.y, c.expected.y);
        EXPECT_EQ(out.z, c.expected.z);
    }
}

TEST(Math, DistanceToSegmentClampsItsParameter) {
    struct Case {
        Vec2 p, a, b;
        float distSq, t;
    };
    const Case cases[] = {
        {{1, 2}, {0, 0}, {4, 0}, 4, 0.25f},
        {{-3, 4}, {0, 0}, {4, 0}, 25, 0},  // before a
        {{7, 4}, {0, 0}, {4, 0}, 25, 1},   // beyond b
        {{2, 0}, {0, 0}, {2, 2}, 2, 0.5f},
        {{2, 2}, {0, 0}, {2, 2}, 0, 1},    // on the end
        {{4, 5}, {1, 1}, {1, 1}, 25, 0},   // zero length: no division
    };
    for (const Case& c : cases) {
        float t = -1;
        EXPECT_EQ(MathDistSqPointSegmentParam2(c.p, c.a, c.b, &t), c.distSq);
        EXPECT_EQ(t, c.t);
        EXPECT_EQ(MathDistSqPointSegment2(c.p, c.a, c.b), c.distSq);
    }
}

TEST(Math, LineAndSegmentIntersection) {
    struct Case {
        Vec2 p, dirP, q, dirQ;
        bool lines;
        float s, t;
        bool segments;
    };
    const Case cases[] = {
        {{0, 0}, {2, 0}, {1, -1}, {0, 4}, true, 0.5f, 0.25f, true},
        {{0, 0}, {2, 0}, {2, -1}, {0, 4}, true, 1, 0.25f, true},      // touches p's end
        {{0, 0}, {2, 0}, {3, -1}, {0, 4}, true, 1.5f, 0.25f, false},  // beyond p's end
        {{0, 0}, {2, 0}, {1, 1}, {0, 4}, true, 0.5f, -0.25f, false},  // behind q
        {{0, 0}, {2, 0}, {1, -4}, {0, 2}, true, 0.5f, 2, false},      // beyond q's end
        {{0, 0}, {1, 1}, {1, 0}, {2, 2}, false, 0, 0, false},         // parallel
        {{0, 0}, {1, 1}, {1, 1}, {-2, -2}, false, 0, 0, false},       // collinear, overlapping
        {{0, 0}, {0, 0}, {1, -1}, {0, 4}, false, 0, 0, false},        // zero direction
    };
    for (const Case& c : cases) {
        float s = 99, t = 99;
        EXPECT_EQ(MathLineIntersect2(c.p, c.dirP, c.q, c.dirQ, &s, &t), c.lines);
        EXPECT_EQ(s, c.lines ? c.s : 99);
        EXPECT_EQ(t, c.lines ? c.t : 99);
        EXPECT_EQ(MathSegmentIntersect2(c.p, c.dirP, c.q, c.dirQ), c.segments);
    }
}

TEST(Math, CircleIntersection) {
    const Circle circle = {1, 2, 5};
    struct Case {
        Vec2 p, dir;
        bool line;
        float t0, t1;
        bool segment;
    };
    const Case cases[] = {
        {{-9, 5}, {20, 0}, true, 0.3f, 0.7f, true},      // crosses at x = -3 and 5
        {{-9, 5}, {5, 0}, true, 1.2f, 2.8f, false},      // segment stops short
        {{11, 2}, {-1, 0}, true, 5, 15, false},          // entry first also backwards
        {{11, 2}, {-10, 0}, true, 0.5f, 1.5f, true},     // enters, ends inside
        {{1, 2}, {0, 1}, true, -5, 5, true},             // segment wholly inside
        {{11, 2}, {3, 0}, true, -5, -5.0f / 3, false},    // circle behind the start
        {{-9, 7}, {20, 0}, true, 0.5f, 0.5f, true},      // tangent
        {{-9, 8}, {20, 0}, false, 0, 0, false},          // misses
        {{1, 2}, {0, 0}, false, 0, 0, false},            // zero direction
    };
    for (const Case& c : cases) {
        float t0 = 99, t1 = 99;
        EXPECT_EQ(MathCircleIntersectLine2(circle, c.p, c.dir, &t0, &t1), c.line);
        EXPECT_NEAR(t0, c.line ? c.t0 : 99, 1e-6f);
        EXPECT_NEAR(t1, c.line ? c.t1 : 99, 1e-6f);
        t0 = t1 = 99;
        EXPECT_EQ(MathCircleIntersectSegment2(circle, c.p, c.dir, &t0, &t1), c.segment);
        EXPECT_NEAR(t0, c.line ? c.t0 : 99, 1e-6f);
        EXPECT_NEAR(t1, c.line ? c.t1 : 99, 1e-6f);
    }
}

TEST(Math, PlaneThroughThreePoints) {
    struct Case {
        Vec3 p1, p2, p3;
        Vec3 normal;  // unit
    };
    const float h = sqrtf(0.5f);
    const Case cases[] = {
        {{0, 0, 2}, {1, 0, 2}, {0, 1, 2}, {0, 0, 1}},  // counter-clockwise seen from +z
        {{0, 1, 2}, {1, 0, 2}, {0, 0, 2}, {0, 0, -1}},  // clockwise
        {{0, 0, 3}, {2, 0, 5}, {0, 2, 3}, {-h, 0, h}},
    };
    for (const Case& c : cases) {
        Plane plane;
        MathPlaneFromPoints(&plane, c.p1, c.p2, c.p3);
        // Normalised by the fast reciprocal square root: one scale, within its bound.
        float scale = plane.a * c.normal.x + plane.b * c.normal.y + plane.c * c.normal.z;
        EXPECT_NEAR(scale, 1, 0.004f);
        EXPECT_NEAR(plane.a, c.normal.x * scale, 1e-6f);
        EXPECT_NEAR(plane.b, c.normal.y * scale, 1e-6f);
        EXPECT_NEAR(plane.c, c.normal.z * scale, 1e-6f);
        for (const Vec3& p : {c.p1, c.p2, c.p3})
            EXPECT_NEAR(plane.a * p.x + plane.b * p.y + plane.c * p.z + plane.d, 0, 1e-5f);
    }

    Plane degenerate;
    MathPlaneFromPoints(&degenerate, {1, 1, 1}, {2, 2, 2}, {3, 3, 3});
    EXPECT_EQ(degenerate.a, 0);
    EXPECT_EQ(degenerate.b, 0);
    EXPECT_EQ(degenerate.c, 0);
    EXPECT_EQ(degenerate.d, 0);
}

TEST(Math, SmoothDampFollowsACriticallyDampedSpring) {
    struct Case {
        const char* what;
        MathSmooth1 start;
        float dt;
        int steps;
        float current, velocity, tolerance;
        bool monotonic;  // never passes the target
    };
    const Case cases[] = {
        // w = 2, x = 0.2, k = 1/1.221333; t = 0.2, current = 1.2 / 1.221333.
        {"one step by hand", {1, 1, 0, 0}, 0.1f, 1, 1.2f / 1.2213333f, -0.4f / 1.2213333f, 1e-6f, true},
        {"dt 0 changes nothing", {0.5f, 3, -2, 1.5f}, 0, 1, 3, 1.5f, 0, false},
        {"at rest on the target", {1, 4, 4, 0}, 0.05f, 20, 4, 0, 0, true},
        {"from rest converges without overshoot", {1, 0, 10, 0}, 1.0f / 60, 600, 10, 0, 1e-3f, true},
        {"long steps stay stable", {0.25f, -5, 5, 0}, 0.5f, 40, 5, 0, 1e-3f, true},
        {"moving away turns back", {1, 0, 1, -4}, 1.0f / 30, 900, 1, 0, 1e-3f, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MathSmooth1 value = c.start;
        float side = c.start.current - c.start.target;
        for (int i = 0; i < c.steps; ++i) {
            MathSmoothDamp1(&value, c.dt);
            if (c.monotonic) {
                ASSERT_GE((value.current - value.target) * side, 0) << "step " << i;
            }
        }
        EXPECT_NEAR(value.current, c.current, c.tolerance);
        EXPECT_NEAR(value.velocity, c.velocity, c.tolerance);
        EXPECT_EQ(value.target, c.start.target);
        EXPECT_EQ(value.smoothTime, c.start.smoothTime);
    }
}

TEST(Math, SmoothDampComponentsTakeTheOneComponentStep) {
    const float current[4] = {1, -7, 0.25f, 200}, target[4] = {4, 2, 0.25f, -3}, velocity[4] = {0, 3, -1, 0.5f};
    MathSmooth4 four = {0.4f, {current[0], current[1], current[2], current[3]},
                        {target[0], target[1], target[2], target[3]},
                        {velocity[0], velocity[1], velocity[2], velocity[3]}};
    MathSmooth2 two = {0.4f, {current[0], current[1]}, {target[0], target[1]}, {velocity[0], velocity[1]}};
    MathSmooth3 three = {0.4f, {current[0], current[1], current[2]}, {target[0], target[1], target[2]},
                         {velocity[0], velocity[1], velocity[2]}};
    MathSmooth1 one[4];
    for (int i = 0; i < 4; ++i)
        one[i] = {0.4f, current[i], target[i], velocity[i]};
    for (float dt : {0.016f, 0.1f, 0.0f, 0.7f}) {
        MathSmoothDamp2(&two, dt);
        MathSmoothDamp3(&three, dt);
        MathSmoothDamp4(&four, dt);
        for (MathSmooth1& v : one)
            MathSmoothDamp1(&v, dt);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(four.current[i], one[i].current);
            EXPECT_EQ(four.velocity[i], one[i].velocity);
            if (i == 3)
                continue;
            EXPECT_EQ(three.current[i], one[i].current);
            EXPECT_EQ(three.velocity[i], one[i].velocity);
            if (i < 2) {
                EXPECT_EQ(two.current[i], one[i].current);
                EXPECT_EQ(two.velocity[i], one[i].velocity);
            }
        }
    }
}

TEST(Math, PointInPolygonByWinding) {
    const Vec2 square[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}};
    const Vec2 reversed[] = {{0, 10}, {10, 10}, {10, 0}, {0, 0}};
    // An L: the notch at the top right is outside.
    const Vec2 ell[] = {{0, 0}, {10, 0}, {10, 4}, {4, 4}, {4, 10}, {0, 10}};
    EXPECT_NE(MathPointInPolygon({5, 5}, square, 4), 0);
    EXPECT_NE(MathPointInPolygon({5, 5}, reversed, 4), 0);
    EXPECT_EQ(MathPointInPolygon({11, 5}, square, 4), 0);
    EXPECT_EQ(MathPointInPolygon({5, -1}, reversed, 4), 0);
    EXPECT_NE(MathPointInPolygon({2, 8}, ell, 6), 0);
    EXPECT_EQ(MathPointInPolygon({8, 8}, ell, 6), 0);
    EXPECT_EQ(MathPointInPolygon({5, 5}, square, 0), 0);
}
