#include "Base/Rtl/Array.h"
#include "Base/Rtl/Bit.h"
#include "Base/Rtl/MathRect.h"

#include "Tests/Support/TestSupport.h"

#include <bit>
#include <math.h>

TEST(MathRect, MinAndMaxAnswerTheSecondOnTiesAndNaN) {
    const float nan = NAN;
    struct Case {
        float a, b;
        float max, min;  // NaN expected where the second operand is NaN
    };
    const Case cases[] = {
        {1, 2, 2, 1},
        {2, 1, 2, 1},
        {-0.0f, 0.0f, 0.0f, 0.0f},  // equal: the second, with its sign
        {0.0f, -0.0f, -0.0f, -0.0f},
        {nan, 3, 3, 3},
        {3, nan, nan, nan},
    };
    for (const Case& c : cases) {
        float max = MathMaxFloat(&c.a, &c.b), min = MathMinFloat(&c.a, &c.b);
        if (isnan(c.max)) {
            EXPECT_TRUE(isnan(max) && isnan(min)) << c.a << " " << c.b;
        } else {
            EXPECT_EQ(std::bit_cast<uint32_t>(max), std::bit_cast<uint32_t>(c.max)) << c.a << " " << c.b;
            EXPECT_EQ(std::bit_cast<uint32_t>(min), std::bit_cast<uint32_t>(c.min)) << c.a << " " << c.b;
        }
    }
}

TEST(MathRect, RectanglesAddAndMeasure) {
    float size[2] = {9, 9};
    const float zero[4] = {5, 6, 5, 6};
    EXPECT_EQ(MathRectGetSize(size, zero), size);
    EXPECT_EQ(size[0], 0);
    EXPECT_EQ(size[1], 0);

    const float pos[2] = {1, 2}, extent[2] = {3, 4};
    float r[4];
    MathRectFromPosSize(r, pos, extent);
    EXPECT_EQ(r[0], 1); EXPECT_EQ(r[1], 2); EXPECT_EQ(r[2], 4); EXPECT_EQ(r[3], 6);
    MathRectGetSize(size, r);
    EXPECT_EQ(size[0], 3);
    EXPECT_EQ(size[1], 4);

    const float b[4] = {10, 20, 30, 40};
    float sum[4];
    MathRectAdd(sum, r, b);
    EXPECT_EQ(sum[0], 11); EXPECT_EQ(sum[3], 46);
    float out[4];
    MathRectAddInPlace(r, out, b);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(r[i], sum[i]);
        EXPECT_EQ(out[i], sum[i]);
    }

    const float nan = NAN;
    const float invalid[][4] = {{2, 0, 1, 1}, {0, 2, 1, 1}, {nan, 0, 1, 1}, {0, 0, 1, nan}};
    for (const auto& rect : invalid)
        EXPECT_FALSE(MathRectIsValid(rect)) << rect[0] << " " << rect[1] << " " << rect[2] << " " << rect[3];
}

TEST(MathRectDeathTest, SizeOfAnInvalidRectangleStops) {
    const float inverted[4] = {2, 0, 1, 1};
    float size[2];
    EXPECT_ASSERT(MathRectGetSize(size, inverted), "MathRectIsValid(rect)");
}

// Each helper, given an output that is one of its inputs, answers as with a separate output.
TEST(MathRect, VectorHelpersAllowAliasedOutputs) {
    const float a3[3] = {1, -2, 3}, b3[3] = {-4, 5, 0.5f};
    struct Case {
        const char* name;
        unsigned n;
        void (*apply)(float* out, float* a, float* b);
    };
    const Case cases[] = {
        {"Add2", 2, [](float* o, float* a, float* b) { MathVecAdd2(o, a, b); }},
        {"Scale2", 2, [](float* o, float* a, float*) { MathVecScale2(o, a, -1.5f); }},
        {"Normalize2", 2, [](float* o, float* a, float*) { MathVecNormalize2(o, a); }},
        {"Lerp2", 2, [](float* o, float* a, float* b) { MathLerp2(o, a, b, 0.25f); }},
        {"Sub3", 3, [](float* o, float* a, float* b) { MathVecSub3(o, a, b); }},
        {"Lerp3", 3, [](float* o, float* a, float* b) { MathVecLerp3(o, a, b, 0.25f); }},
        {"Rotate3", 3, [](float* o, float* a, float*) {
             const float axis[3] = {0, 0.6f, 0.8f};
             MathVecRotateAxis3(o, a, axis, 0.7f);
         }},
        {"Spline3", 3, [](float* o, float* a, float* b) {
             const float p2[3] = {7, 8, 9};
             MathSplineInterp3(0.4f, a, b, p2, o);
         }},
    };
    for (const Case& c : cases) {
        float a[3], b[3], separate[3];
        auto reset = [&] {
            for (int i = 0; i < 3; ++i) {
                a[i] = a3[i];
                b[i] = b3[i];
            }
        };
        reset();
        c.apply(separate, a, b);
        for (int which = 0; which < 2; ++which) {
            reset();
            float* out = which ? b : a;
            c.apply(out, a, b);
            for (unsigned i = 0; i < c.n; ++i)
                EXPECT_FLOAT_EQ(out[i], separate[i]) << c.name << (which ? " into b" : " into a") << " [" << i << "]";
        }
    }
}

