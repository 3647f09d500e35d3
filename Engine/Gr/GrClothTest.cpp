#include "Engine/Gr/GrCloth.h"

#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrFvf.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrModel.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTexture.h"
#include "Engine/Gr/GrFrustum.h"
#include "Base/Rtl/Random.h"
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <bit>
#include <functional>
#include <math.h>
#include <string>
#include <latch>
#include <random>
#include <set>
#include <string.h>
#include <thread>
#include <vector>

namespace {

struct ClothArrays {
    std::vector<float> positions, normals, texCoords;
};

ClothArrays RandomArrays(std::mt19937& rng, unsigned sets, unsigned count) {
    std::uniform_real_distribution<float> value(-4, 4);
    ClothArrays a;
    for (unsigned i = 0; i < 3 * count; ++i) {
        a.positions.push_back(value(rng));
        a.normals.push_back(value(rng));
    }
    for (unsigned i = 0; i < 2 * sets * count; ++i)
        a.texCoords.push_back(value(rng));
    return a;
}

uint32_t Bits(float f) {
    return std::bit_cast<uint32_t>(f);
}

float Float(const std::vector<uint8_t>& bytes, size_t offset) {
    float f;
    memcpy(&f, bytes.data() + offset, 4);
    return f;
}

}  // namespace

TEST(GrClothTest, EightWritersFoundByTheExactPair) {
    std::set<const GrClothOutput*> writers;
    for (uint32_t back = 0; back <= 1; ++back) {
        for (uint32_t sets = 1; sets <= 4; ++sets) {
            const GrClothOutput* writer = GrClothOutputFind(sets, back);
            ASSERT_NE(writer, nullptr) << sets << " " << back;
            EXPECT_EQ(writer->m_texCoordSets, sets);
            EXPECT_EQ(writer->m_backSide, back);
            writers.insert(writer);
        }
    }
    EXPECT_EQ(writers.size(), 8u);
    // Pairs that share a hash stay apart.
    EXPECT_NE(GrClothOutputFind(2, 0), GrClothOutputFind(1, 1));
    EXPECT_NE(GrClothOutputFind(4, 0), GrClothOutputFind(2, 1));
    const uint32_t missing[][2] = {{0, 0}, {5, 0}, {0, 1}, {5, 1}, {8, 0}, {1, 2}, {2, 0xffffffff}};
    for (const auto& pair : missing)
        EXPECT_EQ(GrClothOutputFind(pair[0], pair[1]), nullptr) << pair[0] << " " << pair[1];
}

TEST(GrClothTest, WritersInterleaveInTheClothFormat) {
    std::mt19937 rng(4210);
    for (uint32_t back = 0; back <= 1; ++back) {
        for (uint32_t sets = 1; sets <= 4; ++sets) {
            const unsigned count = 7;
            ClothArrays a = RandomArrays(rng, sets, count);
            uint32_t size = GrFvfGetVertexSize(GR_FVF_POSITION | GR_FVF_NORMAL | GR_FVF_TEXCOORDS(sets));
            ASSERT_EQ(size, 24 + 8 * sets);
            std::vector<uint8_t> out(size * count + 16, 0xCD);
            GrClothOutputWrite(GrClothOutputFind(sets, back), out.data(), a.positions.data(), a.normals.data(),
                               a.texCoords.data(), count);
            for (unsigned i = 0; i < count; ++i) {
                for (unsigned c = 0; c < 3; ++c) {
                    EXPECT_EQ(Float(out, i * size + 4 * c), a.positions[3 * i + c]);
                    float normal = a.normals[3 * i + c];
                    EXPECT_EQ(Float(out, i * size + 12 + 4 * c), back ? -normal : normal);
                }
                for (unsigned t = 0; t < 2 * sets; ++t)
                    EXPECT_EQ(Float(out, i * size + 24 + 4 * t), a.texCoords[2 * sets * i + t]);
            }
            EXPECT_EQ(out[size * count], 0xCD) << sets << " " << back;
        }
    }
}

TEST(GrClothTest, BackSideNegatesNormalsWithZeroWrittenAsPlusZero) {
    const float position[3] = {1, 2, 3};
    const float normal[3] = {0.5f, 0, -1};
    const float texCoord[2] = {0.25f, 0.75f};
    std::vector<uint8_t> out(32);
    GrClothOutputWrite(GrClothOutputFind(1, 1), out.data(), position, normal, texCoord, 1);
    EXPECT_EQ(Float(out, 12), -0.5f);
    EXPECT_EQ(Bits(Float(out, 16)), 0u);
    EXPECT_EQ(Float(out, 20), 1.0f);
    EXPECT_EQ(Float(out, 0), 1.0f);
    EXPECT_EQ(Float(out, 24), 0.25f);
    EXPECT_EQ(Float(out, 28), 0.75f);

    // −0 also comes out +0; copied values keep their bit patterns.
    const float negativeZero[3] = {-0.0f, -0.0f, -0.0f};
    const float nanPosition[3] = {std::bit_cast<float>(0x7fc01234u), -0.0f, 1};
    GrClothOutputWrite(GrClothOutputFind(1, 1), out.data(), nanPosition, negativeZero, texCoord, 1);
    for (unsigned c = 0; c < 3; ++c)
        EXPECT_EQ(Bits(Float(out, 12 + 4 * c)), 0u);
    EXPECT_EQ(Bits(Float(out, 0)), 0x7fc01234u);
    EXPECT_EQ(Bits(Float(out, 4)), 0x80000000u);
    GrClothOutputWrite(GrClothOutputFind(1, 0), out.data(), nanPosition, negativeZero, texCoord, 1);
    EXPECT_EQ(Bits(Float(out, 12)), 0x80000000u);
}

