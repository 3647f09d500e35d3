#include "Engine/Gr/GrDdi.h"

#include "Engine/Gr/GrDevice.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <memory>

namespace {

class GrDdiTest : public ::testing::Test {
protected:
    void TearDown() override { IGrIdShutdown(); }

    CGrDdiRecorder m_driver{GR_INTERFACE_DX9};
};

void AppendSimple(CGrDevice* device, unsigned queue, uint32_t type, uint32_t value = 0) {
    DdiCmdCheckDevice* cmd = static_cast<DdiCmdCheckDevice*>(GrDeviceQueueAppend(device, queue, sizeof(DdiCmdCheckDevice)));
    cmd->hdr.type = type;
    cmd->pending = value;
}

}  // namespace

TEST_F(GrDdiTest, EmptyFlushCallsNoDriverAndSucceeds) {
    CGrDevice device(GR_INTERFACE_DX9);
    m_driver.SetDefaultResult(DDI_RESULT_FAILED);
    EXPECT_TRUE(GrDeviceFlushQueues(&device));
    EXPECT_TRUE(GrDeviceFlushQueues(&device));
    EXPECT_TRUE(m_driver.m_calls.empty());
    EXPECT_EQ(device.m_queueFlushing, GR_QUEUES);
}

TEST_F(GrDdiTest, QueuesReachTheDriverInOrderAndKeepTheirStorage) {
    CGrDevice device(GR_INTERFACE_DX9);
    AppendSimple(&device, 2, DDI_CMD_PRESENT, 1);
    AppendSimple(&device, 1, DDI_CMD_SET_DEBUG_MODE, 2);
    AppendSimple(&device, 2, DDI_CMD_CHECK_DEVICE, 3);
    AppendSimple(&device, 0, DDI_CMD_FREE_ID, 4);
    unsigned capacity = device.m_queues[2].Capacity();
    EXPECT_TRUE(GrDeviceFlushQueues(&device));

    ASSERT_EQ(m_driver.m_calls.size(), 3u);
    EXPECT_EQ(m_driver.m_calls[0].records.size(), 1u);
    EXPECT_EQ(m_driver.m_calls[2].bytes, 24u);
    EXPECT_EQ(m_driver.Types(),
              (std::vector<uint32_t>{DDI_CMD_FREE_ID, DDI_CMD_SET_DEBUG_MODE, DDI_CMD_PRESENT, DDI_CMD_CHECK_DEVICE}));
    for (const GrDdiCall& call : m_driver.m_calls)
        EXPECT_EQ(call.deviceId, device.m_id);
    for (const TArray<uint8_t>& queue : device.m_queues)
        EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(device.m_queues[2].Capacity(), capacity);
}

// A command aimed at the queue being handed over goes to the next queue: from queue 0 or 1
// it still runs in this flush, from queue 2 it waits in queue 0 for the next one.
TEST_F(GrDdiTest, AppendsDuringAHandOverGoToTheNextQueue) {
    struct Case {
        unsigned flushing;    // queue whose hand-over appends
        unsigned aimedAt;
        unsigned landsIn;
        bool sameFlush;
    } cases[] = {
        {0, 0, 1, true},  {1, 1, 2, true},  {2, 2, 0, false},
        {0, 2, 2, true},  {0, 1, 1, true},  {1, 0, 0, false},
        {2, 1, 1, false}, {1, 2, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "flushing " << c.flushing << " aimed at " << c.aimedAt);
        CGrDevice device(GR_INTERFACE_DX9);
        m_driver.Clear();
        unsigned landed = GR_QUEUES;
        m_driver.m_onRecord = [&](uint32_t, const GrDdiRecord& record) {
            if (record.type != DDI_CMD_IME)
                return;
            unsigned before[GR_QUEUES];
            for (unsigned q = 0; q < GR_QUEUES; ++q)
                before[q] = device.m_queues[q].Count();
            AppendSimple(&device, c.aimedAt, DDI_CMD_CHECK_DEVICE, 77);
            for (unsigned q = 0; q < GR_QUEUES; ++q)
                if (device.m_queues[q].Count() != before[q])
                    landed = q;
        };
        AppendSimple(&device, c.flushing, DDI_CMD_IME);
        EXPECT_TRUE(GrDeviceFlushQueues(&device));
        EXPECT_EQ(landed, c.landsIn);
        std::vector<uint32_t> first = m_driver.Types();
        m_driver.m_onRecord = nullptr;
        m_driver.Clear();
        EXPECT_TRUE(GrDeviceFlushQueues(&device));
        std::vector<uint32_t> second = m_driver.Types();
        if (c.sameFlush) {
            EXPECT_EQ(first, (std::vector<uint32_t>{DDI_CMD_IME, DDI_CMD_CHECK_DEVICE}));
            EXPECT_TRUE(second.empty());
        } else {
            EXPECT_EQ(first, (std::vector<uint32_t>{DDI_CMD_IME}));
            EXPECT_EQ(second, (std::vector<uint32_t>{DDI_CMD_CHECK_DEVICE}));
        }
        m_driver.m_onRecord = nullptr;
    }
    m_driver.Clear();
}

