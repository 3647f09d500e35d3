#include "Engine/Gr/Dx9/Dx9Device.h"

#include "Base/Os/Linux/OsInput.h"
#include "Base/Os/Linux/OsSdl.h"
#include "Base/Rtl/Mem.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Compat.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/Dx9/Dx9Entry.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrId.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"
#include "Platform/D3d9/StandIn/D3d9StandIn.h"
#include "Tests/Support/TestSupport.h"

#include <SDL2/SDL.h>

#include <math.h>
#include <memory>
#include <stdlib.h>
#include <string.h>
#include <string>
#include <vector>

// The device on the recording stand-in, driven through the graphics front end (which owns
// the metrics and modes the driver reads), in a window on SDL's headless video driver.

namespace {

constexpr uint64_t DRIVER = D3d9StandInDriverVersion(6, 14, 11, 6921);

D3d9StandInAdapter Neutral(const char* description = "Neutral Adapter") {
    return D3d9StandInAdapterFixture(0x5333, 0x9102, DRIVER, description);
}

class Dx9DeviceTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { setenv("SDL_VIDEODRIVER", "offscreen", 1); }
    void SetUp() override {
        ASSERT_TRUE(OsSdlAcquire());
        Drain();
    }
    void TearDown() override {
        for (HGrDevice device : m_devices)
            HandleClose(device);
        m_devices.clear();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        if (m_standIn) {
            EXPECT_EQ(m_standIn->LiveObjects(), std::vector<std::string>{});
        }
        Dx9BindShutdown();
        m_standIn.reset();
        EXPECT_EQ(Dx9EntryGetContextCount(), 0u);
        if (OsSdlIsHeld()) {
            Drain();
            OsSdlRelease();
        }
    }
    CD3d9StandIn& Load(std::vector<D3d9StandInAdapter> adapters) {
        D3d9StandInConfig config;
        config.adapters = std::move(adapters);
        m_standIn = std::make_unique<CD3d9StandIn>(std::move(config));
        return *m_standIn;
    }
    // A device in mode, its first check sent (which creates the Direct3D device).
    HGrDevice Make(uint32_t mode = GR_MODE_WINDOWED, uint32_t adapter = 0) {
        HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, adapter, nullptr);
        EXPECT_NE(device, nullptr);
        if (!device)
            return nullptr;
        m_devices.push_back(device);
        GrDeviceSetMode(device, mode);
        return device;
    }
    static Dx9Context* Context(HGrDevice device) { return Dx9EntryGetContext(IGrDeviceGet(device)->m_id); }
    static CGrDevice* Front(HGrDevice device) { return IGrDeviceGet(device); }
    static void SetMetric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t value) {
        GrDeviceSetModeMetric(device, mode, metric, value);
    }
    // The driver's own view of a metric, without sending pending changes.
    static bool Metric(HGrDevice device, uint32_t mode, uint32_t metric, uint32_t* value) {
        CGrDevice* front = Front(device);
        *value = front->m_metrics[mode][metric];
        return (front->m_valid[mode] >> metric & 1) != 0;
    }
    static uint32_t Check(HGrDevice device, uint32_t bits) {
        DdiCmdCheckDevice cmd = {{sizeof(cmd), DDI_CMD_CHECK_DEVICE}, bits};
        return Dx9DdiEntry(Front(device)->m_id, sizeof(cmd), &cmd);
    }
    static uint32_t Send(HGrDevice device, const void* record, uint32_t bytes) {
        return Dx9DdiEntry(Front(device)->m_id, bytes, record);
    }
    static uint32_t BeginScene(HGrDevice device) {
        DdiCmdBeginScene cmd = {{sizeof(cmd), DDI_CMD_BEGIN_SCENE}, 1, 0};
        uint32_t advance;
        return Dx9DdiDispatch(Front(device)->m_id, Context(device), &cmd, &advance);
    }
    static uint32_t Present(HGrDevice device) {
        DdiCmdPresent cmd = {{sizeof(cmd), DDI_CMD_PRESENT}, 0};
        return Send(device, &cmd, sizeof(cmd));
    }
    static void Event(HGrDevice device, uint32_t type, intptr_t a = 0, intptr_t b = 0) {
        Win32WindowEvent event = {type, a, b};
        Dx9WindowEvent(&event, Context(device));
    }
    // Records of the input queue.
    static std::vector<OsInputMsg> Records() {
        bool quit = false;
        SDL_PumpEvents();
        while (OsInputPumpMessage(&quit)) {
        }
        std::vector<OsInputMsg> records;
        OsInputMsg msg;
        for (;;) {
            memset(&msg, 0, sizeof(msg));
            if (!OsInputRead(&msg))
                break;
            records.push_back(msg);
            if (msg.data)
                MemFree(msg.data);
        }
        return records;
    }
    static void Drain() {
        Records();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        OsInputShutdown();
    }
    std::vector<std::string> Calls(const char* method) { return m_standIn->CallTexts(method); }

    std::unique_ptr<CD3d9StandIn> m_standIn;
    std::vector<HGrDevice> m_devices;
};

}  // namespace

