// The agent views' tick: AvManagerTick over 3,000 base views of walking agents on the default
// map against a plain loop doing the same reads of the agent model and the same partition
// updates, with the heap allocations a steady tick asks for (there should be none).

#include "Base/Rtl/Handle.h"
#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/AgentView/AvAgent.h"
#include "Client/AgentView/AvApi.h"
#include "Client/AgentView/AvManager.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Gr/GrDdi.h"
#include "Engine/Gr/GrDevice.h"
#include "Engine/Gr/GrTransform.h"
#include "Engine/Map/MapApi.h"
#include "Engine/Services/Partition.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

constexpr uint32_t VIEW_AGENTS = 3000;
constexpr uint32_t TICK_MS = 16;
constexpr float WALK = 1000;
constexpr float AGENT_RADIUS = 20;
// Views without models have no bounds yet: the registry places them at its least radius.
constexpr float VIEW_RADIUS = 0.5f;

std::vector<Vec2> s_walkStart;

PathPosition WalkEnd(uint32_t agent, bool out) {
    Vec2 start = s_walkStart[agent];
    return {{out ? start.x + WALK : start.x, start.y}, 0, nullptr};
}

void OnNotice(const AgentNotice& notice) {
    if (notice.kind != AGENT_NOTIFY_MOVE_ARRIVED)
        return;
    PathPosition here;
    AgentGetCurrentPosition(&here, notice.agent);
    PathPosition there = WalkEnd(notice.agent, here.position.x < s_walkStart[notice.agent].x + WALK / 2);
    AgentMove(notice.agent, &there, 1.0f, 1, 0);
}

void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = OnNotice;
    *userObject = nullptr;
}

uint32_t AcceptEverything(uint32_t, uint32_t, const void*) {
    return DDI_RESULT_OK;
}

// The default map with 3,000 agents walking back and forth across it, for one benchmark.
class ViewScene {
public:
    ViewScene() : m_context(PropContextCreate(PROP_CONTEXT_FLAG_INTERACTIVE)) {
        PropContextSet(m_context);
        TimeSetClockMode(TIME_CLOCK_MODE_CONTEXTS);
        TimeSetRealTime(133000000000000000ull, 0);
        m_previous = IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, AcceptEverything);
        m_device = GrDeviceCreate(GR_INTERFACE_DX9, 0, nullptr);
        IGrTransformResetStacks();
        MapCreate(u"Missing.map", 0, nullptr, nullptr);
        AgentRegisterDef(1, Factory);
        const float rect[4] = {-3072, -3072, 3072, 3072};
        AgentSetWorldDims(rect);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> x(-2900, 1800), y(-2900, 2900);
        s_walkStart.assign(VIEW_AGENTS + 1, {});
        for (uint32_t agent = 1; agent <= VIEW_AGENTS; ++agent) {
            s_walkStart[agent] = {x(random), y(random)};
            AgentCreateInfo info = {};
            info.agent = agent;
            info.agentDef = 1;
            info.position = WalkEnd(agent, false);
            info.direction = {1, 0};
            info.facing = 1;
            info.maxSpeed = 100 + (float)(agent % 50);
            info.moveSpeed = 1;
            info.boundingRadius = AGENT_RADIUS;
            info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
            IAgentCreate(info);
            PathPosition there = WalkEnd(agent, true);
            AgentMove(agent, &there, 1.0f, 1, 0);
        }
    }
    ~ViewScene() {
        AgentDestroyAll(true);
        MapDestroy();
        HandleClose(m_device);
        IGrDeviceSetDriverEntry(GR_INTERFACE_DX9, m_previous);
        IGrTransformResetStacks();
        TimeSetClockMode(TIME_CLOCK_MODE_SYSTEM);
        PropContextSet(nullptr);
        PropContextDestroy(m_context);
    }
    // The agent model's own frame, outside the timed part.
    void Advance() {
        IAgentTimeAdvance(TICK_MS);
        AgentUpdate(TICK_MS);
    }

private:
    PropContext* m_context;
    DdiEntry m_previous;
    HGrDevice m_device;
};

void BenchAvManagerTick(benchmark::State& state) {
    ViewScene scene;
    AvInit();
    for (uint32_t agent = 1; agent <= VIEW_AGENTS; ++agent)
        AvCreateGadgetView(agent, 1);
    for (uint32_t tick = 0; tick < 100; ++tick) {
        scene.Advance();
        AvManagerTick(TICK_MS / 1000.0f);
    }
    uint64_t allocs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.Advance();
        state.ResumeTiming();
        uint64_t before = BenchAllocCount();
        AvManagerTick(TICK_MS / 1000.0f);
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/tick"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
    state.SetItemsProcessed((int64_t)state.iterations() * VIEW_AGENTS);
    AvShutdown();
}

// What a view's update needs at the least: the agent's position, facing and velocity, and its
// place in a partition over the same map.
struct PlainView {
    PartitionEntry entry;
    uint32_t agent;
    PathPosition position;
    float facing[2];
    float velocity[2];
};

void BenchPlainViewLoop(benchmark::State& state) {
    ViewScene scene;
    std::vector<PlainView> views(VIEW_AGENTS);
    Partition partition;
    PartitionInit(&partition, &PlainView::entry);
    PartitionCreate(&partition, {-3072, -3072, 3072, 3072}, 8);
    for (uint32_t i = 0; i < VIEW_AGENTS; ++i)
        views[i].agent = i + 1;
    auto tick = [&] {
        for (PlainView& v : views) {
            AgentGetCurrentPosition(&v.position, v.agent);
            AgentGetFacing(v.facing, v.agent);
            AgentGetVelocity(v.velocity, v.agent);
            PartitionUpdateCircle(&partition, &v, v.position.position.x, v.position.position.y, VIEW_RADIUS);
        }
    };
    for (uint32_t t = 0; t < 100; ++t) {
        scene.Advance();
        tick();
    }
    for (auto _ : state) {
        state.PauseTiming();
        scene.Advance();
        state.ResumeTiming();
        tick();
    }
    benchmark::DoNotOptimize(views.data());
    state.SetItemsProcessed((int64_t)state.iterations() * VIEW_AGENTS);
    PartitionClear(&partition);
}

}  // namespace

BENCHMARK(BenchAvManagerTick)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchPlainViewLoop)->Unit(benchmark::kMicrosecond);

static const bool s_agentViewRatio = (BenchAddRatio("BenchAvManagerTick", "BenchPlainViewLoop"), true);