TEST(GrClothTest, TwoSidedClothWritesTheBackBehindTheFront) {
    // What a two-sided cloth of 10 vertices and two sets does: front (2, 0), then back (2, 1)
    // at count × vertex size.
    std::mt19937 rng(4211);
    ClothArrays a = RandomArrays(rng, 2, 10);
    std::vector<uint8_t> out(800, 0xCD);
    GrClothOutputWrite(GrClothOutputFind(2, 0), out.data(), a.positions.data(), a.normals.data(),
                       a.texCoords.data(), 10);
    GrClothOutputWrite(GrClothOutputFind(2, 1), out.data() + 400, a.positions.data(), a.normals.data(),
                       a.texCoords.data(), 10);
    for (unsigned i = 0; i < 10; ++i) {
        size_t front = 40 * i, back = 400 + 40 * i;
        EXPECT_EQ(memcmp(out.data() + front, out.data() + back, 12), 0) << i;
        EXPECT_EQ(memcmp(out.data() + front + 24, out.data() + back + 24, 16), 0) << i;
        for (unsigned c = 0; c < 3; ++c)
            EXPECT_EQ(Float(out, back + 12 + 4 * c), 0.0f - Float(out, front + 12 + 4 * c)) << i;
    }
}

TEST(GrClothTest, CountZeroLeavesTheOutputUntouched) {
    std::vector<uint8_t> out(64, 0xCD);
    for (uint32_t back = 0; back <= 1; ++back)
        for (uint32_t sets = 1; sets <= 4; ++sets)
            GrClothOutputWrite(GrClothOutputFind(sets, back), out.data(), nullptr, nullptr, nullptr, 0);
    EXPECT_EQ(out, std::vector<uint8_t>(64, 0xCD));
}

TEST(GrClothTest, FirstLookUpFromManyThreadsAtOnce) {
    constexpr int THREADS = 8;
    std::vector<const GrClothOutput*> found(THREADS * 8);
    std::latch start(THREADS);
    std::vector<std::thread> threads;
    for (int t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (uint32_t k = 0; k < 8; ++k)
                found[8 * t + k] = GrClothOutputFind(1 + k % 4, k / 4);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (int t = 0; t < THREADS; ++t) {
        for (uint32_t k = 0; k < 8; ++k) {
            ASSERT_NE(found[8 * t + k], nullptr);
            EXPECT_EQ(found[8 * t + k], found[k]);
        }
    }
}

// ---------------------------------------------------------------------------------------
// Cloths built, stepped and drawn as the geometry of a model.

namespace {

// A vertex as GrClothCreate takes it with one texture set.
struct ClothVertex {
    float x, y, z, u, v;
};

// A square hanging from its top edge: vertices 0 and 1 locked, 2 and 3 free.
const ClothVertex SQUARE[4] = {{0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {0, -1, 0, 0, 1}, {1, -1, 0, 1, 1}};
const uint16_t SQUARE_INDICES[6] = {0, 2, 1, 1, 2, 3};

// A drawn vertex of one texture set.
struct ClothVertexOut {
    Vec3 position, normal;
    float u, v;
};
static_assert(sizeof(ClothVertexOut) == 32);

float Dot(const Vec3& v) {
    return v.x * v.x + v.y * v.y + v.z * v.z;
}

void ExpectNear(const Vec3& got, const Vec3& want, float tolerance, const std::string& what) {
    EXPECT_NEAR(got.x, want.x, tolerance) << what;
    EXPECT_NEAR(got.y, want.y, tolerance) << what;
    EXPECT_NEAR(got.z, want.z, tolerance) << what;
}

class GrClothFixture : public TestGrDeviceFixture {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TestGrDeviceFixture::SetUp();
        RandomRandSeed(68);
    }
    void TearDown() override {
        for (HGrModel m : m_models)
            HandleClose(m);
        for (HGrCloth c : m_cloths)
            HandleClose(c);
        for (HGrMaterial m : m_materials)
            HandleClose(m);
        for (HGrTexture t : m_textures)
            HandleClose(t);
        IGrModelShutdown();
        IGrClothShutdown();
        TestGrDeviceFixture::TearDown();
        IGrMaterialConstantShutdown();
        IGrPerfShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    HGrCloth Keep(HGrCloth cloth) {
        EXPECT_NE(cloth, nullptr);
        if (cloth)
            m_cloths.push_back(cloth);
        return cloth;
    }
    // The square, locking lockCount vertices, in group 0 of one group on part 0.
    HGrCloth Square(uint32_t flags = 0, uint32_t lockCount = 2) {
        return Keep(GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, lockCount, nullptr, 0, nullptr, 0, nullptr,
                                  flags));
    }
    // A model whose one submodel draws the cloth; every part at the origin.
    HGrModel ModelOf(HGrCloth cloth) {
        m_textures.push_back(GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, Coord2u{4, 4}, 0, 0));
        uint32_t op = GR_TEXOP_LOAD, flags = 0;
        m_materials.push_back(GrMaterialCreate(1, &m_textures.back(), &op, &flags, nullptr, nullptr, 0, 2));
        HGrModel model = GrModelCreate(1, &cloth, &m_materials.back(), nullptr, nullptr);
        EXPECT_NE(model, nullptr);
        m_models.push_back(model);
        for (uint32_t part = 0; part < IGrModelGet(model)->m_worldToCombined.Count(); ++part)
            MovePart(model, part, {0, 0, 0});
        return model;
    }
    static void MovePart(HGrModel model, uint32_t part, const Vec3& t) {
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, t);
        GrModelSetTransform(model, part);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }
    static int Update(HGrCloth cloth, HGrModel model, float seconds, Vec3 acceleration = {0, 0, 0},
                      float mass = 1, uint32_t iterations = 4) {
        return GrClothUpdate(cloth, seconds, iterations, model, 0, acceleration, mass);
    }
    static const Vec3& Curr(HGrCloth cloth, uint32_t i) {
        CGrCloth* c = IGrClothGet(cloth);
        return c->m_cps[c->m_lodLevel].m_curr[i];
    }
    static const Vec3& Prev(HGrCloth cloth, uint32_t i) {
        CGrCloth* c = IGrClothGet(cloth);
        return c->m_cps[c->m_lodLevel].m_prev[i];
    }
    // The drawn vertices (position, normal, one texture pair) and indices, as a driver pulls them.
    struct Drawn {
        std::vector<ClothVertexOut> vertices;
        std::vector<uint16_t> indices;
        uint32_t outFlag = 0;
    };
    static Drawn Draw(HGrCloth cloth, HGrModel model) {
        CGrCloth* c = IGrClothGet(cloth);
        Drawn d;
        d.vertices.resize(c->GetVertexCount());
        d.indices.resize(c->GetIndexCount());
        unsigned count = 0;
        const GrMatrix* transforms = nullptr;
        IGrModelGetSubmodelTransform(IGrModelGet(model), 0, &count, &transforms);
        c->OutputVertices((uint32_t)d.vertices.size(), d.vertices.data(), c->GetVertexFormat(),
                          (uint32_t)d.indices.size(), d.indices.data(), transforms, nullptr, &d.outFlag, 0);
        return d;
    }

    PropContext* m_context = nullptr;
    std::vector<HGrModel> m_models;
    std::vector<HGrCloth> m_cloths;
    std::vector<HGrMaterial> m_materials;
    std::vector<HGrTexture> m_textures;
};

}  // namespace

