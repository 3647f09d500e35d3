#include "Engine/Gr/Gles3/GlEntry.h"

#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/Gles3/GlDevice.h"
#include "Engine/Gr/Window/Linux/Win32Window.h"
#include "Engine/Gr/Gles3/GlTestSupport.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <thread>

namespace {

class GlEntryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { GlTestUseOffscreen(); }
    void SetUp() override { ASSERT_TRUE(OsSdlAcquire()); }
    void TearDown() override {
        IGrIdShutdown();
        OsSdlRelease();
    }
};

// Records appended one after another, as a queue holds them.
struct Stream {
    std::vector<uint8_t> bytes;
    template <class T>
    void Add(const T& record) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&record);
        bytes.insert(bytes.end(), p, p + sizeof(T));
    }
    uint32_t Run(uint32_t deviceId) { return GlDdiEntry(deviceId, (uint32_t)bytes.size(), bytes.data()); }
};

DdiCmdProbeAdapter Probe(uint32_t* flags) {
    DdiCmdProbeAdapter probe = {};
    probe.hdr = {sizeof(probe), DDI_CMD_PROBE_ADAPTER};
    probe.compatFlags = flags;
    return probe;
}

}  // namespace

TEST_F(GlEntryTest, AnEmptyBufferAnswersZeroAndTouchesNothing) {
    EXPECT_EQ(GlDdiEntry(3, 0, nullptr), DDI_RESULT_OK);
    EXPECT_EQ(GlEntryGetContext(3), nullptr);
}

// The probe writes only the compatibility word, and an empty table leaves the driver free.
TEST_F(GlEntryTest, TheProbeWritesTheCapabilityWordAndUnbinds) {
    uint32_t flags = 0;
    uint32_t memory = 77;
    DdiCmdProbeAdapter probe = Probe(&flags);
    probe.videoMemory = &memory;
    Stream s;
    s.Add(probe);
    EXPECT_EQ(s.Run(4), DDI_RESULT_OK);
    EXPECT_EQ(flags, GL_CAPS_WORD);
    EXPECT_EQ(flags & 0x80000, 0u);
    EXPECT_EQ(memory, 77u);
    EXPECT_EQ(GlEntryGetContextCount(), 0u);
    EXPECT_FALSE(GlEntryIsBound());
    Stream nulls;
    nulls.Add(Probe(nullptr));
    EXPECT_EQ(nulls.Run(0), DDI_RESULT_OK);
}

// The last record's result leaves, after every record ran.
TEST_F(GlEntryTest, CommandsWithoutAHandlerAnswerNineAndLog) {
    const uint32_t types[] = {DDI_CMD_COPY_BACK_BUFFER, DDI_CMD_DISABLE_CAPS, DDI_CMD_GET_ADAPTER_TEXT, DDI_CMD_IME,
                              19, DDI_CMD_BATCH_SHADER, 31, 35, 200};
    for (uint32_t type : types) {
        GlTestLog log;
        uint32_t flags = 0;
        Stream s;
        s.Add(Probe(&flags));
        s.Add(DdiCmd{sizeof(DdiCmd) + 8, type});
        s.Add(uint64_t{0});
        EXPECT_EQ(s.Run(0), DDI_RESULT_NOT_IMPLEMENTED) << type;
        EXPECT_EQ(flags, GL_CAPS_WORD);
        EXPECT_EQ(log.Count("GlES DDI command not implemented: " + std::to_string(type)), 1u) << type;
    }
    Stream last;
    last.Add(DdiCmd{sizeof(DdiCmd), DDI_CMD_COPY_BACK_BUFFER});
    last.Add(Probe(nullptr));
    EXPECT_EQ(last.Run(0), DDI_RESULT_OK);
}

TEST_F(GlEntryTest, TheModeListIsEmpty) {
    DdiCmdEnumModes modes = {};
    modes.hdr = {sizeof(modes), DDI_CMD_ENUM_MODES};
    Stream s;
    s.Add(modes);
    EXPECT_EQ(s.Run(0), DDI_RESULT_NO_MORE);
    // The mode list binds the thread and keeps it: a probe with the table empty frees it.
    EXPECT_TRUE(GlEntryIsBound());
    Stream probe;
    probe.Add(Probe(nullptr));
    probe.Run(0);
    EXPECT_FALSE(GlEntryIsBound());
}

