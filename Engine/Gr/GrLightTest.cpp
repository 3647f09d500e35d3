#include "Engine/Gr/GrLight.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTransform.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <vector>

namespace {

const uint8_t WHITE[3] = {255, 255, 255};
// 10 × 10 cells of 2 map tiles (192 units) around the origin.
const RectF WORLD = {-960, -960, 960, 960};

CGrLight* Obj(HGrLight light) {
    return static_cast<CGrLight*>(HandleGetObject(light, GR_LIGHT_ACCESS_KEY));
}

std::vector<CGrLight*> Listed(const GrLightZone* zone) {
    std::vector<CGrLight*> lights;
    for (CGrLight* light = zone->m_lights.Head(); light; light = zone->m_lights.Next(light))
        lights.push_back(light);
    return lights;
}

bool InPartition(const CGrLight* light) {
    return light->m_partition.m_cellRect != 0;
}

class GrLightTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        m_ptr = IGrDeviceGet(m_device);
        ASSERT_TRUE(IGrDeviceSendPendingChanges(m_ptr));
        IGrLightReleaseSlots();
        m_zone = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
        GrBoundFromBox(&m_bound, {-1, -1, -1}, {1, 1, 1});
        m_driver.Clear();
    }
    void TearDown() override {
        for (HGrLight light : m_lights)
            HandleClose(light);
        for (HGrLightZone zone : m_zones)
            HandleClose(zone);
        HandleClose(m_zone);
        GrLightZoneResetDefault();
        HandleClose(m_device);
        IGrLightReleaseSlots();
        IGrTransformResetStacks();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    HGrLight Keep(HGrLight light) {
        m_lights.push_back(light);
        return light;
    }
    HGrLightZone Zone(uint32_t flags) {
        m_zones.push_back(GrLightZoneCreate(flags));
        return m_zones.back();
    }
    HGrLight Omni(Vec3 position, float range, HGrLightZone zone = nullptr) {
        HGrLight light = Keep(GrLightCreateInZone(zone ? zone : m_zone, GR_LIGHT_OMNI, WHITE, 1));
        GrLightSetPosition(light, position, 0);
        GrLightSetRange(light, 0, range);
        return light;
    }
    uint32_t Collect(const GrLightZone* zone, uint32_t* mask, uint32_t* used, uint32_t includeOmni = 1,
                     const GrLightZone* privateZone = nullptr) {
        return IGrLightCollect(m_ptr->m_id, zone, privateZone, m_bound, includeOmni, mask, used);
    }
    // Collects the zone for a new batch and returns the light mask.
    uint32_t CollectFresh(const GrLightZone* zone, uint32_t includeOmni = 1) {
        uint32_t mask = 0, used = 0;
        EXPECT_EQ(Collect(zone, &mask, &used, includeOmni), 1u);
        return mask;
    }
    uint32_t Mine() { return CollectFresh(IGrLightZoneGet(m_zone)); }
    // The light commands the driver was sent since the last call.
    std::vector<DdiCmdSetLight> Sent() {
        EXPECT_TRUE(GrDeviceFlush(m_device));
        std::vector<DdiCmdSetLight> sent;
        for (const GrDdiRecord& r : m_driver.OfType(DDI_CMD_SET_LIGHT)) {
            EXPECT_EQ(r.bytes.size(), 60u);
            sent.push_back(r.As<DdiCmdSetLight>());
        }
        m_driver.Clear();
        return sent;
    }
    std::vector<uint32_t> SentSlots() {
        std::vector<uint32_t> slots;
        for (const DdiCmdSetLight& cmd : Sent())
            slots.push_back(cmd.slot);
        return slots;
    }

    CGrDdiRecorder m_driver{GR_INTERFACE_DX9};
    PropContext* m_context = nullptr;
    HGrDevice m_device = nullptr;
    CGrDevice* m_ptr = nullptr;
    HGrLightZone m_zone = nullptr;
    std::vector<HGrLight> m_lights;
    std::vector<HGrLightZone> m_zones;
    GrBound m_bound;
};