// Steps show as the free vertices falling under gravity; the time left after each update
// follows from at most one 1/30 s step a call.
TEST_F(GrClothFixture, StepsAtMostOncePerUpdateEvery30thOfASecond) {
    struct Case {
        std::vector<float> seconds;
        std::vector<bool> steps;
        std::vector<float> timeLeft;
    } cases[] = {
        {{0.02f, 0.02f, 0.02f, 0.02f},
         {true, true, false, true},
         {GR_CLOTH_STEP - 0.02f, 2 * GR_CLOTH_STEP - 0.04f, 2 * GR_CLOTH_STEP - 0.06f, 3 * GR_CLOTH_STEP - 0.08f}},
        {{0.5f, 0.02f}, {true, true}, {0, GR_CLOTH_STEP - 0.02f}},
        // The first update places the cloth even without time.
        {{0, 0, 0.01f}, {true, false, false}, {GR_CLOTH_STEP, GR_CLOTH_STEP, GR_CLOTH_STEP - 0.01f}},
    };
    for (const Case& c : cases) {
        HGrCloth cloth = Square();
        HGrModel model = ModelOf(cloth);
        for (size_t k = 0; k < c.seconds.size(); ++k) {
            const Vec3 before = Curr(cloth, 3);
            const bool firstStep = IGrClothGet(cloth)->m_resetPending;
            EXPECT_EQ(Update(cloth, model, c.seconds[k], {0, -10, 0}), 1);
            // The placing step counts as a jump: it moves nothing, but leaves the reset done.
            const bool stepped =
                firstStep ? !IGrClothGet(cloth)->m_resetPending : Curr(cloth, 3).y != before.y;
            EXPECT_EQ(stepped, c.steps[k]) << "update " << k << " of " << c.seconds[0];
            EXPECT_NEAR(IGrClothGet(cloth)->m_stepTime, c.timeLeft[k], 1e-6) << "update " << k;
        }
    }
}