TEST_F(Dx9DeviceTest, SetupOnAMissingAdapterMakesNoWindow) {
    Load({Neutral()});
    unsigned shown = Win32WindowGetShownCount();
    DdiCmdCreateContext create = {{sizeof(create), DDI_CMD_CREATE_CONTEXT}, 1, IGrDdiServicesGet()};
    EXPECT_EQ(Dx9DdiEntry(4, sizeof(create), &create), DDI_RESULT_NO_DEVICE);
    ASSERT_NE(Dx9EntryGetContext(4), nullptr);
    EXPECT_EQ(Dx9EntryGetContext(4)->devWindow, nullptr);
    EXPECT_EQ(Win32WindowGetShownCount(), shown);
    DdiCmd destroy = {sizeof(DdiCmd), DDI_CMD_DESTROY_CONTEXT};
    EXPECT_EQ(Dx9DdiEntry(4, sizeof(destroy), &destroy), DDI_RESULT_OK);
    // The front end refuses such a device as a whole.
    EXPECT_EQ(GrDeviceCreate(GR_INTERFACE_DX9, 1, nullptr), nullptr);
}

TEST_F(Dx9DeviceTest, TheFirstCheckCreatesTheDeviceAndPublishesItsFacts) {
    Load({Neutral()});
    HGrDevice device = Make();
    Dx9Context* context = Context(device);
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->device, nullptr);
    EXPECT_EQ(context->frameNumber, 1u);
    EXPECT_EQ(context->devRenderTarget, DDI_INVALID_ID);
    EXPECT_EQ(context->maxSkinGroups, (256u - 53) / 3);
    ASSERT_TRUE(GrDeviceValidate(device));
    ASSERT_NE(context->device, nullptr);
    // A hardware adapter: pure hardware processing works at the first try, with stencil.
    std::vector<std::string> creates = Calls("CreateDevice");
    ASSERT_EQ(creates.size(), 1u);
    EXPECT_NE(creates[0].find("0x50, "), std::string::npos) << creates[0];
    EXPECT_EQ(context->depthFormat, (uint32_t)D3DFMT_D24S8);
    EXPECT_EQ(context->softwareVertexProcessing, 0u);
    const D3d9StandInDeviceState& state = m_standIn->DeviceState(0);
    EXPECT_EQ(state.params.Windowed, 1u);
    EXPECT_EQ(state.params.BackBufferFormat, (uint32_t)D3DFMT_X8R8G8B8);
    EXPECT_EQ(state.params.FullScreen_RefreshRateInHz, 0u);
    EXPECT_EQ(state.renderStates.at(D3DRS_NORMALIZENORMALS), 1u);
    EXPECT_EQ(state.renderStates.at(D3DRS_DITHERENABLE), 0u);
    EXPECT_EQ(state.renderStates.at(D3DRS_LOCALVIEWER), 0u);
    EXPECT_EQ(state.material.Diffuse.r, 1.0f);
    EXPECT_EQ(state.material.Ambient.a, 1.0f);
    EXPECT_EQ(state.material.Specular.g, 0.0f);
    uint32_t value;
    for (uint32_t mode = 0; mode < GR_MODES; ++mode) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(Metric(device, mode, 18, &value));
        EXPECT_EQ(value, 0x5333u);
        ASSERT_TRUE(Metric(device, mode, 17, &value));
        EXPECT_EQ(value, 0x9102u);
        ASSERT_TRUE(Metric(device, mode, 25, &value));
        EXPECT_EQ(value, context->adapter.videoMemory);
        EXPECT_TRUE(Metric(device, mode, 20, &value));
        EXPECT_TRUE(Metric(device, mode, 21, &value));
    }
    ASSERT_TRUE(Metric(device, GR_MODE_WINDOWED, 19, &value));
    EXPECT_EQ(value, context->adapter.caps | DX9_CAP_STENCIL);
    ASSERT_TRUE(Metric(device, GR_MODE_WINDOWED, 22, &value));
    EXPECT_EQ(value, 60u);
    // The back buffer's size becomes the window size.
    ASSERT_TRUE(Metric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, &value));
    EXPECT_EQ(value, state.params.BackBufferWidth);
    EXPECT_EQ(context->backBufferDesc.Width, state.params.BackBufferWidth);
}