TEST_F(GrLightTest, ALightCountsWhenItsCubeReachesTheBound) {
    struct Case {
        const char* name;
        uint32_t type;
        Vec3 position;
        float nearDist, farDist;  // omni lights only
        uint32_t includeOmni;
        bool counted;
    };
    const float INF = UNATTENUATING_NEAR_DIST;
    const Case cases[] = {
        {"directional", GR_LIGHT_DIRECTIONAL, {0, 0, 0}, 0, 0, 0, true},
        {"omni without range", GR_LIGHT_OMNI, {500, 500, 500}, INF, INF, 1, true},
        {"omni, infinite near, small far", GR_LIGHT_OMNI, {500, 500, 500}, INF, 1, 1, true},
        {"omni not asked for", GR_LIGHT_OMNI, {0, 0, 0}, INF, INF, 0, false},
        {"cube reaches z = 0.5", GR_LIGHT_OMNI, {0, 0, 5}, 0, 4.5f, 1, true},
        {"cube ends at z = 1.5", GR_LIGHT_OMNI, {0, 0, 5}, 0, 3.5f, 1, false},
        {"cube corner, beyond the sphere", GR_LIGHT_OMNI, {3, 3, 3}, 0, 2.5f, 1, true},
        {"cube just touching", GR_LIGHT_OMNI, {-4, 0, 0}, 0, 3, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGrLight light = GrLightCreateInZone(m_zone, c.type, WHITE, 1);
        if (c.type == GR_LIGHT_OMNI) {
            GrLightSetPosition(light, c.position, 0);
            GrLightSetRange(light, c.nearDist, c.farDist);
        }
        uint32_t mask = CollectFresh(IGrLightZoneGet(m_zone), c.includeOmni);
        EXPECT_EQ(mask != 0, c.counted);
        EXPECT_EQ(Sent().size(), c.counted ? 1u : 0u);
        HandleClose(light);
    }
}

TEST_F(GrLightTest, TheSlotsOfOneBatchAreDistinctAndMarkedInBothMasks) {
    Omni({0, 0, 5}, 4.5f);
    Omni({0, 0, 5}, 3.5f);  // out of reach
    Omni({3, 3, 3}, 10);
    uint32_t mask = 0, used = 0x80000000u;  // the batch already uses slot 31
    EXPECT_EQ(Collect(IGrLightZoneGet(m_zone), &mask, &used), 1u);
    std::vector<uint32_t> sent = SentSlots();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_NE(sent[0], sent[1]);
    EXPECT_EQ(mask, (1u << sent[0]) | (1u << sent[1]));
    EXPECT_EQ(used, mask | 0x80000000u);
}

TEST_F(GrLightTest, ThirtyThreeLightsOnOneObject) {
    for (int i = 0; i < 32; ++i)
        Omni({(float)i * 0.01f, 0, 0}, 5);
    HGrLightZone other = Zone(GR_LIGHT_ZONE_EXCLUSIVE);
    Keep(GrLightCreateInZone(other, GR_LIGHT_OMNI, WHITE, 1));
    uint32_t mask = 0, used = 0;
    EXPECT_EQ(Collect(IGrLightZoneGet(m_zone), &mask, &used), 1u);
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    // A 33rd light in the same batch finds no slot.
    EXPECT_EQ(Collect(IGrLightZoneGet(other), &mask, &used), 0u);
    EXPECT_EQ(mask, 0u);
    // With a clear mask it takes the least recently used slot, the first light's.
    used = 0;
    EXPECT_EQ(Collect(IGrLightZoneGet(other), &mask, &used), 1u);
    uint32_t extraMask = mask;
    // The first light, bound again, takes the next least recently used slot, and so on:
    // the 32 lights of the zone in one batch again fill all 32 slots.
    used = 0;
    EXPECT_EQ(Collect(IGrLightZoneGet(m_zone), &mask, &used), 1u);
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    std::vector<uint32_t> sent = SentSlots();
    ASSERT_EQ(sent.size(), 32u + 1 + 32);
    EXPECT_EQ(extraMask, 1u << sent[0]);
    EXPECT_EQ(sent[32], sent[0]);
    EXPECT_EQ(sent[33], sent[1]);
    EXPECT_EQ(sent[34], sent[2]);
}

TEST_F(GrLightTest, AllThirtyThreeInOneZoneFailTheCollection) {
    for (int i = 0; i < 33; ++i)
        Omni({0, 0, 0}, 5);
    uint32_t mask = 0, used = 0;
    EXPECT_EQ(Collect(IGrLightZoneGet(m_zone), &mask, &used), 0u);
    EXPECT_EQ(mask, 0xFFFFFFFFu);  // the 32 bound before the failure
    EXPECT_EQ(SentSlots().size(), 32u);
}

// Binding a light again makes its slot the most recently used one.
TEST_F(GrLightTest, ALightUsedAgainKeepsItsSlotAndIsNotResent) {
    HGrLightZone a = Zone(GR_LIGHT_ZONE_EXCLUSIVE), b = Zone(GR_LIGHT_ZONE_EXCLUSIVE);
    Keep(GrLightCreateInZone(a, GR_LIGHT_OMNI, WHITE, 1));
    for (int i = 0; i < 31; ++i)
        Keep(GrLightCreateInZone(b, GR_LIGHT_OMNI, WHITE, 1));
    uint32_t aMask = CollectFresh(IGrLightZoneGet(a));
    CollectFresh(IGrLightZoneGet(b));
    // a again: its slot is reused without a command, so it is now the most recently used...
    EXPECT_EQ(CollectFresh(IGrLightZoneGet(a)), aMask);
    // ...and a new light takes b's first slot, not a's.
    HGrLightZone c = Zone(GR_LIGHT_ZONE_EXCLUSIVE);
    Keep(GrLightCreateInZone(c, GR_LIGHT_OMNI, WHITE, 1));
    uint32_t cMask = CollectFresh(IGrLightZoneGet(c));
    EXPECT_EQ(CollectFresh(IGrLightZoneGet(a)), aMask);
    std::vector<uint32_t> sent = SentSlots();
    ASSERT_EQ(sent.size(), 32u + 1);
    EXPECT_EQ(cMask, 1u << sent[1]);
}

// A light changed while its batch is being built frees its slot; a light bound later in that
// batch must not take the freed slot, which the batch still uses.
TEST_F(GrLightTest, TwoLightsOfOneBatchNeverShareASlot) {
    HGrLightZone first = Zone(GR_LIGHT_ZONE_EXCLUSIVE), second = Zone(GR_LIGHT_ZONE_EXCLUSIVE);
    HGrLight a = Keep(GrLightCreateInZone(first, GR_LIGHT_OMNI, WHITE, 1));
    Keep(GrLightCreateInZone(second, GR_LIGHT_OMNI, WHITE, 1));
    uint32_t aMask = 0, bMask = 0, used = 0;
    EXPECT_EQ(Collect(IGrLightZoneGet(first), &aMask, &used), 1u);
    GrLightSetColor(a, WHITE, 0.5f);
    EXPECT_EQ(Collect(IGrLightZoneGet(second), &bMask, &used), 1u);
    EXPECT_NE(bMask, 0u);
    EXPECT_EQ(aMask & bMask, 0u);
}

TEST_F(GrLightTest, ChangesAreSentAgainInTheSameSlot) {
    const uint8_t red[3] = {255, 0, 0};
    struct Case {
        const char* name;
        uint32_t type;
        std::function<void(HGrLight)> change;
        bool resent;
    };
    const Case cases[] = {
        {"colour", GR_LIGHT_OMNI, [&](HGrLight l) { GrLightSetColor(l, red, 0.5f); }, true},
        {"second colour", GR_LIGHT_OMNI, [&](HGrLight l) { GrLightSetSecondaryColor(l, red, 1); }, true},
        {"new position", GR_LIGHT_OMNI, [](HGrLight l) { GrLightSetPosition(l, {0, 0, 0.5f}, 0); }, true},
        {"same position", GR_LIGHT_OMNI, [](HGrLight l) { GrLightSetPosition(l, {0, 0, 0}, 0); }, false},
        {"new range", GR_LIGHT_OMNI, [](HGrLight l) { GrLightSetRange(l, 0, 6); }, true},
        {"same range", GR_LIGHT_OMNI, [](HGrLight l) { GrLightSetRange(l, 0, 5); }, false},
        {"enabled again", GR_LIGHT_OMNI, [](HGrLight l) { GrLightEnable(l); }, false},
        {"off and on", GR_LIGHT_OMNI, [](HGrLight l) { GrLightDisable(l), GrLightEnable(l); }, true},
        {"direction", GR_LIGHT_DIRECTIONAL, [](HGrLight l) { GrLightSetDirection(l, {0, 0, 1}, 0); }, true},
        {"nothing", GR_LIGHT_DIRECTIONAL, [](HGrLight) {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HGrLight light = GrLightCreateInZone(m_zone, c.type, WHITE, 1);
        if (c.type == GR_LIGHT_OMNI)
            GrLightSetRange(light, 0, 5);
        // No flush in between: it would release the slots.
        uint32_t mask = Mine();
        c.change(light);
        EXPECT_EQ(Mine(), mask);
        std::vector<DdiCmdSetLight> sent = Sent();
        ASSERT_EQ(sent.size(), c.resent ? 2u : 1u);
        EXPECT_EQ(1u << sent.back().slot, mask);
        HandleClose(light);
    }
}

TEST_F(GrLightTest, TheCommandCarriesTheLightsValues) {
    const uint8_t orange[3] = {255, 51, 0};
    HGrLight omni = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, orange, 0.5f));
    const uint8_t second[3] = {0, 255, 102};
    GrLightSetSecondaryColor(omni, second, 2);
    GrLightSetPosition(omni, {0.25f, -0.5f, 1}, 0);
    GrLightSetRange(omni, 1.5f, 7);
    Mine();
    std::vector<DdiCmdSetLight> sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    const DdiCmdSetLight& cmd = sent[0];
    EXPECT_EQ(cmd.hdr.size, 60u);
    EXPECT_EQ(cmd.hdr.type, 29u);
    EXPECT_EQ(cmd.lightType, GR_LIGHT_OMNI);
    EXPECT_FLOAT_EQ(cmd.color[0], 0.5f);
    EXPECT_FLOAT_EQ(cmd.color[1], 0.1f);
    EXPECT_EQ(cmd.color[2], 0.0f);
    EXPECT_EQ(cmd.color2[0], 0.0f);
    EXPECT_FLOAT_EQ(cmd.color2[1], 2.0f);
    EXPECT_FLOAT_EQ(cmd.color2[2], 0.8f);
    EXPECT_EQ(cmd.vector[0], 0.25f);
    EXPECT_EQ(cmd.vector[1], -0.5f);
    EXPECT_EQ(cmd.vector[2], 1.0f);
    EXPECT_EQ(cmd.nearDistance, 1.5f);
    EXPECT_EQ(cmd.range, 7.0f);
    // A new light: black second colour, no range.
    HGrLight sun = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    GrLightSetDirection(sun, {0, 3, 4}, 0);
    GrLightDisable(omni);
    Mine();
    sent = Sent();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].lightType, GR_LIGHT_DIRECTIONAL);
    EXPECT_EQ(sent[0].color2[0] + sent[0].color2[1] + sent[0].color2[2], 0.0f);
    // Normalised through the fast reciprocal square root.
    EXPECT_NEAR(sent[0].vector[1], 0.6f, 5e-3f);
    EXPECT_NEAR(sent[0].vector[2], 0.8f, 5e-3f);
    EXPECT_EQ(sent[0].nearDistance, UNATTENUATING_NEAR_DIST);
    EXPECT_EQ(sent[0].range, UNATTENUATING_NEAR_DIST);
}