// A move of more than 40 units between steps is a jump: the cloth is carried along and
// comes out at rest; a smaller one drags the free vertices behind by v / step / mass.
TEST_F(GrClothFixture, JumpsOfMoreThan40UnitsCarryTheClothWithoutDrag) {
    struct Case {
        float move;
        float mass;
        float freeX;      // where free vertex 3 (x = 1 at rest) ends
        float velocityX;  // its current minus previous x
    } cases[] = {
        {41, 1, 42, 0},
        {-41, 1, -40, 0},
        {39, 1, 1 - 39 * 30 * 0.0011111113f, -39 * 30 * 0.0011111113f},
        {39, 2, 1 - 39 * 15 * 0.0011111113f, -39 * 15 * 0.0011111113f},
        {20, 4, 1 - 20 * 7.5f * 0.0011111113f, -20 * 7.5f * 0.0011111113f},
    };
    for (const Case& c : cases) {
        // No constraints: the free vertices move on their own.
        HGrCloth cloth = Square();
        HGrModel model = ModelOf(cloth);
        ASSERT_EQ(Update(cloth, model, 0.04f, {0, 0, 0}, c.mass), 1);
        ExpectNear(Curr(cloth, 3), {1, -1, 0}, 0, "placed");
        MovePart(model, 0, {c.move, 0, 0});
        ASSERT_EQ(Update(cloth, model, 0.04f, {0, 0, 0}, c.mass), 1);
        const std::string what = "move " + std::to_string(c.move) + " mass " + std::to_string(c.mass);
        EXPECT_NEAR(Curr(cloth, 3).x, c.freeX, 1e-4) << what;
        EXPECT_NEAR(Curr(cloth, 3).x - Prev(cloth, 3).x, c.velocityX, 1e-4) << what;
        // The locked vertices are pinned where the part put them.
        ExpectNear(Curr(cloth, 1), {1 + c.move, 0, 0}, 1e-5f, what);
    }
}

TEST_F(GrClothFixture, FirstUpdatePlacesTheClothOnItsAnchor) {
    HGrCloth cloth = Square();
    HGrModel model = ModelOf(cloth);
    MovePart(model, 0, {10, 20, 30});
    GrModelSetDebugId(model, 0x4455);
    ASSERT_EQ(Update(cloth, model, 0), 1);
    for (uint32_t i = 0; i < 4; ++i) {
        const Vec3 want = {SQUARE[i].x + 10, SQUARE[i].y + 20, SQUARE[i].z + 30};
        ExpectNear(Curr(cloth, i), want, 1e-5f, "current " + std::to_string(i));
        ExpectNear(Prev(cloth, i), want, 1e-5f, "previous " + std::to_string(i));
    }
    EXPECT_EQ(IGrClothGet(cloth)->Reserved(), 0x4455u);
    // The bound is kept in the anchor's space.
    const GrBound& bound = IGrClothGet(cloth)->m_bound;
    EXPECT_NEAR(bound.m_center.x, 0.5f, 1e-5);
    EXPECT_NEAR(bound.m_center.y, -0.5f, 1e-5);
}

// Drawn vertices are the latest steps carried onto the current pose, in world space.
TEST_F(GrClothFixture, DrawsInterpolatedVerticesOnTheCurrentPose) {
    HGrCloth cloth = Square();
    HGrModel model = ModelOf(cloth);
    ASSERT_EQ(Update(cloth, model, 0), 1);
    ASSERT_EQ(Update(cloth, model, 0.04f, {0, -9, 0}), 1);  // the free vertices fall 0.01
    ASSERT_EQ(Update(cloth, model, 0.01f, {0, -9, 0}), 1);  // no step: 2/30 - 0.05 left
    MovePart(model, 0, {5, 0, 0});  // the pose moves on between steps
    Drawn d = Draw(cloth, model);
    EXPECT_EQ(d.outFlag, 1u);
    ASSERT_EQ(d.vertices.size(), 4u);
    // Half way from the step before to the latest.
    const float t = 0.5f;
    for (uint32_t i = 0; i < 4; ++i) {
        const float fall = i < 2 ? 0 : -9 * 0.0011111113f * t;
        ExpectNear(d.vertices[i].position, {SQUARE[i].x + 5, SQUARE[i].y + fall, 0}, 1e-5f, std::to_string(i));
        EXPECT_EQ(d.vertices[i].u, SQUARE[i].u);
        EXPECT_EQ(d.vertices[i].v, SQUARE[i].v);
    }
    EXPECT_EQ(d.indices, std::vector<uint16_t>(SQUARE_INDICES, SQUARE_INDICES + 6));
}

TEST_F(GrClothFixture, DoubleSidedClothDrawsAReversedBackCopy) {
    for (uint32_t flags : {(uint32_t)GR_CLOTH_DOUBLE_SIDED, (uint32_t)(GR_CLOTH_DOUBLE_SIDED | GR_CLOTH_NORMALIZE)}) {
        HGrCloth cloth = Square(flags);
        HGrModel model = ModelOf(cloth);
        CGrCloth* c = IGrClothGet(cloth);
        EXPECT_EQ(c->GetVertexCount(), 8u);
        EXPECT_EQ(c->GetIndexCount(), 12u);
        ASSERT_EQ(Update(cloth, model, 0), 1);
        ASSERT_EQ(Update(cloth, model, 0.04f, {0, 0, -30}), 1);
        Drawn d = Draw(cloth, model);
        const std::vector<uint16_t> want = {0, 2, 1, 1, 2, 3, 5, 6, 4, 7, 6, 5};
        EXPECT_EQ(d.indices, want);
        for (uint32_t i = 0; i < 4; ++i) {
            const ClothVertexOut &front = d.vertices[i], &back = d.vertices[4 + i];
            ExpectNear(back.position, front.position, 0, "position " + std::to_string(i));
            ExpectNear(back.normal, {-front.normal.x, -front.normal.y, -front.normal.z}, 0, "normal");
            EXPECT_EQ(back.u, front.u);
            // Triangles (0, 2, 1) face +z: the front normals point there.
            EXPECT_GT(front.normal.z, 0) << i;
            if (flags & GR_CLOTH_NORMALIZE) {
                EXPECT_NEAR(Dot(front.normal), 1.0f, 0.01f) << i;
            }
        }
    }
}