TEST_F(Dx9DeviceTest, TheDeviceReportIsWrittenOnce) {
    Load({Neutral("First Adapter"), D3d9StandInAdapterFixture(0x1234, 0x0042, DRIVER, "Second Adapter")});
    // The report belongs to the process: a device of an earlier test may have written it.
    const char* before = Dx9DeviceReportText();
    std::string first = before ? before : "";
    HGrDevice a = Make(GR_MODE_WINDOWED, 0);
    ASSERT_TRUE(GrDeviceValidate(a));
    ASSERT_NE(Dx9DeviceReportText(), nullptr);
    std::string report = Dx9DeviceReportText();
    if (first.empty()) {
        char expected[512];
        snprintf(expected, sizeof(expected),
                 "VendorId    = 0x5333\r\nDeviceId    = 0x9102\r\nVersion     = 6.14.0011.6921\r\n"
                 "Description = First Adapter\r\nCompat      = 0x%08x\r\nVidMem      = 256 MB\r\n",
                 Context(a)->adapter.compatFlags);
        EXPECT_EQ(report, expected);
    }
    HGrDevice b = Make(GR_MODE_WINDOWED, 1);
    ASSERT_TRUE(GrDeviceValidate(b));
    EXPECT_EQ(std::string(Dx9DeviceReportText()), report);
}

TEST_F(Dx9DeviceTest, FrameRateBitsOnlySetTheLimiter) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    struct Case {
        uint32_t fps;
        uint32_t ms;
    } cases[] = {{30, 33}, {0, 0}, {1000, 1}, {3000, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fps);
        SetMetric(device, GR_MODE_WINDOWED, 3, c.fps);
        m_standIn->ClearCalls();
        EXPECT_EQ(Check(device, DX9_CHANGE_FRAME_RATE), DDI_RESULT_OK);
        EXPECT_EQ(context->minFrameMs, c.ms);
        EXPECT_EQ(m_standIn->CallCount("Reset"), 0u);
        EXPECT_EQ(m_standIn->CallCount("CreateDevice"), 0u);
    }
}

TEST_F(Dx9DeviceTest, NoWindowedAdaptersRunFullScreen) {
    Load({Neutral()});
    HGrDevice device = Make();
    Dx9Context* context = Context(device);
    context->adapter.compatFlags |= COMPAT_NO_WINDOWED;
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_EQ(context->devMode, (uint32_t)GR_MODE_FULL_SCREEN);
    EXPECT_EQ(Front(device)->m_mode, (uint32_t)GR_MODE_FULL_SCREEN);
    const D3d9StandInDeviceState& state = m_standIn->DeviceState(0);
    EXPECT_EQ(state.params.Windowed, 0u);
    EXPECT_EQ(state.params.BackBufferWidth, 1280u);
    uint32_t depth;
    ASSERT_TRUE(Metric(device, GR_MODE_FULL_SCREEN, 0, &depth));
    EXPECT_EQ(depth, 32u);
}

