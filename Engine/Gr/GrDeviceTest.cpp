#include "Engine/Gr/GrDevice.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrDebug.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrPerf.h"
#include "Engine/Gr/GrTextureCube.h"
#include "Engine/Gr/Img/ImgFmt.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <functional>
#include <memory>
#include <optional>

namespace {

class GrDeviceTest : public ::testing::Test {
protected:
    void TearDown() override {
        IGrDeviceForgetChoice();
        IGrIdShutdown();
    }
};

}  // namespace

TEST_F(GrDeviceTest, TheFirstDeviceIsTheDefaultUntilDestroyed) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    EXPECT_FALSE(GrDeviceExists());
    EXPECT_EQ(GrDeviceGetDefaultId(), DDI_INVALID_ID);
    HGrDevice first = GrDeviceCreate(GR_INTERFACE_DX9, 2, nullptr);
    ASSERT_NE(first, nullptr);
    ASSERT_EQ(driver.Types(), std::vector<uint32_t>{DDI_CMD_CREATE_CONTEXT});
    DdiCmdCreateContext create = driver.Records()[0].As<DdiCmdCreateContext>();
    EXPECT_EQ(create.hdr.size, sizeof(DdiCmdCreateContext));
    EXPECT_EQ(create.adapter, 2u);
    EXPECT_EQ(create.services, IGrDdiServicesGet());
    uint32_t firstId = IGrDeviceGet(first)->m_id;
    EXPECT_EQ(driver.m_calls[0].deviceId, firstId);
    EXPECT_EQ(GrDeviceGetDefaultId(), firstId);

    HGrDevice second = GrDeviceCreate(GR_INTERFACE_DX9, 0, first);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(GrDeviceGetDefaultId(), firstId);
    EXPECT_EQ(IGrDeviceGet(nullptr), IGrDeviceGet(first));
    EXPECT_EQ(GrDeviceGetInterface(nullptr), GR_INTERFACE_DX9);
    EXPECT_TRUE(GrDeviceValidate(nullptr));

    GrDeviceSetDefault(second);
    EXPECT_EQ(IGrDeviceGet(nullptr), IGrDeviceGet(second));
    driver.Clear();
    HandleClose(second);
    EXPECT_EQ(driver.Types(), std::vector<uint32_t>{DDI_CMD_DESTROY_CONTEXT});
    // Another device lives on, but destroying the default leaves none.
    EXPECT_FALSE(GrDeviceExists());
    EXPECT_EQ(GrDeviceGetDefaultId(), DDI_INVALID_ID);
    EXPECT_FALSE(GrDeviceValidate(nullptr));
    HandleClose(first);
}

// A refused context destroys the new device again (which still tells the driver) and
// yields no handle.
TEST_F(GrDeviceTest, ARefusedContextYieldsNoDevice) {
    EXPECT_EQ(GrDeviceCreate(GR_INTERFACE_NULL, 0, nullptr), nullptr);
    EXPECT_EQ(GrDeviceCreate(GR_INTERFACE_GLES, 0, nullptr), nullptr);
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    driver.Script(DDI_CMD_CREATE_CONTEXT, DDI_RESULT_NO_DEVICE);
    EXPECT_EQ(GrDeviceCreate(GR_INTERFACE_DX9, 5, nullptr), nullptr);
    EXPECT_EQ(driver.Types(), (std::vector<uint32_t>{DDI_CMD_CREATE_CONTEXT, DDI_CMD_DESTROY_CONTEXT}));
    EXPECT_FALSE(GrDeviceExists());
}

TEST_F(GrDeviceTest, InterfaceChoice) {
    constexpr uint32_t REJECT = 0x80000;
    struct Probe {
        uint32_t result;
        uint32_t flags;
    };
    struct Case {
        const char* name;
        std::optional<Probe> probes[3];  // interfaces 1, 2, 3; none: the built-in entry answers
        uint32_t chosen;
    } cases[] = {
        {"only the null driver answers",
         {Probe{DDI_RESULT_NO_LIBRARY, 0}, Probe{DDI_RESULT_NO_LIBRARY, 0}, {}},
         GR_INTERFACE_DX9},
        // The built-in entries: no Direct3D here, OpenGL ES on Mesa.
        {"the system's drivers", {{}, {}, {}}, GR_INTERFACE_GLES},
        {"null driver first", {Probe{0, 0}, Probe{0, 0}, Probe{0, 0}}, GR_INTERFACE_NULL},
        {"second interface", {Probe{DDI_RESULT_NO_LIBRARY, 0}, Probe{0, 0}, {}}, GR_INTERFACE_GLES},
        {"rejected by its flags", {Probe{0, 0}, {}, Probe{0, REJECT}}, GR_INTERFACE_DX9},
        {"all rejected", {Probe{0, REJECT}, Probe{0, REJECT | 1}, Probe{DDI_RESULT_FAILED, 0}}, GR_INTERFACE_DX9},
        {"gles over a rejected dx9", {Probe{0, REJECT}, Probe{0, 1}, {}}, GR_INTERFACE_GLES},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<CGrDdiRecorder> drivers[3];
        for (uint32_t i = 0; i < 3; ++i) {
            if (!c.probes[i])
                continue;
            drivers[i] = std::make_unique<CGrDdiRecorder>(i + 1);
            drivers[i]->Script(DDI_CMD_PROBE_ADAPTER, c.probes[i]->result);
            uint32_t flags = c.probes[i]->flags;
            drivers[i]->m_onRecord = [flags](uint32_t deviceId, const GrDdiRecord& record) {
                DdiCmdProbeAdapter probe = record.As<DdiCmdProbeAdapter>();
                EXPECT_EQ(deviceId, 0u);
                EXPECT_EQ(probe.adapter, 0u);
                EXPECT_EQ(probe.name, nullptr);
                EXPECT_EQ(probe.videoMemory, nullptr);
                ASSERT_NE(probe.compatFlags, nullptr);
                EXPECT_EQ(*probe.compatFlags, 0u);
                *probe.compatFlags = flags;
            };
        }
        EXPECT_EQ(GrDeviceChooseInterface(), c.chosen);
        // Kept for the process: no second round of probes.
        unsigned probes = 0;
        for (auto& driver : drivers)
            if (driver)
                probes += (unsigned)driver->m_calls.size();
        EXPECT_EQ(GrDeviceChooseInterface(), c.chosen);
        unsigned after = 0;
        for (auto& driver : drivers)
            if (driver)
                after += (unsigned)driver->m_calls.size();
        EXPECT_EQ(after, probes);
        IGrDeviceForgetChoice();
    }
}

