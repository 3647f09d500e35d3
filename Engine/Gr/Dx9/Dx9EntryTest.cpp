#include "Engine/Gr/Dx9/Dx9Entry.h"

#include "Base/Os/Linux/OsUtil.h"
#include "Engine/Gr/Dx9/Dx9Bind.h"
#include "Engine/Gr/Dx9/Dx9Context.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDdiServices.h"
#include "Engine/Gr/GrDevice.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <string.h>
#include <thread>
#include <vector>

// These run without the stand-in: Direct3D cannot be loaded, so a context is made without a
// window or device, which is all the walk, the table and the thread binding need.

namespace {

// A buffer of records as a queue holds them.
class Buffer {
public:
    template <class T>
    T& Add(T record) {
        size_t at = m_bytes.size();
        m_bytes.resize(at + sizeof(T));
        memcpy(m_bytes.data() + at, &record, sizeof(T));
        return *reinterpret_cast<T*>(m_bytes.data() + at);
    }
    void Header(uint32_t type, uint32_t size = sizeof(DdiCmd)) {
        size_t at = m_bytes.size();
        m_bytes.resize(at + size);
        DdiCmd hdr = {size, type};
        memcpy(m_bytes.data() + at, &hdr, sizeof(hdr));
    }
    uint32_t Send(uint32_t deviceId) const {
        return Dx9DdiEntry(deviceId, (uint32_t)m_bytes.size(), m_bytes.data());
    }
    std::vector<uint8_t> m_bytes;
};

DdiCmdCreateContext Create(uint32_t adapter = 0) {
    return {{sizeof(DdiCmdCreateContext), DDI_CMD_CREATE_CONTEXT}, adapter, IGrDdiServicesGet()};
}

DdiCmdFreeId FreeId(uint32_t kind, uint32_t id = 1) {
    return {{sizeof(DdiCmdFreeId), DDI_CMD_FREE_ID}, kind, id};
}

DdiCmdValidateMaterial Validate() {
    return {{sizeof(DdiCmdValidateMaterial), DDI_CMD_VALIDATE_MATERIAL}, 1};
}

uint32_t Probe() {
    uint32_t flags = 0;
    DdiCmdProbeAdapter probe = {{sizeof(probe), DDI_CMD_PROBE_ADAPTER}, 0, 0, nullptr, &flags, nullptr};
    return Dx9DdiEntry(0, sizeof(probe), &probe);
}

uint32_t SendOne(uint32_t deviceId, uint32_t type) {
    DdiCmd hdr = {sizeof(DdiCmd), type};
    return Dx9DdiEntry(deviceId, sizeof(hdr), &hdr);
}

class Dx9EntryTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(Dx9EntryIsBound()); }
    void TearDown() override {
        for (uint32_t id = 0; id < Dx9EntryGetContextCount(); ++id)
            if (Dx9EntryGetContext(id))
                SendOne(id, DDI_CMD_DESTROY_CONTEXT);
        // A probe trims what the calls grew and frees the thread.
        Probe();
        EXPECT_EQ(Dx9EntryGetContextCount(), 0u);
        EXPECT_FALSE(Dx9EntryIsBound());
        Dx9BindShutdown();
        IGrDeviceForgetChoice();
    }
};

}  // namespace

TEST_F(Dx9EntryTest, AnEmptyBufferBindsTheThreadAndGrowsTheTable) {
    EXPECT_EQ(Dx9DdiEntry(5, 0, nullptr), DDI_RESULT_OK);
    EXPECT_TRUE(Dx9EntryIsBound());
    EXPECT_EQ(Dx9EntryGetContextCount(), 6u);
    EXPECT_EQ(Dx9EntryGetContext(5), nullptr);
}

TEST_F(Dx9EntryTest, WithoutTheLibraryTheProbeAnswersNoLibraryAndLeavesNothingBound) {
    EXPECT_EQ(Probe(), DDI_RESULT_NO_LIBRARY);
    EXPECT_EQ(Dx9EntryGetContextCount(), 0u);
    EXPECT_FALSE(Dx9EntryIsBound());
    // The context is still stored, so that the destroy that follows finds it.
    Buffer create;
    create.Add(Create());
    EXPECT_EQ(create.Send(2), DDI_RESULT_NO_LIBRARY);
    ASSERT_NE(Dx9EntryGetContext(2), nullptr);
    EXPECT_EQ(Dx9EntryGetContext(2)->devIndex, 2u);
    EXPECT_EQ(Dx9EntryGetContext(2)->devMode, (uint32_t)GR_MODE_HIDDEN);
}

