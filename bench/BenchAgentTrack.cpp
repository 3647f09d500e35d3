// The agent model's per-frame correction and its contact scan. AgentUpdate with 1,000 remote
// agents, whose server records walk back and forth, replays each copy on its recorded track
// within the limit of 1 ms for the mean frame (the "within limit" counter) and allocates nothing in a
// steady frame; and one agent's contact scan over the cells it covers runs against the same
// contact test over every other agent.

#include "Base/Rtl/Prop.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContact.h"
#include "Engine/Agent/AgContext.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <math.h>
#include <random>
#include <vector>

constexpr uint32_t TRACK_AGENTS = 1000;
constexpr uint32_t TRACK_FRAME_MS = 16;
constexpr float TRACK_WALK = 1500;
constexpr double FRAME_LIMIT_MS = 1.0;

static void Quiet(const AgentNotice&) {}

static void QuietFactory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = Quiet;
    *userObject = nullptr;
}

namespace {
// A context with the agents standing at random points of a 40,000-unit world.
struct AgentScene {
    explicit AgentScene(uint32_t flags) : context(PropContextCreate(0)) {
        PropContextSet(context);
        AgentRegisterDef(1, QuietFactory);
        const float rect[4] = {0, 0, 40000, 40000};
        AgentSetWorldDims(rect);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> coordinate(1000, 37000);
        starts.assign(TRACK_AGENTS + 1, {});
        for (uint32_t agent = 1; agent <= TRACK_AGENTS; ++agent) {
            starts[agent] = {coordinate(random), coordinate(random)};
            AgentCreateInfo info = {};
            info.agent = agent;
            info.agentDef = 1;
            info.flags = flags;
            info.position = {starts[agent], 0, nullptr};
            info.direction = {1, 0};
            info.facing = 1;
            info.maxSpeed = 100 + (float)(agent % 50);
            info.moveSpeed = 1;
            info.boundingRadius = 20;
            info.teamRadius = 10;
            info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
            IAgentCreate(info);
        }
    }
    ~AgentScene() {
        AgentDestroyAll(true);
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
    // Server records that stand walk to the other end of their line.
    void KeepWalking() {
        for (uint32_t agent = 1; agent <= TRACK_AGENTS; ++agent) {
            CAgent* sync = IAgentGetRecord(WORLD_SYNC, agent);
            if (sync->IsMoving())
                continue;
            bool out = sync->m_point.position.x < starts[agent].x + TRACK_WALK / 2;
            sync->MoveTo({{out ? starts[agent].x + TRACK_WALK : starts[agent].x, starts[agent].y}, 0, nullptr}, 0,
                         (uint32_t)-1);
        }
    }

    PropContext* context;
    std::vector<Vec2> starts;
};
}  // namespace

static void BenchAgentTrackUpdate(benchmark::State& state) {
    AgentScene scene(0);
    for (uint32_t ms = 0; ms < 60000; ms += TRACK_FRAME_MS) {
        scene.KeepWalking();
        IAgentTimeAdvance(TRACK_FRAME_MS);
        AgentUpdate(TRACK_FRAME_MS);
    }
    uint64_t allocs = 0;
    double worstMs = 0, totalMs = 0;
    for (auto _ : state) {
        state.PauseTiming();
        scene.KeepWalking();
        IAgentTimeAdvance(TRACK_FRAME_MS);
        state.ResumeTiming();
        uint64_t before = BenchAllocCount();
        auto start = std::chrono::steady_clock::now();
        AgentUpdate(TRACK_FRAME_MS);
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        allocs += BenchAllocCount() - before;
        worstMs = ms > worstMs ? ms : worstMs;
        totalMs += ms;
    }
    double meanMs = totalMs / (double)state.iterations();
    state.counters["allocs/frame"] = (double)allocs / (double)state.iterations();
    // The mean frame against the limit; the worst one says how a loaded machine interrupted.
    state.counters["mean ms"] = meanMs;
    state.counters["worst ms"] = worstMs;
    state.counters["within limit"] = meanMs <= FRAME_LIMIT_MS ? 1 : 0;
    state.SetItemsProcessed((int64_t)state.iterations() * TRACK_AGENTS);
    state.SetBytesProcessed((int64_t)state.iterations() * TRACK_AGENTS * (int64_t)sizeof(uint32_t));
}

// Contact scans: solid agents, each moving to a point 1,000 units off; one agent a time.
static void StartContactScene(AgentScene* scene) {
    for (uint32_t agent = 1; agent <= TRACK_AGENTS; ++agent) {
        CAgent* copy = IAgentGetRecord(WORLD_CLIENT, agent);
        copy->MoveTo({{scene->starts[agent].x + 1000, scene->starts[agent].y + 300}, 0, nullptr}, 0, (uint32_t)-1);
    }
}

static void BenchAgentContactScan(benchmark::State& state) {
    AgentScene scene(AGENT_FLAG_SOLID);
    StartContactScene(&scene);
    uint32_t agent = 0;
    for (auto _ : state) {
        CAgent* copy = IAgentGetRecord(WORLD_CLIENT, 1 + agent++ % TRACK_AGENTS);
        uint32_t t = copy->Now();
        AgentContactCheck(copy, t, copy->GetCurrentPoint(t), true, true);
        benchmark::DoNotOptimize(copy->m_timeRadiusEvent);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(uint32_t));
}

// The same test of every pair, without the cells.
static void BenchBruteForceContacts(benchmark::State& state) {
    AgentScene scene(AGENT_FLAG_SOLID);
    StartContactScene(&scene);
    std::vector<CAgent*> copies(TRACK_AGENTS + 1);
    for (uint32_t agent = 1; agent <= TRACK_AGENTS; ++agent)
        copies[agent] = IAgentGetRecord(WORLD_CLIENT, agent);
    uint32_t agent = 0;
    for (auto _ : state) {
        CAgent* a = copies[1 + agent++ % TRACK_AGENTS];
        uint32_t t = a->Now();
        Vec2 P = a->GetCurrentPoint(t).position;
        float length = sqrtf(a->m_velocity.x * a->m_velocity.x + a->m_velocity.y * a->m_velocity.y);
        float earliest = HUGE_VALF;
        for (uint32_t other = 1; other <= TRACK_AGENTS; ++other) {
            CAgent* o = copies[other];
            if (o == a)
                continue;
            Vec2 Po = o->GetCurrentPoint(t).position;
            Vec2 d = {Po.x - P.x, Po.y - P.y};
            Vec2 w = {o->m_velocity.x - a->m_velocity.x, o->m_velocity.y - a->m_velocity.y};
            float d2 = d.x * d.x + d.y * d.y;
            if (!(d2 > 0) || (a->m_velocity.x * d.x + a->m_velocity.y * d.y) <= 0.5f * length * sqrtf(d2))
                continue;
            float tau = AgentTimeToContact(d2, w.x * w.x + w.y * w.y, w.x * d.x + w.y * d.y,
                                           AgentCombinedRadiusSq(a, o));
            earliest = tau < earliest ? tau : earliest;
        }
        benchmark::DoNotOptimize(earliest);
    }
    state.SetItemsProcessed((int64_t)state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(uint32_t));
}

BENCHMARK(BenchAgentTrackUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchAgentContactScan);
BENCHMARK(BenchBruteForceContacts);

static const bool s_trackRatios = [] {
    BenchAddRatio("BenchAgentContactScan", "BenchBruteForceContacts");
    return true;
}();