TEST_F(GrDeviceTest, ProbeAndModeQueriesClearTheirOutputs) {
    CGrDdiRecorder driver(GR_INTERFACE_GLES);
    char16_t name[8] = u"garbage";
    uint32_t flags = 7, memory = 9;
    driver.Script(DDI_CMD_PROBE_ADAPTER, DDI_RESULT_NO_DEVICE);
    EXPECT_FALSE(GrDeviceProbeInterface(GR_INTERFACE_GLES, 3, 8, name, &flags, &memory));
    EXPECT_EQ(name[0], 0);
    EXPECT_EQ(flags, 0u);
    EXPECT_EQ(memory, 0u);
    DdiCmdProbeAdapter probe = driver.Records()[0].As<DdiCmdProbeAdapter>();
    EXPECT_EQ(probe.adapter, 3u);
    EXPECT_EQ(probe.nameChars, 8u);
    EXPECT_EQ(probe.name, name);

    driver.Clear();
    driver.m_onRecord = [](uint32_t, const GrDdiRecord& record) {
        DdiCmdEnumModes modes = record.As<DdiCmdEnumModes>();
        EXPECT_EQ(*modes.width + *modes.height + *modes.colorBits + *modes.refreshRate, 0u);
        if (modes.mode == 0) {
            *modes.width = 1024;
            *modes.height = 768;
            *modes.colorBits = 32;
            *modes.refreshRate = 60;
        }
    };
    uint32_t width = 1, height = 2, bits = 3, rate = 4;
    EXPECT_TRUE(GrDeviceEnumDisplayMode(GR_INTERFACE_GLES, 0, 0, &width, &height, &bits, &rate));
    EXPECT_EQ(std::vector<uint32_t>({width, height, bits, rate}), std::vector<uint32_t>({1024, 768, 32, 60}));
    driver.Script(DDI_CMD_ENUM_MODES, DDI_RESULT_NO_MORE);
    EXPECT_FALSE(GrDeviceEnumDisplayMode(GR_INTERFACE_GLES, 0, 1, &width, &height, &bits, &rate));
    EXPECT_EQ(std::vector<uint32_t>({width, height, bits, rate}), std::vector<uint32_t>({0, 0, 0, 0}));
}

TEST_F(GrDeviceTest, ResetFlushesFirstThenGoesStraightToTheDriver) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    driver.Clear();
    static_cast<DdiCmd*>(GrDeviceQueueAppend(IGrDeviceGet(device), 2, sizeof(DdiCmdPresent)))->type = DDI_CMD_PRESENT;
    EXPECT_TRUE(GrDeviceReset(nullptr));
    ASSERT_EQ(driver.m_calls.size(), 2u);
    EXPECT_EQ(driver.Types(), (std::vector<uint32_t>{DDI_CMD_PRESENT, DDI_CMD_RESET}));
    EXPECT_EQ(driver.m_calls[1].bytes, 8u);
    EXPECT_EQ(GrDeviceGetResetCount(device), 1u);
    HandleClose(device);
}

static void EnumWithout(int missing) {
    uint32_t out[4];
    GrDeviceEnumDisplayMode(GR_INTERFACE_NULL, 0, 0, missing == 0 ? nullptr : &out[0],
                            missing == 1 ? nullptr : &out[1], missing == 2 ? nullptr : &out[2],
                            missing == 3 ? nullptr : &out[3]);
}

TEST(GrDeviceDeathTest, MisuseStops) {
    EXPECT_ASSERT(GrDeviceGetInterface(nullptr), "ptr");
    EXPECT_ASSERT(GrDeviceReset(nullptr), "ptr");
    EXPECT_ASSERT(GrDeviceSetDefault(nullptr), "device");
    EXPECT_ASSERT(EnumWithout(0), "width");
    EXPECT_ASSERT(EnumWithout(1), "height");
    EXPECT_ASSERT(EnumWithout(2), "colorBits");
    EXPECT_ASSERT(EnumWithout(3), "refreshRate");
}

namespace {

struct ReadBackSource {
    uint32_t format;
    uint32_t size[2];
    uint32_t pitch;
    std::vector<uint8_t> pixels;  // empty: the driver failed to read
};

// The driver side of a read-back: hands its pixels to the front end's callback.
void AnswerReadBack(CGrDdiRecorder* driver, const ReadBackSource* source) {
    driver->m_onRecord = [source](uint32_t, const GrDdiRecord& record) {
        if (record.type != DDI_CMD_READ_PIXELS)
            return;
        DdiCmdReadPixels read = record.As<DdiCmdReadPixels>();
        read.callback(read.pixels, read.format, &read.width, source->pixels.empty() ? nullptr : source->pixels.data(),
                      source->format, source->size, source->pitch);
    };
}

}  // namespace

TEST_F(GrDeviceTest, ReadBackConvertsTheOverlapOrClears) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    constexpr uint32_t KEEP = 0x12345678;
    // Source 2 x 5 of RGB 565 with padded rows: red, green in every row.
    ReadBackSource narrow = {GR_FORMAT_RGB_565, {2, 5}, 8, std::vector<uint8_t>(40, 0)};
    for (int row = 0; row < 5; ++row) {
        narrow.pixels[row * 8 + 0] = 0x00;
        narrow.pixels[row * 8 + 1] = 0xF8;
        narrow.pixels[row * 8 + 2] = 0xE0;
        narrow.pixels[row * 8 + 3] = 0x07;
        narrow.pixels[row * 8 + 4] = 0xAA;  // padding, never read
    }
    ReadBackSource failed = {GR_FORMAT_RGB_565, {2, 5}, 8, {}};
    const uint32_t R = 0xFFFF0000, G = 0xFF00FF00, K = KEEP;
    struct Case {
        const char* name;
        const ReadBackSource* source;
        std::vector<uint32_t> expected;  // 4 x 3 ARGB 8888
    } cases[] = {
        {"overlap of the two sizes", &narrow, {R, G, K, K, R, G, K, K, R, G, K, K}},
        {"no source pixels", &failed, std::vector<uint32_t>(12, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AnswerReadBack(&driver, c.source);
        std::vector<uint32_t> dest(12, KEEP);
        const uint32_t size[2] = {4, 3};
        driver.Clear();
        GrDeviceReadPixels(device, GR_FORMAT_ARGB_8888, size, dest.data());
        ASSERT_EQ(driver.Types(), std::vector<uint32_t>{DDI_CMD_READ_PIXELS});
        EXPECT_EQ(driver.Records()[0].bytes.size(), sizeof(DdiCmdReadPixels));
        EXPECT_EQ(dest, c.expected);
    }
    driver.m_onRecord = nullptr;
    HandleClose(device);
}

static void ReadWithoutBits() {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    const uint32_t size[2] = {1, 1};
    GrDeviceReadPixels(device, GR_FORMAT_ARGB_8888, size, nullptr);
}

static void ReadCompressed() {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    const uint32_t size[2] = {4, 4};
    uint32_t bits[16];
    GrDeviceReadPixels(device, GR_FORMAT_DXT1, size, bits);
}

TEST(GrDeviceDeathTest, ReadBackMisuseStops) {
    EXPECT_ASSERT(ReadWithoutBits(), "bits");
    EXPECT_ASSERT(ReadCompressed(), "!(flags & IMG_FMT_COMPRESSED)");
}

// Bits survive a refused check and go out again; an accepted one clears them.
TEST_F(GrDeviceTest, PendingChangesKeptUntilTheDriverAccepts) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    CGrDevice* ptr = IGrDeviceGet(device);
    struct Step {
        uint32_t result;      // the driver's answer, when a check is sent
        bool sent;
        uint32_t sentBits;
        bool returned;
        uint32_t pendingAfter;
    } steps[] = {
        {DDI_RESULT_FAILED, true, GR_PENDING_CREATION, false, GR_PENDING_CREATION},
        {DDI_RESULT_NO_DEVICE, true, GR_PENDING_CREATION, false, GR_PENDING_CREATION},
        {DDI_RESULT_OK, true, GR_PENDING_CREATION, true, 0},
        {DDI_RESULT_FAILED, false, 0, true, 0},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        SCOPED_TRACE(i);
        const Step& s = steps[i];
        driver.Clear();
        driver.Script(DDI_CMD_CHECK_DEVICE, s.result);
        EXPECT_EQ(IGrDeviceSendPendingChanges(ptr), s.returned);
        if (s.sent) {
            ASSERT_EQ(driver.Types(), std::vector<uint32_t>{DDI_CMD_CHECK_DEVICE});
            EXPECT_EQ(driver.Records()[0].As<DdiCmdCheckDevice>().pending, s.sentBits);
        } else {
            EXPECT_TRUE(driver.m_calls.empty());
        }
        EXPECT_EQ(ptr->m_pending, s.pendingAfter);
    }
    HandleClose(device);
}

