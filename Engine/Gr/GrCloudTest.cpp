#include "Engine/Gr/GrCloud.h"

#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrEffectTest.h"

#include <math.h>
#include <string>

namespace {

const float ZERO[2] = {0, 0};
const float ONE[2] = {1, 1};

class GrCloudFixture : public GrEffectFixture {
protected:
    HGrCloud MakeCloud(float lifetimeMin, float lifetimeMax, uint32_t flags = GR_CLOUD_QUAD_GEOMETRY,
                       Vec3 acceleration = {0, 0, 0}) {
        return Keep(GrCloudCreate(0, 1, {0, 0, 0}, acceleration, 0, lifetimeMin, lifetimeMax, 0, nullptr, flags));
    }
    // A still emitter of particles without speed of their own.
    uint32_t AddStillEmitter(HGrCloud cloud, float period, Vec3 velocity = {0, 0, 0},
                             uint32_t shape = GR_CLOUD_SHAPE_RING) {
        return GrCloudAddEmitter(cloud, shape, period, ZERO, velocity, ZERO, ZERO, ZERO, ONE);
    }
    static void PlaceEmitter(HGrCloud cloud, Vec3 at) {
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
        GrTransformTranslate(GR_TRANSFORM_WORLD, at);
        GrCloudSetEmitterTransform(cloud, 0);
        GrTransformLoadIdentity(GR_TRANSFORM_WORLD);
    }
    static uint32_t Update(HGrCloud cloud, float seconds, uint32_t on = 1) {
        return GrCloudUpdate(cloud, seconds, {0, 0, 0}, 1, &on);
    }
    static std::vector<CloudVertex> Draw(HGrCloud cloud, std::vector<uint16_t>* indices = nullptr,
                                         uint32_t renderFlags = 0) {
        CGrCloud* c = IGrCloudGet(cloud);
        std::vector<CloudVertex> vertices(c->GetVertexCount());
        std::vector<uint16_t> scratch(c->GetIndexCount());
        const GrMatrix identity = TestIdentity();
        uint32_t flag = 0;
        c->OutputVertices((uint32_t)vertices.size(), vertices.data(), CloudVertex::Fvf, (uint32_t)scratch.size(),
                          scratch.data(), &identity, &identity, &flag, renderFlags);
        EXPECT_EQ(flag, 1u);
        if (indices)
            *indices = scratch;
        return vertices;
    }
};

// The emitter moves from 0 to 10 along x while the frame passes; it starts with one period
// accumulated, so particles come at the frame moments f of (dt - time) / dt.
TEST_F(GrCloudFixture, EmitsAlongTheEmittersPathAtItsPeriod) {
    struct Case {
        float seconds;
        std::vector<float> xs;  // the path at each particle's moment
        float kept;
    };
    // The path is 20 f^2 - 10 f^3: it leaves 0 at rest and reaches 10 at the frame's speed.
    const Case cases[] = {
        {0.25f, {0, 2.56f, 7.68f}, 0.05f},
        {0.1f, {0, 10}, 0},
        {0.05f, {0}, 0.05f},
    };
    for (const Case& c : cases) {
        HGrCloud cloud = MakeCloud(1, 1);
        ASSERT_EQ(AddStillEmitter(cloud, 0.1f), 0u);
        PlaceEmitter(cloud, {0, 0, 0});
        EXPECT_EQ(Update(cloud, 0.5f, 0), 0u);  // the emitter is off: nothing yet
        PlaceEmitter(cloud, {10, 0, 0});
        EXPECT_EQ(Update(cloud, c.seconds), 1u);
        CGrCloud* cl = IGrCloudGet(cloud);
        ASSERT_EQ(cl->m_particleArray.Count(), c.xs.size()) << c.seconds;
        for (size_t i = 0; i < c.xs.size(); ++i) {
            EXPECT_NEAR(cl->m_particleArray[(unsigned)i].position.x, c.xs[i], 1e-4f) << c.seconds << " " << i;
            // Each particle has aged by the rest of the frame after its moment.
            EXPECT_NEAR(cl->m_particleArray[(unsigned)i].age, c.kept + 0.1f * (c.xs.size() - 1 - i), 1e-5f);
        }
        EXPECT_NEAR(cl->m_emitters[0]->time, c.kept, 1e-5f) << c.seconds;
    }
}

TEST_F(GrCloudFixture, LongPausesDropTheBacklogBeyondTheLongestLifetime) {
    HGrCloud cloud = MakeCloud(2, 2);
    AddStillEmitter(cloud, 0.1f);
    EXPECT_EQ(Update(cloud, 10), 1u);
    // 10.1 s accumulated; 81 periods beyond the 2 s lifetime go, 2 s of particles come.
    CGrCloud* c = IGrCloudGet(cloud);
    EXPECT_NEAR((float)c->m_particleArray.Count(), 20, 1);
    EXPECT_LT(c->m_emitters[0]->time, 0.1f);
    for (unsigned i = 0; i < c->m_particleArray.Count(); ++i)
        EXPECT_LE(c->m_particleArray[i].age, 2.0f);
}

// A particle emitted at y = 0.5 falling at 10 units a second crosses the plane y = 0 halfway
// through the next 0.1 s.
TEST_F(GrCloudFixture, ObstaclePlanesActOnParticlesThatCrossThem) {
    struct Case {
        uint32_t type;
        float friction;
        unsigned count;
        float y, vy;
    };
    const Case cases[] = {
        {GR_CLOUD_OBSTACLE_KILL, 0, 0, 0, 0},
        {GR_CLOUD_OBSTACLE_STICK, 0, 1, 0, 0},
        {GR_CLOUD_OBSTACLE_BOUNCE, 0, 1, 0.5f, 10},
        {GR_CLOUD_OBSTACLE_BOUNCE, 0.5f, 1, 0.25f, 5},
        {GR_CLOUD_OBSTACLE_SLIDE, 0, 1, -0.5f, -10},
    };
    const float plane[4] = {0, 1, 0, 0};
    for (const Case& c : cases) {
        HGrCloud cloud = MakeCloud(5, 5);
        ASSERT_TRUE(GrCloudSetObstacles(cloud, 1, plane, &c.type, &c.friction));
        AddStillEmitter(cloud, 0.1f, {0, -10, 0});
        PlaceEmitter(cloud, {0, 1, 0});
        Update(cloud, 0.05f);
        CGrCloud* cl = IGrCloudGet(cloud);
        ASSERT_EQ(cl->m_particleArray.Count(), 1u);
        ASSERT_NEAR(cl->m_particleArray[0].position.y, 0.5f, 1e-5f);
        EXPECT_EQ(Update(cloud, 0.1f, 0), c.count ? 1u : 0u) << c.type;
        ASSERT_EQ(cl->m_particleArray.Count(), c.count) << c.type;
        if (c.count) {
            EXPECT_NEAR(cl->m_particleArray[0].position.y, c.y, 1e-4f) << c.type << " " << c.friction;
            EXPECT_NEAR(cl->m_particleArray[0].velocity.y, c.vy, 1e-4f) << c.type << " " << c.friction;
        }
    }
}

TEST_F(GrCloudFixture, StuckParticlesStayAtTheContactPoint) {
    const float plane[4] = {0, 1, 0, 0};
    const uint32_t stick = GR_CLOUD_OBSTACLE_STICK;
    const float friction = 0;
    HGrCloud cloud = MakeCloud(5, 5, GR_CLOUD_QUAD_GEOMETRY, {0, -10, 0});
    GrCloudSetObstacles(cloud, 1, plane, &stick, &friction);
    AddStillEmitter(cloud, 0.1f, {3, -10, 0});
    PlaceEmitter(cloud, {0, 1, 0});
    Update(cloud, 0.05f);
    for (int i = 0; i < 5; ++i)
        Update(cloud, 0.1f, 0);
    const GrCloudParticle& p = IGrCloudGet(cloud)->m_particleArray[0];
    const float x = p.position.x;
    EXPECT_NEAR(p.position.y, 0, 1e-4f);
    Update(cloud, 0.1f, 0);
    EXPECT_EQ(p.position.x, x);
    EXPECT_NEAR(p.position.y, 0, 1e-4f);
}

TEST_F(GrCloudFixture, ZeroSecondsChangeNothing) {
    HGrCloud cloud = MakeCloud(1, 1);
    AddStillEmitter(cloud, 0.1f, {1, 2, 3});
    Update(cloud, 0.25f);
    CGrCloud* c = IGrCloudGet(cloud);
    const GrBound bound = c->m_bound;
    const GrCloudParticle first = c->m_particleArray[0];
    EXPECT_EQ(Update(cloud, 0), 1u);
    EXPECT_EQ(c->m_particleArray.Count(), 3u);
    EXPECT_EQ(memcmp(&c->m_particleArray[0], &first, sizeof(first)), 0);
    EXPECT_EQ(memcmp(&c->m_bound, &bound, sizeof(bound)), 0);
}

TEST_F(GrCloudFixture, RampsSampleTheirKeysAtSixtyASecond) {
    HGrCloud cloud = MakeCloud(1, 2);
    const float time = 0;
    const uint32_t red = 0xFF0000FF;
    ASSERT_TRUE(GrCloudSetColorRamp(cloud, 1, &time, &red));
    CGrCloud* c = IGrCloudGet(cloud);
    ASSERT_EQ(c->m_colorRamp.Count(), 1u);
    EXPECT_EQ(c->m_rampRate, 0);

    // A size ramp turns the single colour into one per sample.
    const float times[2] = {0, 2}, sizes[2] = {1, 3};
    ASSERT_TRUE(GrCloudSetScaleRamp(cloud, 2, times, sizes));
    ASSERT_EQ(c->m_colorRamp.Count(), 121u);
    ASSERT_EQ(c->m_sizeRamp.Count(), 121u);
    EXPECT_NEAR(c->m_rampRate, 60, 1e-3f);
    for (unsigned i = 0; i < 121; ++i)
        EXPECT_EQ(c->m_colorRamp[i], red);
    EXPECT_EQ(c->m_size, 3);
    EXPECT_NEAR(c->m_sizeRamp[60], 2, 1e-4f);
    EXPECT_NEAR(c->m_sizeRamp[120], 3, 1e-4f);

    // Colours blend byte by byte, truncated; the last key holds after its time.
    const float colorTimes[3] = {0, 1, 1.5f};
    const uint32_t colors[3] = {0x00000000, 0xFF8040C8, 0xFF8040C8};
    ASSERT_TRUE(GrCloudSetColorRamp(cloud, 3, colorTimes, colors));
    EXPECT_EQ(c->m_colorRamp[0], 0u);
    const uint32_t half = c->m_colorRamp[30];
    EXPECT_NEAR((double)(half >> 24), 127.5, 1);
    EXPECT_NEAR((double)(half & 0xFF), 100, 1);
    EXPECT_EQ(c->m_colorRamp[120], 0xFF8040C8u);
}

TEST_F(GrCloudFixture, DrawsTheRampsColourAndSizeAtEachParticlesAge) {
    HGrCloud cloud = MakeCloud(1, 1);
    const float times[2] = {0, 1}, sizes[2] = {2, 4};
    const uint32_t colors[2] = {0xFF000000, 0xFF0000FF};
    GrCloudSetScaleRamp(cloud, 2, times, sizes);
    GrCloudSetColorRamp(cloud, 2, times, colors);
    AddStillEmitter(cloud, 0.1f);
    Update(cloud, 0.05f);
    Update(cloud, 0.45f, 0);  // one particle, half a second old
    std::vector<uint16_t> indices;
    std::vector<CloudVertex> v = Draw(cloud, &indices);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_EQ(v[0].color, 0xFF00007Fu);
    // Camera-facing corners of half the size either side of the centre (the scale comes
    // from the fast square root, good to half a percent).
    EXPECT_NEAR(v[0].x, -1.5f, 0.01f);
    EXPECT_NEAR(v[0].y, 1.5f, 0.01f);
    EXPECT_NEAR(v[2].x, 1.5f, 0.01f);
    EXPECT_NEAR(v[2].y, -1.5f, 0.01f);
    EXPECT_EQ(v[0].z, 0);
    EXPECT_EQ(indices, (std::vector<uint16_t>{0, 1, 3, 3, 1, 2}));
    // Render flag 0x2000 halves every channel, alpha included.
    v = Draw(cloud, nullptr, 0x2000);
    EXPECT_EQ(v[0].color, 0x7F00003Fu);
}

TEST_F(GrCloudFixture, GeometryKindDecidesTheCounts) {
    struct Case {
        uint32_t flags;
        uint32_t vertices, indices;
    };
    const Case cases[] = {
        {0, 3, 0},
        {GR_CLOUD_QUAD_GEOMETRY, 4, 6},
        {GR_CLOUD_FLAT, 4, 6},  // flat squares are quads too
    };
    for (const Case& c : cases) {
        HGrCloud cloud = MakeCloud(1, 1, c.flags);
        AddStillEmitter(cloud, 0.1f);
        Update(cloud, 0.25f);
        CGrCloud* cl = IGrCloudGet(cloud);
        EXPECT_EQ(cl->GetVertexCount(), 3 * c.vertices) << c.flags;
        EXPECT_EQ(cl->GetIndexCount(), 3 * c.indices) << c.flags;
        EXPECT_EQ(Draw(cloud).size(), 3 * c.vertices);
    }
}

TEST_F(GrCloudFixture, FlipbookLookupAddsTheStartCellAgain) {
    HGrCloud cloud = MakeCloud(1, 1, 0);
    ASSERT_TRUE(GrCloudSetFlipbook(cloud, 4, 4, 2, 4, 10));
    EXPECT_EQ(IGrCloudGet(cloud)->m_flags & GR_CLOUD_QUAD_GEOMETRY, GR_CLOUD_QUAD_GEOMETRY);
    AddStillEmitter(cloud, 0.1f);
    Update(cloud, 0.05f);
    IGrCloudGet(cloud)->m_particleArray[0].age = 0;
    std::vector<CloudVertex> v = Draw(cloud);
    ASSERT_EQ(v.size(), 4u);
    // Cell 2 + (2 mod 4) = 4 of the 4 x 4 sheet: column 0, row 1.
    EXPECT_FLOAT_EQ(v[0].u, 0);
    EXPECT_FLOAT_EQ(v[0].v, 0.25f);
    EXPECT_FLOAT_EQ(v[2].u, 0.25f);
    EXPECT_FLOAT_EQ(v[2].v, 0.5f);
}

TEST_F(GrCloudFixture, SortsBackToFrontWhenAsked) {
    HGrCloud cloud = MakeCloud(10, 10);
    GrCloudAddEmitter(cloud, GR_CLOUD_SHAPE_SPHERE, 0.01f, (const float[2]){0, 5}, {0, 0, 0}, ZERO, ZERO, ZERO,
                      ONE);
    Update(cloud, 0.5f);
    CGrCloud* c = IGrCloudGet(cloud);
    ASSERT_GT(c->m_particleArray.Count(), 10u);
    Draw(cloud, nullptr, 0x20000);
    for (unsigned i = 1; i < c->m_particleArray.Count(); ++i)
        EXPECT_GE(c->m_particleArray[i - 1].position.z, c->m_particleArray[i].position.z);
}

TEST_F(GrCloudFixture, EmissionStopsWhereSixteenBitIndicesEnd) {
    struct Case {
        uint32_t flags;
        unsigned particles;
    };
    const Case cases[] = {{GR_CLOUD_QUAD_GEOMETRY, 16384}, {0, 21845}};
    for (const Case& c : cases) {
        HGrCloud cloud = MakeCloud(100, 100, c.flags);
        AddStillEmitter(cloud, 1e-4f);
        Update(cloud, 5);
        CGrCloud* cl = IGrCloudGet(cloud);
        EXPECT_EQ(cl->m_particleArray.Count(), c.particles);
        EXPECT_LE(cl->GetVertexCount(), GR_EFFECT_MAX_VERTICES);
        EXPECT_LT(cl->m_emitters[0]->time, 1e-4f);
        Update(cloud, 5);
        EXPECT_EQ(cl->m_particleArray.Count(), c.particles);
        std::vector<uint16_t> indices;
        std::vector<CloudVertex> v = Draw(cloud, &indices);
        if (!indices.empty()) {
            EXPECT_EQ(indices.back(), v.size() - 2);
        }
    }
}

// A period below the float step of the accumulated time never wears it down, and particles
// that die at once never fill the cloud: a frame still makes no more than a full cloud.
TEST_F(GrCloudFixture, AFrameMakesNoMoreThanAFullCloud) {
    HGrCloud cloud = MakeCloud(0.001f, 1000);
    AddStillEmitter(cloud, 1e-6f);
    Update(cloud, 1000);
    CGrCloud* c = IGrCloudGet(cloud);
    EXPECT_LE(c->m_particleArray.Count(), c->MaxParticles());
    EXPECT_LT(c->m_emitters[0]->time, 1e-6f);
}

TEST_F(GrCloudFixture, MeshEmittersSpawnOnTheSubmodelsVertices) {
    HGrMaterial material = Keep(GrBuildColorMaterial(0xFFFFFFFF));
    HGrModel model = Keep(GrBuildQuad({2, 3, 4, 5}, 7, 0, material));
    HGrCloud cloud = MakeCloud(1, 1);
    ASSERT_EQ(AddStillEmitter(cloud, 0.1f, {0, 0, 0}, GR_CLOUD_SHAPE_MESH), 0u);
    const uint32_t submodel = 0;
    ASSERT_TRUE(GrCloudSetEmitterModel(cloud, 0, model, 1, &submodel));
    Update(cloud, 0.55f);
    CGrCloud* c = IGrCloudGet(cloud);
    ASSERT_EQ(c->m_particleArray.Count(), 6u);
    for (unsigned i = 0; i < 6; ++i) {
        const Vec3& p = c->m_particleArray[i].position;
        EXPECT_TRUE(p.x == 2 || p.x == 4) << p.x;
        EXPECT_TRUE(p.y == 3 || p.y == 5) << p.y;
        EXPECT_EQ(p.z, 7);
    }
}

TEST_F(GrCloudFixture, RefusesBadDataWithALogLine) {
    const float backwards[2] = {2, 1}, noMass[2] = {0, 1};
    EXPECT_EQ(GrCloudCreate(0, 1, {}, {}, 0, 2, 1, 0, nullptr, 0), nullptr);
    EXPECT_EQ(GrCloudCreate(0, 1, {}, {}, 0, 0, 1, 0, nullptr, 0), nullptr);
    EXPECT_EQ(GrCloudCreate(0, 1, {}, {}, 0, 1, 1, 0.5f, nullptr, 0), nullptr);
    EXPECT_EQ(GrCloudCreate(UINT32_MAX, 1, {}, {}, 0, 1, 1, 0, nullptr, 0), nullptr);
    EXPECT_EQ(m_log.ReadErrors().size(), 4u);

    HGrCloud cloud = MakeCloud(1, 1);
    struct Case {
        const char* what;
        uint32_t shape;
        float period;
        const float* radius;
        const float* mass;
    };
    const Case cases[] = {
        {"shape", GR_CLOUD_SHAPES, 0.1f, ZERO, ONE},
        {"period", GR_CLOUD_SHAPE_RING, 0, ZERO, ONE},
        {"negative period", GR_CLOUD_SHAPE_RING, -1, ZERO, ONE},
        {"not-a-number period", GR_CLOUD_SHAPE_RING, NAN, ZERO, ONE},
        {"range", GR_CLOUD_SHAPE_RING, 0.1f, backwards, ONE},
        {"mass", GR_CLOUD_SHAPE_RING, 0.1f, ZERO, noMass},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GrCloudAddEmitter(cloud, c.shape, c.period, c.radius, {}, ZERO, ZERO, ZERO, c.mass),
                  (uint32_t)-1)
            << c.what;
        EXPECT_EQ(m_log.ReadErrors().size(), 1u) << c.what;
    }
    EXPECT_EQ(IGrCloudGet(cloud)->m_emitters.Count(), 0u);

