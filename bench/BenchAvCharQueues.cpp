// One frame of the character views' action and effect service: 1,000 character views on the
// default map, half of them attacking the other half every frame (an impact and the damage
// tied to it), the frame's trigger pass and view updates timed, as a share of a 16.7 ms frame,
// against the same frame with nothing queued. A steady frame must not allocate.

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvChar.h"
#include "Client/AgentView/AvManager.h"
#include "Client/AgentView/AvTrigger.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Map/MapQuery.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchChar.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>

namespace {

constexpr uint32_t CHARACTERS = 1000;
constexpr float FRAME = 0.016f;
constexpr double FRAME_SECONDS = 1.0 / 60.0;

void Notify(const AgentNotice&) {}

void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = Notify;
    *userObject = nullptr;
}

class QueueScene {
public:
    QueueScene() {
        BenchCharRegister();
        m_context = PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE);
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        MapCreate(u"Missing.map", 0, nullptr, nullptr);
        AgentRegisterDef(1, Factory);
        float rect[4];
        MapGetRect(rect);
        AgentSetWorldDims(rect);
        AvInit();
        for (uint32_t agent = 1; agent <= CHARACTERS; ++agent) {
            AgentCreateInfo info = {};
            info.agent = agent;
            info.agentDef = 1;
            info.position = {{(float)(agent % 40) * 50, (float)(agent / 40) * 50}, 0, nullptr};
            info.direction = {1, 0};
            info.facing = 1;
            info.maxSpeed = 100;
            info.moveSpeed = 1;
            info.boundingRadius = 10;
            info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
            IAgentCreate(info);
            AvCreateCharView(agent, 0x20000001);
        }
    }
    ~QueueScene() {
        AvShutdown();
        AgentDestroyAll(true);
        MapDestroy();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // Each odd character hits the next one; the hit's damage waits for the impact.
    static void Queue() {
        for (uint32_t agent = 1; agent < CHARACTERS; agent += 2) {
            AvCharAttackImpact(agent);
            AvCharChangeHealth(agent + 1, agent, -0.0001f, 0, 0);
        }
    }
    static void Frame() {
        AvTriggerTick(FRAME);
        AvManagerTick(FRAME);
    }

private:
    PropContext* m_context;
};

void RunFrames(benchmark::State& state, bool queued) {
    QueueScene scene;
    for (int i = 0; i < 60; ++i) {
        if (queued)
            QueueScene::Queue();
        QueueScene::Frame();
    }
    double seconds = 0;
    uint64_t allocs = 0;
    for (auto _ : state) {
        if (queued)
            QueueScene::Queue();
        const uint64_t before = BenchAllocCount();
        const auto start = std::chrono::steady_clock::now();
        QueueScene::Frame();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        allocs += BenchAllocCount() - before;
    }
    const double frames = state.iterations() ? (double)state.iterations() : 1;
    state.counters["frame_share_%"] = 100.0 * seconds / frames / FRAME_SECONDS;
    state.counters["allocs/frame"] = (double)allocs / frames;
    state.SetItemsProcessed((int64_t)state.iterations() * CHARACTERS);
    if (allocs)
        state.SkipWithError("a steady frame allocated");
}

void BenchAvCharQueues(benchmark::State& state) {
    RunFrames(state, true);
}

void BenchAvCharIdle(benchmark::State& state) {
    RunFrames(state, false);
}

}  // namespace

BENCHMARK(BenchAvCharQueues)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchAvCharIdle)->Unit(benchmark::kMicrosecond);

static const bool s_charQueueRatio = (BenchAddRatio("BenchAvCharQueues", "BenchAvCharIdle"), true);
