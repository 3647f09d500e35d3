#include "Engine/Gr/Dx9/Dx9Frame.h"

#include "Engine/Gr/Dx9/Dx9Texture.h"
#include "Engine/Gr/GrDdi.h"
#include "Tests/Support/TestDx9Context.h"

#include <gtest/gtest.h>

#include <math.h>
#include <string.h>
#include <string>
#include <vector>

// The frame commands on a bare context: read-backs, back-buffer copies, render targets,
// viewports, haze and lights. Presents and scenes with a window are in Dx9DeviceTest.

namespace {

struct ReadCall {
    void* dest;
    uint32_t destFormat;
    uint32_t destSize[2];
    bool hasSource;
    uint32_t firstPixel;
    uint32_t sourceFormat;
    uint32_t sourceSize[2];
    uint32_t pitch;
};

std::vector<ReadCall>& ReadCalls() {
    static std::vector<ReadCall> s_calls;
    return s_calls;
}

void ReadCallback(void* dest, uint32_t destFormat, const uint32_t* destSize, const void* source, uint32_t sourceFormat,
                  const uint32_t* sourceSize, uint32_t sourcePitch) {
    ReadCall call = {dest, destFormat, {destSize[0], destSize[1]}, source != nullptr, 0, sourceFormat,
                     {sourceSize[0], sourceSize[1]}, sourcePitch};
    if (source)
        memcpy(&call.firstPixel, source, 4);
    ReadCalls().push_back(call);
}

class Dx9FrameTest : public Dx9TestContext {
protected:
    void SetUp() override {
        Dx9TestContext::SetUp();
        ReadCalls().clear();
    }
    void TearDown() override {
        Dx9ReleaseCachedSurfaces(&m_context);
        Dx9ReleaseFrameSurfaces(&m_context);
        EXPECT_EQ(m_standIn->Misuse(), std::vector<std::string>{});
        Dx9TestContext::TearDown();
    }
    void FillBackBuffer(uint32_t color) {
        ASSERT_EQ(m_context.device->Clear(0, nullptr, D3DCLEAR_TARGET, color, 1.0f, 0), D3D_OK);
    }
    uint32_t Read(uint32_t width = 64, uint32_t height = 32) {
        DdiCmdReadPixels cmd = {{sizeof(cmd), DDI_CMD_READ_PIXELS}, ReadCallback, 0, width, height, &m_pixels};
        return Dx9ReadPixels(&m_context, &cmd);
    }
    D3DVIEWPORT9 Viewport(float x0, float y0, float x1, float y1) {
        DdiCmdSetViewport cmd = {{sizeof(cmd), DDI_CMD_SET_VIEWPORT}, x0, y0, x1, y1, 1};
        EXPECT_EQ(Dx9SetViewport(&m_context, &cmd), 0u);
        return m_standIn->DeviceState(0).viewport;
    }
    uint32_t SetTarget(uint32_t color, uint32_t depth = DDI_INVALID_ID, uint32_t useDepth = 1) {
        DdiCmdSetRenderTarget cmd = {{sizeof(cmd), DDI_CMD_SET_RENDER_TARGET}, color, depth, useDepth};
        return Dx9SetRenderTarget(&m_context, &cmd);
    }