TEST_F(GrClothFixture, SwitchedOffClothsNeitherStepNorDraw) {
    HGrCloth cloth = Square(GR_CLOTH_DOUBLE_SIDED);
    HGrModel model = ModelOf(cloth);
    GrClothEnable(0);
    CGrCloth* c = IGrClothGet(cloth);
    EXPECT_EQ(c->GetVertexCount(), 0u);
    EXPECT_EQ(c->GetIndexCount(), 0u);
    MovePart(model, 0, {3, 0, 0});
    EXPECT_EQ(Update(cloth, model, 0.5f, {0, -10, 0}), 1);
    EXPECT_EQ(c->m_resetPending, 1u);
    EXPECT_EQ(c->m_stepTime, 0.0f);
    ExpectNear(Curr(cloth, 3), {1, -1, 0}, 0, "untouched");
    GrClothEnable(1);
    EXPECT_EQ(c->GetVertexCount(), 8u);
    EXPECT_EQ(Update(cloth, model, 0.5f, {0, 0, 0}), 1);
    ExpectNear(Curr(cloth, 3), {4, -1, 0}, 0, "placed");
}

// Cloth data comes from model files: bad counts, indices and types are logged and refused.
TEST_F(GrClothFixture, CreationRefusesDataOutOfRange) {
    std::vector<ClothVertex> many(32769, ClothVertex{0, 0, 0, 0, 0});
    const uint16_t outside[3] = {0, 1, 4};
    const uint32_t groupsOutside[2] = {0, 1};
    const uint32_t noTransforms[1] = {0};
    const uint32_t badPart[1] = {UINT32_MAX};
    struct Case {
        const char* what;
        std::function<HGrCloth()> create;
    } cases[] = {
        {"no sets", [] { return GrClothCreate(0, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 2, nullptr, 0, nullptr, 0, nullptr, 0); }},
        {"five sets", [] { return GrClothCreate(5, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 2, nullptr, 0, nullptr, 0, nullptr, 0); }},
        {"no vertices", [] { return GrClothCreate(1, 0, &SQUARE[0].x, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, 0); }},
        {"back side beyond 16 bits",
         [&] { return GrClothCreate(1, 32769, &many[0].x, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, GR_CLOTH_DOUBLE_SIDED); }},
        {"index beyond the vertices", [&] { return GrClothCreate(1, 4, &SQUARE[0].x, 3, outside, 2, nullptr, 0, nullptr, 0, nullptr, 0); }},
        {"part of a triangle", [] { return GrClothCreate(1, 4, &SQUARE[0].x, 5, SQUARE_INDICES, 2, nullptr, 0, nullptr, 0, nullptr, 0); }},
        {"more locked than vertices", [] { return GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 5, nullptr, 0, nullptr, 0, nullptr, 0); }},
        {"group beyond the groups", [&] { return GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 2, groupsOutside, 1, nullptr, 0, nullptr, 0); }},
        {"soft-lock group beyond the groups",
         [&] { return GrClothCreate(1, 2, &SQUARE[0].x, 0, nullptr, 0, groupsOutside, 1, nullptr, 0, nullptr, GR_CLOTH_SOFT_LOCK); }},
        {"group of no transforms", [&] { return GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 2, nullptr, 1, noTransforms, 0, nullptr, 0); }},
        {"part beyond any model", [&] { return GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 2, nullptr, 1, nullptr, 1, badPart, 0); }},
        {"257 groups", [] { return GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 2, nullptr, 257, nullptr, 0, nullptr, 0); }},
    };
    TestLogLines log;
    for (const Case& c : cases) {
        log.ReadErrors();
        HGrCloth cloth = c.create();
        EXPECT_EQ(cloth, nullptr) << c.what;
        if (cloth)
            HandleClose(cloth);
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.what;
    }
    // The largest that fit are taken.
    Keep(GrClothCreate(1, 32768, &many[0].x, 0, nullptr, 0, nullptr, 0, nullptr, 0, nullptr, GR_CLOTH_DOUBLE_SIDED));
    Keep(GrClothCreate(4, 1, &SQUARE[0].x, 0, nullptr, 1, groupsOutside + 1, 2, nullptr, 0, nullptr, 0));
    EXPECT_TRUE(log.ReadErrors().empty());
}