TEST_F(GrLightTest, WorldVectorsGoThroughTheWorldMatrix) {
    // A quarter turn about z, then 10 along x.
    GrMatrix world;
    GrMatrixSetRows(&world, {0, -1, 0, 10}, {1, 0, 0, 0}, {0, 0, 1, 0});
    GrTransformLoadMatrix(GR_TRANSFORM_WORLD, world);
    HGrLight omni = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1));
    HGrLight sun = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    GrLightSetPosition(omni, {1, 0, 2}, 1);
    GrLightSetDirection(sun, {2, 0, 0}, 1);
    EXPECT_EQ(Obj(omni)->m_vector.x, 10.0f);
    EXPECT_EQ(Obj(omni)->m_vector.y, 1.0f);
    EXPECT_EQ(Obj(omni)->m_vector.z, 2.0f);
    EXPECT_NEAR(Obj(sun)->m_vector.x, 0.0f, 1e-6f);
    EXPECT_NEAR(Obj(sun)->m_vector.y, 1.0f, 5e-3f);
    // Without useWorld the vectors are taken as they are.
    GrLightSetPosition(omni, {1, 0, 2}, 0);
    EXPECT_EQ(Obj(omni)->m_vector.x, 1.0f);
    GrLightSetDirection(sun, {2, 0, 0}, 0);
    EXPECT_NEAR(Obj(sun)->m_vector.x, 1.0f, 5e-3f);
    // A zero direction stays zero rather than becoming NaN.
    GrLightSetDirection(sun, {0, 0, 0}, 0);
    EXPECT_EQ(Obj(sun)->m_vector.x, 0.0f);
}