TEST_F(GrDeviceTest, HazePushSetPopRestoresAndResends) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    CGrDevice* ptr = IGrDeviceGet(device);
    EXPECT_TRUE(IGrDeviceSendPendingChanges(ptr));

    GrDeviceSetHaze(device, 0xFF102030, 10, 200);
    GrDeviceSetHazeHeight(device, 5, 50);
    // Outside a frame: flag 0, and the next check re-applies the haze.
    EXPECT_EQ(ptr->m_pending, (uint32_t)GR_PENDING_HAZE);
    GrDevicePushHaze(device);
    GrDeviceSetHaze(device, 0xFFFFFFFF, 1, 2);
    GrDeviceSetHazeHeight(device, 7, 8);
    GrDevicePopHaze(device);
    driver.Clear();
    EXPECT_TRUE(IGrDeviceSendPendingChanges(ptr));

    std::vector<GrDdiRecord> records = driver.Records();
    ASSERT_EQ(records.size(), 7u);
    struct Haze {
        uint32_t color;
        float start, end;
    };
    struct Height {
        float first, second;
    };
    auto checkHaze = [&](size_t i, Haze want) {
        SCOPED_TRACE(i);
        ASSERT_EQ(records[i].type, DDI_CMD_SET_HAZE);
        DdiCmdSetHaze haze = records[i].As<DdiCmdSetHaze>();
        EXPECT_EQ(haze.hdr.size, 24u);
        EXPECT_EQ(haze.color, want.color);
        EXPECT_EQ(haze.start, want.start);
        EXPECT_EQ(haze.end, want.end);
        EXPECT_EQ(haze.inFrame, 0u);
    };
    auto checkHeight = [&](size_t i, Height want) {
        SCOPED_TRACE(i);
        ASSERT_EQ(records[i].type, DDI_CMD_SET_HAZE_HEIGHT);
        DdiCmdSetHazeHeight height = records[i].As<DdiCmdSetHazeHeight>();
        EXPECT_EQ(height.hdr.size, 20u);
        EXPECT_EQ(height.first, want.first);
        EXPECT_EQ(height.second, want.second);
        EXPECT_EQ(height.inFrame, 0u);
    };
    checkHaze(0, {0xFF102030, 10, 200});
    checkHeight(1, {5, 50});
    checkHaze(2, {0xFFFFFFFF, 1, 2});
    checkHeight(3, {7, 8});
    checkHaze(4, {0xFF102030, 10, 200});
    checkHeight(5, {5, 50});
    ASSERT_EQ(records[6].type, DDI_CMD_CHECK_DEVICE);
    EXPECT_EQ(records[6].As<DdiCmdCheckDevice>().pending, (uint32_t)GR_PENDING_HAZE);
    EXPECT_EQ(ptr->m_hazeStack.Count(), 1u);
    HandleClose(device);
}

static void PopTheLastHaze() {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    GrDevicePushHaze(device);
    GrDevicePopHaze(device);
    GrDevicePopHaze(device);
}

TEST(GrDeviceDeathTest, UnpairedHazePopStops) {
    EXPECT_ASSERT(PopTheLastHaze(), "m_count");
}

namespace {

// A device on a recording Direct3D 9 entry whose creation changes are already applied, so
// that each case sees only its own records.
class GrDeviceFrameTest : public GrDeviceTest {
protected:
    void SetUp() override {
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        ASSERT_NE(m_device, nullptr);
        m_ptr = IGrDeviceGet(m_device);
        ASSERT_TRUE(IGrDeviceSendPendingChanges(m_ptr));
        m_driver.Clear();
    }
    void TearDown() override {
        if (m_device)
            HandleClose(m_device);
        GrDeviceTest::TearDown();
    }

    CGrDdiRecorder m_driver{GR_INTERFACE_DX9};
    HGrDevice m_device = nullptr;
    CGrDevice* m_ptr = nullptr;
};

// The calls a frame case is made of.
enum FrameStep { CLEAR, FLUSH, END_FRAME, RENDER_NOTHING };

void RunStep(HGrDevice device, FrameStep step) {
    switch (step) {
    case CLEAR:
        GrDeviceClear(device, 3, 0xFF000000);
        break;
    case FLUSH:
        EXPECT_TRUE(GrDeviceFlush(device));
        break;
    case END_FRAME:
        GrDeviceEndFrame(device);
        break;
    case RENDER_NOTHING:
        GrDeviceRenderModels(device, 0, nullptr, 0);
        break;
    }
}

}  // namespace