TEST_F(GrClothFixture, LaterCallsRefuseDataOutOfRange) {
    const uint16_t inside[2] = {0, 3}, outside[2] = {1, 4};
    const float length = 1;
    const uint16_t lodIndices[3] = {0, 1, 2};
    const float weights[3] = {0.5f, 0.5f, 0};
    const uint16_t parents[3] = {0, 1, 2}, parentsOutside[3] = {0, 1, 3};
    const float softLock[2] = {0.5f, 0.5f};
    struct Case {
        const char* what;
        std::function<int(HGrCloth)> call;
    } cases[] = {
        {"constraint beyond the vertices", [&](HGrCloth c) { return GrClothSetConstraints(c, 0, 1, outside, &length); }},
        {"constraints of a missing level", [&](HGrCloth c) { return GrClothSetConstraints(c, 1, 1, inside, &length); }},
        {"level below the locked vertices", [&](HGrCloth c) { return GrClothAddLod(c, 1, 0, nullptr, weights, parents); }},
        {"level beyond the vertices", [&](HGrCloth c) { return GrClothAddLod(c, 5, 0, nullptr, nullptr, nullptr); }},
        {"level index beyond its vertices", [&](HGrCloth c) { return GrClothAddLod(c, 2, 3, lodIndices, weights, parents); }},
        {"parent beyond the level", [&](HGrCloth c) { return GrClothAddLod(c, 3, 3, lodIndices, weights, parentsOutside); }},
        {"collider of type 3", [](HGrCloth c) { return GrClothAddCollider(c, 3, 0, {0, 0, 0}, {0, 1, 0}, 1); }},
        {"soft lock of too few weights", [&](HGrCloth c) { return GrClothSetSoftLock(c, 1, softLock); }},
        {"soft lock without a group per vertex", [&](HGrCloth c) { return GrClothSetSoftLock(c, 2, softLock); }},
    };
    TestLogLines log;
    for (const Case& c : cases) {
        HGrCloth cloth = Square();
        log.ReadErrors();
        EXPECT_EQ(c.call(cloth), 0) << c.what;
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.what;
        CGrCloth* ptr = IGrClothGet(cloth);
        EXPECT_EQ(ptr->m_numLodLevels, 1u) << c.what;
        EXPECT_EQ(ptr->m_colliders.Count(), 0u) << c.what;
        EXPECT_EQ(ptr->m_cps[0].m_constraints.Count(), 0u) << c.what;
        EXPECT_EQ(ptr->m_flags & GR_CLOTH_SOFT_LOCK, 0u) << c.what;
    }
    // A second level only once.
    HGrCloth cloth = Square();
    EXPECT_EQ(GrClothAddLod(cloth, 3, 3, lodIndices, weights, parents), 1);
    log.ReadErrors();
    EXPECT_EQ(GrClothAddLod(cloth, 3, 3, lodIndices, weights, parents), 0);
    EXPECT_EQ(log.ReadErrors().size(), 1u);
}

TEST_F(GrClothFixture, UpdatesRefuseArgumentsOutOfRange) {
    struct Case {
        const char* what;
        float seconds;
        uint32_t iterations;
        uint32_t submodel;
        float mass;
        uint32_t colliderPart;
    } cases[] = {
        {"zero mass", 0.04f, 4, 0, 0, 0},
        {"negative mass", 0.04f, 4, 0, -1, 0},
        {"mass not a number", 0.04f, 4, 0, NAN, 0},
        {"no iterations", 0.04f, 0, 0, 1, 0},
        {"32 iterations", 0.04f, 32, 0, 1, 0},
        {"submodel beyond the model", 0.04f, 4, 1, 1, 0},
        {"seconds not a number", NAN, 4, 0, 1, 0},
        {"collider on a missing part", 0.04f, 4, 0, 1, 1},
    };
    TestLogLines log;
    for (const Case& c : cases) {
        HGrCloth cloth = Square();
        ASSERT_EQ(GrClothAddCollider(cloth, GR_CLOTH_COLLIDER_SPHERE, c.colliderPart, {0, 0, 0}, {0, 1, 0}, 0.1f), 1);
        HGrModel model = ModelOf(cloth);
        log.ReadErrors();
        EXPECT_EQ(GrClothUpdate(cloth, c.seconds, c.iterations, model, c.submodel, {0, -10, 0}, c.mass), 0) << c.what;
        EXPECT_EQ(log.ReadErrors().size(), 1u) << c.what;
        EXPECT_EQ(IGrClothGet(cloth)->m_resetPending, 1u) << c.what;
        EXPECT_EQ(IGrClothGet(cloth)->m_stepTime, 0.0f) << c.what;
    }
    // The bounds themselves are taken.
    HGrCloth cloth = Square();
    HGrModel model = ModelOf(cloth);
    EXPECT_EQ(GrClothUpdate(cloth, 0.04f, GR_CLOTH_MAX_ITERATIONS, model, 0, {0, -10, 0}, 1e-30f), 1);
    EXPECT_EQ(GrClothUpdate(cloth, 0.04f, 1, model, 0, {0, -10, 0}, 1), 1);
    EXPECT_TRUE(log.ReadErrors().empty());
}

// Without locked vertices there is no group to anchor to: the cloth follows group 0.
TEST_F(GrClothFixture, ClothWithoutVertexGroupsAnchorsToGroupZero) {
    const uint32_t counts[2] = {1, 1}, parts[2] = {0, 1};
    HGrCloth cloth = Keep(GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 0, nullptr, 2, counts, 2, parts, 0));
    HGrModel model = ModelOf(cloth);
    EXPECT_EQ(IGrClothGet(cloth)->m_vertGroups.Count(), 0u);
    MovePart(model, 0, {7, 0, 0});
    MovePart(model, 1, {0, 50, 0});
    ASSERT_EQ(Update(cloth, model, 0), 1);
    ExpectNear(Curr(cloth, 2), {7, -1, 0}, 1e-5f, "placed by group 0");
    Drawn d = Draw(cloth, model);
    ExpectNear(d.vertices[2].position, {7, -1, 0}, 1e-5f, "drawn");
}