    const float plane[4] = {0, 1, 0, 0}, friction = 0;
    const uint32_t badType = GR_CLOUD_OBSTACLE_TYPES;
    EXPECT_FALSE(GrCloudSetObstacles(cloud, 1, plane, &badType, &friction));
    EXPECT_FALSE(GrCloudSetFlipbook(cloud, 0, 4, 0, 4, 10));
    EXPECT_FALSE(GrCloudSetFlipbook(cloud, 4, 4, 0, 0, 10));
    EXPECT_FALSE(GrCloudSetColorRamp(cloud, 0, nullptr, nullptr));
    EXPECT_FALSE(GrCloudSetScaleRamp(cloud, 2, nullptr, nullptr));
    EXPECT_EQ(m_log.ReadErrors().size(), 5u);

    // Submodels beyond the model's.
    HGrMaterial material = Keep(GrBuildColorMaterial(0xFFFFFFFF));
    HGrModel model = Keep(GrBuildQuad({0, 0, 1, 1}, 0, 0, material));
    AddStillEmitter(cloud, 0.1f, {0, 0, 0}, GR_CLOUD_SHAPE_MESH);
    const uint32_t submodel = 1;
    EXPECT_FALSE(GrCloudSetEmitterModel(cloud, 0, model, 1, &submodel));
    EXPECT_FALSE(GrCloudSetEmitterModel(cloud, 0, model, 0, &submodel));
    EXPECT_EQ(m_log.ReadErrors().size(), 2u);
    EXPECT_EQ(IGrCloudGet(cloud)->m_emitters[0]->model, nullptr);
}

