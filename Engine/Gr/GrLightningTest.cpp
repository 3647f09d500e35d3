#include "Engine/Gr/GrLightning.h"

#include "Engine/Gr/GrEffectTest.h"

#include <math.h>

namespace {

const float POINT[2] = {0, 0};

class GrLightningFixture : public GrEffectFixture {
protected:
    HGrLightning Make(uint32_t segments, float flickerRate = 0, float lifetimeMin = 5, float lifetimeMax = 5) {
        const float lifetime[2] = {lifetimeMin, lifetimeMax};
        return Keep(GrLightningCreate(0, lifetime, flickerRate, segments, 0, 1, 0.5f, 0.2f, 0));
    }
    // One source at the origin striking one target at (10, 0, 0); the source is due at once.
    HGrLightning MakeLine(uint32_t segments, float flickerRate = 0) {
        HGrLightning effect = Make(segments, flickerRate);
        EXPECT_EQ(GrLightningAddSource(effect, GR_LIGHTNING_END_DISC, 0.5f, POINT, {0, 0, 0}, 1), 0u);
        EXPECT_EQ(GrLightningAddTarget(effect, GR_LIGHTNING_END_DISC, POINT, {10, 0, 0}), 0u);
        IGrLightningGet(effect)->m_sources[0].time = 0.1f;
        return effect;
    }
    using Drawn = TestEffectDrawn;
    static Drawn Draw(HGrLightning effect, uint32_t renderFlags = 0) {
        GrMatrix view = TestIdentity();
        view.m[2][3] = 100;  // the eye 100 units before the xy plane
        return TestEffectDraw(IGrLightningGet(effect), view, renderFlags);
    }
};

// The source's period is 0.5 s and at most one second passes per update.
TEST_F(GrLightningFixture, SourcesFireEachTimeTheirTimeRisesAboveThePeriod) {
    struct Case {
        float time;
        float seconds;
        unsigned bolts;
    };
    const Case cases[] = {
        {0, 1.2f, 1},
        {0.1f, 1.2f, 2},
        {0.1f, 0.3f, 0},
        {0.3f, 0.3f, 1},
    };
    for (const Case& c : cases) {
        HGrLightning effect = MakeLine(4);
        IGrLightningGet(effect)->m_sources[0].time = c.time;
        EXPECT_EQ(GrLightningUpdate(effect, c.seconds, 1, 1), c.bolts ? 1u : 0u);
        EXPECT_EQ(IGrLightningGet(effect)->m_bolts.Count(), c.bolts) << c.time << " " << c.seconds;
    }
}

TEST_F(GrLightningFixture, LongUpdatesAgeBoltsByOneSecond) {
    HGrLightning effect = MakeLine(4);
    GrLightningUpdate(effect, 0.2f, 1, 1);
    CGrLightning* e = IGrLightningGet(effect);
    ASSERT_EQ(e->m_bolts.Count(), 0u);
    GrLightningUpdate(effect, 0.3f, 1, 1);
    ASSERT_EQ(e->m_bolts.Count(), 1u);
    EXPECT_EQ(e->m_bolts[0].age, 0);
    EXPECT_EQ(GrLightningUpdate(effect, 3, 0, 1), 1u);
    EXPECT_FLOAT_EQ(e->m_bolts[0].age, 1);
    // Five seconds of life: gone after five more such updates, its block kept for the next.
    for (int i = 0; i < 5; ++i)
        GrLightningUpdate(effect, 3, 0, 1);
    EXPECT_EQ(e->m_bolts.Count(), 0u);
    EXPECT_EQ(e->m_freeBlocks.Count(), 1u);
    e->m_sources[0].time = 0.4f;
    GrLightningUpdate(effect, 0.2f, 1, 1);
    EXPECT_EQ(e->m_bolts.Count(), 1u);
    EXPECT_EQ(e->m_freeBlocks.Count(), 0u);
}

TEST_F(GrLightningFixture, BoltsDrawAsRibbonsOfTheirSegments) {
    struct Case {
        uint32_t segments;
        std::vector<uint16_t> indices;
    };
    const Case cases[] = {
        {1, {0, 2, 1, 1, 2, 3}},
        {2, {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5}},
        {3, {0, 2, 1, 1, 2, 3, 2, 4, 3, 3, 4, 5, 4, 6, 5, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        HGrLightning effect = MakeLine(c.segments);
        GrLightningUpdate(effect, 0.5f, 1, 1);
        Drawn d = Draw(effect);
        ASSERT_EQ(d.vertices.size(), 2 * (c.segments + 1)) << c.segments;
        EXPECT_EQ(d.indices, c.indices) << c.segments;
        // The ends sit on the source and the target, mid-texture across.
        EXPECT_EQ(d.vertices.front().x, 0);
        EXPECT_EQ(d.vertices.back().x, 10);
        EXPECT_EQ(d.vertices.front().v, 0.5f);
        EXPECT_EQ(d.vertices[1].v, 0);
        EXPECT_EQ(d.vertices[2].v, 1);
        // The texture runs one repeat a unit along the bolt (measured by the fast square root).
        EXPECT_NEAR(d.vertices.back().u - d.vertices.front().u, 10, 0.05f);
    }
}

TEST_F(GrLightningFixture, TwoBoltsNumberTheirVerticesOnFromEachOther) {
    HGrLightning effect = MakeLine(1);
    IGrLightningGet(effect)->m_sources[0].time = 0.1f;
    GrLightningUpdate(effect, 1, 1, 1);
    Drawn d = Draw(effect);
    ASSERT_EQ(d.vertices.size(), 8u);
    EXPECT_EQ(d.indices, (std::vector<uint16_t>{0, 2, 1, 1, 2, 3, 4, 6, 5, 5, 6, 7}));
}

TEST_F(GrLightningFixture, VerticalBoltsAreNotBentByTheirJags) {
    HGrLightning effect = Make(8);
    GrLightningAddSource(effect, GR_LIGHTNING_END_DISC, 0.5f, POINT, {0, 0, 0}, 1);
    GrLightningAddTarget(effect, GR_LIGHTNING_END_DISC, POINT, {0, 0, 10});
    IGrLightningGet(effect)->m_sources[0].time = 0.4f;
    GrLightningUpdate(effect, 0.2f, 1, 1);
    Drawn d = Draw(effect);
    ASSERT_EQ(d.vertices.size(), 18u);
    for (size_t i = 1; i + 1 < d.vertices.size(); i += 2) {
        EXPECT_NEAR((d.vertices[i].x + d.vertices[i + 1].x) / 2, 0, 1e-5f);
        EXPECT_NEAR((d.vertices[i].y + d.vertices[i + 1].y) / 2, 0, 1e-5f);
    }
}

TEST_F(GrLightningFixture, MovingASourceCarriesOnlyItsOwnBolts) {
    HGrLightning effect = MakeLine(2);
    GrLightningAddSource(effect, GR_LIGHTNING_END_DISC, 0.5f, POINT, {0, 5, 0}, 1);
    CGrLightning* e = IGrLightningGet(effect);
    e->m_sources[0].time = e->m_sources[1].time = 0.4f;
    GrLightningUpdate(effect, 0.2f, 3, 1);
    ASSERT_EQ(e->m_bolts.Count(), 2u);
    ASSERT_TRUE(GrLightningSetSource(effect, 0, {1, 0, 0}, GR_LIGHTNING_END_DISC, POINT, 0.5f, 1));
    for (unsigned i = 0; i < 2; ++i) {
        const GrLightningBolt& bolt = e->m_bolts[i];
        EXPECT_EQ(bolt.start.x, bolt.source == 0 ? 1 : 0);
        EXPECT_EQ(bolt.end.x, 10);
    }
    ASSERT_TRUE(GrLightningSetTarget(effect, 0, {10, 2, 0}, GR_LIGHTNING_END_DISC, POINT));
    EXPECT_EQ(e->m_bolts[0].end.y, 2);
    EXPECT_EQ(e->m_bolts[1].end.y, 2);
}

TEST_F(GrLightningFixture, FlickerRedrawsTheJagsAtItsRate) {
    struct Case {
        float rate;
        bool changes;
    };
    const Case cases[] = {{0, false}, {10, true}};
    for (const Case& c : cases) {
        HGrLightning effect = MakeLine(8, c.rate);
        CGrLightning* e = IGrLightningGet(effect);
        GrLightningUpdate(effect, 0.5f, 1, 1);
        ASSERT_EQ(e->m_bolts.Count(), 1u);
        std::vector<Vec2> before(e->m_bolts[0].jag, e->m_bolts[0].jag + 10);
        GrLightningUpdate(effect, 0.2f, 0, 1);
        std::vector<Vec2> after(e->m_bolts[0].jag, e->m_bolts[0].jag + 10);
        EXPECT_EQ(memcmp(before.data(), after.data(), 10 * sizeof(Vec2)) != 0, c.changes) << c.rate;
        EXPECT_EQ(e->m_flickerOffset != 0, c.changes) << c.rate;
        EXPECT_EQ(after[0].x, 0);
        EXPECT_EQ(after[9].y, 0);
    }
}

TEST_F(GrLightningFixture, ColourFollowsTheBoltsAge) {
    HGrLightning effect = MakeLine(1);
    const float times[2] = {0, 5};
    const uint32_t colors[2] = {0xFFFFFFFF, 0x00000000};
    ASSERT_TRUE(GrLightningSetColorRamp(effect, 2, times, colors));
    CGrLightning* e = IGrLightningGet(effect);
    EXPECT_EQ(e->m_colorRamp.Count(), 16u);
    EXPECT_FLOAT_EQ(e->m_colorRampRate, 3);
    GrLightningUpdate(effect, 0.5f, 1, 1);
    EXPECT_EQ(Draw(effect).vertices[0].color, 0xFFFFFFFFu);
    EXPECT_EQ(Draw(effect, 0x2000).vertices[0].color, 0x7F7F7F7Fu);
    // At the end of its five seconds: the last sample.
    for (int i = 0; i < 5; ++i)
        GrLightningUpdate(effect, 1, 0, 1);
    ASSERT_EQ(e->m_bolts.Count(), 1u);
    EXPECT_EQ(Draw(effect).vertices[0].color, 0u);
}

TEST_F(GrLightningFixture, SourcesWithoutAReachableTargetFireNothing) {
    HGrLightning effect = MakeLine(4);
    CGrLightning* e = IGrLightningGet(effect);
    // The source may strike only target 1, which does not exist; then only target 0 is allowed.
    ASSERT_TRUE(GrLightningSetSource(effect, 0, {0, 0, 0}, GR_LIGHTNING_END_DISC, POINT, 0.5f, 2));
    EXPECT_EQ(GrLightningUpdate(effect, 1, 1, 0xFFFFFFFF), 0u);
    ASSERT_TRUE(GrLightningSetSource(effect, 0, {0, 0, 0}, GR_LIGHTNING_END_DISC, POINT, 0.5f, 1));
    EXPECT_EQ(GrLightningUpdate(effect, 1, 1, 2), 0u);
    EXPECT_EQ(e->m_bolts.Count(), 0u);
    EXPECT_GT(e->m_sources[0].time, 0);
    EXPECT_LE(e->m_sources[0].time, 0.5f);
    EXPECT_EQ(GrLightningUpdate(effect, 0.6f, 1, 1), 1u);
}

TEST_F(GrLightningFixture, BoltsOfNoSegmentsLiveButDrawNothing) {
    HGrLightning effect = MakeLine(0);
    EXPECT_EQ(GrLightningUpdate(effect, 0.5f, 1, 1), 1u);
    CGrLightning* e = IGrLightningGet(effect);
    EXPECT_EQ(e->m_bolts.Count(), 1u);
    EXPECT_EQ(e->GetVertexCount(), 0u);
    EXPECT_EQ(e->GetIndexCount(), 0u);
    EXPECT_TRUE(Draw(effect).vertices.empty());
    // Such bolts still count toward the bound, so a vanishing period ends.
    ASSERT_TRUE(GrLightningSetSource(effect, 0, {0, 0, 0}, GR_LIGHTNING_END_DISC, POINT, 1e-30f, 1));
    GrLightningUpdate(effect, 1, 1, 1);
    EXPECT_EQ(e->m_bolts.Count(), GR_EFFECT_MAX_VERTICES / 2);
}

TEST_F(GrLightningFixture, FiringStopsWhereSixteenBitIndicesEnd) {
    HGrLightning effect = Make(1000, 0, 100, 100);
    const float radius[2] = {0, 0};
    GrLightningAddSource(effect, GR_LIGHTNING_END_SPHERE, 0.01f, radius, {0, 0, 0}, 1);
    GrLightningAddTarget(effect, GR_LIGHTNING_END_SPHERE, radius, {10, 0, 0});
    for (int i = 0; i < 3; ++i)
        GrLightningUpdate(effect, 1, 1, 1);
    CGrLightning* e = IGrLightningGet(effect);
    EXPECT_EQ(e->m_bolts.Count(), 32u);  // 2002 vertices a bolt
    Drawn d = Draw(effect);
    EXPECT_EQ(d.indices.back(), 32 * 2002 - 1);
}

TEST_F(GrLightningFixture, RefusesBadDataWithALogLine) {
    const float lifetime[2] = {1, 2}, backwards[2] = {2, 1}, none[2] = {0, 0};
    EXPECT_EQ(GrLightningCreate(0, backwards, 0, 4, 0, 1, 1, 1, 0), nullptr);
    EXPECT_EQ(GrLightningCreate(0, none, 0, 4, 0, 1, 1, 1, 0), nullptr);
    EXPECT_EQ(GrLightningCreate(0, lifetime, 0, 32768, 0, 1, 1, 1, 0), nullptr);
    EXPECT_EQ(m_log.ReadErrors().size(), 3u);

    HGrLightning effect = MakeLine(4);
    EXPECT_EQ(GrLightningAddSource(effect, GR_LIGHTNING_END_SHAPES, 1, POINT, {}, 1), (uint32_t)-1);
    EXPECT_EQ(GrLightningAddSource(effect, GR_LIGHTNING_END_DISC, 1, backwards, {}, 1), (uint32_t)-1);
    EXPECT_EQ(GrLightningAddTarget(effect, 7, POINT, {}), (uint32_t)-1);
    EXPECT_FALSE(GrLightningSetSource(effect, 1, {}, GR_LIGHTNING_END_DISC, POINT, 1, 1));
    EXPECT_FALSE(GrLightningSetSource(effect, 0, {}, GR_LIGHTNING_END_DISC, POINT, 0, 1));
    EXPECT_FALSE(GrLightningSetSource(effect, 0, {}, GR_LIGHTNING_END_DISC, POINT, NAN, 1));
    EXPECT_FALSE(GrLightningSetTarget(effect, 1, {}, GR_LIGHTNING_END_DISC, POINT));
    EXPECT_FALSE(GrLightningSetColorRamp(effect, 0, nullptr, nullptr));
    EXPECT_EQ(m_log.ReadErrors().size(), 8u);

    // 32 targets at most.
    for (uint32_t i = 1; i < 32; ++i)
        EXPECT_EQ(GrLightningAddTarget(effect, GR_LIGHTNING_END_DISC, POINT, {}), i);
    EXPECT_EQ(IGrLightningGet(effect)->origBits, 0xFFFFFFFFu);
    EXPECT_EQ(GrLightningAddTarget(effect, GR_LIGHTNING_END_DISC, POINT, {}), (uint32_t)-1);
    EXPECT_EQ(m_log.ReadErrors().size(), 1u);

    // A short period is raised when the source is added.
    const uint32_t index = GrLightningAddSource(effect, GR_LIGHTNING_END_DISC, 0.001f, POINT, {}, 1);
    EXPECT_EQ(IGrLightningGet(effect)->m_sources[index].period, GR_LIGHTNING_MIN_PERIOD);
}

}  // namespace
