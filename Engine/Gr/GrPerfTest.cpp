#include "Engine/Gr/GrPerf.h"

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Tests/Support/GrDdiRecorder.h"
#include "Tests/Support/TestSupport.h"

#include <string>
#include <vector>

namespace {

// 2024-01-01 00:00 UTC.
constexpr uint64_t FILE_TIME_2024 = (1704067200ull + 11644473600ull) * 10000000ull;

// The counters run on a context clock the test advances by hand.
class GrPerfTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(FILE_TIME_2024, 1000);
        IGrPerfShutdown();
    }
    void TearDown() override {
        IGrPerfShutdown();
        IGrDeviceForgetChoice();
        IGrIdShutdown();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // One frame: draws counted during it, then time passes and the frame ends.
    void Frame(uint32_t draws, uint32_t ms) {
        IGrPerfAddCounter(GR_COUNTER_DRAW_CALLS, draws);
        TimeAdvance(ms);
        GrPerfFrameEnd();
    }
    uint32_t Draws(uint32_t period) { return GrPerfGetCounter(GR_COUNTER_DRAW_CALLS, period); }

    PropContext* m_context = nullptr;
};

}  // namespace

TEST_F(GrPerfTest, BeforeAnyFrameOnlyTheRunningCountMoves) {
    IGrPerfAddCounter(GR_COUNTER_DRAW_CALLS, 7);
    EXPECT_EQ(Draws(GR_PERIOD_AVERAGE), 0u);  // no frame to average over
    EXPECT_EQ(Draws(GR_PERIOD_CURRENT), 7u);
    EXPECT_EQ(Draws(GR_PERIOD_LAST_FRAME), 0u);  // the start-up record is the only one
    EXPECT_EQ(Draws(GR_PERIOD_WINDOW), 0u);
    EXPECT_EQ(Draws(GR_PERIOD_TOTAL), 0u);
    EXPECT_EQ(IGrPerfGetRecordCount(), 1u);
}

TEST_F(GrPerfTest, PeriodsOverTheFramesSoFar) {
    // Right after start-up the average divides by the frames recorded so far, rounded.
    Frame(10, 16);
    EXPECT_EQ(Draws(GR_PERIOD_AVERAGE), 10u);
    EXPECT_EQ(Draws(GR_PERIOD_LAST_FRAME), 10u);
    Frame(1, 16);
    EXPECT_EQ(Draws(GR_PERIOD_AVERAGE), 6u);  // (11 + 1) / 2
    Frame(0, 16);
    EXPECT_EQ(Draws(GR_PERIOD_AVERAGE), 4u);  // (11 + 1) / 3
    EXPECT_EQ(Draws(GR_PERIOD_LAST_FRAME), 0u);
    EXPECT_EQ(Draws(GR_PERIOD_WINDOW), 11u);
    EXPECT_EQ(Draws(GR_PERIOD_TOTAL), 11u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_TOTAL), 3u);
    IGrPerfAddCounter(GR_COUNTER_DRAW_CALLS, 5);
    EXPECT_EQ(Draws(GR_PERIOD_CURRENT), 5u);
    EXPECT_EQ(Draws(GR_PERIOD_TOTAL), 11u);
}

TEST_F(GrPerfTest, AtSixtyFramesASecondTheWindowHoldsTheLastSecond) {
    // 1000 / 60 ms a frame, as a paced context clock gives it: 17, 17, 16, ...
    static const uint32_t STEPS[3] = {17, 17, 16};
    for (unsigned frame = 0; frame < 240; ++frame) {
        Frame(2, STEPS[frame % 3]);
        if (frame < 60)
            continue;
        // The records of the last second plus the newest one at least a second old: the
        // 60 frames ending within the second and the record that began it.
        ASSERT_EQ(IGrPerfGetRecordCount(), 61u) << "frame " << frame;
        ASSERT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_WINDOW), 60u);
        ASSERT_EQ(Draws(GR_PERIOD_AVERAGE), 2u);
        ASSERT_EQ(Draws(GR_PERIOD_WINDOW), 120u);
    }
    // A pause longer than the window leaves the record just over a second old as the oldest.
    Frame(2, 1500);
    EXPECT_EQ(IGrPerfGetRecordCount(), 2u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_FRAMES, GR_PERIOD_WINDOW), 1u);
    EXPECT_EQ(Draws(GR_PERIOD_AVERAGE), 2u);
}