// Only the last queue that held bytes decides; lost and skipped count as done.
TEST_F(GrDdiTest, FlushResultIsTheLastNonEmptyQueues) {
    struct Case {
        bool filled[GR_QUEUES];
        uint32_t result[GR_QUEUES];
        bool accepted;
    } cases[] = {
        {{true, false, true}, {DDI_RESULT_OK, 0, DDI_RESULT_FAILED}, false},
        {{true, false, true}, {DDI_RESULT_FAILED, 0, DDI_RESULT_OK}, true},
        {{true, false, false}, {DDI_RESULT_NO_DEVICE, 0, 0}, false},
        {{false, true, false}, {0, DDI_RESULT_DEVICE_LOST, 0}, true},
        {{false, false, true}, {0, 0, DDI_RESULT_SKIPPED}, true},
        {{true, true, false}, {DDI_RESULT_OK, DDI_RESULT_UNAVAILABLE, 0}, false},
    };
    uint32_t types[GR_QUEUES] = {DDI_CMD_FREE_ID, DDI_CMD_UPDATE_TEXTURE, DDI_CMD_PRESENT};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        const Case& c = cases[i];
        CGrDevice device(GR_INTERFACE_DX9);
        for (unsigned q = 0; q < GR_QUEUES; ++q)
            if (c.filled[q]) {
                AppendSimple(&device, q, types[q]);
                m_driver.Script(types[q], c.result[q]);
            }
        EXPECT_EQ(GrDeviceFlushQueues(&device), c.accepted);
    }
}

// Pointer-carrying records are larger than their 32-bit layouts and may sit at any 4-byte
// offset; they come out whole.
TEST_F(GrDdiTest, PointerRecordsSurviveTheQueueAtFullWidth) {
    CGrDevice device(GR_INTERFACE_DX9);
    static_assert(sizeof(void*) == 8);
    static_assert(sizeof(DdiCmdCreateContext) == 24 && sizeof(DdiCmdBatchSubmodel) == 56);
    static const float values[2] = {1.5f, 2.5f};
    uint32_t out = 0;
    AppendSimple(&device, 2, DDI_CMD_PRESENT);  // 12 bytes: what follows is only 4-aligned
    DdiCmdPerfGraph graph = {{sizeof(graph), DDI_CMD_PERF_GRAPH}, 6, values};
    GrDeviceQueueAppendCopy(&device, 2, &graph, sizeof(graph));
    DdiCmdEnumModes modes = {{sizeof(modes), DDI_CMD_ENUM_MODES}, 1, 2, &out, &out, nullptr, &out};
    GrDeviceQueueAppendCopy(&device, 2, &modes, sizeof(modes));
    EXPECT_TRUE(GrDeviceFlushQueues(&device));

    std::vector<GrDdiRecord> records = m_driver.Records();
    ASSERT_EQ(records.size(), 3u);
    DdiCmdPerfGraph readGraph = records[1].As<DdiCmdPerfGraph>();
    EXPECT_EQ(readGraph.hdr.size, sizeof(DdiCmdPerfGraph));
    EXPECT_EQ(readGraph.graphId, 6u);
    EXPECT_EQ(readGraph.values, values);
    DdiCmdEnumModes readModes = records[2].As<DdiCmdEnumModes>();
    EXPECT_EQ(readModes.hdr.size, sizeof(DdiCmdEnumModes));
    EXPECT_EQ(readModes.mode, 2u);
    EXPECT_EQ(readModes.width, &out);
    EXPECT_EQ(readModes.colorBits, nullptr);
    EXPECT_EQ(readModes.refreshRate, &out);
}

