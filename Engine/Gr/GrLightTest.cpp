#include "Engine/Gr/GrLight.h"

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/GrBound.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

const uint8_t WHITE[3] = {255, 255, 255};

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
    }
    void TearDown() override {
        for (HGrLight light : m_lights)
            HandleClose(light);
        HandleClose(m_zone);
        HandleClose(m_device);
        IGrLightReleaseSlots();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    HGrLight Omni(Vec3 position, float range) {
        HGrLight light = GrLightCreateInZone(m_zone, GR_LIGHT_OMNI, WHITE, 1);
        GrLightSetPosition(light, position);
        GrLightSetRange(light, 0, range);
        m_lights.push_back(light);
        return light;
    }
    // The slots the driver was sent, in order.
    std::vector<uint32_t> SentSlots() {
        EXPECT_TRUE(GrDeviceFlush(m_device));
        std::vector<uint32_t> slots;
        for (const GrDdiRecord& r : m_driver.OfType(DDI_CMD_SET_LIGHT))
            slots.push_back(r.As<DdiCmdSetLight>().slot);
        m_driver.Clear();
        return slots;
    }

    CGrDdiRecorder m_driver{GR_INTERFACE_DX9};
    PropContext* m_context = nullptr;
    HGrDevice m_device = nullptr;
    CGrDevice* m_ptr = nullptr;
    HGrLightZone m_zone = nullptr;
    std::vector<HGrLight> m_lights;
    GrBound m_bound;
};

TEST_F(GrLightTest, OnlyLightsReachingTheBoundAreCollected) {
    Omni({0, 0, 5}, 4.5f);  // the cube of half-size 4.5 reaches z = 0.5
    Omni({0, 0, 5}, 3.5f);
    Omni({3, 3, 3}, 10);
    uint32_t mask = 0, used = 0;
    EXPECT_EQ(IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(m_zone), nullptr, m_bound, 1, &mask, &used), 1u);
    std::vector<uint32_t> sent = SentSlots();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(mask, (1u << sent[0]) | (1u << sent[1]));
    EXPECT_EQ(used, mask);
    // Omni lights only when asked for.
    EXPECT_EQ(IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(m_zone), nullptr, m_bound, 0, &mask, &used), 1u);
    EXPECT_EQ(mask, 0u);
}

TEST_F(GrLightTest, SlotsAreReusedLeastRecentlyUsedFirst) {
    for (int i = 0; i < 32; ++i)
        Omni({(float)i * 0.01f, 0, 0}, 5);
    HGrLightZone other = GrLightZoneCreate(GR_LIGHT_ZONE_EXCLUSIVE);
    HGrLight extra = GrLightCreateInZone(other, GR_LIGHT_OMNI, WHITE, 1);
    uint32_t mask = 0, used = 0;
    EXPECT_EQ(IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(m_zone), nullptr, m_bound, 1, &mask, &used), 1u);
    EXPECT_EQ(mask, 0xFFFFFFFFu);
    // A 33rd light in the same batch finds no slot.
    EXPECT_EQ(IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(other), nullptr, m_bound, 1, &mask, &used), 0u);
    // With a clear mask it takes the least recently used slot, the first light's.
    used = 0;
    EXPECT_EQ(IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(other), nullptr, m_bound, 1, &mask, &used), 1u);
    uint32_t extraMask = mask;
    // The first light, bound again, takes the next least recently used slot.
    used = 0;
    EXPECT_EQ(IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(m_zone), nullptr, m_bound, 1, &mask, &used), 1u);
    std::vector<uint32_t> sent = SentSlots();
    ASSERT_EQ(sent.size(), 32u + 1 + 32);
    EXPECT_EQ(sent[32], sent[0]);
    EXPECT_EQ(extraMask, 1u << sent[0]);
    EXPECT_EQ(sent[33], sent[1]);
    HandleClose(extra);
    HandleClose(other);
}

// Until the device flushes (which releases the slots), a bound light is sent once; a changed
// one is sent again, in the same slot while it is free.
TEST_F(GrLightTest, AChangedLightIsSentAgainInItsSlot) {
    HGrLight light = Omni({0, 0, 0}, 5);
    uint32_t mask = 0, used = 0;
    IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(m_zone), nullptr, m_bound, 1, &mask, &used);
    used = 0;
    IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(m_zone), nullptr, m_bound, 1, &mask, &used);
    const uint8_t red[3] = {255, 0, 0};
    GrLightSetColor(light, red, 0.5f);
    used = 0;
    IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(m_zone), nullptr, m_bound, 1, &mask, &used);
    EXPECT_TRUE(GrDeviceFlush(m_device));
    std::vector<GrDdiRecord> records = m_driver.OfType(DDI_CMD_SET_LIGHT);
    ASSERT_EQ(records.size(), 2u);
    DdiCmdSetLight cmd = records[1].As<DdiCmdSetLight>();
    EXPECT_EQ(cmd.slot, records[0].As<DdiCmdSetLight>().slot);
    EXPECT_FLOAT_EQ(cmd.color[0], 0.5f);
    EXPECT_EQ(cmd.color[1], 0.0f);
    EXPECT_EQ(cmd.lightType, GR_LIGHT_OMNI);
    EXPECT_EQ(cmd.range, 5.0f);
    // The flush released the slots: the light is sent again.
    m_driver.Clear();
    used = 0;
    IGrLightCollect(m_ptr->m_id, IGrLightZoneGet(m_zone), nullptr, m_bound, 1, &mask, &used);
    EXPECT_EQ(SentSlots().size(), 1u);
}

}  // namespace