TEST_F(Dx9DeviceTest, PresentationSettingsFollowTheMetrics) {
    D3d9StandInAdapter adapter = Neutral();
    adapter.multiSample[8] = {true, 1};
    adapter.multiSample[3] = {true, 1};
    Load({adapter});
    HGrDevice device = Make(GR_MODE_FULL_SCREEN);
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    context->adapter.nonMaskable = 0;
    struct Case {
        const char* name;
        uint32_t metric;
        uint32_t value;
        uint32_t sampleType;
        uint32_t format;
        uint32_t interval;
    } cases[] = {
        {"antialiasing 1", 5, 1, 2, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT},
        {"antialiasing 2", 5, 2, 3, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT},
        {"antialiasing 4", 5, 4, 8, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT},
        // Levels past the tables are taken as the highest.
        {"antialiasing 7", 5, 7, 8, D3DFMT_X8R8G8B8, D3DPRESENT_INTERVAL_DEFAULT},
        {"16-bit", 0, 16, 8, D3DFMT_R5G6B5, D3DPRESENT_INTERVAL_DEFAULT},
        {"vsync on", 15, 1, 8, D3DFMT_R5G6B5, D3DPRESENT_INTERVAL_ONE},
        {"vsync off", 15, 0, 8, D3DFMT_R5G6B5, D3DPRESENT_INTERVAL_IMMEDIATE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetMetric(device, GR_MODE_FULL_SCREEN, c.metric, c.value);
        ASSERT_TRUE(GrDeviceValidate(device));
        EXPECT_EQ(context->devLost, 0u);
        const D3d9StandInDeviceState& state = m_standIn->DeviceState(0);
        EXPECT_EQ(state.params.MultiSampleType, c.sampleType);
        EXPECT_EQ(context->multiSampleType, c.sampleType);
        EXPECT_EQ(state.params.BackBufferFormat, c.format);
        EXPECT_EQ(state.params.PresentationInterval, c.interval);
    }
    // A 16-bit back buffer dithers.
    EXPECT_EQ(m_standIn->DeviceState(0).renderStates.at(D3DRS_DITHERENABLE), 1u);
}

TEST_F(Dx9DeviceTest, AZeroWidthWindowGivesABackBufferOfWidthOne) {
    Load({Neutral()});
    HGrDevice device = Make(GR_MODE_HIDDEN);
    SetMetric(device, GR_MODE_HIDDEN, GR_METRIC_WIDTH, 0);
    SetMetric(device, GR_MODE_HIDDEN, GR_METRIC_HEIGHT, 300);
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_EQ(Context(device)->windowRect.right - Context(device)->windowRect.left, 0);
    const D3d9StandInDeviceState& state = m_standIn->DeviceState(0);
    EXPECT_EQ(state.params.BackBufferWidth, 1u);
    EXPECT_EQ(state.params.BackBufferHeight, 300u);
}

TEST_F(Dx9DeviceTest, ResetsReleaseAndReportThemselves) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Drain();
    uint32_t resets = GrDeviceGetResetCount(device);
    SetMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 640);
    SetMetric(device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 480);
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_EQ(m_standIn->CallCount("Reset"), 1u);
    EXPECT_EQ(m_standIn->DeviceState(0).params.BackBufferWidth, 640u);
    EXPECT_EQ(GrDeviceGetResetCount(device), resets + 1);
    bool wake = false;
    for (const OsInputMsg& msg : Records())
        wake |= msg.kind == OS_MSG_APP_1;
    EXPECT_TRUE(wake);
    // The reset command resets too, unless the adapter ignores it.
    DdiCmd reset = {sizeof(DdiCmd), DDI_CMD_RESET};
    EXPECT_EQ(Send(device, &reset, sizeof(reset)), DDI_RESULT_OK);
    EXPECT_EQ(m_standIn->CallCount("Reset"), 2u);
    Context(device)->adapter.compatFlags |= COMPAT_IGNORE_RESET_COMMAND;
    EXPECT_EQ(Send(device, &reset, sizeof(reset)), DDI_RESULT_OK);
    EXPECT_EQ(m_standIn->CallCount("Reset"), 2u);
}