// Each call's driver traffic, one inner vector per driver call.
TEST_F(GrDeviceFrameTest, FramesOpenSubFramesThatFlushesClose) {
    using Calls = std::vector<std::vector<uint32_t>>;
    struct Case {
        const char* name;
        std::vector<FrameStep> steps;
        Calls calls;
    } cases[] = {
        {"an end of frame alone still presents", {END_FRAME}, {{DDI_CMD_PERF_GRAPH, DDI_CMD_PRESENT}}},
        {"clear then end", {CLEAR, END_FRAME}, {{DDI_CMD_BEGIN_SCENE, DDI_CMD_PERF_GRAPH, DDI_CMD_PRESENT}}},
        {"a flush closes the sub-frame, the next clear opens another",
         {CLEAR, FLUSH, CLEAR, END_FRAME},
         {{DDI_CMD_BEGIN_SCENE}, {DDI_CMD_BEGIN_SCENE, DDI_CMD_PERF_GRAPH, DDI_CMD_PRESENT}}},
        {"an empty flush outside a frame calls no driver", {FLUSH}, {}},
        {"nothing to draw queues nothing", {RENDER_NOTHING, FLUSH}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_driver.Clear();
        for (FrameStep step : c.steps)
            RunStep(m_device, step);
        Calls calls;
        for (const GrDdiCall& call : m_driver.m_calls) {
            calls.emplace_back();
            for (const GrDdiRecord& record : call.records)
                calls.back().push_back(record.type);
        }
        EXPECT_EQ(calls, c.calls);
        // A flush leaves the frame open; only the end of frame closes it.
        bool ended = c.steps.back() == END_FRAME;
        EXPECT_EQ(m_ptr->InFrame(), !ended);
        EXPECT_FALSE(m_ptr->InSubFrame());
        GrDeviceEndFrame(m_device);
    }
}

TEST_F(GrDeviceFrameTest, OpeningASubFrameSendsThePendingChangesFirst) {
    GrDeviceSetHaze(m_device, 0xFF112233, 1, 2);
    GrDeviceClear(m_device, 2, 0x11223344);
    EXPECT_TRUE(m_ptr->InSubFrame());
    GrDeviceFlush(m_device);
    EXPECT_EQ(m_driver.Types(), (std::vector<uint32_t>{DDI_CMD_SET_HAZE, DDI_CMD_CHECK_DEVICE, DDI_CMD_BEGIN_SCENE}));
    EXPECT_EQ(m_driver.m_calls.size(), 2u);
    DdiCmdBeginScene clear = m_driver.OfType(DDI_CMD_BEGIN_SCENE)[0].As<DdiCmdBeginScene>();
    EXPECT_EQ(clear.clearFlags, 2u);
    EXPECT_EQ(clear.clearColor, 0x11223344u);
    EXPECT_EQ(m_ptr->m_pending, 0u);
}

TEST_F(GrDeviceFrameTest, APresentCarriesTheDriversResetOnce) {
    IGrDeviceNotifyReset(m_ptr->m_id);
    EXPECT_EQ(GrDeviceGetResetCount(m_device), 1u);
    GrDeviceEndFrame(m_device);
    GrDeviceEndFrame(m_device);
    std::vector<GrDdiRecord> presents = m_driver.OfType(DDI_CMD_PRESENT);
    ASSERT_EQ(presents.size(), 2u);
    EXPECT_EQ(presents[0].As<DdiCmdPresent>().resetSeen, 1u);
    EXPECT_EQ(presents[0].bytes.size(), 12u);
    EXPECT_EQ(presents[1].As<DdiCmdPresent>().resetSeen, 0u);
}

// State commands carry whether they were queued inside a frame; outside one they also mark
// the state for the next check.
TEST_F(GrDeviceFrameTest, StateCommandsCarryTheInFrameFlag) {
    const Plane planes[2] = {{1, 0, 0, -1}, {0, 1, 0, 2}};
    struct Case {
        const char* name;
        std::function<void()> queue;
        uint32_t type;
        size_t flagOffset;
        uint32_t pendingBit;
    } cases[] = {
        {"viewport", [&] { GrDeviceSetViewport(m_device, {0, 0.25f, 0.5f, 1}); }, DDI_CMD_SET_VIEWPORT, 24,
         GR_PENDING_VIEWPORT},
        {"clip planes", [&] { GrDeviceSetClipPlanes(m_device, 2, planes); }, DDI_CMD_SET_CLIP_PLANES, 8,
         GR_PENDING_CLIP_PLANES},
        {"no clip planes", [&] { GrDeviceSetClipPlanes(m_device, 0, nullptr); }, DDI_CMD_SET_CLIP_PLANES, 8,
         GR_PENDING_CLIP_PLANES},
        {"haze", [&] { GrDeviceSetHaze(m_device, 1, 2, 3); }, DDI_CMD_SET_HAZE, 20, GR_PENDING_HAZE},
        {"haze height", [&] { GrDeviceSetHazeHeight(m_device, 4, 5); }, DDI_CMD_SET_HAZE_HEIGHT, 16,
         GR_PENDING_HAZE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool inFrame : {false, true}) {
            SCOPED_TRACE(inFrame ? "in a frame" : "outside a frame");
            if (inFrame)
                GrDeviceClear(m_device, 0, 0);
            m_driver.Clear();
            c.queue();
            EXPECT_EQ(m_ptr->m_pending, inFrame ? 0u : c.pendingBit);
            GrDeviceFlushQueues(m_ptr);
            std::vector<GrDdiRecord> records = m_driver.OfType(c.type);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records[0].Word(c.flagOffset), inFrame ? 1u : 0u);
            GrDeviceEndFrame(m_device);
            m_ptr->m_pending = 0;
        }
    }
}

TEST_F(GrDeviceFrameTest, ClipPlanesAreCopiedAfterTheirCount) {
    const Plane planes[2] = {{1, 0, 0, -1}, {0, 1, 0, 2}};
    GrDeviceSetClipPlanes(m_device, 2, planes);
    GrDeviceSetClipPlanes(m_device, 0, nullptr);
    GrDeviceFlushQueues(m_ptr);
    std::vector<GrDdiRecord> records = m_driver.OfType(DDI_CMD_SET_CLIP_PLANES);
    ASSERT_EQ(records.size(), 2u);
    ASSERT_EQ(records[0].bytes.size(), 48u);
    EXPECT_EQ(records[0].Word(12), 2u);
    Plane copied[2];
    memcpy(copied, records[0].bytes.data() + 16, sizeof(copied));
    EXPECT_EQ(copied[1].d, 2.0f);
    EXPECT_EQ(copied[0].a, 1.0f);
    EXPECT_EQ(records[1].bytes.size(), 16u);
    EXPECT_EQ(records[1].Word(12), 0u);
}

namespace {

// Runs the device's frames on a context clock that the test advances.
class GrDeviceClockTest : public GrDeviceFrameTest {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(FILE_TIME_2024, 0);
        GrDeviceFrameTest::SetUp();
    }
    void TearDown() override {
        GrDeviceFrameTest::TearDown();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // The graph's two values of the next end of frame: raw and shown milliseconds.
    std::vector<float> EndFrameAfter(uint32_t ms) {
        TimeAdvance(ms);
        m_driver.Clear();
        GrDeviceEndFrame(m_device);
        std::vector<float> values;
        for (const GrDdiRecord& record : m_driver.OfType(DDI_CMD_PERF_GRAPH)) {
            DdiCmdPerfGraph graph = record.As<DdiCmdPerfGraph>();
            values.assign(graph.values, graph.values + 2);
        }
        return values;
    }

    static constexpr uint64_t FILE_TIME_2024 = (1704067200ull + 11644473600ull) * 10000000ull;
    PropContext* m_context = nullptr;
};

}  // namespace

// S starts at 0.03 s and learns an eighth of each frame; a frame of 0.25 s or more is a
// pause that shows raw time plus the carry and teaches S nothing.
TEST_F(GrDeviceClockTest, FrameTimeIsSmoothedExceptAcrossPauses) {
    EndFrameAfter(0);  // the first frame measures from the device's zero time: a pause
    struct Step {
        uint32_t ms;
        float shown;
    } steps[] = {
        {20, 28.75f},      // S 0.02875, carry -0.00875
        {40, 29.0625f},    // S 0.03015625, shown S + carry / 8, carry 0.0021875
        {300, 302.1875f},  // pause: raw plus carry, carry 0
        {250, 250},        // a quarter second is a pause too
        {10, 27.63672f},   // S moves on from where it was before the pauses
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.ms);
        std::vector<float> values = EndFrameAfter(s.ms);
        ASSERT_EQ(values.size(), 2u);
        EXPECT_FLOAT_EQ(values[0], (float)s.ms);
        EXPECT_NEAR(values[1], s.shown, 1e-3);
    }
}

TEST_F(GrDeviceFrameTest, TheFrameTimeGraphIsTheDevicesOwn) {
    const char16_t* title = nullptr;
    uint32_t seriesCount = 0, toggleCount = 9, toggleMask = 0;
    const char16_t* const* names = nullptr;
    const uint32_t* colors = nullptr;
    const char16_t* const* toggles = nullptr;
    float range[2] = {};
    IGrPerfGraphGetData(m_ptr->m_frameGraph->m_id, &title, &seriesCount, &names, &colors, range, &toggleCount,
                        &toggles, &toggleMask);
    EXPECT_EQ(std::u16string(title), u"Frame Time (ms)");
    ASSERT_EQ(seriesCount, 2u);
    EXPECT_EQ(std::u16string(names[0]), u"Time");
    EXPECT_EQ(std::u16string(names[1]), u"Smooth time");
    EXPECT_EQ(colors[0], 0xFF4040FFu);
    EXPECT_EQ(colors[1], 0xFFFFFF00u);
    EXPECT_EQ(range[0], 0.0f);
    EXPECT_EQ(range[1], 100.0f);
    EXPECT_EQ(toggleCount, 0u);
}

