// The frame on the Direct3D 9 driver over the recording stand-in: the shader model 3 passes
// (the bloom pyramid) and the motion blur of the copied previous frame, on the recorded calls.
#include "Engine/Services/PostProc/PostProc.h"

#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/GrBuild.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrFrustum.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/GrMaterialProgram.h"
#include "Engine/Gr/GrProjection.h"
#include "Engine/Gr/GrTransform.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"
#include "Tests/Support/TestSupport.h"

#include <SDL2/SDL.h>
#include <stdlib.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using Strings = std::vector<std::string>;

class PostProcDx9Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void SetUp() override {
        m_prop = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_prop);
        ASSERT_TRUE(OsSdlAcquire());
        IGrTransformResetStacks();
        D3d9StandInConfig config;
        D3d9StandInAdapter adapter = D3d9StandInAdapterFixture(0x10DE, 0x0400, D3d9StandInDriverVersion(6, 14, 11, 6921),
                                                               "Post Adapter");
        // Full screen at 1920 x 1080: the headless display is smaller than such a window.
        adapter.modes.push_back({1920, 1080, 60, D3DFMT_X8R8G8B8});
        config.adapters.push_back(adapter);
        m_standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        GrDeviceSetDefault(m_device);
    }
    void TearDown() override {
        PostProcShutdown();
        for (auto it = m_handles.rbegin(); it != m_handles.rend(); ++it)
            HandleClose(*it);
        if (m_device)
            HandleClose(m_device);
        IGrModelShutdown();
        IGrTransformResetStacks();
        IGrTransformShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        IGrMaterialConstantShutdown();
        Dx9BindShutdown();
        m_standIn.reset();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        OsInputShutdown();
        OsSdlRelease();
        PropContextSet(nullptr);
        PropContextDestroy(m_prop);
    }

    // The windowed mode at the size, its checks sent, and what the passes need of the
    // device: capability word and video memory that allow every effect.
    void Open(uint32_t width, uint32_t height, uint32_t drawsToBackBuffer = 0) {
        GrDeviceSetModeMetric(m_device, GR_MODE_FULL_SCREEN, GR_METRIC_WIDTH, width);
        GrDeviceSetModeMetric(m_device, GR_MODE_FULL_SCREEN, GR_METRIC_HEIGHT, height);
        GrDeviceSetMode(m_device, GR_MODE_FULL_SCREEN);
        ASSERT_TRUE(GrDeviceValidate(m_device));
        uint32_t id = IGrDeviceGet(m_device)->m_id;
        const uint32_t mode = GR_MODE_FULL_SCREEN;
        IGrDeviceSetMetric(id, mode, POST_METRIC_CAPABILITIES, 0x104000 | 0x40000 | 0x400000, false);
        IGrDeviceSetMetric(id, mode, POST_METRIC_VIDEO_MEMORY, 0x10000000, false);
        IGrDeviceSetMetric(id, mode, POST_METRIC_DRAWS_TO_BACK_BUFFER, drawsToBackBuffer, false);
        ASSERT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_WIDTH), width);
        ASSERT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_HEIGHT), height);
    }
    HGrModel Scene() {
        HGrMaterial material = Keep(GrBuildColorMaterial(0xFF336699));
        GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
        GrTransformOrtho(GR_TRANSFORM_PROJECTION, {0, 0, 1, 1}, 10);
        HGrModel model = Keep(GrBuildQuad({0, 0, 1, 1}, 1, 1, material));
        GrModelSetFrustum(model);
        GrModelSetTransform(model, 0);
        return model;
    }
    HandleRec* Keep(HandleRec* handle) {
        EXPECT_NE(handle, nullptr);
        m_handles.push_back(handle);
        return handle;
    }
    void Frame(HGrModel scene) {
        TArray<HGrModel> models;
        models.Add(scene);
        PostProcManagerUpdate(1.0f / 60);
        PostProcManagerRender(&models, nullptr, true, 0xFF000000);
        GrDeviceEndFrame(m_device);
    }
    PropContext* m_prop = nullptr;
    std::unique_ptr<CD3d9StandIn> m_standIn;
    HGrDevice m_device = nullptr;
    std::vector<HandleRec*> m_handles;
};

// One draw as the stand-in saw it: the viewport, pixel shader and first texture in force
// and the render target.
struct Draw {
    std::string target, viewport, pixelShader, texture;
};

// "device1.SetViewport(0, 270, 480, 270, 0, 1)" -> "0, 270, 480, 270, 0, 1".
std::string Args(const std::string& text) {
    size_t open = text.find('('), close = text.rfind(')');
    return text.substr(open + 1, close - open - 1);
}

std::vector<Draw> Draws(const CD3d9StandIn& standIn) {
    std::vector<Draw> draws;
    Draw now;
    for (const D3d9StandInCall& call : standIn.Calls()) {
        std::string args = Args(call.Text());
        if (call.method == "SetRenderTarget")
            now.target = args.substr(args.find(", ") + 2);
        else if (call.method == "SetViewport")
            now.viewport = args;
        else if (call.method == "SetPixelShader")
            now.pixelShader = args;
        else if (call.method == "SetTexture" && args.rfind("0, ", 0) == 0)
            now.texture = args.substr(3);
        else if (call.method == "DrawIndexedPrimitive")
            draws.push_back(now);
    }
    return draws;
}