TEST_F(Dx9DeviceTest, CreationFallsBackThroughTheBehavioursAndDepthFormats) {
    Load({Neutral()});
    struct Case {
        const char* name;
        unsigned failures;
        bool throws;
        uint32_t depthFormat;
        uint32_t software;
        bool lost;
    } cases[] = {
        {"first try", 0, false, D3DFMT_D24S8, 0, false},
        {"plain hardware", 1, false, D3DFMT_D24S8, 0, false},
        {"software", 2, true, D3DFMT_D24S8, 1, false},
        {"sixteen-bit depth", 3, true, D3DFMT_D16, 0, false},
        {"nothing works", 6, false, 0, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_standIn->ClearCalls();
        m_standIn->Fail("CreateDevice", c.failures, E_FAIL, c.throws);
        HGrDevice device = Make();
        EXPECT_EQ(GrDeviceValidate(device), !c.lost);
        Dx9Context* context = Context(device);
        EXPECT_EQ(m_standIn->CallCount("CreateDevice"), c.failures + (c.lost ? 0u : 1u));
        EXPECT_EQ(context->devLost, c.lost ? 1u : 0u);
        if (!c.lost) {
            EXPECT_EQ(context->depthFormat, c.depthFormat);
            EXPECT_EQ(context->stencilAvailable, c.depthFormat == D3DFMT_D24S8 ? 1u : 0u);
            EXPECT_EQ(context->softwareVertexProcessing, c.software);
        } else {
            EXPECT_EQ(context->device, nullptr);
        }
        HandleClose(device);
        m_devices.clear();
    }
}

TEST_F(Dx9DeviceTest, AFullScreenSwitchRetriesAtTheDisplayRateThenGoesBack) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    // 75 Hz is no mode of the desktop's size: only the retry at the display's rate works.
    SetMetric(device, GR_MODE_FULL_SCREEN, 8, 75);
    ASSERT_TRUE(GrDeviceValidate(device));
    m_standIn->ClearCalls();
    Event(device, WIN32_WINDOW_EVENT_FULL_SCREEN);
    std::vector<std::string> resets = Calls("Reset");
    ASSERT_EQ(resets.size(), 3u);
    EXPECT_NE(resets[0].find("hz 75"), std::string::npos) << resets[0];
    EXPECT_NE(resets[1].find("depth 1 fmt 80 flags 0x0 hz 75"), std::string::npos) << resets[1];
    EXPECT_NE(resets[2].find("hz 0"), std::string::npos) << resets[2];
    EXPECT_EQ(context->devLost, 0u);
    EXPECT_EQ(context->devMode, (uint32_t)GR_MODE_FULL_SCREEN);
    EXPECT_EQ(m_standIn->DeviceState(0).params.Windowed, 0u);
    uint32_t rate;
    ASSERT_TRUE(Metric(device, GR_MODE_FULL_SCREEN, 8, &rate));
    EXPECT_EQ(rate, 0u);

    // Back to windowed, then a switch whose every full-screen reset fails.
    Event(device, WIN32_WINDOW_EVENT_WINDOWED);
    EXPECT_EQ(context->devMode, (uint32_t)GR_MODE_WINDOWED);
    SetMetric(device, GR_MODE_FULL_SCREEN, 8, 75);
    ASSERT_TRUE(GrDeviceValidate(device));
    m_standIn->ClearCalls();
    m_standIn->Fail("Reset", 4, D3DERR_INVALIDCALL);
    Event(device, WIN32_WINDOW_EVENT_FULL_SCREEN);
    resets = Calls("Reset");
    ASSERT_EQ(resets.size(), 5u);
    EXPECT_NE(resets[4].find("windowed 1"), std::string::npos) << resets[4];
    EXPECT_EQ(context->devLost, 0u);
    EXPECT_EQ(context->devMode, (uint32_t)GR_MODE_WINDOWED);
    EXPECT_EQ(Front(device)->m_mode, (uint32_t)GR_MODE_WINDOWED);
    ASSERT_TRUE(Metric(device, GR_MODE_FULL_SCREEN, 8, &rate));
    EXPECT_EQ(rate, 75u);
}

TEST_F(Dx9DeviceTest, ALostDeviceIsRetriedEveryFrame) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    m_standIn->SetDeviceLost(0);
    EXPECT_EQ(Present(device), DDI_RESULT_OK);
    EXPECT_EQ(context->devLost, 1u);
    EXPECT_EQ(context->frameNumber, 2u);
    // Lost: validation answers lost, a scene start retries the reset and reports the loss.
    DdiCmdValidateMaterial validate = {{sizeof(validate), DDI_CMD_VALIDATE_MATERIAL}, 1};
    uint32_t advance;
    EXPECT_EQ(Dx9DdiDispatch(Front(device)->m_id, context, &validate, &advance), DDI_RESULT_DEVICE_LOST);
    DdiCmdValidateMaterial both[2] = {validate, validate};
    EXPECT_EQ(Send(device, both, sizeof(both)), DDI_RESULT_OK);
    m_standIn->ClearCalls();
    for (unsigned frame = 1; frame <= 3; ++frame) {
        SCOPED_TRACE(frame);
        m_standIn->Fail("Reset", 2, D3DERR_DEVICELOST);
        EXPECT_EQ(BeginScene(device), DDI_RESULT_DEVICE_LOST);
        EXPECT_EQ(m_standIn->CallCount("Reset"), 2 * frame);
        EXPECT_EQ(context->inScene, 0u);
        EXPECT_EQ(context->devLost, 1u);
    }
    uint32_t resets = GrDeviceGetResetCount(device);
    EXPECT_EQ(BeginScene(device), DDI_RESULT_OK);
    EXPECT_EQ(context->devLost, 0u);
    EXPECT_EQ(context->inScene, 1u);
    EXPECT_EQ(GrDeviceGetResetCount(device), resets + 1);
    // A batch outside the scene opens one; an empty one draws nothing.
    EXPECT_EQ(Present(device), DDI_RESULT_OK);
    DdiCmdDrawBatch batch = {{sizeof(batch), DDI_CMD_DRAW_BATCH}, 0, sizeof(batch)};
    EXPECT_EQ(Send(device, &batch, sizeof(batch)), DDI_RESULT_OK);
    EXPECT_EQ(context->inScene, 1u);
}

