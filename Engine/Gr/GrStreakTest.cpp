#include "Engine/Gr/GrStreak.h"

#include "Engine/Gr/GrEffectTest.h"

#include <math.h>

namespace {

class GrStreakFixture : public GrEffectFixture {
protected:
    HGrStreak Make() { return Keep(GrStreakCreate(0)); }
    // Edge points at x along the x axis, one unit apart in y, still.
    static void Update(HGrStreak streak, uint32_t emitter, float seconds, float x) {
        EXPECT_TRUE(GrStreakUpdate(streak, emitter, seconds, {x, 0, 0}, {0, 0, 0}, {x, 1, 0}, {0, 0, 0}));
    }
    static GrStreakEmitter* Emitter(HGrStreak streak, uint32_t index) {
        return IGrStreakGet(streak)->m_emitters[index];
    }
    using Drawn = TestEffectDrawn;
    static Drawn Draw(HGrStreak streak, uint32_t renderFlags = 0) {
        return TestEffectDraw(IGrStreakGet(streak), TestIdentity(), renderFlags);
    }
};

// Lifetime 1 s, a drop every 0.1 s. Each update first takes back the head drop of the one
// before (while there is more than one drop), then drops what its time allows, then a new head.
TEST_F(GrStreakFixture, DropsComeAtThePeriodBehindTheHead) {
    HGrStreak streak = Make();
    ASSERT_EQ(GrStreakAddEmitter(streak, 1, 0.1f, 1, 0), 0u);
    struct Step {
        float seconds;
        unsigned drops;
        std::vector<float> fades;  // oldest first
    };
    const Step steps[] = {
        {0.05f, 1, {1}},
        {0.05f, 3, {0.95f, 1, 1}},  // the first head stays: it was the only drop
        {0.25f, 5, {0.7f, 0.75f, 0.85f, 0.95f, 1}},
        {0, 5, {0.7f, 0.75f, 0.85f, 0.95f, 1}},
    };
    float x = 0;
    for (const Step& step : steps) {
        x += step.seconds;
        Update(streak, 0, step.seconds, x);
        GrStreakEmitter* e = Emitter(streak, 0);
        ASSERT_EQ(e->count, step.drops) << step.seconds;
        EXPECT_EQ(IGrStreakGet(streak)->m_totalSegments, step.drops);
        for (unsigned i = 0; i < step.drops; ++i)
            EXPECT_NEAR(e->drops[(e->start + i) % e->capacity].fade, step.fades[i], 1e-5f) << i;
    }
    // The drops of the 0.25 s update (at t = 0.4 and 0.8 of it) lie on the smooth path
    // through the edge points of the last three updates: 0.05, 0.1 and 0.35.
    GrStreakEmitter* e = Emitter(streak, 0);
    EXPECT_NEAR(e->drops[(e->start + 2) % e->capacity].pointA.x, 0.1808f, 1e-5f);
    EXPECT_NEAR(e->drops[(e->start + 3) % e->capacity].pointA.x, 0.2904f, 1e-5f);
    EXPECT_EQ(e->drops[(e->start + 4) % e->capacity].pointA.x, x);
}

TEST_F(GrStreakFixture, DropsDieWhenTheirSuccessorFadesOut) {
    HGrStreak streak = Make();
    GrStreakAddEmitter(streak, 1, 0.1f, 1, GR_STREAK_BY_DISTANCE);
    Update(streak, 0, 0, 0);
    Update(streak, 0, 0, 0.05f);
    Update(streak, 0, 0, 0.1f);  // a drop, between two heads
    GrStreakEmitter* e = Emitter(streak, 0);
    ASSERT_EQ(e->count, 3u);
    // One lifetime of distance at once: all but the newest old drop go, which stays at fade 0.
    Update(streak, 0, 0, 1.1f);
    const GrStreakDrop& oldest = e->drops[e->start];
    EXPECT_EQ(oldest.fade, 0);
    EXPECT_NEAR(oldest.pointA.x, 0.1f, 1e-4f);
    EXPECT_EQ(Draw(streak).vertices[0].color >> 24, 0u);
}

TEST_F(GrStreakFixture, ByDistanceNothingAgesWhileTheEdgeStandsStill) {
    HGrStreak streak = Make();
    GrStreakAddEmitter(streak, 1, 0.1f, 1, GR_STREAK_BY_DISTANCE);
    for (int i = 0; i < 5; ++i)
        Update(streak, 0, 1, 3);
    GrStreakEmitter* e = Emitter(streak, 0);
    EXPECT_EQ(e->count, 2u);
    // The fast square root of 0 is all but 0.
    EXPECT_EQ(e->drops[e->start].fade, 1);
    EXPECT_LT(e->time, 1e-12f);
}

TEST_F(GrStreakFixture, DrawsAStripOfQuadsPerEmitter) {
    HGrStreak streak = Make();
    GrStreakAddEmitter(streak, 1, 0.1f, 1, 0);
    GrStreakAddEmitter(streak, 1, 0.1f, 1, 0);
    Update(streak, 1, 0.05f, 0);
    Drawn single = Draw(streak);
    EXPECT_EQ(single.vertices.size(), 2u);
    EXPECT_TRUE(single.indices.empty());

    Update(streak, 0, 0.05f, 0);
    Update(streak, 0, 0.05f, 0.05f);
    Drawn d = Draw(streak);
    ASSERT_EQ(d.vertices.size(), 8u);
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 2, 3, 0, 3, 1, 2, 4, 5, 2, 5, 3}));
    // Point A on the texture's top edge, B on its bottom; the head at u = 1.
    EXPECT_EQ(d.vertices[4].v, 0);
    EXPECT_EQ(d.vertices[5].v, 1);
    EXPECT_FLOAT_EQ(d.vertices[4].u, 1);
    EXPECT_EQ(d.vertices[5].y, 1);
}

