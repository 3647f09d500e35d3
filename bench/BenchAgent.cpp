// The agent model's containers and its frame. The timer queue runs 10,000 nodes that re-arm
// themselves at random delays, against std::priority_queue popping and pushing the same
// sequence; the cell map finds the agents near a disc among 1,000, against a scan of all of
// them; and AgentUpdate moves 1,000 agents a frame, counting the heap blocks a steady frame asks
// for (none).

#include "Base/Rtl/Prop.h"
#include "Engine/Agent/AgAgent.h"
#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgContext.h"
#include "Engine/Agent/AgMap.h"
#include "Engine/Agent/AgTimer.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <math.h>
#include <queue>
#include <random>
#include <vector>

constexpr unsigned TIMER_NODES = 10000;
constexpr unsigned DELAYS = 1 << 16;
// Each benchmark iteration is one millisecond of the clock.
constexpr uint32_t MAX_DELAY = 1000;

static const std::vector<uint32_t>& Delays() {
    static const std::vector<uint32_t> delays = [] {
        std::mt19937 random(7);
        std::vector<uint32_t> d(DELAYS);
        for (uint32_t& delay : d)
            delay = 1 + random() % MAX_DELAY;
        return d;
    }();
    return delays;
}

struct BenchNode : AgTimerNode {
    void OnTimer() override {
        m_queue->Rearm(this, m_queue->GetTime() + (*m_delays)[(*m_next)++ & (DELAYS - 1)]);
        ++*m_fired;
    }
    CAgTimer* m_queue;
    const std::vector<uint32_t>* m_delays;
    unsigned* m_next;
    uint64_t* m_fired;
};

static void BenchAgTimerRearm(benchmark::State& state) {
    const std::vector<uint32_t>& delays = Delays();
    CAgTimer queue;
    unsigned next = 0;
    uint64_t fired = 0;
    std::vector<BenchNode> nodes(TIMER_NODES);
    for (unsigned i = 0; i < TIMER_NODES; ++i) {
        nodes[i].m_queue = &queue;
        nodes[i].m_delays = &delays;
        nodes[i].m_next = &next;
        nodes[i].m_fired = &fired;
        nodes[i].SetTieBreak(i);
        nodes[i].m_targetMs = delays[next++ & (DELAYS - 1)];
        queue.Insert(&nodes[i]);
    }
    for (auto _ : state)
        queue.Advance(1, nullptr);
    state.SetItemsProcessed((int64_t)fired);
    state.SetBytesProcessed((int64_t)fired * (int64_t)sizeof(uint32_t));
}

// The same order as the agent queue: time by signed difference, then the tie-break.
struct RefNode {
    uint32_t time;
    uint32_t id;
    bool operator<(const RefNode& other) const {
        if (time != other.time)
            return (int)(time - other.time) > 0;
        return id > other.id;
    }
};

static void BenchPriorityQueueRearm(benchmark::State& state) {
    const std::vector<uint32_t>& delays = Delays();
    std::priority_queue<RefNode> queue;
    unsigned next = 0;
    uint64_t fired = 0;
    uint32_t now = 0;
    for (uint32_t i = 0; i < TIMER_NODES; ++i)
        queue.push({delays[next++ & (DELAYS - 1)], i});
    for (auto _ : state) {
        ++now;
        while (queue.top().time == now) {
            RefNode node = queue.top();
            queue.pop();
            node.time = now + delays[next++ & (DELAYS - 1)];
            queue.push(node);
            ++fired;
        }
    }
    state.SetItemsProcessed((int64_t)fired);
    state.SetBytesProcessed((int64_t)fired * (int64_t)sizeof(uint32_t));
}

BENCHMARK(BenchAgTimerRearm);
BENCHMARK(BenchPriorityQueueRearm);

// Cell map: 1,000 agents spread over 16 x 16 cells, linked at their discs; each query looks
// for the agents within reach of a disc at a random point.
constexpr unsigned MAP_AGENTS = 1000;
constexpr float AGENT_RADIUS = 38;
constexpr float REACH = 200;
constexpr unsigned QUERY_POINTS = 1024;

struct MapScene {
    std::vector<Vec2> positions;
    std::vector<Vec2> queries;
    CAgMap map;
};

static Vec2 RandomPoint(std::mt19937& random) {
    std::uniform_real_distribution<float> coordinate(-8 * CELL_SIZE + 100, 8 * CELL_SIZE - 100);
    return {coordinate(random), coordinate(random)};
}

static AgentCellRect DiscCells(const Vec2& p, float r) {
    auto cell = [](float v) { return (int8_t)floorf(v / CELL_SIZE); };
    return {cell(p.x - r), cell(p.y - r), (int8_t)(cell(p.x + r) + 1), (int8_t)(cell(p.y + r) + 1)};
}

static MapScene& Scene() {
    static MapScene scene = [] {
        MapScene s;
        std::mt19937 random(11);
        s.map.SetDims({-8, -8, 8, 8});
        for (unsigned i = 0; i < MAP_AGENTS; ++i) {
            s.positions.push_back(RandomPoint(random));
            AgentCellRect stored = {};
            s.map.Move(0, i, &stored, DiscCells(s.positions.back(), AGENT_RADIUS));
        }
        for (unsigned i = 0; i < QUERY_POINTS; ++i)
            s.queries.push_back(RandomPoint(random));
        return s;
    }();
    return scene;
}