// After the present the other modules' per-frame steps run: here the counters' frame end
// and the cube textures' frame count are watched.
TEST_F(GrDeviceFrameTest, TheEndOfFrameRunsThePerFrameSteps) {
    uint32_t frames = GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_CURRENT) +
                      GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_TOTAL);
    unsigned cubeFrame = IGrTextureCubeGetFrame();
    GrDeviceEndFrame(m_device);
    GrDeviceEndFrame(nullptr);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_TOTAL), frames + 2);
    EXPECT_EQ(IGrTextureCubeGetFrame(), cubeFrame + 2);
}

// Modes and metrics.

TEST_F(GrDeviceFrameTest, MetricsReadZeroUntilSetAndOnlyTheCurrentModeMarks) {
    EXPECT_EQ(GrDeviceGetMode(m_device), GR_MODES);
    uint32_t mode = 7;
    EXPECT_FALSE(IGrDeviceGetMode(m_ptr->m_id, &mode));
    EXPECT_EQ(mode, 7u);
    // The driver sets the mode (unmarked) when it makes its context.
    IGrDeviceSetMode(m_ptr->m_id, GR_MODE_WINDOWED, false);
    EXPECT_EQ(m_ptr->m_pending, 0u);
    EXPECT_TRUE(IGrDeviceGetMode(m_ptr->m_id, &mode));
    EXPECT_EQ(mode, GR_MODE_WINDOWED);

    EXPECT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_WIDTH), 0u);
    uint32_t value = 5;
    EXPECT_FALSE(IGrDeviceGetMetric(m_ptr->m_id, GR_METRIC_WIDTH, &value));
    EXPECT_EQ(value, 5u);
    GrDeviceSetModeMetric(m_device, GR_MODE_FULL_SCREEN, GR_METRIC_WIDTH, 1024);
    EXPECT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_WIDTH), 0u);
    EXPECT_EQ(GrDeviceGetModeMetric(m_device, GR_MODE_FULL_SCREEN, GR_METRIC_WIDTH), 1024u);
    EXPECT_EQ(m_ptr->m_pending, 0u);
    // Shader quality is set in every mode from creation on.
    EXPECT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_SHADER_QUALITY), 3u);
    EXPECT_EQ(IGrDeviceGetShaderQuality(m_ptr->m_id), 3u);
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_SHADER_QUALITY, 1);
    EXPECT_EQ(IGrDeviceGetShaderQuality(m_ptr->m_id), 1u);
    EXPECT_TRUE(IGrDeviceGetMetric(m_ptr->m_id, GR_METRIC_SHADER_QUALITY, &value));
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(m_driver.m_calls.empty());  // nothing was pending at any query
}

TEST_F(GrDeviceFrameTest, EachMetricMarksItsPendingBit) {
    const uint32_t bits[GR_METRICS] = {0x1,    0x4,    0x8,     0x10,  0x20,    0x100,  0x400,  0x400, 0x800,
                                       0x1000, 0x2000, 0x2000,  0x4000, 0x8000, 0x20000, 0x800, 0x82400, 0,
                                       0,      0,      0,       0,     0,       0,      0,      0};
    IGrDeviceSetMode(m_ptr->m_id, GR_MODE_WINDOWED, false);
    for (uint32_t metric = 0; metric < GR_METRICS; ++metric) {
        SCOPED_TRACE(metric);
        m_ptr->m_pending = 0;
        if (metric != GR_METRIC_TEXTURE_MAX_CX && metric != GR_METRIC_TEXTURE_MAX_CY)
            GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, metric, 1);
        else
            IGrDeviceSetMetric(m_ptr->m_id, GR_MODE_WINDOWED, metric, 1, true);
        EXPECT_EQ(m_ptr->m_pending, bits[metric]);
        // The driver's own writes come unmarked.
        m_ptr->m_pending = 0;
        IGrDeviceSetMetric(m_ptr->m_id, GR_MODE_WINDOWED, metric, 2, false);
        EXPECT_EQ(m_ptr->m_pending, 0u);
        uint32_t value = 0;
        EXPECT_TRUE(IGrDeviceGetMetric(m_ptr->m_id, metric, &value));
        EXPECT_EQ(value, 2u);
    }
    // The frame style applies style, size and position again; sent with the next check.
    m_ptr->m_pending = 0;
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_FRAME_STYLE, 2);
    EXPECT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_FRAME_STYLE), 2u);
    ASSERT_EQ(m_driver.Types(), std::vector<uint32_t>{DDI_CMD_CHECK_DEVICE});
    EXPECT_EQ(m_driver.Records()[0].As<DdiCmdCheckDevice>().pending, 0x82400u);
    EXPECT_EQ(m_ptr->m_pending, 0u);
}

TEST_F(GrDeviceFrameTest, ModeChangesMarkEverythingButTheFrameStyle) {
    struct Step {
        uint32_t mode;
        bool engine;  // the engine's call, else the driver's with the flag below
        bool markAll;
        uint32_t pending;
    } steps[] = {
        {GR_MODE_WINDOWED, true, true, GR_PENDING_CREATION},
        {GR_MODE_WINDOWED, true, true, 0},  // the current mode changes nothing
        {GR_MODE_HIDDEN, false, false, 0},
        {GR_MODE_FULL_SCREEN, false, true, 0xFFF7FFFF},
    };
    for (const Step& s : steps) {
        m_ptr->m_pending = 0;
        if (s.engine)
            GrDeviceSetMode(m_device, s.mode);
        else
            IGrDeviceSetMode(m_ptr->m_id, s.mode, s.markAll);
        EXPECT_EQ(m_ptr->m_mode, s.mode);
        EXPECT_EQ(m_ptr->m_pending, s.pending);
    }
}

TEST_F(GrDeviceFrameTest, QueriesOutsideAFrameSendPendingChangesFirst) {
    IGrDeviceSetMode(m_ptr->m_id, GR_MODE_WINDOWED, false);
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 600);
    m_driver.m_onRecord = [this](uint32_t deviceId, const GrDdiRecord& record) {
        // A driver answers the check by writing back what it applied.
        if (record.type == DDI_CMD_CHECK_DEVICE)
            IGrDeviceSetMetric(deviceId, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 590, false);
    };
    EXPECT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_HEIGHT), 590u);
    EXPECT_EQ(m_driver.Types(), std::vector<uint32_t>{DDI_CMD_CHECK_DEVICE});
    // Inside a frame the query reads what is there.
    GrDeviceClear(m_device, 0, 0);
    GrDeviceSetModeMetric(m_device, GR_MODE_WINDOWED, GR_METRIC_HEIGHT, 700);
    m_driver.Clear();
    EXPECT_EQ(GrDeviceGetMetric(m_device, GR_METRIC_HEIGHT), 700u);
    EXPECT_EQ(GrDeviceGetMode(m_device), GR_MODE_WINDOWED);
    EXPECT_TRUE(m_driver.m_calls.empty());
    m_driver.m_onRecord = nullptr;
    GrDeviceEndFrame(m_device);
}