TEST_F(GrStreakFixture, ColourAlphaFollowsTheFadeUnlessOpaque) {
    struct Case {
        uint32_t flags;
        uint32_t renderFlags;
        uint32_t oldest;
    };
    // The oldest drop has faded to 0.95 after two updates of 0.05 s.
    const Case cases[] = {
        {0, 0, 0x79102030},
        {GR_STREAK_OPAQUE, 0, 0xFF102030},
        {GR_STREAK_OPAQUE, 0x2000, 0x7F081018},
    };
    for (const Case& c : cases) {
        HGrStreak streak = Make();
        GrStreakAddEmitter(streak, 1, 0.1f, 1, c.flags);
        ASSERT_TRUE(GrStreakSetEmitterColor(streak, 0, 0x80102030));
        Update(streak, 0, 0.05f, 0);
        Update(streak, 0, 0.05f, 0.05f);
        Drawn d = Draw(streak, c.renderFlags);
        ASSERT_EQ(d.vertices.size(), 6u);
        EXPECT_EQ(d.vertices[0].color, c.oldest) << c.flags;
        EXPECT_EQ(d.vertices[1].color, c.oldest) << c.flags;
    }
}

TEST_F(GrStreakFixture, BoundsJoinTheEmitters) {
    HGrStreak streak = Make();
    GrStreakAddEmitter(streak, 1, 0.1f, 1, 0);
    GrStreakAddEmitter(streak, 1, 0.1f, 1, 0);
    GrStreakUpdateBounds(streak);
    GrBound empty;
    GrBoundClear(&empty);
    EXPECT_EQ(memcmp(&IGrStreakGet(streak)->m_bound, &empty, sizeof(empty)), 0);
    Update(streak, 0, 0.05f, -2);
    Update(streak, 1, 0.05f, 5);
    GrStreakUpdateBounds(streak);
    GrBound want;
    GrBoundFromBox(&want, {-2, 0, 0}, {5, 1, 0});
    EXPECT_EQ(memcmp(&IGrStreakGet(streak)->m_bound, &want, sizeof(want)), 0);
}

TEST_F(GrStreakFixture, RefusesBadDataWithALogLine) {
    HGrStreak streak = Make();
    EXPECT_EQ(GrStreakAddEmitter(streak, 1, 0, 1, 0), (uint32_t)-1);
    EXPECT_EQ(GrStreakAddEmitter(streak, 0, 0.1f, 1, 0), (uint32_t)-1);
    EXPECT_EQ(GrStreakAddEmitter(streak, NAN, 0.1f, 1, 0), (uint32_t)-1);
    // Rings beyond 16-bit indices: one alone, then one beside another.
    EXPECT_EQ(GrStreakAddEmitter(streak, 1, 1e-5f, 1, 0), (uint32_t)-1);
    EXPECT_EQ(GrStreakAddEmitter(streak, 2, 1e-4f, 1, 0), 0u);
    EXPECT_EQ(GrStreakAddEmitter(streak, 2, 1e-4f, 1, 0), (uint32_t)-1);
    EXPECT_FALSE(GrStreakSetEmitterColor(streak, 1, 0));
    EXPECT_FALSE(GrStreakUpdate(streak, 1, 0.1f, {}, {}, {}, {}));
    EXPECT_EQ(m_log.ReadErrors().size(), 7u);
    EXPECT_EQ(IGrStreakGet(streak)->m_emitters.Count(), 1u);
}

TEST_F(GrStreakFixture, RingsNeverOverflow) {
    HGrStreak streak = Make();
    GrStreakAddEmitter(streak, 2, 1e-4f, 1, 0);
    GrStreakEmitter* e = Emitter(streak, 0);
    float x = 0;
    for (int i = 0; i < 50; ++i) {
        x += 0.3f;
        Update(streak, 0, 0.3f + 0.05f * (i % 3), x);
        ASSERT_LE(e->count, e->capacity);
    }
    EXPECT_LE(IGrStreakGet(streak)->GetVertexCount(), GR_EFFECT_MAX_VERTICES);
    Drawn d = Draw(streak);
    EXPECT_EQ(d.indices.back(), d.vertices.size() - 3);
}

}  // namespace