TEST_F(GrCloudFixture, RemovingEmittersReportsTheLongestRemainingLife) {
    HGrCloud cloud = MakeCloud(1, 1);
    AddStillEmitter(cloud, 0.1f);
    Update(cloud, 0.25f);
    EXPECT_NEAR(GrCloudRemoveEmitters(cloud), 0.95f, 1e-5f);
    EXPECT_EQ(IGrCloudGet(cloud)->m_emitters.Count(), 0u);
    EXPECT_EQ(Update(cloud, 2), 0u);
    EXPECT_EQ(GrCloudRemoveEmitters(cloud), 0);
}

TEST(GrRangeTest, RandomValuesAndVectorsKeepToTheirRange) {
    RandomRandSeed(68);
    GrRange range;
    EXPECT_FALSE(GrRangeSet(&range, 1, 0.5f));
    ASSERT_TRUE(GrRangeSet(&range, 0, 2));
    EXPECT_FALSE(GrRangeIsZero(range));
    for (int i = 0; i < 200; ++i) {
        const Vec3 v = GrRangeRandomVector(range);  // in the ball of radius 2
        EXPECT_LE(v.x * v.x + v.y * v.y + v.z * v.z, 4.0001f);
    }
    ASSERT_TRUE(GrRangeSet(&range, 1, 3));
    for (int i = 0; i < 200; ++i) {
        const float r = GrRangeRandom(range);
        EXPECT_TRUE(r >= 1 && r <= 3) << r;
        const Vec3 v = GrRangeRandomHemisphere(range, {0, 0, 1});  // a shell, above the plane
        const float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
        EXPECT_TRUE(length >= 0.999f && length <= 3.001f) << length;
        EXPECT_GE(v.z, 0);
    }
    ASSERT_TRUE(GrRangeSet(&range, 0, 0));
    EXPECT_TRUE(GrRangeIsZero(range));
    const Vec3 zero = GrRangeRandomVector(range);
    EXPECT_EQ(zero.x * zero.x + zero.y * zero.y + zero.z * zero.z, 0);
}

}  // namespace