TEST_F(GrLightTest, TheListHoldsDirectionalLightsFirst) {
    HGrLight o1 = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1));
    HGrLight d1 = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    HGrLight o2 = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1));
    HGrLight d2 = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    GrLightZone* zone = IGrLightZoneGet(m_zone);
    EXPECT_EQ(Listed(zone), (std::vector<CGrLight*>{Obj(d2), Obj(d1), Obj(o1), Obj(o2)}));
    GrLightDisable(d1);
    GrLightDisable(o1);
    EXPECT_EQ(Listed(zone), (std::vector<CGrLight*>{Obj(d2), Obj(o2)}));
    EXPECT_EQ(__builtin_popcount(Mine()), 2);
    GrLightEnable(o1);
    GrLightEnable(d1);
    EXPECT_EQ(Listed(zone), (std::vector<CGrLight*>{Obj(d1), Obj(d2), Obj(o2), Obj(o1)}));
    EXPECT_EQ(__builtin_popcount(Mine()), 4);
}

TEST_F(GrLightTest, OmniLightsMoveBetweenListAndPartition) {
    GrLightZone* zone = IGrLightZoneGet(m_zone);
    HGrLight finite = Omni({0, 0, 0}, 5);
    HGrLight unranged = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1));
    HGrLight sun = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    GrLightZoneSetPartition(m_zone, WORLD, 2);
    EXPECT_EQ(zone->m_cellTiles, 2u);
    EXPECT_EQ(zone->m_rect.x1, 960.0f);
    EXPECT_EQ(Listed(zone), (std::vector<CGrLight*>{Obj(sun), Obj(unranged)}));
    EXPECT_TRUE(InPartition(Obj(finite)));
    EXPECT_EQ(__builtin_popcount(Mine()), 3);

    struct Step {
        const char* name;
        std::function<void()> act;
        bool inPartition;
        bool listedLast;
    };
    const Step steps[] = {
        {"range made infinite", [&] { GrLightSetRange(finite, 0, UNATTENUATING_NEAR_DIST); }, false, true},
        {"range made finite", [&] { GrLightSetRange(finite, 0, 5); }, true, false},
        {"moved", [&] { GrLightSetPosition(finite, {400, 400, 0}, 0); }, true, false},
        {"disabled", [&] { GrLightDisable(finite); }, false, false},
        {"enabled", [&] { GrLightEnable(finite); }, true, false},
        {"unranged given a range", [&] { GrLightSetRange(unranged, 0, 5); }, true, false},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        s.act();
        EXPECT_EQ(InPartition(Obj(finite)), s.inPartition);
        std::vector<CGrLight*> listed = Listed(zone);
        EXPECT_EQ(!listed.empty() && listed.back() == Obj(finite), s.listedLast);
    }
    EXPECT_EQ(Listed(zone), (std::vector<CGrLight*>{Obj(sun)}));
    EXPECT_TRUE(InPartition(Obj(unranged)));
}

