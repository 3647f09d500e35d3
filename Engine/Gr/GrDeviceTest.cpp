#include "Engine/Gr/GrDevice.h"

#include "Engine/Gr/Img/ImgFmt.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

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
        {"only the null driver answers", {{}, {}, {}}, GR_INTERFACE_DX9},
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