    uint32_t m_pixels = 0;
};

TEST_F(Dx9FrameTest, ReadsTheBackBufferThroughTheCallback) {
    FillBackBuffer(0xFF336699);
    ASSERT_EQ(Read(), 0u);
    ASSERT_EQ(ReadCalls().size(), 1u);
    const ReadCall& call = ReadCalls()[0];
    EXPECT_EQ(call.dest, &m_pixels);
    EXPECT_EQ(call.destSize[0], 64u);
    EXPECT_EQ(call.destSize[1], 32u);
    EXPECT_TRUE(call.hasSource);
    EXPECT_EQ(call.firstPixel & 0xFFFFFF, 0x336699u);
    EXPECT_EQ(call.sourceFormat, 0u);  // "ARGB 8888"
    EXPECT_EQ(call.sourceSize[0], 640u);
    EXPECT_EQ(call.sourceSize[1], 480u);
    EXPECT_EQ(call.pitch, 640u * 4);
    // The copy target is kept from one read to the next.
    FillBackBuffer(0xFF000010);
    ASSERT_EQ(Read(), 0u);
    EXPECT_EQ(ReadCalls()[1].firstPixel & 0xFFFFFF, 0x10u);
    EXPECT_EQ(m_standIn->CallCount("CreateOffscreenPlainSurface"), 1u);
    EXPECT_EQ(m_standIn->CallCount("CreateRenderTarget"), 0u);
}

TEST_F(Dx9FrameTest, EmptyBackBufferReadsNothing) {
    m_context.backBufferDesc.Width = 0;
    EXPECT_EQ(Read(), 0u);
    EXPECT_TRUE(ReadCalls().empty());
}

TEST_F(Dx9FrameTest, FailedCopyClearsTheDestination) {
    struct Case {
        HRESULT failure;
        uint32_t result;
    };
    const Case cases[] = {{D3DERR_DEVICELOST, DDI_RESULT_DEVICE_LOST},
                          {D3DERR_NOTAVAILABLE, DDI_RESULT_UNAVAILABLE},
                          {D3DERR_INVALIDCALL, DDI_RESULT_NOT_IMPLEMENTED}};
    for (const Case& c : cases) {
        ReadCalls().clear();
        m_standIn->Fail("GetRenderTargetData", 1, c.failure);
        EXPECT_EQ(Read(), c.result);
        ASSERT_EQ(ReadCalls().size(), 1u);
        EXPECT_FALSE(ReadCalls()[0].hasSource);
        EXPECT_EQ(ReadCalls()[0].pitch, 0u);
    }
}

TEST_F(Dx9FrameTest, LostDeviceReadsNothing) {
    m_context.devLost = 1;
    EXPECT_EQ(Read(), DDI_RESULT_DEVICE_LOST);
    EXPECT_TRUE(ReadCalls().empty());
}

class Dx9MultiSampleFrameTest : public Dx9FrameTest {
protected:
    void Configure(D3DPRESENT_PARAMETERS* params) override { params->MultiSampleType = (uint32_t)4; }
};

TEST_F(Dx9MultiSampleFrameTest, ResolvesBeforeReading) {
    FillBackBuffer(0xFF204060);
    ASSERT_EQ(Read(), 0u);
    ASSERT_EQ(ReadCalls().size(), 1u);
    EXPECT_TRUE(ReadCalls()[0].hasSource);
    EXPECT_EQ(ReadCalls()[0].firstPixel & 0xFFFFFF, 0x204060u);
    EXPECT_EQ(m_standIn->CallCount("CreateRenderTarget"), 1u);
    std::vector<std::string> stretches = m_standIn->CallTexts("StretchRect");
    ASSERT_EQ(stretches.size(), 1u);
    EXPECT_NE(stretches[0].find(", 1)"), std::string::npos) << stretches[0];  // point filtering
}

TEST_F(Dx9MultiSampleFrameTest, WithoutAResolveSurfaceTheReadFails) {
    m_standIn->Fail("CreateRenderTarget", 2, D3DERR_OUTOFVIDEOMEMORY);
    EXPECT_EQ(Read(), DDI_RESULT_NOT_IMPLEMENTED);  // a multisampled surface cannot be read
    EXPECT_EQ(m_standIn->CallCount("EvictManagedResources"), 1u);
    ASSERT_EQ(ReadCalls().size(), 1u);
    EXPECT_FALSE(ReadCalls()[0].hasSource);

    m_standIn->Fail("StretchRect", 1, D3DERR_INVALIDCALL);
    EXPECT_EQ(Read(), DDI_RESULT_NOT_IMPLEMENTED);
    EXPECT_EQ(Read(), DDI_RESULT_OK);
}

TEST_F(Dx9FrameTest, CopyBackBufferNeedsATextureOfItsSize) {
    Dx9TestTexture target;
    target.flags = 0x10000;  // render target
    target.candidates = {{1, 32}};  // the back buffer's format, which the copy keeps
    target.width = 640;
    target.height = 480;
    World().textures[8] = target;
    target.width = 320;
    World().textures[7] = target;
    Dx9RecreateTextures(&m_context);  // probes the formats
    FillBackBuffer(0xFF123456);
    DdiCmdCopyBackBuffer same = {{sizeof(same), DDI_CMD_COPY_BACK_BUFFER}, 8};
    EXPECT_EQ(Dx9CopyBackBuffer(&m_context, &same), DDI_RESULT_OK);
    EXPECT_EQ(m_standIn->CallCount("StretchRect"), 1u);
    // Read back through the texture: the copied pixels.
    m_context.devRenderTarget = 8;
    ASSERT_EQ(Read(), 0u);
    ASSERT_EQ(ReadCalls().size(), 1u);
    EXPECT_EQ(ReadCalls()[0].firstPixel & 0xFFFFFF, 0x123456u);
    EXPECT_EQ(ReadCalls()[0].sourceSize[0], 640u);
    m_context.devRenderTarget = DDI_INVALID_ID;

    DdiCmdCopyBackBuffer cmd = {{sizeof(cmd), DDI_CMD_COPY_BACK_BUFFER}, 7};
    EXPECT_EQ(Dx9CopyBackBuffer(&m_context, &cmd), DDI_RESULT_UNAVAILABLE);
    EXPECT_EQ(m_standIn->CallCount("StretchRect"), 1u);
    m_context.devLost = 1;
    EXPECT_EQ(Dx9CopyBackBuffer(&m_context, &cmd), DDI_RESULT_DEVICE_LOST);
    m_context.devLost = 0;
    m_context.devRenderTarget = 3;
    EXPECT_DEATH(Dx9CopyBackBuffer(&m_context, &cmd), "context->devRenderTarget == DDI_INVALID_ID");
    m_context.devRenderTarget = DDI_INVALID_ID;
    Dx9ReleaseTextures(&m_context, true);
}

TEST_F(Dx9FrameTest, BackBufferTarget) {
    ASSERT_EQ(SetTarget(DDI_INVALID_ID), 0u);
    const D3d9StandInDeviceState& state = m_standIn->DeviceState(0);
    EXPECT_EQ(state.renderTarget, state.backBuffer);
    EXPECT_EQ(state.depthStencil, state.autoDepthStencil);
    EXPECT_EQ(m_context.depthDisabled, 0u);
    EXPECT_EQ(m_standIn->CallCount("SetViewport"), 1u);
    // A texture target gets the back buffer's depth, or none without use-depth.
    Dx9TestTexture target;
    target.flags = 0x10000;
    World().textures[5] = target;
    Dx9RecreateTextures(&m_context);
    EXPECT_EQ(SetTarget(5), 0u);
    EXPECT_EQ(m_context.devRenderTarget, 5u);
    EXPECT_NE(state.renderTarget, state.backBuffer);
    EXPECT_EQ(state.depthStencil, state.autoDepthStencil);
    EXPECT_EQ(m_standIn->CallCount("SetViewport"), 1u);
    EXPECT_EQ(SetTarget(5, DDI_INVALID_ID, 0), 0u);
    EXPECT_EQ(state.depthStencil, nullptr);
    EXPECT_EQ(m_context.depthDisabled, 1u);
    // Larger than the back buffer: an extra depth surface, made once.
    target.width = 1024;
    World().textures[6] = target;
    EXPECT_EQ(SetTarget(6), 0u);
    EXPECT_EQ(m_standIn->CallCount("CreateDepthStencilSurface"), 1u);
    EXPECT_NE(state.depthStencil, state.autoDepthStencil);
    EXPECT_EQ(SetTarget(6), 0u);
    EXPECT_EQ(m_standIn->CallCount("CreateDepthStencilSurface"), 1u);
    EXPECT_EQ(SetTarget(DDI_INVALID_ID), 0u);
    Dx9ReleaseTextures(&m_context, true);
    m_context.devLost = 1;
    EXPECT_EQ(SetTarget(DDI_INVALID_ID), DDI_RESULT_DEVICE_LOST);
}

TEST_F(Dx9FrameTest, ViewportsCountFromTheBottom) {
    struct Case {
        float x0, y0, x1, y1;
        uint32_t x, y, width, height;
    };
    const Case cases[] = {
        {0, 0, 1, 1, 0, 0, 640, 480},
        {0, 0.5f, 1, 1, 0, 0, 640, 240},
        {0, 0, 0.5f, 0.5f, 0, 240, 320, 240},
        {0.25f, 0.1f, 0.75f, 0.9f, 160, 48, 320, 384},
    };
    for (const Case& c : cases) {
        D3DVIEWPORT9 v = Viewport(c.x0, c.y0, c.x1, c.y1);
        EXPECT_EQ(v.X, c.x);
        EXPECT_EQ(v.Y, c.y);
        EXPECT_EQ(v.Width, c.width);
        EXPECT_EQ(v.Height, c.height);
        EXPECT_EQ(v.MinZ, 0.0f);
        EXPECT_EQ(v.MaxZ, 1.0f);
    }
    // Out of the frame only the fractions are kept.
    DdiCmdSetViewport cmd = {{sizeof(cmd), DDI_CMD_SET_VIEWPORT}, 0, 0, 0.5f, 1, 0};
    unsigned before = m_standIn->CallCount("SetViewport");
    Dx9SetViewport(&m_context, &cmd);
    EXPECT_EQ(m_standIn->CallCount("SetViewport"), before);
    EXPECT_EQ(m_context.viewportFractions[2], 0.5f);
}

// The fog factor the shaders compute from the range: (end - d) / (end - start), clamped.
float Fog(const float range[4], float distance) {
    float f = range[3] - distance * range[2];
    return f < 0 ? 0 : f > 1 ? 1 : f;
}

TEST_F(Dx9FrameTest, Haze) {
    struct Case {
        float start, end;
        uint32_t on;
    };
    const Case cases[] = {{10, 0, 0}, {0, 0, 0}, {50, 20, 0}, {10, 110, 1}, {100, 100, 1}};
    for (const Case& c : cases) {
        DdiCmdSetHaze cmd = {{sizeof(cmd), DDI_CMD_SET_HAZE}, 0xFF8040FF, c.start, c.end, 0};
        Dx9SetHaze(&m_context, &cmd);
        EXPECT_EQ(m_context.hazeOn, c.on) << c.start << " " << c.end;
    }
    EXPECT_EQ(m_context.hazeColor[0], 128.0f / 255);
    EXPECT_EQ(m_context.hazeColor[2], 1.0f);
    EXPECT_EQ(m_context.hazeColorArgb, 0xFF8040FFu);
    // End equal to start: a hard edge, every value finite.
    const float* range = m_context.hazeRange;
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(isfinite(range[i])) << i;
    for (float d : {0.0f, 99.9f, 100.1f, 5000.0f, 1e6f}) {
        float fog = Fog(range, d);
        EXPECT_FALSE(isnan(fog)) << d;
        EXPECT_EQ(fog, d < 100 ? 1.0f : 0.0f) << d;
    }
    DdiCmdSetHaze soft = {{sizeof(soft), DDI_CMD_SET_HAZE}, 0, 10, 110, 0};
    Dx9SetHaze(&m_context, &soft);
    EXPECT_FLOAT_EQ(Fog(range, 60), 0.5f);
}

TEST_F(Dx9FrameTest, HeightHazeAndLights) {
    DdiCmdSetHazeHeight equal = {{sizeof(equal), DDI_CMD_SET_HAZE_HEIGHT}, 5, 5, 0};
    m_context.hazeHeightOn = 1;
    Dx9SetHazeHeight(&m_context, &equal);
    EXPECT_EQ(m_context.hazeHeightOn, 0u);
    DdiCmdSetHazeHeight rising = {{sizeof(rising), DDI_CMD_SET_HAZE_HEIGHT}, 2, 6, 0};
    Dx9SetHazeHeight(&m_context, &rising);
    EXPECT_EQ(m_context.hazeHeightOn, 1u);
    EXPECT_EQ(m_context.hazeHeight[1], 1.0f / 8);
    EXPECT_EQ(m_context.hazeHeight[3], 6.0f / 4);

    DdiCmdSetLight light = {};
    light.hdr = {sizeof(light), DDI_CMD_SET_LIGHT};
    light.slot = 31;
    light.lightType = 1;
    light.color[0] = 0.25f;
    light.color[2] = 0.75f;
    light.range = 1e30f;
    Dx9SetLight(&m_context, &light);
    const Dx9LightSlot& slot = m_context.lightSlots[31];
    EXPECT_EQ(slot.range, 1e19f);
    EXPECT_FLOAT_EQ(slot.rangeReciprocal, 3.2e-29f);
    EXPECT_EQ(slot.color[0], 0.75f);  // blue first
    EXPECT_EQ(slot.color[2], 0.25f);
}

TEST_F(Dx9FrameTest, StencilClearWithoutStencilOnlyBeginsTheScene) {
    m_context.stencilAvailable = 0;
    DdiCmdBeginScene cmd = {{sizeof(cmd), DDI_CMD_BEGIN_SCENE}, 4, 0};
    EXPECT_EQ(Dx9BeginScene(&m_context, &cmd), 0u);
    EXPECT_EQ(m_context.inScene, 1u);
    EXPECT_TRUE(m_standIn->DeviceState(0).inScene);
    EXPECT_EQ(m_standIn->CallCount("Clear"), 0u);
    m_context.stencilAvailable = 1;
    cmd.clearFlags = 7;
    EXPECT_EQ(Dx9BeginScene(&m_context, &cmd), 0u);
    EXPECT_EQ(m_standIn->CallCount("BeginScene"), 1u);
    ASSERT_EQ(m_standIn->CallCount("Clear"), 1u);
    EXPECT_NE(m_standIn->CallTexts("Clear")[0].find("0x7"), std::string::npos);
    // A read-back ends the scene first.
    Read();
    EXPECT_EQ(m_context.inScene, 0u);
}

TEST_F(Dx9FrameTest, CursorNeedsTheHardwareCursor) {
    m_context.adapter.caps &= ~(uint32_t)DX9_CAP_HW_CURSOR;
    m_context.cursorTextureId = DDI_INVALID_ID;
    DdiCmdSetCursor cmd = {{sizeof(cmd), DDI_CMD_SET_CURSOR}, 4, 3, 5};
    EXPECT_EQ(Dx9SetCursor(&m_context, &cmd), DDI_RESULT_UNAVAILABLE);
    EXPECT_EQ(m_context.cursorTextureId, DDI_INVALID_ID);
    EXPECT_EQ(m_context.cursorHotSpot[0], 0);
}

TEST_F(Dx9FrameTest, ClipPlanesThroughAFrustumMatrix) {
    struct Record {
        DdiCmdSetClipPlanes cmd;
        DdiClipPlane planes[2];
    } record = {{{sizeof(Record), DDI_CMD_SET_CLIP_PLANES}, 0, 2}, {{1, 0, 0, -1}, {0, 1, 0, 2}}};
    Dx9SetClipPlanes(&m_context, &record);
    // Scale x by 2, move y by 3: the planes follow with the matrix's rows.
    const float matrix[16] = {2, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 3, 0, 1};
    EXPECT_EQ(Dx9SetFrustumClipPlanes(&m_context, matrix, 9), 0u);
    EXPECT_EQ(Dx9GetClipFrustum(&m_context), 9u);
    EXPECT_EQ(m_context.clipPlaneCount, 2u);
    const D3d9StandInDeviceState& state = m_standIn->DeviceState(0);
    EXPECT_EQ(state.clipPlanes.at(0), (std::vector<float>{2, -3, 0, -1}));
    EXPECT_EQ(state.clipPlanes.at(1), (std::vector<float>{0, 1 + 6, 0, 2}));
    EXPECT_EQ(state.renderStates.at(D3DRS_CLIPPLANEENABLE), 3u);
    EXPECT_DEATH(Dx9SetFrustumClipPlanes(&m_context, nullptr, 9), "frustumId == DDI_INVALID_ID \\|\\| matrix");
    Dx9SetFrustumClipPlanes(&m_context, nullptr, DDI_INVALID_ID);
    EXPECT_EQ(state.clipPlanes.at(0), (std::vector<float>{1, 0, 0, -1}));
}

}  // namespace
