// The observer's five-second ranking over 1,000 character agents of 16 teams, against a
// reference that buckets the same scores in a std::map and sorts them out of it: the ratio is
// what the sorted token list saves. After the first ranking a ranking allocates nothing.

#include "Base/Rtl/Prop.h"
#include "Client/AgentView/AvCharData.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Engine/Agent/AgApi.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchChar.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <stdint.h>
#include <utility>
#include <vector>

constexpr uint32_t BENCH_OBSERVER_AGENTS = 1000;
constexpr uint32_t BENCH_OBSERVER_TEAMS = 16;

namespace {

// A property context with the agents: player p is agent p, of team p % 16, spread over the map.
class BenchObserverWorld {
public:
    BenchObserverWorld() {
        BenchCharRegister();
        m_previous = PropContextGet();
        m_context = PropContextCreate(0);
        PropContextSet(m_context);
        const float rect[4] = {0, 0, 20000, 20000};
        AgentSetWorldDims(rect);
        ICharCliGetContext();  // the slot registers the character agents' factory
        for (uint32_t agent = 1; agent <= BENCH_OBSERVER_AGENTS; ++agent) {
            AgentCreateInfo info = {};
            info.agent = agent;
            info.classData = CHAR_CLASS_PLAYER_BASE + agent;
            info.agentDef = TN_AGENTDEF_CHAR;
            info.position = {{(float)(agent * 37 % 8000), (float)(agent * 91 % 8000)}, 0, nullptr};
            info.direction = {1, 0};
            info.facing = 1;
            info.maxSpeed = 100;
            info.moveSpeed = 1;
            info.boundingRadius = 10;
            info.teamToken = 0x54000000 + agent % BENCH_OBSERVER_TEAMS;
            info.teamRadius = 5;
            info.targetPoint = info.segmentPoint = AGENT_INVALID_POSITION;
            IAgentCreate(info);
            ICharCliPlayerEntry(agent, "BenchObserver")->agent = agent;
        }
    }
    ~BenchObserverWorld() {
        AgentDestroyAll(true);
        CharDataShutdown();
        PropContextSet(m_previous);
        PropContextDestroy(m_context);
    }

private:
    PropContext* m_previous;
    PropContext* m_context;
};

}  // namespace

static void BenchObserverRanking(benchmark::State& state) {
    BenchObserverWorld world;
    CharCliObserveAgent(1);  // the first ranking sizes the lists
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        CharCliObserverUpdate();
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(ICharCliGetContext()->observer.tokens.data());
    }
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_OBSERVER_AGENTS);
    state.counters["allocs/ranking"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

// The same walk and scores, bucketed by team in a map and ranked from a vector built anew.
static void BenchObserverMapReference(benchmark::State& state) {
    BenchObserverWorld world;
    const CharCliContext* context = ICharCliGetContext();
    float watched[2];
    AgentGetCurrentPoint(watched, 1);
    for (auto _ : state) {
        std::map<uint32_t, float> scores;
        for (const CharCliPlayerRecord& player : context->playerTable)
            if (player.agent && AgentIsValid(player.agent))
                scores.emplace(AgentGetTeamToken(player.agent), 0.0f);
        for (const CharCliAgent* record = context->agentsFirst; record; record = record->m_next) {
            if (!AgentIsValid(record->m_agent))
                continue;
            auto team = scores.find(AgentGetTeamToken(record->m_agent));
            if (team == scores.end())
                continue;
            float point[2];
            AgentGetCurrentPoint(point, record->m_agent);
            float dx = point[0] - watched[0], dy = point[1] - watched[1];
            float d = dx * dx + dy * dy;
            team->second += record->m_agent == 1 ? 100.0f : d <= 1562500.0f ? 1.0f : d <= 4000000.0f ? 0.5f : 0.25f;
        }
        std::vector<std::pair<float, uint32_t>> ranked;
        for (const auto& entry : scores)
            ranked.push_back({entry.second, entry.first});
        std::sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        benchmark::DoNotOptimize(ranked.data());
    }
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_OBSERVER_AGENTS);
}

BENCHMARK(BenchObserverRanking);
BENCHMARK(BenchObserverMapReference);

static const bool s_observerRatio = (BenchAddRatio("BenchObserverRanking", "BenchObserverMapReference"), true);