// Locked vertices follow their own group's transform; the anchor is the first one's group.
TEST_F(GrClothFixture, LockedVerticesFollowTheirGroups) {
    const uint32_t counts[2] = {1, 1}, parts[2] = {0, 1}, groups[2] = {1, 0};
    HGrCloth cloth = Keep(GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 2, groups, 2, counts, 2, parts, 0));
    HGrModel model = ModelOf(cloth);
    MovePart(model, 1, {0, 0, 2});
    ASSERT_EQ(Update(cloth, model, 0), 1);
    ExpectNear(Curr(cloth, 0), {0, 0, 2}, 1e-5f, "vertex 0 on group 1");
    ExpectNear(Curr(cloth, 1), {1, 0, 0}, 1e-5f, "vertex 1 on group 0");
    ExpectNear(Curr(cloth, 3), {1, -1, 2}, 1e-5f, "free vertex placed by group 1");
}

TEST_F(GrClothFixture, ConstraintsAreSortedAndPullTowardTheirLength) {
    HGrCloth cloth = Square(0, 1);
    const uint16_t pairs[] = {2, 3, 0, 3, 0, 1, 1, 3, 0, 2};
    const float lengths[] = {1, 1.4142f, 1, 1, 1};
    ASSERT_EQ(GrClothSetConstraints(cloth, 0, 5, pairs, lengths), 1);
    const TArray<GrClothConstraint>& c = IGrClothGet(cloth)->m_cps[0].m_constraints;
    const uint32_t want[5][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}};
    ASSERT_EQ(c.Count(), 5u);
    for (uint32_t k = 0; k < 5; ++k) {
        EXPECT_EQ(c[k].index[0], want[k][0]) << k;
        EXPECT_EQ(c[k].index[1], want[k][1]) << k;
    }
    EXPECT_NEAR(c[2].length, 1.4142f, 1e-6);

    // Pulled down hard for a step, then left alone: the square comes back near its shape.
    HGrModel model = ModelOf(cloth);
    ASSERT_EQ(Update(cloth, model, 0), 1);
    ASSERT_EQ(Update(cloth, model, 0.04f, {0, -3000, 0}, 1, 31), 1);
    for (int step = 0; step < 60; ++step)
        ASSERT_EQ(Update(cloth, model, 0.04f, {0, 0, 0}, 1, 31), 1);
    const Vec3 d = {Curr(cloth, 1).x - Curr(cloth, 0).x, Curr(cloth, 1).y - Curr(cloth, 0).y,
                    Curr(cloth, 1).z - Curr(cloth, 0).z};
    EXPECT_NEAR(sqrtf(Dot(d)), 1.0f, 0.05f);
    ExpectNear(Curr(cloth, 0), {0, 0, 0}, 0, "locked");
}

TEST_F(GrClothFixture, CollidersPushFreeVerticesOut) {
    struct Case {
        const char* what;
        uint32_t type;
        Vec3 position, axis;
        float radius;
        Vec3 start;  // of free vertex 3, moved there before the step
        Vec3 want;   // where it ends
        float tolerance;
    } cases[] = {
        // Axis +z from z = 0: only points at z >= 0 are pushed out to the radius.
        {"cylinder, positive side", GR_CLOTH_COLLIDER_CYLINDER, {5, 5, 0}, {0, 0, 1}, 1, {5.5f, 5, 3}, {5.8f, 5, 3}, 0.03f},
        {"cylinder, negative side", GR_CLOTH_COLLIDER_CYLINDER, {5, 5, 0}, {0, 0, 1}, 1, {5.5f, 5, -3}, {5.5f, 5, -3}, 0},
        {"cylinder, outside", GR_CLOTH_COLLIDER_CYLINDER, {5, 5, 0}, {0, 0, 1}, 1, {6.5f, 5, 3}, {6.5f, 5, 3}, 0},
        // A scaled axis is normalised (by the fast reciprocal square root, within 1 %).
        {"plane below", GR_CLOTH_COLLIDER_PLANE, {0, -2, 0}, {0, 3, 0}, 0, {1, -5, 0}, {1, -2, 0}, 0.03f},
        {"plane above", GR_CLOTH_COLLIDER_PLANE, {0, -2, 0}, {0, 1, 0}, 0, {1, 5, 0}, {1, 5, 0}, 0},
        // Pushed out along the offset from the centre, toward the radius: 1 inside comes out
        // at 1 · 2 / ((1 + 4) / 4) = 1.6.
        {"sphere inside", GR_CLOTH_COLLIDER_SPHERE, {0, 10, 0}, {0, 1, 0}, 2, {0, 9, 0}, {0, 8.4f, 0}, 1e-2f},
        {"sphere outside", GR_CLOTH_COLLIDER_SPHERE, {0, 10, 0}, {0, 1, 0}, 2, {0, 7, 0}, {0, 7, 0}, 0},
    };
    for (const Case& c : cases) {
        HGrCloth cloth = Square();
        ASSERT_EQ(GrClothAddCollider(cloth, c.type, 0, c.position, c.axis, c.radius), 1);
        HGrModel model = ModelOf(cloth);
        ASSERT_EQ(Update(cloth, model, 0), 1);
        CGrCloth* ptr = IGrClothGet(cloth);
        ptr->m_cps[0].m_curr[3] = c.start;
        ptr->m_cps[0].m_prev[3] = c.start;
        ASSERT_EQ(Update(cloth, model, 0.04f, {0, 0, 0}, 1, 1), 1);
        ExpectNear(Curr(cloth, 3), c.want, c.tolerance, c.what);
    }
}