TEST_F(GrLightTest, PartitionedLightsAreFoundNearTheObjectOnly) {
    GrLightZoneSetPartition(m_zone, WORLD, 2);
    HGrLight nearby = Omni({2, 0, 0}, 1.5f);
    HGrLight wide = Omni({-150, 150, 0}, 300);  // over several cells, counted once
    Omni({500, 500, 0}, 50);
    Omni({3, 3, 0}, 1);  // a cell it shares with the object, but out of reach
    uint32_t mask = Mine();
    std::vector<DdiCmdSetLight> sent = Sent();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(__builtin_popcount(mask), 2);
    EXPECT_EQ(sent[0].vector[0] + sent[1].vector[0], 2.0f - 150.0f);
    // Each light counts once, however many of the queried cells it covers.
    IGrLightEndFrame();
    uint32_t before = GrPerfGetCounter(GR_COUNTER_LIGHTS_BOUND, GR_PERIOD_CURRENT);
    Mine();
    IGrLightEndFrame();
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_LIGHTS_BOUND, GR_PERIOD_CURRENT), before + 2);
    // Omni lights only when asked for.
    EXPECT_EQ(CollectFresh(IGrLightZoneGet(m_zone), 0), 0u);
    // Moved away, a light is no longer found; moved back, it is.
    GrLightSetPosition(nearby, {700, -700, 0}, 0);
    EXPECT_EQ(__builtin_popcount(Mine()), 1);
    GrLightSetPosition(nearby, {0, 1, 0}, 0);
    GrLightDisable(wide);
    EXPECT_EQ(__builtin_popcount(Mine()), 1);
    EXPECT_EQ(Sent().back().vector[1], 1.0f);
}