TEST_F(Dx9DeviceTest, GammaFollowsTheMetricAndAlwaysChangesTheRamp) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    SetMetric(device, GR_MODE_WINDOWED, 4, 2 << 16);
    ASSERT_TRUE(GrDeviceValidate(device));
    D3DGAMMARAMP first = m_standIn->DeviceState(0).gammaRamp;
    EXPECT_EQ(first.red[0], 0u);
    EXPECT_EQ(first.green[128], (uint16_t)floor(sqrt(128 / 255.0) * 65535.0));
    EXPECT_EQ(first.blue[64], first.red[64]);
    // The same value again still changes the ramp: bit 0 of the last entries flips.
    SetMetric(device, GR_MODE_WINDOWED, 4, 2 << 16);
    ASSERT_TRUE(GrDeviceValidate(device));
    D3DGAMMARAMP second = m_standIn->DeviceState(0).gammaRamp;
    const uint16_t* a = &first.red[0];
    const uint16_t* b = &second.red[0];
    std::vector<unsigned> differ;
    for (unsigned i = 0; i < 3 * 256; ++i)
        if (a[i] != b[i]) {
            differ.push_back(i);
            EXPECT_EQ(a[i] ^ b[i], 1);
        }
    EXPECT_EQ(differ, (std::vector<unsigned>{255, 511, 767}));
    // Without full-screen gamma nothing is set.
    Dx9Context* context = Context(device);
    context->adapter.caps &= ~DX9_CAP_FULLSCREEN_GAMMA;
    m_standIn->ClearCalls();
    SetMetric(device, GR_MODE_WINDOWED, 4, 3 << 16);
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_EQ(m_standIn->CallCount("SetGammaRamp"), 0u);
}

TEST_F(Dx9DeviceTest, WindowEventsStoreMetricsAndDefer) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    Front(device)->m_pending = 0;
    Event(device, WIN32_WINDOW_EVENT_SIZE, 700, 500);
    uint32_t value;
    ASSERT_TRUE(Metric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, &value));
    EXPECT_EQ(value, 700u);
    EXPECT_NE(Front(device)->m_pending & DX9_CHANGE_SIZE, 0u);
    Front(device)->m_pending = 0;
    Event(device, WIN32_WINDOW_EVENT_MOVE, 30, 40);
    ASSERT_TRUE(Metric(device, GR_MODE_WINDOWED, 6, &value));
    EXPECT_EQ(value, 30u);
    EXPECT_NE(Front(device)->m_pending & DX9_CHANGE_POSITION, 0u);
    // A display change in windowed mode applies at once.
    m_standIn->ClearCalls();
    Event(device, WIN32_WINDOW_EVENT_DISPLAY_CHANGE);
    EXPECT_EQ(m_standIn->CallCount("Reset"), 1u);
    EXPECT_EQ(context->deferredChanges, 0u);
}

TEST_F(Dx9DeviceTest, DestructionReleasesEverything) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    ASSERT_NE(Context(device)->devWindow, nullptr);
    DdiCmd destroyWindow = {sizeof(DdiCmd), DDI_CMD_DESTROY_WINDOW};
    EXPECT_EQ(Send(device, &destroyWindow, sizeof(destroyWindow)), DDI_RESULT_OK);
    EXPECT_EQ(Context(device)->devWindow, nullptr);
    EXPECT_EQ(Context(device)->devMode, (uint32_t)GR_MODE_HIDDEN);
    // Without a window a check has nothing to do.
    EXPECT_EQ(Check(device, DX9_CHANGE_RESET), DDI_RESULT_OK);
    HandleClose(device);
    m_devices.clear();
    EXPECT_EQ(m_standIn->LiveObjects(), std::vector<std::string>{});
    EXPECT_EQ(Dx9EntryGetContextCount(), 0u);
}

TEST_F(Dx9DeviceTest, AMinimisedWindowIsNotReset) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    SDL_MinimizeWindow(context->devWindow->m_window);
    if (!context->devWindow->IsMinimized())
        GTEST_SKIP() << "the video driver does not minimise windows";
    m_standIn->ClearCalls();
    SetMetric(device, GR_MODE_WINDOWED, 6, 50);
    SetMetric(device, GR_MODE_WINDOWED, GR_METRIC_WIDTH, 320);
    EXPECT_EQ(Check(device, DX9_CHANGE_SIZE | DX9_CHANGE_POSITION), DDI_RESULT_OK);
    EXPECT_EQ(m_standIn->CallCount("Reset"), 0u);
    EXPECT_EQ(context->windowRect.left, 50);
}