// Level 1 simulates a prefix of the vertices; coming back, the others are rebuilt from
// their parents at rest, while the prefix keeps its velocity both ways.
TEST_F(GrClothFixture, LevelSwitchesKeepThePrefixAndRebuildTheRestAtRest) {
    HGrCloth cloth = Square();
    const uint16_t lodIndices[3] = {0, 2, 1};
    const float weights[3] = {0.25f, 0.25f, 0.5f};
    const uint16_t parents[3] = {0, 1, 2};
    ASSERT_EQ(GrClothAddLod(cloth, 3, 3, lodIndices, weights, parents), 1);
    CGrCloth* c = IGrClothGet(cloth);
    HGrModel model = ModelOf(cloth);
    ASSERT_EQ(Update(cloth, model, 0), 1);
    ASSERT_EQ(Update(cloth, model, 0.04f, {0, -9, 0}), 1);
    const Vec3 velocity = {0, Curr(cloth, 2).y - Prev(cloth, 2).y, 0};
    EXPECT_LT(velocity.y, 0);

    GrClothSetLod(cloth, 7);  // beyond the last: the last
    EXPECT_EQ(c->m_lodLevel, 1u);
    EXPECT_EQ(c->GetVertexCount(), 3u);
    EXPECT_EQ(c->GetIndexCount(), 3u);
    EXPECT_EQ(c->m_stepTime, 0.0f);
    EXPECT_EQ(c->m_normals.Count(), 3u);
    EXPECT_NEAR(Curr(cloth, 2).y - Prev(cloth, 2).y, velocity.y, 1e-7);
    ASSERT_EQ(Update(cloth, model, 0.04f, {0, -9, 0}), 1);
    Drawn d = Draw(cloth, model);
    EXPECT_EQ(d.vertices.size(), 3u);

    GrClothSetLod(cloth, 0);
    EXPECT_EQ(c->m_lodLevel, 0u);
    EXPECT_EQ(c->m_normals.Count(), 4u);
    const Vec3 rebuilt = {0.25f * Curr(cloth, 0).x + 0.25f * Curr(cloth, 1).x + 0.5f * Curr(cloth, 2).x,
                          0.25f * Curr(cloth, 0).y + 0.25f * Curr(cloth, 1).y + 0.5f * Curr(cloth, 2).y,
                          0.25f * Curr(cloth, 0).z + 0.25f * Curr(cloth, 1).z + 0.5f * Curr(cloth, 2).z};
    ExpectNear(Curr(cloth, 3), rebuilt, 1e-6f, "rebuilt");
    ExpectNear(Prev(cloth, 3), rebuilt, 0, "at rest");
    EXPECT_LT(Curr(cloth, 2).y - Prev(cloth, 2).y, 0);
}

// Soft-locked vertices are drawn between the simulation (weight 0) and their skinned place
// (weight 1).
TEST_F(GrClothFixture, SoftLockBlendsFreeVerticesTowardTheirSkinnedPlace) {
    const uint32_t groups[4] = {0, 0, 0, 0};
    HGrCloth cloth = Keep(GrClothCreate(1, 4, &SQUARE[0].x, 6, SQUARE_INDICES, 2, groups, 1, nullptr, 0, nullptr,
                                        GR_CLOTH_SOFT_LOCK));
    EXPECT_EQ(IGrClothGet(cloth)->m_softLock.Count(), 2u);
    const float weights[2] = {0, 1};
    ASSERT_EQ(GrClothSetSoftLock(cloth, 2, weights), 1);
    HGrModel model = ModelOf(cloth);
    ASSERT_EQ(Update(cloth, model, 0), 1);
    for (int step = 0; step < 5; ++step)
        ASSERT_EQ(Update(cloth, model, 0.04f, {0, -30, 0}), 1);
    Drawn d = Draw(cloth, model);
    EXPECT_LT(d.vertices[2].position.y, -1.1f);
    ExpectNear(d.vertices[3].position, {1, -1, 0}, 1e-5f, "skinned");
}

// Model animation may scale a part unevenly; the bound is still taken back into the anchor's
// space (by the general inverse) instead of stopping.
TEST_F(GrClothFixture, UnevenlyScaledAnchorKeepsTheBoundInItsSpace) {
    HGrCloth cloth = Square();
    HGrModel model = ModelOf(cloth);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    GrTransformTranslate(GR_TRANSFORM_WORLD, {3, 0, 0});
    GrTransformScale(GR_TRANSFORM_WORLD, {2, 1, 1});
    GrModelSetTransform(model, 0);
    GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    ASSERT_EQ(Update(cloth, model, 0), 1);
    ExpectNear(Curr(cloth, 3), {5, -1, 0}, 1e-5f, "placed");
    const GrBound& bound = IGrClothGet(cloth)->m_bound;
    ExpectNear(bound.m_center, {0.5f, -0.5f, 0}, 1e-5f, "centre");
    ExpectNear(bound.m_boxExtent, {0.5f, 0.5f, 0}, 1e-5f, "extent");
}