// The lights of a replaced partition are placed in the new one, not lost with the old.
TEST_F(GrLightTest, ANewPartitionKeepsTheLights) {
    Omni({2, 0, 0}, 1.5f);
    GrLightZoneSetPartition(m_zone, WORLD, 2);
    EXPECT_EQ(__builtin_popcount(Mine()), 1);
    const RectF larger = {-3072, -3072, 3072, 3072};
    GrLightZoneSetPartition(m_zone, larger, 8);
    EXPECT_TRUE(Listed(IGrLightZoneGet(m_zone)).empty());
    EXPECT_EQ(__builtin_popcount(Mine()), 1);
    EXPECT_EQ(IGrLightZoneGet(m_zone)->m_rect.x0, -3072.0f);
}

TEST_F(GrLightTest, ZonesAddTheGlobalZoneUnlessExclusive) {
    HGrLight global = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, WHITE, 1));
    GrLightZone* globalZone = Obj(global)->m_zone;
    HGrLightZone open = Zone(0), exclusive = Zone(GR_LIGHT_ZONE_EXCLUSIVE), priv = Zone(GR_LIGHT_ZONE_EXCLUSIVE);
    Keep(GrLightCreateInZone(open, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    Keep(GrLightCreateInZone(exclusive, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    Keep(GrLightCreateInZone(exclusive, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    Keep(GrLightCreateInZone(priv, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    struct Case {
        const char* name;
        HGrLightZone defaultZone;  // null: the global one
        GrLightZone* zone;
        GrLightZone* privateZone;
        int lights;
    };
    const Case cases[] = {
        {"open zone and the global one", nullptr, IGrLightZoneGet(open), nullptr, 2},
        {"exclusive zone alone", nullptr, IGrLightZoneGet(exclusive), nullptr, 2},
        {"the global zone once", nullptr, globalZone, nullptr, 1},
        {"no zone: the default, global", nullptr, nullptr, nullptr, 1},
        {"no zone: the default, open", open, nullptr, nullptr, 2},
        {"no zone: the default, exclusive", exclusive, nullptr, nullptr, 2},
        {"private zone first", nullptr, IGrLightZoneGet(open), IGrLightZoneGet(priv), 3},
        {"private zone and exclusive", nullptr, IGrLightZoneGet(exclusive), IGrLightZoneGet(priv), 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.defaultZone)
            GrLightZoneSetDefault(c.defaultZone);
        else
            GrLightZoneResetDefault();
        EXPECT_EQ(IGrLightGetDefaultZone(), c.defaultZone ? IGrLightZoneGet(c.defaultZone) : globalZone);
        uint32_t mask = 0, used = 0;
        EXPECT_EQ(Collect(c.zone, &mask, &used, 1, c.privateZone), 1u);
        EXPECT_EQ(__builtin_popcount(mask), c.lights);
    }
}

TEST_F(GrLightTest, ADestroyedDefaultZoneFallsBackToTheGlobalOne) {
    HGrLight global = Keep(GrLightCreate(GR_LIGHT_DIRECTIONAL, WHITE, 1));
    HGrLightZone zone = GrLightZoneCreate(0);
    GrLightZoneSetDefault(zone);
    EXPECT_EQ(IGrLightGetDefaultZone(), IGrLightZoneGet(zone));
    HandleClose(zone);
    EXPECT_EQ(IGrLightGetDefaultZone(), Obj(global)->m_zone);
}

// A light keeps its zone alive; the zone goes with its last light.
TEST_F(GrLightTest, LightsHoldTheirZone) {
    HGrLightZone handle = GrLightZoneCreate(0);
    GrLightZone* zone = IGrLightZoneGet(handle);
    HGrLight light = GrLightCreateInZone(handle, GR_LIGHT_OMNI, WHITE, 1);
    HandleClose(handle);
    EXPECT_EQ(zone->GetRefCount(), 1);
    uint32_t mask = CollectFresh(zone);
    EXPECT_EQ(__builtin_popcount(mask), 1);
    HandleClose(light);  // frees the zone (the sanitizer build checks) and its slot
    HGrLight next = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1));
    EXPECT_EQ(Mine(), mask);
    EXPECT_EQ(Obj(next)->m_slot, (uint32_t)__builtin_ctz(mask));
}

TEST_F(GrLightTest, AClonedZoneCopiesItsLights) {
    const uint8_t red[3] = {255, 0, 0};
    HGrLight sun = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, red, 1));
    GrLightSetDirection(sun, {0, 0, 1}, 0);
    Keep(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1));
    HGrLight off = Omni({0, 0, 0}, 5);
    GrLightDisable(off);
    HGrLight ranged = Omni({2, 0, 0}, 1.5f);
    Omni({500, 500, 0}, 5);
    GrLightZoneSetPartition(m_zone, WORLD, 2);
    const GrLightZone* source = IGrLightZoneGet(m_zone);

    GrLightZone* clone = IGrLightZoneClone(source);
    EXPECT_EQ(clone->GetRefCount(), 1);
    EXPECT_EQ(clone->m_flags, GR_LIGHT_ZONE_EXCLUSIVE);
    EXPECT_EQ(clone->m_cellTiles, 2u);
    EXPECT_EQ(clone->m_rect.y0, -960.0f);
    ASSERT_NE(clone->m_partition, nullptr);
    std::vector<CGrLight*> listed = Listed(clone);
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0]->m_type, GR_LIGHT_DIRECTIONAL);
    EXPECT_EQ(listed[0]->m_color[0], 1.0f);
    EXPECT_EQ(listed[0]->m_color[1], 0.0f);
    EXPECT_EQ(listed[0]->m_vector.z, Obj(sun)->m_vector.z);
    EXPECT_EQ(listed[1]->m_farDist, UNATTENUATING_NEAR_DIST);
    unsigned partitioned = 0;
    for (CGrLight* light = clone->m_partitioned.Head(); light; light = clone->m_partitioned.Next(light)) {
        EXPECT_TRUE(InPartition(light));
        EXPECT_NE(light, Obj(ranged));
        ++partitioned;
    }
    EXPECT_EQ(partitioned, 2u);
    // The copies light what the originals light; they are bound on their own.
    uint32_t mask = CollectFresh(clone);
    EXPECT_EQ(__builtin_popcount(mask), 3);
    EXPECT_EQ(Sent().size(), 3u);
    EXPECT_EQ(__builtin_popcount(Mine()), 3);
    // Changing an original leaves its copy.
    GrLightSetRange(ranged, 0, 0.5f);
    EXPECT_EQ(__builtin_popcount(Mine()), 2);
    EXPECT_EQ(__builtin_popcount(CollectFresh(clone)), 3);
    clone->DecRef();  // frees the copies with it (the sanitizer build checks)
    EXPECT_EQ(__builtin_popcount(Mine()), 2);
}