// A device whose context cannot be had is refused with 5, and so is its destruction; a
// later device on the same interface works.
TEST_F(GlEntryTest, WithoutTheLibraryTheDeviceIsRefusedAndTheProgramGoesOn) {
    GlTestLog log;
    GlBindSetSoname(GL_BIND_EGL, "libEGL-absent.so.1");
    EXPECT_EQ(GrDeviceCreate(GR_INTERFACE_GLES, 0, nullptr), nullptr);
    EXPECT_EQ(log.Count("ANGLE initialization exception caught"), 2u);  // creation, destruction
    EXPECT_EQ(GlEglGetRefCount(), 0u);
    EXPECT_EQ(GlEntryGetContextCount(), 0u);
    EXPECT_FALSE(GlEntryIsBound());
    uint32_t reset[2] = {sizeof(DdiCmd), DDI_CMD_RESET};
    EXPECT_EQ(GlDdiEntry(0, sizeof(reset), reset), DDI_RESULT_NO_LIBRARY);
    GlDdiEntry(0, 0, nullptr);
    GlBindSetSoname(GL_BIND_EGL, GL_BIND_SONAME_EGL);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_GLES, 0, nullptr);
    ASSERT_NE(device, nullptr);
    HandleClose(device);
    EXPECT_EQ(GlEglGetRefCount(), 0u);
    Stream probe;
    probe.Add(Probe(nullptr));
    probe.Run(0);
}

// Creation refuses another adapter before making a window; the destruction that follows
// drops the display reference and frees the context.
TEST_F(GlEntryTest, AnotherAdapterIsRefusedWithoutAWindow) {
    unsigned shown = Win32WindowGetShownCount();
    EXPECT_EQ(GrDeviceCreate(GR_INTERFACE_GLES, 1, nullptr), nullptr);
    EXPECT_EQ(Win32WindowGetShownCount(), shown);
    EXPECT_EQ(GlEglGetRefCount(), 0u);
    EXPECT_EQ(GlEntryGetContextCount(), 0u);
    EXPECT_FALSE(GlEntryIsBound());
}

// A batch is consumed whole; its items never reach the top level.
TEST_F(GlEntryTest, ADrawBatchIsConsumedWhole) {
    HGrDevice device = GlTestCreateDevice(32, 32);
    ASSERT_NE(device, nullptr);
    ASSERT_TRUE(GrDeviceValidate(device));
    uint32_t id = GlTestDeviceId(device);
    DdiCmdBatchMaterial material = {{sizeof(material), DDI_CMD_BATCH_MATERIAL}, 1, 0.0f};
    DdiCmdDrawBatch batch = {{sizeof(batch), DDI_CMD_DRAW_BATCH}, 0, (uint32_t)(sizeof(batch) + sizeof(material))};
    DdiCmdFreeId freeGraph = {{sizeof(freeGraph), DDI_CMD_FREE_ID}, DDI_ID_PERF_GRAPH, 5};
    Stream s;
    s.Add(batch);
    s.Add(material);
    s.Add(freeGraph);
    EXPECT_EQ(s.Run(id), DDI_RESULT_OK);
    DdiCmdSetLight light = {};
    light.hdr = {sizeof(light), DDI_CMD_SET_LIGHT};
    light.slot = 31;
    light.lightType = 1;
    light.range = 64.0f;
    light.color[0] = 0.5f;
    Stream l;
    l.Add(light);
    EXPECT_EQ(l.Run(id), DDI_RESULT_OK);
    GlContext* context = GlEntryGetContext(id);
    EXPECT_EQ(context->lights[31].type, 1u);
    EXPECT_FLOAT_EQ(context->lights[31].inverseRange, 0.5f);
    EXPECT_FLOAT_EQ(context->lights[31].color[0], 0.5f);
    HandleClose(device);
}

static void RunOne(uint32_t deviceId, uint32_t type, uint32_t word2 = 0, uint32_t word3 = 0) {
    uint32_t record[4] = {sizeof(record), type, word2, word3};
    GlDdiEntry(deviceId, sizeof(record), record);
}

static void SecondThread() {
    RunOne(0, DDI_CMD_ENUM_MODES);
    std::thread other([] { RunOne(0, DDI_CMD_ENUM_MODES); });
    other.join();
}

static void FreeOfAnotherKind() {
    OsSdlAcquire();
    HGrDevice device = GlTestCreateDevice(16, 16);
    RunOne(GlTestDeviceId(device), DDI_CMD_FREE_ID, DDI_ID_MATERIAL, 1);
}

TEST(GlEntryDeathTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    GlTestUseOffscreen();
    EXPECT_ASSERT(RunOne(0, DDI_CMD_BATCH_SUBMODEL), "Encountered draw command outside of draw batch");
    EXPECT_ASSERT(SecondThread(), "s_threadId == threadId");
    EXPECT_ASSERT(FreeOfAnotherKind(), "No valid case for switch variable 'cmd.type'");
}