TEST_F(Dx9DeviceTest, TheTitleBitSetsTheWindowTitle) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    GrDeviceSetTitle(device, u"Moss Title");
    ASSERT_TRUE(GrDeviceValidate(device));
    EXPECT_STREQ(SDL_GetWindowTitle(Context(device)->devWindow->m_window), "Moss Title");
}

TEST_F(Dx9DeviceTest, PresentStepsTheFrame) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    Drain();
    EXPECT_EQ(BeginScene(device), DDI_RESULT_OK);
    context->needsRestore = 1;
    EXPECT_EQ(Present(device), DDI_RESULT_OK);
    EXPECT_EQ(context->inScene, 0u);
    EXPECT_EQ(context->needsRestore, 0u);
    EXPECT_EQ(m_standIn->DeviceState(0).presents, 1u);
    bool restore = false;
    for (const OsInputMsg& msg : Records())
        restore |= msg.kind == OS_MSG_APP_0;
    EXPECT_TRUE(restore);
    // Right after a reported reset the present itself is skipped, the frame still counts.
    DdiCmdPresent skipped = {{sizeof(skipped), DDI_CMD_PRESENT}, 1};
    EXPECT_EQ(Send(device, &skipped, sizeof(skipped)), DDI_RESULT_OK);
    EXPECT_EQ(m_standIn->DeviceState(0).presents, 1u);
    EXPECT_EQ(context->frameNumber, 3u);
    context->frameNumber = 0xFFFFFFFF;
    EXPECT_EQ(Present(device), DDI_RESULT_OK);
    EXPECT_EQ(context->frameNumber, 1u);
}

TEST_F(Dx9DeviceTest, TheViewportCountsFromTheBottom) {
    Load({Neutral()});
    HGrDevice device = Make(GR_MODE_HIDDEN);
    SetMetric(device, GR_MODE_HIDDEN, GR_METRIC_WIDTH, 640);
    SetMetric(device, GR_MODE_HIDDEN, GR_METRIC_HEIGHT, 480);
    ASSERT_TRUE(GrDeviceValidate(device));
    struct Case {
        float x0, y0, x1, y1;
        D3DVIEWPORT9 expected;
    } cases[] = {
        {0, 0, 1, 1, {0, 0, 640, 480, 0, 1}},
        {0, 0.5f, 1, 1, {0, 0, 640, 240, 0, 1}},
        {0.25f, 0, 0.75f, 0.5f, {160, 240, 320, 240, 0, 1}},
    };
    for (const Case& c : cases) {
        DdiCmdSetViewport cmd = {{sizeof(cmd), DDI_CMD_SET_VIEWPORT}, c.x0, c.y0, c.x1, c.y1, 1};
        EXPECT_EQ(Send(device, &cmd, sizeof(cmd)), DDI_RESULT_OK);
        D3DVIEWPORT9 v = m_standIn->DeviceState(0).viewport;
        EXPECT_EQ(v.X, c.expected.X);
        EXPECT_EQ(v.Y, c.expected.Y);
        EXPECT_EQ(v.Width, c.expected.Width);
        EXPECT_EQ(v.Height, c.expected.Height);
        EXPECT_EQ(v.MaxZ, 1.0f);
    }
    // Outside a frame it is only stored, for the pending bit to apply later.
    DdiCmdSetViewport later = {{sizeof(later), DDI_CMD_SET_VIEWPORT}, 0, 0, 0.5f, 0.5f, 0};
    EXPECT_EQ(Send(device, &later, sizeof(later)), DDI_RESULT_OK);
    EXPECT_EQ(m_standIn->DeviceState(0).viewport.Width, 320u);
    EXPECT_EQ(Check(device, DX9_CHANGE_VIEWPORT), DDI_RESULT_OK);
    EXPECT_EQ(m_standIn->DeviceState(0).viewport.Width, 320u);
}

