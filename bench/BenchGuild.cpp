// Member lookups by name in a 500-member guild: 100,000 GuildCliFindMemberByName calls over the
// guild client's own member hash, against the same lookups in a std::unordered_map keyed by
// std::u16string. A lookup allocates nothing.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Guild/Cli/GuCliApi.h"
#include "Client/Guild/Cli/GuCliMember.h"
#include "Client/Mission/Cli/MsCliApi.h"
#include "bench/BenchClaim.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <string>
#include <unordered_map>
#include <vector>

constexpr unsigned GUILD_BENCH_MEMBERS = 500;
constexpr unsigned GUILD_BENCH_LOOKUPS = 100000;

namespace {
// The record of the server's member message.
struct MemberRecord {
    uint32_t id;
    char16_t name[20];
    char16_t characterName[20];
    char16_t inviter[20];
    char16_t note[64];
    uint32_t unused, value, joinDate, status, rank;
};

struct GuildScene {
    GuildScene() {
        static const bool s_registered = (BenchClaim(PROP_SLOT_MISSION, MissionCliRegisterSlot),
                                           BenchClaim(PROP_SLOT_GUILD, GuildCliRegisterSlot), true);
        (void)s_registered;
        context = PropContextCreate(0);
        PropContextSet(context);
        // Members are stamped with the context's clock, which no event loop runs here.
        if (PropGetSlot(PROP_SLOT_TIME))
            TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
        for (unsigned i = 0; i < GUILD_BENCH_MEMBERS; ++i) {
            std::u16string name = u"Member " + std::u16string(1, (char16_t)(u'A' + i % 26)) +
                                  std::u16string(1, (char16_t)(u'a' + i / 26 % 26)) + u" of Oak";
            names.push_back(name);
            MemberRecord record = {295, {}, {}, {}, {}, 0, 1, 2, 0, i % GUILD_RANKS};
            name.copy(record.name, name.size());
            IGuildCliOnMemberAdd(&record);
        }
    }
    ~GuildScene() {
        GuildCliResetAll();
        PropContextSet(nullptr);
        PropContextDestroy(context);
    }
    PropContext* context;
    std::vector<std::u16string> names;
};
}  // namespace

static void BenchGuildFindMember(benchmark::State& state) {
    GuildScene scene;
    uint64_t allocs = 0, lookups = 0, found = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        for (unsigned i = 0; i < GUILD_BENCH_LOOKUPS; ++i) {
            const GuildMemberRec* member = GuildCliFindMemberByName(scene.names[i % GUILD_BENCH_MEMBERS].c_str());
            found += member != nullptr;
            benchmark::DoNotOptimize(member);
        }
        allocs += BenchAllocCount() - before;
        lookups += GUILD_BENCH_LOOKUPS;
    }
    if (found != lookups)
        state.SkipWithError("a member was not found");
    state.counters["allocs/lookup"] = (double)allocs / (double)lookups;
    state.SetItemsProcessed((int64_t)lookups);
}

static void BenchGuildStdUnorderedMap(benchmark::State& state) {
    GuildScene scene;
    std::unordered_map<std::u16string, const GuildMemberRec*> byName;
    for (const std::u16string& name : scene.names)
        byName[name] = GuildCliFindMemberByName(name.c_str());
    uint64_t lookups = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < GUILD_BENCH_LOOKUPS; ++i) {
            auto it = byName.find(scene.names[i % GUILD_BENCH_MEMBERS]);
            benchmark::DoNotOptimize(it);
        }
        lookups += GUILD_BENCH_LOOKUPS;
    }
    state.SetItemsProcessed((int64_t)lookups);
}

BENCHMARK(BenchGuildFindMember);
BENCHMARK(BenchGuildStdUnorderedMap);

static const bool s_guildRatios = [] {
    BenchAddRatio("BenchGuildFindMember", "BenchGuildStdUnorderedMap");
    return true;
}();