TEST_F(Dx9EntryTest, WithoutTheLibraryACommandWithoutContextAnswersNoLibrary) {
    EXPECT_EQ(SendOne(3, DDI_CMD_RESET), DDI_RESULT_NO_LIBRARY);
    EXPECT_EQ(Dx9EntryGetContextCount(), 0u);
    EXPECT_FALSE(Dx9EntryIsBound());
}

TEST_F(Dx9EntryTest, InterfaceChoiceTakesOpenGlEsWhenDirect3DIsMissing) {
    CGrDdiRecorder gles(GR_INTERFACE_GLES);
    EXPECT_EQ(GrDeviceChooseInterface(), GR_INTERFACE_GLES);
    EXPECT_EQ(gles.Types(), std::vector<uint32_t>{DDI_CMD_PROBE_ADAPTER});
    EXPECT_FALSE(Dx9EntryIsBound());
}

// The result of a buffer is the last record's; lost and skipped count as success.
TEST_F(Dx9EntryTest, TheLastRecordGivesTheResult) {
    Buffer create;
    create.Add(Create());
    create.Send(1);
    struct Case {
        const char* name;
        std::vector<uint32_t> records;  // types; 0x100 | kind for a free
        uint32_t result;
    } cases[] = {
        {"ends with an unused type", {0x100 | DDI_ID_SHADER, 19}, DDI_RESULT_NOT_IMPLEMENTED},
        {"success after a failure", {DDI_CMD_VALIDATE_MATERIAL, 0x100 | DDI_ID_TEXTURE}, DDI_RESULT_OK},
        {"ends with a failure", {0x100 | DDI_ID_GEOSET, DDI_CMD_VALIDATE_MATERIAL}, DDI_RESULT_NO_DEVICE},
        {"type 31", {31}, DDI_RESULT_NOT_IMPLEMENTED},
        {"above the last type", {35}, DDI_RESULT_NOT_IMPLEMENTED},
        {"shader item at the top", {DDI_CMD_BATCH_SHADER, 0x100 | DDI_ID_PERF_GRAPH}, DDI_RESULT_OK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Buffer buffer;
        for (uint32_t type : c.records) {
            if (type & 0x100)
                buffer.Add(FreeId(type & 0xFF));
            else if (type == DDI_CMD_VALIDATE_MATERIAL)
                buffer.Add(Validate());
            else
                buffer.Header(type, 12);
        }
        EXPECT_EQ(buffer.Send(1), c.result);
    }
}

// Records after a creation or a destruction in the same buffer see the context as it now is.
TEST_F(Dx9EntryTest, EachRecordSeesTheContextAsTheBufferLeftIt) {
    Buffer created;
    created.Add(Create());
    created.Add(Validate());
    EXPECT_EQ(created.Send(2), DDI_RESULT_NO_DEVICE);  // the new context, without a device
    ASSERT_NE(Dx9EntryGetContext(2), nullptr);
    Buffer destroyed;
    destroyed.Header(DDI_CMD_DESTROY_CONTEXT);
    destroyed.Add(Validate());
    EXPECT_EQ(destroyed.Send(2), DDI_RESULT_NO_LIBRARY);  // no context any more
    EXPECT_EQ(Dx9EntryGetContext(2), nullptr);
}

TEST_F(Dx9EntryTest, ADrawBatchIsConsumedWholeAlsoWhenSkipped) {
    Buffer create;
    create.Add(Create());
    create.Send(0);
    Dx9Context* context = Dx9EntryGetContext(0);
    ASSERT_NE(context, nullptr);
    context->inScene = 1;
    for (uint32_t lost = 0; lost < 2; ++lost) {
        SCOPED_TRACE(lost ? "lost" : "needs restore");
        context->devLost = lost;
        context->needsRestore = !lost;
        Buffer buffer;
        constexpr uint32_t BATCH = sizeof(DdiCmdDrawBatch) + sizeof(DdiCmdBatchMaterial) + sizeof(DdiCmdBatchSubmodel);
        buffer.Add(DdiCmdDrawBatch{{sizeof(DdiCmdDrawBatch), DDI_CMD_DRAW_BATCH}, 0, BATCH});
        buffer.Add(DdiCmdBatchMaterial{{sizeof(DdiCmdBatchMaterial), DDI_CMD_BATCH_MATERIAL}, 1, 0});
        buffer.Add(DdiCmdBatchSubmodel{{sizeof(DdiCmdBatchSubmodel), DDI_CMD_BATCH_SUBMODEL}, 1, 0, 1, 1, 0, 0, 0, 0,
                                        nullptr, 0});
        uint32_t advance = 0;
        EXPECT_EQ(Dx9DdiDispatch(0, context, buffer.m_bytes.data(), &advance), DDI_RESULT_OK);
        EXPECT_EQ(advance, BATCH);
        buffer.Header(19);
        // The items would stop the program if they reached the top level.
        EXPECT_EQ(buffer.Send(0), DDI_RESULT_NOT_IMPLEMENTED);
    }
    context->inScene = 0;
    context->devLost = 0;
    context->needsRestore = 0;
}

TEST_F(Dx9EntryTest, DestroyingTheLastContextsTrimsTheTableAndFreesTheThread) {
    Buffer create;
    create.Add(Create());
    create.Send(0);
    create.Send(3);
    EXPECT_EQ(Dx9EntryGetContextCount(), 4u);
    EXPECT_EQ(SendOne(3, DDI_CMD_DESTROY_CONTEXT), DDI_RESULT_OK);
    EXPECT_EQ(Dx9EntryGetContextCount(), 1u);
    EXPECT_TRUE(Dx9EntryIsBound());
    EXPECT_EQ(SendOne(0, DDI_CMD_DESTROY_CONTEXT), DDI_RESULT_OK);
    EXPECT_EQ(Dx9EntryGetContextCount(), 0u);
    EXPECT_FALSE(Dx9EntryIsBound());
    // Another thread may now drive the driver, and leaves it free again.
    uint32_t result = 99;
    std::thread other([&] {
        Dx9DdiEntry(0, 0, nullptr);
        result = Probe();
    });
    other.join();
    EXPECT_EQ(result, DDI_RESULT_NO_LIBRARY);
    EXPECT_FALSE(Dx9EntryIsBound());
}

TEST_F(Dx9EntryTest, PrecisionIsSingleOnlyForTheCall) {
    unsigned before = OsFpuSetPrecision(OS_FPU_PRECISION_DOUBLE);
    Buffer buffer;
    buffer.Header(19);
    buffer.Send(0);
    EXPECT_EQ(OsFpuGetPrecision(), OS_FPU_PRECISION_DOUBLE);
    OsFpuSetPrecision(before);
}

// A record too short to advance ends the walk instead of spinning on it.
TEST_F(Dx9EntryTest, AShortRecordEndsTheWalk) {
    Buffer buffer;
    buffer.Header(19, 8);
    buffer.m_bytes.resize(buffer.m_bytes.size() + 8);  // a zero-size header
    buffer.Header(DDI_CMD_BATCH_MATERIAL, 12);         // never reached
    EXPECT_EQ(buffer.Send(0), DDI_RESULT_NOT_IMPLEMENTED);
}

using Dx9EntryDeathTest = Dx9EntryTest;

TEST_F(Dx9EntryDeathTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    EXPECT_DEATH(SendOne(0, DDI_CMD_BATCH_GEOSET_SUBMODEL),
                 TestAssertPattern("Encountered draw command outside of draw batch"));
    Buffer create;
    create.Add(Create());
    create.Send(0);
    Buffer freeModel;
    freeModel.Add(FreeId(DDI_ID_MODEL));
    EXPECT_DEATH(freeModel.Send(0), TestAssertPattern("No valid case for switch variable 'cmd.type'"));
    EXPECT_DEATH(
        {
            std::thread other([] { Dx9DdiEntry(0, 0, nullptr); });
            other.join();
        },
        TestAssertPattern("s_threadId == threadId"));
}