TEST_F(GrDeviceFrameTest, TheTitleIsKeptAsUtf8) {
    EXPECT_STREQ(IGrDeviceGetTitle(m_ptr->m_id), "Untitled");
    GrDeviceSetTitle(m_device, u"Mossgate \u00e9\u2713\U0001F600");
    EXPECT_STREQ(IGrDeviceGetTitle(m_ptr->m_id), "Mossgate \xC3\xA9\xE2\x9C\x93\xF0\x9F\x98\x80");
    EXPECT_EQ(m_ptr->m_pending, (uint32_t)GR_PENDING_TITLE);
    GrDeviceSetTitle(m_device, u"");
    EXPECT_STREQ(IGrDeviceGetTitle(m_ptr->m_id), "");
}

TEST_F(GrDeviceFrameTest, ConstantsGrowWithZeroVectors) {
    uint32_t count = 9;
    const GrVec4* values = nullptr;
    IGrDeviceGetConstants(m_ptr->m_id, &count, &values);
    EXPECT_EQ(count, 0u);
    GrDeviceSetConstant(m_device, 3, {1, 2, 3, 4});
    GrDeviceSetConstant(m_device, 1, {5, 6, 7, 8});
    IGrDeviceGetConstants(m_ptr->m_id, &count, &values);
    ASSERT_EQ(count, 4u);
    EXPECT_EQ(values[0].x + values[0].y + values[0].z + values[0].w, 0.0f);
    EXPECT_EQ(values[2].w, 0.0f);
    EXPECT_EQ(values[1].x, 5.0f);
    EXPECT_EQ(values[3].w, 4.0f);
    EXPECT_EQ(IGrDeviceGetParentWindow(m_ptr->m_id), nullptr);
}

TEST_F(GrDeviceFrameTest, ATemplateLendsModesMetricsAndTitle) {
    IGrDeviceSetMode(m_ptr->m_id, GR_MODE_FULL_SCREEN, false);
    GrDeviceSetModeMetric(m_device, GR_MODE_HIDDEN, GR_METRIC_WIDTH, 640);
    GrDeviceSetTitle(m_device, u"Template");
    HGrDevice copy = GrDeviceCreate(GR_INTERFACE_DX9, 1, m_device);
    ASSERT_NE(copy, nullptr);
    CGrDevice* copyPtr = IGrDeviceGet(copy);
    EXPECT_EQ(copyPtr->m_mode, GR_MODE_FULL_SCREEN);
    EXPECT_EQ(GrDeviceGetModeMetric(copy, GR_MODE_HIDDEN, GR_METRIC_WIDTH), 640u);
    EXPECT_STREQ(IGrDeviceGetTitle(copyPtr->m_id), "Template");
    EXPECT_NE(copyPtr->m_title, m_ptr->m_title);
    EXPECT_EQ(IGrDeviceGetCount(), 2u);
    HandleClose(copy);
    EXPECT_EQ(IGrDeviceGetCount(), 1u);
    EXPECT_STREQ(IGrDeviceGetTitle(m_ptr->m_id), "Template");
}

// Requests that need the driver now.

TEST_F(GrDeviceFrameTest, RenderTargetsAreHeldAndTheWindowFlushesAtOnce) {
    HGrTexture color = GrTextureCreateRenderTarget({256, 128}, true);
    HGrTexture depth = GrTextureCreateRenderTargetFormat({256, 128}, GR_FORMAT_XRGB_8888, false);
    CIGrTexture* colorPtr = IGrTextureGet(color);
    CIGrTexture* depthPtr = IGrTextureGet(depth);
    GrDeviceSetHaze(m_device, 1, 2, 3);  // queued before: drawn into the old target
    GrDeviceSetRenderTarget(m_device, color, true, depth);
    EXPECT_EQ(m_driver.Types(), (std::vector<uint32_t>{DDI_CMD_SET_HAZE, DDI_CMD_CHECK_DEVICE}));
    EXPECT_TRUE(m_ptr->InFrame());
    EXPECT_TRUE(m_ptr->InSubFrame());
    EXPECT_EQ(colorPtr->GetRefCount(), 2);
    EXPECT_EQ(depthPtr->GetRefCount(), 2);
    GrDeviceClear(m_device, 3, 0);
    m_driver.Clear();
    EXPECT_TRUE(GrDeviceFlush(m_device));
    ASSERT_EQ(m_driver.Types(), (std::vector<uint32_t>{DDI_CMD_SET_RENDER_TARGET, DDI_CMD_BEGIN_SCENE}));
    DdiCmdSetRenderTarget target = m_driver.Records()[0].As<DdiCmdSetRenderTarget>();
    EXPECT_EQ(m_driver.Records()[0].bytes.size(), 20u);
    EXPECT_EQ(target.colorId, IGrTextureGetId(colorPtr));
    EXPECT_EQ(target.depthId, IGrTextureGetId(depthPtr));
    EXPECT_EQ(target.useDepthBuffer, 1u);

    // Back to the window: sent and flushed at once, and the targets are let go.
    m_driver.Clear();
    GrDeviceSetRenderTarget(m_device, nullptr, true, nullptr);
    ASSERT_EQ(m_driver.Types(), std::vector<uint32_t>{DDI_CMD_SET_RENDER_TARGET});
    target = m_driver.Records()[0].As<DdiCmdSetRenderTarget>();
    EXPECT_EQ(target.colorId, DDI_INVALID_ID);
    EXPECT_EQ(target.depthId, DDI_INVALID_ID);
    EXPECT_FALSE(m_ptr->InSubFrame());
    EXPECT_EQ(colorPtr->GetRefCount(), 1);
    EXPECT_EQ(depthPtr->GetRefCount(), 1);
    GrDeviceEndFrame(m_device);
    HandleClose(color);
    HandleClose(depth);
}

TEST_F(GrDeviceFrameTest, TheCursorIsQueuedAfterAFlush) {
    HGrTexture cursor = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {32, 32}, 0, GR_TEXTURE_CURSOR);
    CIGrTexture* cursorPtr = IGrTextureGet(cursor);
    GrDeviceSetViewport(m_device, {0, 0, 1, 1});
    GrDeviceSetCursor(m_device, cursor, 3, -4);
    // Pending changes and what was queued go first; the cursor waits for the next flush.
    EXPECT_EQ(m_driver.Types(), (std::vector<uint32_t>{DDI_CMD_SET_VIEWPORT, DDI_CMD_CHECK_DEVICE}));
    EXPECT_EQ(cursorPtr->GetRefCount(), 2);
    GrDeviceSetCursor(m_device, nullptr, 0, 0);
    EXPECT_EQ(cursorPtr->GetRefCount(), 1);
    GrDeviceFlushQueues(m_ptr);
    std::vector<GrDdiRecord> records = m_driver.OfType(DDI_CMD_SET_CURSOR);
    ASSERT_EQ(records.size(), 2u);
    DdiCmdSetCursor set = records[0].As<DdiCmdSetCursor>();
    EXPECT_EQ(records[0].bytes.size(), 20u);
    EXPECT_EQ(set.textureId, IGrTextureGetId(cursorPtr));
    EXPECT_EQ(set.hotSpotX, 3);
    EXPECT_EQ(set.hotSpotY, -4);
    EXPECT_EQ(records[1].As<DdiCmdSetCursor>().textureId, DDI_INVALID_ID);
    HandleClose(cursor);
}