TEST_F(PostProcDx9Test, TheBloomPyramidHasItsLevelsAtTheDeviceSize) {
    struct Case {
        uint32_t width, height;
        // Destination sizes of the pyramid passes, down then up.
        Strings viewports;
    };
    const Case cases[] = {
        // log2(2202.9 x 0.021875 / 3) = log2(16.06): 4 levels.
        {1920, 1080,
         {"960, 540", "480, 270", "240, 135", "120, 67", "240, 134", "480, 270", "960, 540"}},
        // log2(800 x 0.021875 / 3) = log2(5.83): 3 levels.
        {640, 480, {"320, 240", "160, 120", "80, 60", "160, 120", "320, 240"}},
        // log2(0.73) rounds to 0: still the one first level.
        {80, 60, {"40, 30"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << " x " << c.height);
        m_standIn->Config().adapters[0].modes.push_back({c.width, c.height, 60, D3DFMT_X8R8G8B8});
        ASSERT_NO_FATAL_FAILURE(Open(c.width, c.height));
        PostProcSetEffectMask(POST_EFFECT_BLOOM | POST_EFFECT_PYRAMID);
        ASSERT_EQ(IPostProcGetState().effectMask, 0x03u);
        HGrModel scene = Scene();
        PostProcSetBaseLevel(0.5f, false);
        Frame(scene);  // the first frame also tests the new targets
        m_standIn->ClearCalls();
        Frame(scene);
        EXPECT_EQ(IPostProcGetState().passBits, 0x03u);
        EXPECT_EQ(m_standIn->Misuse(), Strings{});
        for (const D3d9StandInCall& call : m_standIn->Calls())
            EXPECT_FALSE(FAILED(call.result)) << call.Text();

        std::vector<Draw> draws = Draws(*m_standIn);
        // The scene, the pyramid, the composite into the back buffer.
        ASSERT_EQ(draws.size(), c.viewports.size() + 2);
        const std::string scene6 = draws[0].target;
        EXPECT_NE(scene6, "device1.backbuffer");
        size_t levels = (c.viewports.size() + 1) / 2;
        for (size_t i = 0; i < c.viewports.size(); ++i) {
            SCOPED_TRACE(i);
            const Draw& d = draws[1 + i];
            // X, Y, width, height: the sub-rectangle keeps to one corner of the half-size target.
            std::string size = d.viewport.substr(d.viewport.find(", ", d.viewport.find(", ") + 2) + 2);
            EXPECT_EQ(size.substr(0, size.find(", 0, 1")), c.viewports[i]);
            // Each pass reads what the one before wrote, alternating between the half-size pair.
            EXPECT_EQ(d.texture + "[0]", i == 0 ? scene6 : draws[i].target);
            EXPECT_NE(d.target, i == 0 ? scene6 : draws[i].target);
            // The first level, the levels down and the levels up each have their own shader.
            if (i >= 2 && i < levels) {
                EXPECT_EQ(d.pixelShader, draws[2].pixelShader);
            }
            if (i > levels) {
                EXPECT_EQ(d.pixelShader, draws[levels + 1].pixelShader);
            }
        }
        if (levels > 1) {
            EXPECT_NE(draws[1].pixelShader, draws[2].pixelShader);
            EXPECT_NE(draws[2].pixelShader, draws[levels + 1].pixelShader);
        }
        const Draw& composite = draws.back();
        EXPECT_EQ(composite.target, "device1.backbuffer");
        EXPECT_EQ(composite.viewport, "0, 0, " + std::to_string(c.width) + ", " + std::to_string(c.height) + ", 0, 1");
        PostProcShutdown();
    }
}

// "copy device1.backbuffer, null, texture4[0], null, 0" -> "texture4".
std::string TextureOfCopy(const std::string& event) {
    size_t at = event.find("texture");
    return at == std::string::npos ? "" : event.substr(at, event.find('[', at) - at);
}

TEST_F(PostProcDx9Test, MotionBlurReadsThePreviousFrameCopiedFromTheBackBuffer) {
    ASSERT_NO_FATAL_FAILURE(Open(1920, 1080));
    PostProcSetEffectMask(POST_EFFECT_MOTION_BLUR);
    ASSERT_EQ(IPostProcGetState().effectMask, (uint32_t)POST_EFFECT_MOTION_BLUR);
    HGrModel scene = Scene();
    PostProcBeginTransition(0.1f);
    PostProcSetTargetParams(0.6f, 1.2f);
    for (int i = 0; i < 60; ++i)
        PostProcManagerUpdate(1.0f / 60);
    Frame(scene);
    for (int frame = 0; frame < 2; ++frame) {
        SCOPED_TRACE(frame);
        m_standIn->ClearCalls();
        Frame(scene);
        EXPECT_EQ(IPostProcGetState().passBits, (uint32_t)POST_EFFECT_MOTION_BLUR);
        EXPECT_EQ(m_standIn->Misuse(), Strings{});
        // The set was tested (and the device reset) when it was made, not again each frame.
        EXPECT_EQ(m_standIn->CallCount("Reset"), 0u);
        // The frame's events in order: draws by the texture they read, and the copies.
        Strings events;
        std::string texture = "none";
        for (const D3d9StandInCall& call : m_standIn->Calls()) {
            EXPECT_FALSE(FAILED(call.result)) << call.Text();
            std::string args = Args(call.Text());
            if (call.method == "SetTexture" && args.rfind("0, ", 0) == 0)
                texture = args.substr(3);
            else if (call.method == "DrawIndexedPrimitive")
                events.push_back("draw " + texture);
            else if (call.method == "StretchRect")
                events.push_back("copy " + args);
        }
        ASSERT_EQ(events.size(), 4u);
        // The scene into the back buffer; the motion blur reads surface 6, which the last
        // frame's copy filled, before this frame's copy replaces it; then surface 6 is the
        // frame's output.
        const std::string scene6 = PostProcGetTexture(POST_SURFACE_SCENE) ? TextureOfCopy(events[2]) : "";
        EXPECT_EQ(events[2], "copy device1.backbuffer, null, " + scene6 + "[0], null, 0");
        EXPECT_NE(events[0], "draw " + scene6);
        EXPECT_EQ(events[1], "draw " + scene6);
        EXPECT_EQ(events[3], "draw " + scene6);
    }
}

TEST_F(PostProcDx9Test, AmbientOcclusionReadsTheSceneDepthWithTheInverseProjection) {
    m_standIn->Config().adapters[0].modes.push_back({640, 480, 60, D3DFMT_X8R8G8B8});
    ASSERT_NO_FATAL_FAILURE(Open(640, 480));
    PostProcSetEffectMask(POST_EFFECT_SSAO);
    ASSERT_EQ(IPostProcGetState().effectMask, (uint32_t)POST_EFFECT_SSAO);
    HGrModel scene = Scene();
    GrTransformLoadIdentity(GR_TRANSFORM_PROJECTION);
    GrTransformOrtho(GR_TRANSFORM_PROJECTION, {-2, -1, 3, 4}, 50);
    Frame(scene);
    m_standIn->ClearCalls();
    Frame(scene);
    EXPECT_EQ(IPostProcGetState().passBits, (uint32_t)POST_EFFECT_SSAO);
    EXPECT_EQ(m_standIn->Misuse(), Strings{});
    std::vector<Draw> draws = Draws(*m_standIn);
    // The scene into surface 6 over the depth texture; the occlusion from that depth into
    // surface 7, blurred across into 2 and down into 3, multiplied into 6, which is copied out.
    ASSERT_EQ(draws.size(), 6u);
    const std::string depth = draws[1].texture;
    Strings depthSurfaces = m_standIn->CallTexts("SetDepthStencilSurface");
    ASSERT_FALSE(depthSurfaces.empty());
    EXPECT_EQ(depthSurfaces[0], "device1.SetDepthStencilSurface(" + depth + "[0])");
    const std::string scene6 = draws[0].target;
    EXPECT_NE(scene6, depth + "[0]");
    for (size_t i = 2; i <= 4; ++i)
        EXPECT_EQ(draws[i].texture + "[0]", draws[i - 1].target) << i;
    EXPECT_EQ(draws[4].target, scene6);
    EXPECT_EQ(draws[5].texture + "[0]", scene6);
    EXPECT_EQ(draws[5].target, "device1.backbuffer");

    float view[16], projection[16];
    GrTransformGetViewProjection(view, projection);
    const CGrDevice* device = IGrDeviceGet(m_device);
    auto constant = [&](const char* name) { return device->m_constants[GrMaterialConstantGet(name)]; };
    GrVec4 params = constant("SsaoParams");
    EXPECT_FLOAT_EQ(params.x, 40.0f);
    EXPECT_FLOAT_EQ(params.y, 15.0f * 3.1415927f / 180);
    EXPECT_FLOAT_EQ(params.z, 0.9f);
    GrVec4 scale = constant("ProjScale");
    EXPECT_EQ(scale.x, projection[0]);
    EXPECT_EQ(scale.y, projection[5]);
    EXPECT_EQ(scale.z, projection[6]);
    EXPECT_EQ(scale.w, projection[10]);
    // The rows times the projection give the identity.
    const char* rows[4] = {"ProjInv0", "ProjInv1", "ProjInv2", "ProjInv3"};
    for (int r = 0; r < 4; ++r) {
        GrVec4 row = constant(rows[r]);
        const float v[4] = {row.x, row.y, row.z, row.w};
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += v[k] * projection[4 * k + c];
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-5f) << r << ", " << c;
        }
    }
}

}  // namespace