TEST_F(Dx9DeviceTest, HazeAndLightCommandsStoreTheirValues) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    struct Haze {
        float start, end;
        uint32_t on;
    } hazes[] = {{10, 0, 0}, {0, 0, 0}, {50, 40, 0}, {10, 30, 1}};
    for (const Haze& h : hazes) {
        SCOPED_TRACE(h.start);
        DdiCmdSetHaze cmd = {{sizeof(cmd), DDI_CMD_SET_HAZE}, 0xFF336699, h.start, h.end, 0};
        EXPECT_EQ(Send(device, &cmd, sizeof(cmd)), DDI_RESULT_OK);
        EXPECT_EQ(context->hazeOn, h.on);
    }
    EXPECT_FLOAT_EQ(context->hazeRange[2], 1.0f / 20);
    EXPECT_FLOAT_EQ(context->hazeRange[3], 30.0f / 20);
    EXPECT_FLOAT_EQ(context->hazeColor[0], 0x33 / 255.0f);
    EXPECT_FLOAT_EQ(context->hazeColor[2], 0x99 / 255.0f);
    EXPECT_EQ(context->hazeColorArgb, 0xFF336699u);
    DdiCmdSetHazeHeight height = {{sizeof(height), DDI_CMD_SET_HAZE_HEIGHT}, 5, 5, 0};
    EXPECT_EQ(Send(device, &height, sizeof(height)), DDI_RESULT_OK);
    EXPECT_EQ(context->hazeHeightOn, 0u);
    height.second = 9;
    EXPECT_EQ(Send(device, &height, sizeof(height)), DDI_RESULT_OK);
    EXPECT_EQ(context->hazeHeightOn, 1u);
    EXPECT_FLOAT_EQ(context->hazeHeight[1], 1.0f / 8);
    EXPECT_FLOAT_EQ(context->hazeHeight[3], 9.0f / 4);

    DdiCmdSetLight light = {{sizeof(light), DDI_CMD_SET_LIGHT}, 31, 1, {0.1f, 0.2f, 0.3f}, {0.4f, 0.5f, 0.6f},
                            {1, 2, 3}, 0.5f, 1e30f};
    EXPECT_EQ(Send(device, &light, sizeof(light)), DDI_RESULT_OK);
    const Dx9LightSlot& slot = context->lightSlots[31];
    EXPECT_EQ(slot.type, 1u);
    EXPECT_EQ(slot.color[0], 0.3f);
    EXPECT_EQ(slot.color2[2], 0.4f);
    EXPECT_EQ(slot.vector[2], 3.0f);
    EXPECT_EQ(slot.range, 1e19f);
    EXPECT_FLOAT_EQ(slot.rangeReciprocal, 3.2e-29f);
}

TEST_F(Dx9DeviceTest, CapabilitySwitchesAndAdapterText) {
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    Dx9Context* context = Context(device);
    ASSERT_NE(context->adapter.caps & DX9_CAP_VS_COMPANION, 0u);
    DdiCmdDisableCaps caps = {{sizeof(caps), DDI_CMD_DISABLE_CAPS}, DX9_CAP_VERTEX_SHADERS};
    EXPECT_EQ(Send(device, &caps, sizeof(caps)), DDI_RESULT_OK);
    EXPECT_EQ(context->adapter.caps & (DX9_CAP_VERTEX_SHADERS | DX9_CAP_VS_COMPANION), 0u);
    uint32_t value;
    ASSERT_TRUE(Metric(device, GR_MODE_WINDOWED, 19, &value));
    EXPECT_EQ(value, context->adapter.caps | DX9_CAP_STENCIL);

    uint32_t flag = 7;
    char16_t text[4];
    DdiCmdGetAdapterText query = {{sizeof(query), DDI_CMD_GET_ADAPTER_TEXT}, &flag, 4, text};
    EXPECT_EQ(Send(device, &query, sizeof(query)), DDI_RESULT_OK);
    EXPECT_EQ(flag, 1u);
    std::u16string expected(context->adapter.vendorName);
    EXPECT_EQ(std::u16string(text), expected.substr(0, 3));
}

using Dx9DeviceDeathTest = Dx9DeviceTest;

TEST_F(Dx9DeviceDeathTest, OnlyShaderCapabilitiesMayBeSwitchedOff) {
    TestSupportUseSafeDeathTests();
    Load({Neutral()});
    HGrDevice device = Make();
    ASSERT_TRUE(GrDeviceValidate(device));
    DdiCmdDisableCaps caps = {{sizeof(caps), DDI_CMD_DISABLE_CAPS}, DX9_CAP_FULLSCREEN_GAMMA};
    EXPECT_DEATH(Send(device, &caps, sizeof(caps)), TestAssertPattern("cmd.disabledDevCaps & allowDisable"));
}
