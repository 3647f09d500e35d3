#include "Engine/Gr/GrDebug.h"

#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrMaterial.h"
#include "Engine/Gr/GrFrustum.h"  // IGrTransformShutdown, for the device fixture
#include "Tests/Support/TestGrDevice.h"
#include "Tests/Support/TestSupport.h"

#include <stdlib.h>

#include <vector>

namespace {

class GrDebugTest : public TestGrDeviceFixture {
protected:
    void TearDown() override {
        if (m_device)
            GrDeviceSetDebugMode(m_device, GR_DEBUG_NONE);
        TestGrDeviceFixture::TearDown();
    }
    CGrDevice* Ptr() { return IGrDeviceGet(m_device); }
    // The colour of a substitute layer, as a driver receives its texture.
    static uint32_t LayerColour(const GrDebugSlot& slot, unsigned layer) {
        GrMaterial* material = static_cast<GrMaterial*>(slot.material);
        CIGrTexture* texture = material->m_textureSet->m_texture[layer];
        uint32_t pixels[16];
        IGrDdiServicesGet()->textureBlt(IGrTextureGetId(texture), pixels, GR_FORMAT_ARGB_8888, 16, 0);
        return pixels[0];
    }
};

// The colour survives DXT1's 5-6-5 end colours within a step.
bool Near(uint32_t a, uint32_t b) {
    for (int shift = 0; shift < 32; shift += 8)
        if (abs((int)((a >> shift) & 0xFF) - (int)((b >> shift) & 0xFF)) > 8)
            return false;
    return true;
}

}  // namespace

TEST_F(GrDebugTest, PerfOverlayOnlyTellsTheDriver) {
    unsigned textures = IGrTextureGetCount();
    m_driver->Clear();
    GrDeviceSetDebugMode(m_device, GR_DEBUG_PERF_OVERLAY);
    EXPECT_FALSE(Ptr()->m_debug);
    EXPECT_EQ(IGrTextureGetCount(), textures);  // no substitute was built
    GrDeviceClear(m_device, 2, 0x12345678);
    GrDeviceFlush(m_device);
    // Queue 1 goes ahead of the frame's drawing in queue 2.
    std::vector<GrDdiRecord> records = m_driver->Records();
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].type, DDI_CMD_SET_DEBUG_MODE);
    EXPECT_EQ(records[0].bytes.size(), 12u);
    EXPECT_EQ(records[0].As<DdiCmdSetDebugMode>().debugOn, 1u);
    EXPECT_EQ(m_driver->OfType(DDI_CMD_SET_DEBUG_MODE).size(), 1u);
    DdiCmdBeginScene clear = m_driver->OfType(DDI_CMD_BEGIN_SCENE)[0].As<DdiCmdBeginScene>();
    EXPECT_EQ(clear.clearFlags, 2u);
    EXPECT_EQ(clear.clearColor, 0x12345678u);
}