TEST_F(GrDeviceFrameTest, SynchronousRequestsFlushAndReturnTheDriversAnswer) {
    HGrTexture target = GrTextureCreateRenderTarget({64, 64}, false);
    static int s_window;
    m_driver.m_onRecord = [](uint32_t, const GrDdiRecord& record) {
        if (record.type == DDI_CMD_GET_WINDOW)
            *record.As<DdiCmdGetWindow>().window = &s_window;
    };
    struct Case {
        const char* name;
        std::function<bool()> call;
        uint32_t type;
        uint32_t bytes;
        uint32_t payload;  // the word at +8
    } cases[] = {
        {"copy of the back buffer", [&] { return GrDeviceCopyBackBuffer(m_device, target); },
         DDI_CMD_COPY_BACK_BUFFER, 12, IGrTextureGetId(IGrTextureGet(target))},
        {"disable caps", [&] { GrDeviceDisableCaps(m_device, 0x1000000); return true; }, DDI_CMD_DISABLE_CAPS, 12,
         0x1000000},
        {"input method", [&] { return GrDeviceImeCommand(m_device, 4, 7, 2); }, DDI_CMD_IME, 20, 4},
        {"window", [&] { return GrDeviceGetWindow(m_device) == &s_window; }, DDI_CMD_GET_WINDOW, 16, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (uint32_t answer : {DDI_RESULT_OK, DDI_RESULT_FAILED}) {
            m_driver.Clear();
            m_driver.Script(c.type, answer);
            bool result = c.call();
            ASSERT_EQ(m_driver.Types(), std::vector<uint32_t>{c.type});
            EXPECT_EQ(m_driver.Records()[0].bytes.size(), c.bytes);
            if (c.type != DDI_CMD_GET_WINDOW) {
                EXPECT_EQ(m_driver.Records()[0].Word(8), c.payload);
            }
            if (c.type != DDI_CMD_DISABLE_CAPS) {
                EXPECT_EQ(result, answer == DDI_RESULT_OK || c.type == DDI_CMD_GET_WINDOW);
            }
            if (c.type == DDI_CMD_IME) {
                DdiCmdIme ime = m_driver.Records()[0].As<DdiCmdIme>();
                EXPECT_EQ(ime.value1, 7u);
                EXPECT_EQ(ime.value2, 2u);
            }
        }
    }
    m_driver.m_onRecord = nullptr;
    HandleClose(target);
}

TEST_F(GrDeviceFrameTest, ValidationSendsWhatIsPending) {
    EXPECT_TRUE(GrDeviceValidate(m_device));
    EXPECT_TRUE(m_driver.m_calls.empty());
    GrDeviceSetTitle(m_device, u"x");
    m_driver.Script(DDI_CMD_CHECK_DEVICE, DDI_RESULT_FAILED);
    EXPECT_FALSE(GrDeviceValidate(nullptr));
    EXPECT_TRUE(GrDeviceValidate(m_device));
    EXPECT_EQ(m_driver.OfType(DDI_CMD_CHECK_DEVICE).size(), 2u);
}

TEST_F(GrDeviceFrameTest, PreloadHasTheDriverCreateTheTexturesNow) {
    GrDevicePreloadTextures(m_device, 0, nullptr);
    EXPECT_TRUE(m_driver.m_calls.empty());
    HGrTexture textures[2] = {GrTextureCreateRenderTarget({4, 4}, false), GrTextureCreateRenderTarget({8, 8}, true)};
    GrDevicePreloadTextures(m_device, 2, textures);
    std::vector<GrDdiRecord> records = m_driver.OfType(DDI_CMD_CREATE_TEXTURES);
    ASSERT_EQ(records.size(), 1u);
    uint32_t words = records[0].Word(8);
    for (HGrTexture texture : textures) {
        uint32_t id = IGrTextureGetId(IGrTextureGet(texture));
        ASSERT_LT(id / 32, words);
        EXPECT_TRUE((records[0].Word(12 + 4 * (id / 32)) >> (id % 32)) & 1) << id;
    }
    for (HGrTexture texture : textures)
        HandleClose(texture);
}

TEST_F(GrDeviceFrameTest, DebugModesTellTheDriverAndMayForceTheClear) {
    struct Case {
        uint32_t mode;
        uint32_t payload;
        bool object;
        uint32_t clearFlags;  // of a depth-only clear of colour 0x12345678
        uint32_t clearColor;
    } cases[] = {
        {GR_DEBUG_PERF_OVERLAY, 1, false, 2, 0x12345678},
        {GR_DEBUG_OVERDRAW, 0, true, 3, 0x80},
        {GR_DEBUG_OVERDRAW_WIREFRAME, 0, true, 3, 0x80},
        {GR_DEBUG_SOLID_WIREFRAME, 0, true, 3, 0x80},
        {GR_DEBUG_MATERIAL_CLASS, 0, true, 2, 0x12345678},
        {GR_DEBUG_NONE, 0, false, 2, 0x12345678},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        m_driver.Clear();
        GrDeviceSetDebugMode(m_device, c.mode);
        EXPECT_EQ(GrDeviceGetDebugMode(m_device), c.mode);
        EXPECT_EQ(m_ptr->m_debug != nullptr, c.object);
        GrDeviceClear(m_device, 2, 0x12345678);
        GrDeviceEndFrame(m_device);
        // The mode travels in queue 1, ahead of the frame's drawing.
        std::vector<uint32_t> types = m_driver.Types();
        ASSERT_FALSE(types.empty());
        ASSERT_EQ(types[0], DDI_CMD_SET_DEBUG_MODE);
        EXPECT_EQ(m_driver.Records()[0].bytes.size(), 12u);
        EXPECT_EQ(m_driver.Records()[0].Word(8), c.payload);
        DdiCmdBeginScene clear = m_driver.OfType(DDI_CMD_BEGIN_SCENE)[0].As<DdiCmdBeginScene>();
        EXPECT_EQ(clear.clearFlags, c.clearFlags);
        EXPECT_EQ(clear.clearColor, c.clearColor);
    }
}

// The models drawn stay referenced until the flush that ends the sub-frame.
TEST_F(GrDeviceFrameTest, RenderedModelsAreReleasedWithTheSubFrame) {
    CGrModel* model = new CGrModel;
    CGrModel* hidden = new CGrModel;
    HGrModel models[2] = {HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY),
                          HandleCreate(hidden, "HGrModel", GR_MODEL_ACCESS_KEY)};
    IGrModelSetCategory(hidden, 31);
    uint32_t calls = GrPerfGetCounter(GR_COUNTER_RENDER_CALLS, GR_PERIOD_CURRENT);
    uint32_t submitted = GrPerfGetCounter(GR_COUNTER_MODELS_SUBMITTED, GR_PERIOD_CURRENT);
    GrDeviceRenderModels(m_device, 2, models, 0);
    GrDeviceRenderModels(nullptr, 1, models, 0);
    EXPECT_TRUE(m_ptr->InSubFrame());
    EXPECT_EQ(model->m_renderRefCount, 2u);
    EXPECT_EQ(hidden->m_renderRefCount, 1u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_RENDER_CALLS, GR_PERIOD_CURRENT), calls + 2);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_MODELS_SUBMITTED, GR_PERIOD_CURRENT), submitted + 3);
    GrDeviceFlush(m_device);
    EXPECT_EQ(model->m_renderRefCount, 0u);
    EXPECT_EQ(hidden->m_renderRefCount, 0u);
    // And with the end of frame, and with a read-back.
    GrDeviceRenderModels(m_device, 1, models, 0);
    GrDeviceEndFrame(m_device);
    EXPECT_EQ(model->m_renderRefCount, 0u);
    GrDeviceRenderModels(m_device, 1, models, 0);
    uint32_t pixel;
    const uint32_t size[2] = {1, 1};
    GrDeviceReadPixels(m_device, GR_FORMAT_ARGB_8888, size, &pixel);
    EXPECT_EQ(model->m_renderRefCount, 0u);
    EXPECT_FALSE(m_ptr->InSubFrame());
    GrDeviceEndFrame(m_device);
    for (HGrModel h : models)
        HandleClose(h);
}