TEST_F(GrLightTest, AZoneWithoutPartitionClonesWithout) {
    Omni({0, 0, 0}, 5);
    GrLightZone* clone = IGrLightZoneClone(IGrLightZoneGet(m_zone));
    EXPECT_EQ(clone->m_partition, nullptr);
    EXPECT_EQ(Listed(clone).size(), 1u);
    EXPECT_EQ(Listed(clone)[0]->m_farDist, 5.0f);
    clone->DecRef();
}

// Until the device flushes (which releases the slots) a bound light is sent once.
TEST_F(GrLightTest, ReleasedSlotsSendTheLightsAgain) {
    Omni({0, 0, 0}, 5);
    Omni({0, 0, 0}, 5);
    uint32_t mask = Mine();
    EXPECT_EQ(Sent().size(), 2u);  // the flush releases the slots
    EXPECT_EQ(Mine(), mask);
    EXPECT_EQ(Sent().size(), 2u);
    Mine();
    IGrLightReleaseSlots();
    EXPECT_EQ(Mine(), mask);
    EXPECT_EQ(Sent().size(), 2u + 2);
}

TEST_F(GrLightTest, TheFrameCountsTheLargestZoneCollection) {
    for (int i = 0; i < 3; ++i)
        Omni({0, 0, 0}, 5);
    HGrLightZone small = Zone(GR_LIGHT_ZONE_EXCLUSIVE);
    Keep(GrLightCreateInZone(small, GR_LIGHT_OMNI, WHITE, 1));
    IGrLightEndFrame();
    uint32_t before = GrPerfGetCounter(GR_COUNTER_LIGHTS_BOUND, GR_PERIOD_CURRENT);
    Mine();
    CollectFresh(IGrLightZoneGet(small));
    IGrLightEndFrame();
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_LIGHTS_BOUND, GR_PERIOD_CURRENT), before + 3);
    IGrLightEndFrame();
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_LIGHTS_BOUND, GR_PERIOD_CURRENT), before + 3);
    EXPECT_EQ(IGrLightGetBatchTag(), 0u);
}