TEST_F(GrPerfTest, CountersWrapAsUnsigned) {
    IGrPerfAddCounter(GR_COUNTER_VIDMEM_TOTAL, 0xFFFFFFF0u);
    TimeAdvance(10);
    GrPerfFrameEnd();
    IGrPerfAddCounter(GR_COUNTER_VIDMEM_TOTAL, 0x20);
    TimeAdvance(10);
    GrPerfFrameEnd();
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_VIDMEM_TOTAL, GR_PERIOD_LAST_FRAME), 0x20u);
    EXPECT_EQ(GrPerfGetCounter(GR_COUNTER_VIDMEM_TOTAL, GR_PERIOD_TOTAL), 0x10u);
}

TEST_F(GrPerfTest, OnlyDriverCountersTakeDriverAdditions) {
    const uint32_t driverFed[] = {GR_COUNTER_DRAW_CALLS,
                                  GR_COUNTER_MATERIALS,
                                  GR_COUNTER_MATERIAL_PASSES,
                                  GR_COUNTER_VERTICES_HARDWARE_TRANSFORM,
                                  GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM,
                                  GR_COUNTER_VIDMEM_RESOURCES,
                                  GR_COUNTER_VIDMEM_TOTAL};
    for (uint32_t counter : driverFed) {
        EXPECT_EQ(IGrPerfAddCounter(counter, 3), 3u);
        EXPECT_EQ(GrPerfGetCounter(counter, GR_PERIOD_CURRENT), 3u);
    }
    const std::string allowed =
        "(counter == GR_COUNTER_DRAW_CALLS) || (counter == GR_COUNTER_MATERIALS) || "
        "(counter == GR_COUNTER_MATERIAL_PASSES) || (counter == GR_COUNTER_VERTICES_HARDWARE_TRANSFORM) || "
        "(counter == GR_COUNTER_VERTICES_SOFTWARE_TRANSFORM) || (counter == GR_COUNTER_VIDMEM_RESOURCES) || "
        "(counter == GR_COUNTER_VIDMEM_TOTAL)";
    EXPECT_ASSERT(IGrPerfAddCounter(GR_COUNTER_FRAMES, 1), allowed.c_str());
    EXPECT_ASSERT(IGrPerfAddCounter(GR_COUNTER_RENDER_CALLS, 1), allowed.c_str());
    EXPECT_ASSERT(IGrPerfAddCounter(GR_COUNTERS, 1), allowed.c_str());
}

TEST_F(GrPerfTest, BadArgumentsStop) {
    EXPECT_ASSERT(GrPerfGetCounter(GR_COUNTERS, 0), "counter < GR_COUNTERS");
    EXPECT_ASSERT(GrPerfGetCounter(0, GR_PERIODS), "period < GR_PERIODS");
    EXPECT_ASSERT(IGrPerfCount(GR_COUNTERS, 1), "counter < GR_COUNTERS");
    // A frame counted outside the frame end breaks the one-frame step between records.
    IGrPerfCount(GR_COUNTER_FRAMES, 1);
    EXPECT_ASSERT(GrPerfFrameEnd(), "counter[GR_COUNTER_FRAMES] == m_frameList.Tail()->counter[GR_COUNTER_FRAMES] + 1");
}

namespace {

const char16_t* const SERIES[2] = {u"Time", u"Smooth time"};
const uint32_t COLORS[2] = {0xFF4040FF, 0xFFFFFF00};
const float RANGE[2] = {0.0f, 100.0f};
const char16_t* const TOGGLES[3] = {u"a", u"b", u"c"};

struct GraphData {
    const char16_t* title = nullptr;
    uint32_t seriesCount = 99;
    const char16_t* const* seriesNames = nullptr;
    const uint32_t* seriesColors = nullptr;
    float range[2] = {-1, -1};
    uint32_t toggleCount = 99;
    const char16_t* const* toggleNames = nullptr;
    uint32_t toggleMask = 0;
};

GraphData GetData(uint32_t id) {
    GraphData d;
    IGrPerfGraphGetData(id, &d.title, &d.seriesCount, &d.seriesNames, &d.seriesColors, d.range, &d.toggleCount,
                        &d.toggleNames, &d.toggleMask);
    return d;
}

std::u16string Str(const char16_t* s) {
    return s ? std::u16string(s) : std::u16string(u"(null)");
}

}  // namespace