TEST_F(GrDdiTest, ByIdAppendsReachThatDevice) {
    CGrDevice first(GR_INTERFACE_DX9), second(GR_INTERFACE_DX9);
    static_cast<DdiCmd*>(GrDeviceAllocCommand(second.m_id, 2, 8))->type = DDI_CMD_RESET;
    EXPECT_EQ(second.m_queues[2].Count(), 8u);
    EXPECT_EQ(first.m_queues[2].Count(), 0u);
}

TEST_F(GrDdiTest, DestructionSendsDestroyContext) {
    uint32_t id;
    {
        CGrDevice device(GR_INTERFACE_DX9);
        id = device.m_id;
        AppendSimple(&device, 2, DDI_CMD_PRESENT);
    }
    ASSERT_EQ(m_driver.m_calls.size(), 1u);
    EXPECT_EQ(m_driver.m_calls[0].deviceId, id);
    EXPECT_EQ(m_driver.Types(), (std::vector<uint32_t>{DDI_CMD_PRESENT, DDI_CMD_DESTROY_CONTEXT}));
}

TEST(GrDdiDriverTest, EntriesByInterface) {
    DdiCmd reset = {sizeof(DdiCmd), DDI_CMD_RESET};
    struct Case {
        uint32_t interfaceId;
        uint32_t result;
    } cases[] = {
        {GR_INTERFACE_DX9, DDI_RESULT_NO_LIBRARY},
        {GR_INTERFACE_GLES, DDI_RESULT_NO_LIBRARY},
        {GR_INTERFACE_NULL, DDI_RESULT_UNAVAILABLE},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GrDeviceCallDriver(c.interfaceId, 0, sizeof(reset), &reset), c.result) << c.interfaceId;
    EXPECT_EQ(NullDdiEntry(1, 0, nullptr), DDI_RESULT_UNAVAILABLE);
}

TEST(GrDdiDriverTest, NullDriverRefusesEveryFlush) {
    {
        CGrDevice device(GR_INTERFACE_NULL);
        AppendSimple(&device, 2, DDI_CMD_PRESENT);
        EXPECT_FALSE(GrDeviceFlushQueues(&device));
    }
    IGrIdShutdown();
}

static void CallInterface(uint32_t interfaceId) {
    DdiCmd reset = {sizeof(DdiCmd), DDI_CMD_RESET};
    GrDeviceCallDriver(interfaceId, 0, sizeof(reset), &reset);
}

static void AllocOnQueue3() {
    CGrDevice device(GR_INTERFACE_NULL);
    GrDeviceAllocCommand(device.m_id, 3, 8);
}

static void AppendOnQueue3() {
    CGrDevice device(GR_INTERFACE_NULL);
    GrDeviceQueueAppend(&device, 3, 8);
}

static void NestedFlush() {
    CGrDdiRecorder driver(GR_INTERFACE_GLES);
    CGrDevice device(GR_INTERFACE_GLES);
    driver.m_onRecord = [&](uint32_t, const GrDdiRecord&) { GrDeviceFlushQueues(&device); };
    AppendSimple(&device, 2, DDI_CMD_PRESENT);
    GrDeviceFlushQueues(&device);
}

static void AllocOnFreeDevice() {
    uint32_t id;
    {
        CGrDevice device(GR_INTERFACE_NULL);
        id = device.m_id;
        CGrDevice keep(GR_INTERFACE_NULL);
    }
    CGrDevice later(GR_INTERFACE_NULL);  // takes the most recently freed id
    GrDeviceAllocCommand(id == later.m_id ? id + 1 : id, 2, 8);
}

TEST(GrDdiDeathTest, MisuseStops) {
    EXPECT_ASSERT(CallInterface(0), "No valid case for switch variable 'interfaceId'");
    EXPECT_ASSERT(CallInterface(4), "No valid case for switch variable 'interfaceId'");
    EXPECT_ASSERT(AllocOnQueue3(), "type < GR_QUEUES");
    EXPECT_ASSERT(AppendOnQueue3(), "type < GR_QUEUES");
    EXPECT_ASSERT(NestedFlush(), "m_queueFlushing == GR_QUEUES");
    EXPECT_ASSERT(AllocOnFreeDevice(), "!index || m_refArray[index]");
}