using GrLightDeathTest = GrLightTest;

TEST_F(GrLightDeathTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    HGrLight omni = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1));
    HGrLight sun = Keep(GrLightCreateInZone(m_zone, GR_LIGHT_DIRECTIONAL, WHITE, 1));
    EXPECT_ASSERT(GrLightCreate(GR_LIGHTTYPES, WHITE, 1), "type < GR_LIGHTTYPES");
    EXPECT_ASSERT(GrLightCreateInZone(m_zone, 7, WHITE, 1), "type < GR_LIGHTTYPES");
    EXPECT_ASSERT(GrLightCreateInZone(nullptr, GR_LIGHT_OMNI, WHITE, 1), "ptr");
    EXPECT_ASSERT(GrLightSetDirection(omni, {0, 0, 1}, 0), "m_type == GR_LIGHT_DIRECTIONAL");
    EXPECT_ASSERT(GrLightSetPosition(sun, {0, 0, 1}, 0), "m_type != GR_LIGHT_DIRECTIONAL");
    EXPECT_ASSERT(GrLightSetRange(sun, 0, 1), "m_type != GR_LIGHT_DIRECTIONAL");
    PropContext* background = PropContextCreate(0);
    PropContextSet(background);
    EXPECT_ASSERT(GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1), "PropIsInteractive()");
    EXPECT_ASSERT(GrLightZoneCreate(0), "PropIsInteractive()");
    PropContextSet(m_context);
    PropContextDestroy(background);
}

}  // namespace