TEST(MathRect, VectorHelpersCompute) {
    const float a[3] = {1, 2, 3}, b[3] = {3, 6, -1};
    float out[3];
    MathLerp2(out, a, b, 2);  // t is not clamped
    EXPECT_FLOAT_EQ(out[0], 5);
    EXPECT_FLOAT_EQ(out[1], 10);
    MathVecLerp3(out, a, b, 2);
    EXPECT_FLOAT_EQ(out[2], -5);
    MathVecLerp3(out, a, b, -1);
    EXPECT_FLOAT_EQ(out[0], -1);
    MathVecSub3(out, a, b);
    EXPECT_FLOAT_EQ(out[2], 4);
    const float v[2] = {3, 4};
    MathVecNormalize2(out, v);
    EXPECT_NEAR(out[0], 0.6f, 0.005f);
    EXPECT_NEAR(out[1], 0.8f, 0.005f);
}

TEST(MathRect, RotationAboutAnAxis) {
    const float pi2 = (float)(M_PI / 2);
    struct Case {
        float v[3], k[3], angle, expected[3];
    };
    const Case cases[] = {
        {{1, 0, 0}, {0, 0, 1}, pi2, {0, -1, 0}},  // by −angle under the right-hand rule
        {{0, 1, 0}, {0, 0, 1}, pi2, {1, 0, 0}},
        {{0, 0, 1}, {1, 0, 0}, pi2, {0, 1, 0}},
        {{1, 2, 3}, {0, 1, 0}, 0, {1, 2, 3}},
        {{1, 2, 3}, {0, 0, 1}, (float)M_PI, {-1, -2, 3}},
        {{2, 0, 0}, {1, 0, 0}, 1.3f, {2, 0, 0}},  // along the axis nothing moves
    };
    for (const Case& c : cases) {
        float out[3];
        EXPECT_EQ(MathVecRotateAxis3(out, c.v, c.k, c.angle), out);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(out[i], c.expected[i], 1e-6f) << c.v[0] << c.v[1] << c.v[2] << " angle " << c.angle << " [" << i << "]";
    }
}

TEST(MathRect, SplineEndsAreTheLastTwoPoints) {
    const float p1[3] = {1, 2, 3}, p2[3] = {-4, 5, 6};
    const float p0s[][3] = {{0, 0, 0}, {100, -100, 7}, {1e6f, 3, -2}};
    for (const auto& p0 : p0s) {
        float out[3];
        MathSplineInterp3(0, p0, p1, p2, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out[i], p1[i]);
        MathSplineInterp3(1, p0, p1, p2, out);
        for (int i = 0; i < 3; ++i)
            EXPECT_FLOAT_EQ(out[i], p2[i]);
    }
    // In between, p0 bends the path: weights (a − t/2, 1 − 2a, a + t/2) with a = 0.75t² − 0.25t³.
    const float p0[3] = {10, 0, 0}, t = 0.5f, a = 0.75f * t * t - 0.25f * t * t * t;
    float out[3];
    MathSplineInterp3(t, p0, p1, p2, out);
    EXPECT_FLOAT_EQ(out[0], 10 * (a - t / 2) + 1 * (1 - 2 * a) + -4 * (a + t / 2));
}

TEST(Bit, CountMatchesThePopulation) {
    const uint32_t cases[] = {0, 0xffffffffu, 0x55555555u, 0xaaaaaaaau, 1, 0x80000000u, 0x12345678u, 0xdeadbeefu, 0x7fffffffu};
    for (uint32_t v : cases)
        EXPECT_EQ(BitCount32(v), (unsigned)std::popcount(v)) << std::hex << v;
    EXPECT_EQ(BitCount32(0), 0u);
    EXPECT_EQ(BitCount32(0xffffffffu), 32u);
    EXPECT_EQ(BitCount32(0x55555555u), 16u);
    uint32_t x = 0x9e3779b9u;
    for (int i = 0; i < 10000; ++i) {
        x = x * 1664525u + 1013904223u;
        ASSERT_EQ(BitCount32(x), (unsigned)std::popcount(x)) << std::hex << x;
    }
}

TEST(Bit, ArrayTestPastTheEndIsClear) {
    TBitArray bits;
    bits.SetBit(5);
    bits.SetBit(63);
    const struct {
        unsigned bit;
        bool set;
    } cases[] = {{5, true}, {63, true}, {4, false}, {64, false}, {1000, false}, {0xffffffffu, false}};
    for (const auto& c : cases)
        EXPECT_EQ(bits.TestBit(c.bit), c.set) << c.bit;
}