TEST_F(GrPerfTest, AGraphIsSampledThroughTheDriverAndFreedThere) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    CGrDevice* dev = IGrDeviceGet(device);

    std::u16string title = u"Frame Time (ms)";
    HGrPerfGraph graph = GrPerfGraphCreate(title.data(), 2, SERIES, COLORS, RANGE, 3, TOGGLES);
    ASSERT_NE(graph, nullptr);
    title[0] = u'X';  // the graph keeps copies
    uint32_t id = IGrPerfGraphGet(graph)->m_id;

    GraphData d = GetData(id);
    EXPECT_EQ(Str(d.title), u"Frame Time (ms)");
    ASSERT_EQ(d.seriesCount, 2u);
    EXPECT_EQ(Str(d.seriesNames[0]), u"Time");
    EXPECT_EQ(Str(d.seriesNames[1]), u"Smooth time");
    EXPECT_EQ(d.seriesColors[1], 0xFFFFFF00u);
    EXPECT_EQ(d.range[1], 100.0f);
    ASSERT_EQ(d.toggleCount, 3u);
    EXPECT_EQ(Str(d.toggleNames[2]), u"c");
    EXPECT_EQ(d.toggleMask, 0xFFFFFFFFu);
    IGrPerfGraphSetToggleMask(id, 5);
    EXPECT_EQ(GetData(id).toggleMask, 5u);

    // The driver reads the sample during the hand-over, and makes its own graph for the id.
    std::vector<float> seen;
    driver.m_onRecord = [&](uint32_t deviceId, const GrDdiRecord& record) {
        if (record.type != DDI_CMD_PERF_GRAPH)
            return;
        DdiCmdPerfGraph cmd = record.As<DdiCmdPerfGraph>();
        EXPECT_EQ(record.bytes.size(), sizeof(DdiCmdPerfGraph));
        EXPECT_EQ(cmd.graphId, id);
        seen.assign(cmd.values, cmd.values + 2);
        IGrIdMarkCreated(deviceId, DDI_ID_PERF_GRAPH, cmd.graphId);
    };
    driver.Clear();
    const float sample[2] = {16.0f, 17.5f};
    GrPerfGraphUpdate(graph, sample);
    EXPECT_TRUE(driver.Types().empty());  // queued until the flush
    ASSERT_TRUE(GrDeviceFlushQueues(dev));
    ASSERT_EQ(driver.Types(), std::vector<uint32_t>{DDI_CMD_PERF_GRAPH});
    EXPECT_EQ(seen, (std::vector<float>{16.0f, 17.5f}));
    EXPECT_EQ(driver.m_calls[0].deviceId, dev->m_id);

    driver.Clear();
    GrPerfGraphClose(graph);
    // A driver asking after the freed id learns it is gone.
    d = GetData(id);
    EXPECT_EQ(d.seriesCount, 0u);
    EXPECT_EQ(d.toggleCount, 0u);
    EXPECT_EQ(d.title, nullptr);
    EXPECT_EQ(d.toggleMask, 0u);
    ASSERT_TRUE(GrDeviceFlushQueues(dev));
    ASSERT_EQ(driver.Types(), std::vector<uint32_t>{DDI_CMD_FREE_ID});
    DdiCmdFreeId freed = driver.Records()[0].As<DdiCmdFreeId>();
    EXPECT_EQ(freed.idType, DDI_ID_PERF_GRAPH);
    EXPECT_EQ(freed.id, id);
    EXPECT_EQ(GetData(id + 100).seriesCount, 0u);
    HandleClose(device);
}