TEST_F(GrDebugTest, OverdrawAndWireframeModesForceTheColourClear) {
    struct Case {
        uint32_t mode;
        unsigned layers;
        uint32_t colours[2];
        uint32_t ops[2];
    } cases[] = {
        {GR_DEBUG_OVERDRAW, 1, {0xFF202020}, {GR_TEXOP_ADD}},
        {GR_DEBUG_OVERDRAW_WIREFRAME, 2, {0xFF202020, 0xFF202020}, {GR_TEXOP_ADD, GR_TEXOP_ADD}},
        {GR_DEBUG_SOLID_WIREFRAME, 2, {0xFFE0E0FF, 0xFF303040}, {GR_TEXOP_LOAD, GR_TEXOP_LOAD}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_driver->Clear();
        GrDeviceSetDebugMode(m_device, c.mode);
        const CGrDebug* debug = Ptr()->m_debug;
        ASSERT_TRUE(debug);
        EXPECT_EQ(debug->m_clearMark, 1u);
        for (unsigned slot = 0; slot < 2; ++slot) {
            EXPECT_EQ(debug->m_slots[slot].materialFlags & 0x180u, slot ? 0x180u : 0x100u);
            GrMaterial* material = static_cast<GrMaterial*>(debug->m_slots[slot].material);
            ASSERT_EQ(material->m_textureSet->m_texture.Count(), c.layers);
            for (unsigned layer = 0; layer < c.layers; ++layer)
                EXPECT_TRUE(Near(LayerColour(debug->m_slots[slot], layer), c.colours[layer]));
        }
        // A depth-only clear also clears the colour target.
        GrDeviceClear(m_device, 2, 0x12345678);
        GrDeviceFlush(m_device);
        EXPECT_EQ(m_driver->Records()[0].As<DdiCmdSetDebugMode>().debugOn, 0u);
        DdiCmdBeginScene clear = m_driver->OfType(DDI_CMD_BEGIN_SCENE)[0].As<DdiCmdBeginScene>();
        EXPECT_EQ(clear.clearFlags, 3u);
        EXPECT_EQ(clear.clearColor, 0x00000080u);
        // The culled and double-sided substitutes.
        uint32_t shaderId = 7, shaderFlags = GR_SHADER_TRANSLUCENT, setId = 9, flags = GR_MATERIAL_DISABLE_CULLING;
        GrDebugSubstitute(debug, &shaderId, &shaderFlags, &setId, &flags);
        EXPECT_EQ(shaderId, debug->m_slots[1].shaderId);
        EXPECT_EQ(setId, debug->m_slots[1].textureSetId);
        EXPECT_EQ(flags, debug->m_slots[1].materialFlags);
        flags = 0;
        GrDebugSubstitute(debug, &shaderId, &shaderFlags, &setId, &flags);
        EXPECT_EQ(setId, debug->m_slots[0].textureSetId);
    }
}

TEST_F(GrDebugTest, MaterialClassesPickTheirSubstitutes) {
    GrDeviceSetDebugMode(m_device, GR_DEBUG_MATERIAL_CLASS);
    const CGrDebug* debug = Ptr()->m_debug;
    ASSERT_TRUE(debug);
    EXPECT_EQ(debug->m_clearMark, 0u);
    const uint32_t colours[6] = {0xFFE0E0E0, 0xFF00A0FF, 0xFFFF0000, 0xFFFF0000, 0xFFE000E0, 0xFFE000E0};
    for (unsigned slot = 0; slot < 6; ++slot)
        EXPECT_TRUE(Near(LayerColour(debug->m_slots[slot], 0), colours[slot])) << slot;
    struct Case {
        uint32_t shaderFlags;
        uint32_t materialFlags;
        unsigned slot;
    } cases[] = {
        {0, 0, 0},
        {0, GR_MATERIAL_DISABLE_CULLING, 1},
        {GR_SHADER_TRANSLUCENT, 0, 2},
        {GR_SHADER_TRANSLUCENT, GR_MATERIAL_DISABLE_CULLING, 3},  // the second red material
        {GR_SHADER_TRANSLUCENT, GR_MATERIAL_SORT_TRIS_MAX, 4},    // magenta, whatever its translucency
        {0, (uint32_t)GR_MATERIAL_SORT_TRIS_MAX | GR_MATERIAL_DISABLE_CULLING, 5},
        {0, GR_MATERIAL_SORT_TRIS_MIN, 4},
    };
    for (const Case& c : cases) {
        uint32_t shaderId = 1, shaderFlags = c.shaderFlags, setId = 2, flags = c.materialFlags;
        GrDebugSubstitute(debug, &shaderId, &shaderFlags, &setId, &flags);
        const GrDebugSlot& want = debug->m_slots[c.slot];
        EXPECT_EQ(shaderId, want.shaderId) << c.slot;
        EXPECT_EQ(shaderFlags, want.shaderFlags) << c.slot;
        EXPECT_EQ(setId, want.textureSetId) << c.slot;
        EXPECT_EQ(flags, want.materialFlags) << c.slot;
    }
    uint32_t clearFlags = 2, clearValue = 0x12345678;
    GrDebugAdjustClear(debug, &clearFlags, &clearValue);
    EXPECT_EQ(clearFlags, 2u);
    EXPECT_EQ(clearValue, 0x12345678u);
}

// A mode change builds its materials afresh or finds them in the material caches, and drops
// the old mode's: switching back and forth leaves no texture behind.
TEST_F(GrDebugTest, ModeChangesReleaseTheOldSubstitutes) {
    unsigned textures = IGrTextureGetCount();
    for (uint32_t mode : {2u, 5u, 3u, 4u, 5u, 0u})
        GrDeviceSetDebugMode(m_device, mode);
    EXPECT_EQ(IGrTextureGetCount(), textures);
}
