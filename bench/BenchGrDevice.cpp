// A steady frame of the graphics device: its commands appended to the queues and handed to
// a driver entry that walks them, against memcpy of the same bytes, with the heap
// allocations one frame makes once the queues have grown (there should be none). The
// frame runs on a context clock that advances 16 ms a frame, so the frame counters keep a
// steady window.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrDeviceRender.h"
#include "Engine/Gr/GrPerf.h"

#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <string.h>
#include <vector>

constexpr unsigned BENCH_FRAME_LIGHTS = 64;
constexpr unsigned BENCH_FRAME_HAZES = 16;
constexpr uint32_t BENCH_FRAME_MS = 16;

static uint64_t s_bytesSeen;

// Reads every record header, as a driver's dispatch does.
static uint32_t BenchWalkingEntry(uint32_t, uint32_t bytes, const void* buffer) {
    const uint8_t* data = static_cast<const uint8_t*>(buffer);
    uint32_t offset = 0;
    while (offset < bytes) {
        DdiCmd header = DdiRead<DdiCmd>(data + offset);
        offset += header.size;
    }
    s_bytesSeen += bytes;
    return DDI_RESULT_OK;
}

namespace {

// A device on the walking entry, on a clock of its own.
class CBenchDevice {
public:
    CBenchDevice() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, BenchWalkingEntry);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrDeviceSetMode(IGrDeviceGet(m_device)->m_id, GR_MODE_WINDOWED, false);
    }
    ~CBenchDevice() {
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }

    // One frame: clear, state, lights as the light binding queues them, an empty model
    // list, and the end of frame that presents and flushes. Returns the bytes handed over.
    uint64_t Frame() {
        uint64_t before = s_bytesSeen;
        TimeAdvance(BENCH_FRAME_MS);
        GrDeviceClear(m_device, 3, 0xFF203040);
        GrDeviceSetViewport(m_device, {0, 0, 1, 1});
        static const Plane planes[2] = {{0, 0, 1, -1}, {0, 1, 0, 0}};
        GrDeviceSetClipPlanes(m_device, 2, planes);
        uint32_t deviceId = IGrDeviceGet(m_device)->m_id;
        for (unsigned i = 0; i < BENCH_FRAME_HAZES; ++i) {
            GrDevicePushHaze(m_device);
            GrDeviceSetHaze(m_device, 0xFF808080, 10.0f * (float)i, 900);
            GrDeviceSetHazeHeight(m_device, 1, 2);
            GrDevicePopHaze(m_device);
        }
        for (unsigned slot = 0; slot < BENCH_FRAME_LIGHTS; ++slot) {
            DdiCmdSetLight light = {{sizeof(light), DDI_CMD_SET_LIGHT}, slot % 32, 1, {1, 1, 1}, {0, 0, 0},
                                    {(float)slot, 0, 0}, 1, 100};
            memcpy(GrDeviceAllocCommand(deviceId, 2, sizeof(light)), &light, sizeof(light));
        }
        GrDeviceRenderModels(m_device, 0, nullptr, 0);
        GrDeviceEndFrame(m_device);
        return s_bytesSeen - before;
    }

private:
    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
};

}  // namespace

static void BenchGrDeviceFrame(benchmark::State& state) {
    CBenchDevice device;
    uint64_t bytes = 0;
    // The first frames grow the queues and fill the counters' window.
    for (unsigned i = 0; i < 2 * 1000 / BENCH_FRAME_MS; ++i)
        bytes = device.Frame();
    uint64_t allocsBefore = BenchAllocCount();
    for (auto _ : state)
        benchmark::DoNotOptimize(device.Frame());
    uint64_t allocs = BenchAllocCount() - allocsBefore;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
    state.counters["bytes/frame"] = (double)bytes;
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}
BENCHMARK(BenchGrDeviceFrame);

// The same bytes copied once.
static void BenchGrDeviceFrameMemcpy(benchmark::State& state) {
    uint64_t bytes = 0;
    {
        CBenchDevice device;
        for (int i = 0; i < 3; ++i)
            bytes = device.Frame();
    }
    std::vector<uint8_t> source(bytes, 0x5A), dest(bytes, 0xA5);
    for (auto _ : state) {
        memcpy(dest.data(), source.data(), bytes);
        benchmark::DoNotOptimize(dest.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)bytes);
}
BENCHMARK(BenchGrDeviceFrameMemcpy);

static const bool s_frameRatio = (BenchAddRatio("BenchGrDeviceFrame", "BenchGrDeviceFrameMemcpy"), true);