TEST_F(GrPerfTest, TheObjectFormHasNoHandle) {
    CGrDdiRecorder driver(GR_INTERFACE_DX9);
    HGrDevice device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
    ASSERT_NE(device, nullptr);
    CGrPerfGraph* graph = GrPerfGraphCreateObject(u"Frame Time (ms)", 2, SERIES, COLORS, RANGE, 0, nullptr);
    EXPECT_EQ(graph->GetRefCount(), 1);
    EXPECT_EQ(GetData(graph->m_id).toggleCount, 0u);
    driver.Clear();
    const float sample[2] = {1.0f, 2.0f};
    GrPerfGraphUpdateObject(graph, sample);
    ASSERT_TRUE(GrDeviceFlushQueues(IGrDeviceGet(device)));
    ASSERT_EQ(driver.Types(), std::vector<uint32_t>{DDI_CMD_PERF_GRAPH});
    // No driver made a graph for it, so its end reaches no device.
    driver.Clear();
    uint32_t id = graph->m_id;
    graph->DecRef();
    EXPECT_EQ(GetData(id).seriesCount, 0u);
    ASSERT_TRUE(GrDeviceFlushQueues(IGrDeviceGet(device)));
    EXPECT_TRUE(driver.Types().empty());
    HandleClose(device);
}

TEST_F(GrPerfTest, GraphMisuseStops) {
    EXPECT_ASSERT(GrPerfGraphCreate(nullptr, 2, SERIES, COLORS, RANGE, 0, nullptr), "title");
    EXPECT_ASSERT(GrPerfGraphCreate(u"t", 0, SERIES, COLORS, RANGE, 0, nullptr), "seriesCount");
    EXPECT_ASSERT(GrPerfGraphCreate(u"t", 2, nullptr, COLORS, RANGE, 0, nullptr), "seriesName");
    const char16_t* const oneMissing[2] = {u"Time", nullptr};
    EXPECT_ASSERT(GrPerfGraphCreate(u"t", 2, oneMissing, COLORS, RANGE, 0, nullptr), "seriesName");
    EXPECT_ASSERT(GrPerfGraphCreate(u"t", 2, SERIES, nullptr, RANGE, 0, nullptr), "seriesColor");
    EXPECT_ASSERT(GrPerfGraphCreate(u"t", 2, SERIES, COLORS, RANGE, 33, TOGGLES), "toggleCount <= 32");

    // A sample needs a default device; a toggle mask needs a live graph.
    HGrPerfGraph graph = GrPerfGraphCreate(u"t", 2, SERIES, COLORS, RANGE, 0, nullptr);
    const float sample[2] = {1.0f, 2.0f};
    EXPECT_ASSERT(GrPerfGraphUpdate(graph, sample), "ptr");
    uint32_t id = IGrPerfGraphGet(graph)->m_id;
    GrPerfGraphClose(graph);
    EXPECT_ASSERT(IGrPerfGraphSetToggleMask(id, 1), "!index || m_refArray[index]");
}

// The queueing's counts in one call move exactly the counters the single adds move, and only
// those.
TEST_F(GrPerfTest, QueuedCountsAddLikeSingleAdds) {
    auto current = [] {
        std::vector<uint32_t> counters(GR_COUNTERS);
        for (uint32_t c = 0; c < GR_COUNTERS; ++c)
            counters[c] = GrPerfGetCounter(c, GR_PERIOD_CURRENT);
        return counters;
    };
    auto since = [&](const std::vector<uint32_t>& before) {
        std::vector<uint32_t> now = current();
        for (uint32_t c = 0; c < GR_COUNTERS; ++c)
            now[c] -= before[c];
        return now;
    };
    std::vector<uint32_t> before = current();
    IGrPerfCount(GR_COUNTER_MODELS_GATHERED, 1);
    IGrPerfCount(GR_COUNTER_SUBMODELS_EXAMINED, 5);
    IGrPerfCount(GR_COUNTER_SUBMODELS_GATHERED, 0);
    IGrPerfCount(GR_COUNTER_TRIANGLES, 0xFFFFFFFF);
    IGrPerfCount(GR_COUNTER_VERTICES, 77);
    std::vector<uint32_t> single = since(before);
    before = current();
    IGrPerfCountQueued(5, 0, 0xFFFFFFFF, 77);
    EXPECT_EQ(since(before), single);
    EXPECT_EQ(single[GR_COUNTER_VERTICES], 77u);
}