// Destruction lets go of the models queued for the device and of what it holds.
TEST_F(GrDeviceFrameTest, DestructionReleasesWhatTheDeviceHolds) {
    HGrTexture cursor = GrTextureCreateEmpty(GR_FORMAT_ARGB_8888, {32, 32}, 0, GR_TEXTURE_CURSOR);
    HGrTexture target = GrTextureCreateRenderTarget({16, 16}, true);
    CGrModel* model = new CGrModel;
    HGrModel handle = HandleCreate(model, "HGrModel", GR_MODEL_ACCESS_KEY);
    GrDeviceSetCursor(m_device, cursor, 0, 0);
    GrDeviceSetRenderTarget(m_device, target, false, nullptr);
    GrDeviceRenderModels(m_device, 1, &handle, 0);
    GrDeviceSetDebugMode(m_device, GR_DEBUG_OVERDRAW);
    EXPECT_EQ(IGrDeviceGetCount(), 1u);
    m_driver.Clear();
    HandleClose(m_device);
    m_device = nullptr;
    EXPECT_EQ(m_driver.Types().back(), DDI_CMD_DESTROY_CONTEXT);
    EXPECT_EQ(IGrDeviceGetCount(), 0u);
    EXPECT_FALSE(GrDeviceExists());
    EXPECT_EQ(model->m_renderRefCount, 0u);
    EXPECT_EQ(IGrTextureGet(cursor)->GetRefCount(), 1);
    EXPECT_EQ(IGrTextureGet(target)->GetRefCount(), 1);
    HandleClose(handle);
    HandleClose(cursor);
    HandleClose(target);
}

// Misuse.

namespace {

// Runs a misuse on a fresh device inside a sub-frame (or outside one).
void OnDevice(bool inSubFrame, const std::function<void(HGrDevice)>& misuse) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    if (inSubFrame)
        GrDeviceClear(device, 0, 0);
    misuse(device);
}

}  // namespace

TEST(GrDeviceDeathTest, SynchronousRequestsStopInsideASubFrame) {
    const char* stop = "!ptr->InSubFrame()";
    EXPECT_ASSERT(OnDevice(true, [](HGrDevice d) { GrDeviceGetWindow(d); }), stop);
    EXPECT_ASSERT(OnDevice(true, [](HGrDevice d) { GrDeviceImeCommand(d, 1, 0, 0); }), stop);
    EXPECT_ASSERT(OnDevice(true, [](HGrDevice d) { GrDeviceSetCursor(d, nullptr, 0, 0); }), stop);
    EXPECT_ASSERT(OnDevice(true, [](HGrDevice d) { GrDeviceValidate(d); }), stop);
    EXPECT_ASSERT(OnDevice(true, [](HGrDevice d) { GrDeviceSetRenderTarget(d, nullptr, true, nullptr); }), stop);
    EXPECT_ASSERT(OnDevice(true,
                           [](HGrDevice d) { GrDeviceCopyBackBuffer(d, GrTextureCreateRenderTarget({4, 4}, 0)); }),
                  stop);
}

TEST(GrDeviceDeathTest, BadArgumentsStop) {
    struct Case {
        GrViewport viewport;
        const char* stop;
    } viewports[] = {
        {{-0.1f, 0, 1, 1}, "viewport.x0 >= 0"},       {{0, -0.1f, 1, 1}, "viewport.y0 >= 0"},
        {{0.5f, 0, 0.4f, 1}, "viewport.x1 >= viewport.x0"}, {{0, 0.5f, 1, 0.4f}, "viewport.y1 >= viewport.y0"},
        {{0, 0, 1.1f, 1}, "viewport.x1 <= 1"},        {{0, 0, 1, 1.1f}, "viewport.y1 <= 1"},
    };
    for (const Case& c : viewports)
        EXPECT_ASSERT(OnDevice(false, [&](HGrDevice d) { GrDeviceSetViewport(d, c.viewport); }), c.stop);
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceSetDebugMode(d, GR_DEBUGS); }), "debugMode < GR_DEBUGS");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceSetRenderTarget(d, nullptr, false, nullptr); }),
                  "texture || useDepthBuffer");
    EXPECT_ASSERT(OnDevice(false,
                           [](HGrDevice d) {
                               HGrTexture t = GrTextureCreateRenderTarget({4, 4}, 0);
                               GrDeviceSetRenderTarget(d, t, false, t);
                           }),
                  "!depthTexture || useDepthBuffer");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceCopyBackBuffer(d, nullptr); }), "texturePtr");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceSetTitle(d, nullptr); }), "title");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceSetMode(d, GR_MODES); }), "mode < GR_MODES");
    // No mode is set until the driver sets one.
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceGetMetric(d, 0); }), "mode < GR_MODES");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceGetMetric(d, GR_METRICS); }), "metric < GR_METRICS");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceSetModeMetric(d, GR_MODES, 0, 0); }), "mode < GR_MODES");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceSetModeMetric(d, 0, GR_METRICS, 0); }),
                  "metric < GR_METRICS");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceSetModeMetric(d, 0, GR_METRIC_TEXTURE_MAX_CX, 0); }),
                  "metric != GR_METRIC_TEXTURE_MAX_CX");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { GrDeviceSetModeMetric(d, 0, GR_METRIC_TEXTURE_MAX_CY, 0); }),
                  "metric != GR_METRIC_TEXTURE_MAX_CY");
    EXPECT_ASSERT(OnDevice(false, [](HGrDevice d) { IGrDeviceSetMetric(IGrDeviceGet(d)->m_id, 3, 0, 0, false); }),
                  "mode < GR_MODES");
    EXPECT_ASSERT(OnDevice(false,
                           [](HGrDevice d) {
                               uint32_t value;
                               IGrDeviceGetMetric(IGrDeviceGet(d)->m_id, 0, &value);
                           }),
                  "mode < GR_MODES");
}

TEST(GrDeviceDeathTest, AHandleOfAnotherKindStops) {
    // A device handle that holds some other id object.
    EXPECT_ASSERT(GrDeviceGetInterface(HandleCreate(new CGrModel, "HGrDevice", GR_DEVICE_ACCESS_KEY)),
                  "ptr->m_type == type");
    EXPECT_ASSERT(GrDeviceEndFrame(nullptr), "ptr");
    EXPECT_ASSERT(GrDeviceClear(nullptr, 0, 0), "ptr");
}