static bool Within(const Vec2& a, const Vec2& b) {
    float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy <= (REACH + AGENT_RADIUS) * (REACH + AGENT_RADIUS);
}

static void BenchAgMapQuery(benchmark::State& state) {
    MapScene& scene = Scene();
    AgentBitSet found;
    unsigned query = 0;
    uint64_t hits = 0;
    for (auto _ : state) {
        const Vec2& q = scene.queries[query++ & (QUERY_POINTS - 1)];
        scene.map.Query(&found, 0, DiscCells(q, REACH));
        for (unsigned word = 0; word < found.Count(); ++word)
            for (uint32_t bits = found[word]; bits; bits &= bits - 1) {
                unsigned id = word * 32 + (unsigned)__builtin_ctz(bits);
                hits += Within(scene.positions[id], q);
            }
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed((int64_t)state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(uint32_t));
}

static void BenchBruteForceQuery(benchmark::State& state) {
    MapScene& scene = Scene();
    unsigned query = 0;
    uint64_t hits = 0;
    for (auto _ : state) {
        const Vec2& q = scene.queries[query++ & (QUERY_POINTS - 1)];
        for (const Vec2& p : scene.positions)
            hits += Within(p, q);
    }
    benchmark::DoNotOptimize(hits);
    state.SetItemsProcessed((int64_t)state.iterations());
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)sizeof(uint32_t));
}

BENCHMARK(BenchAgMapQuery);
BENCHMARK(BenchBruteForceQuery);

static const bool s_agentRatios = [] {
    BenchAddRatio("BenchAgTimerRearm", "BenchPriorityQueueRearm");
    BenchAddRatio("BenchAgMapQuery", "BenchBruteForceQuery");
    return true;
}();

// The frame: 1,000 agents walking back and forth between two points 2,000 units apart; each
// arrival of a client copy sends it back, so every steady frame has agents moving, crossing
// cells and arriving.
constexpr uint32_t FRAME_AGENTS = 1000;
constexpr uint32_t FRAME_MS = 16;
constexpr float WALK = 2000;

static std::vector<Vec2> s_walkStart;

static PathPosition WalkEnd(uint32_t agent, bool out) {
    Vec2 start = s_walkStart[agent];
    return {{out ? start.x + WALK : start.x, start.y}, 0, nullptr};
}

static void OnNotice(const AgentNotice& notice) {
    if (notice.kind != AGENT_NOTIFY_MOVE_ARRIVED)
        return;
    PathPosition here;
    AgentGetCurrentPosition(&here, notice.agent);
    PathPosition there = WalkEnd(notice.agent, here.position.x < s_walkStart[notice.agent].x + WALK / 2);
    AgentMove(notice.agent, &there, 1.0f, 1, 0);
}

static void Factory(uint32_t, uint32_t, uint32_t, AgentNotifyFunc* func, void** userObject, float*, uint32_t*) {
    *func = OnNotice;
    *userObject = nullptr;
}

static void BenchAgentUpdateFrame(benchmark::State& state) {
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    AgentRegisterDef(1, Factory);
    const float rect[4] = {0, 0, 40000, 40000};
    AgentSetWorldDims(rect);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> coordinate(1000, 36000);
    s_walkStart.assign(FRAME_AGENTS + 1, {});
    for (uint32_t agent = 1; agent <= FRAME_AGENTS; ++agent) {
        s_walkStart[agent] = {coordinate(random), coordinate(random)};
        AgentCreateInfo info = {};
        info.agent = agent;
        info.agentDef = 1;
        info.position = WalkEnd(agent, false);
        info.direction = {1, 0};
        info.facing = 1;
        info.maxSpeed = 100 + (float)(agent % 50);
        info.moveSpeed = 1;
        info.boundingRadius = 20;
        info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
        IAgentCreate(info);
        PathPosition there = WalkEnd(agent, true);
        AgentMove(agent, &there, 1.0f, 1, 0);
    }
    // Two round trips: every cell on each walk has held its agent once.
    for (uint32_t ms = 0; ms < 90000; ms += FRAME_MS) {
        IAgentTimeAdvance(FRAME_MS);
        AgentUpdate(FRAME_MS);
    }
    uint64_t allocs = 0;
    for (auto _ : state) {
        IAgentTimeAdvance(FRAME_MS);
        uint64_t before = BenchAllocCount();
        AgentUpdate(FRAME_MS);
        allocs += BenchAllocCount() - before;
    }
    state.counters["allocs/frame"] = (double)allocs / (double)state.iterations();
    state.SetItemsProcessed((int64_t)state.iterations() * FRAME_AGENTS);
    AgentDestroyAll(true);
    PropContextSet(nullptr);
    PropContextDestroy(context);
}

BENCHMARK(BenchAgentUpdateFrame)->Unit(benchmark::kMicrosecond);
