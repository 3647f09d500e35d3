// The skill windows' per-frame read of eight bars of eight hot keys (skill and copy, recharge
// left, adrenaline shown) through the character client's accessors, against the same reads
// from one flat array of slots: the ratio is what the bar lookup and the recharge rule add.
// A steady frame allocates nothing.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Client/Const/Tool/ConstSkill.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchChar.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <vector>

constexpr uint32_t BENCH_BARS = 8;
constexpr uint32_t BENCH_BAR_FIRST_AGENT = 100;
constexpr uint64_t BENCH_BAR_FILE_TIME = (1704067200ull + 11644473600ull) * 10000000ull;

static void BenchSkillBar(benchmark::State& state) {
    BenchCharRegister();
    PropContext* previous = PropContextGet();
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    // The context's own clock, which the recharges read.
    TimeSetRealTime(BENCH_BAR_FILE_TIME, 1000);
    // Eight agents' bars, some hot keys recharging, some disabled, some with adrenaline.
    for (uint32_t bar = 0; bar < BENCH_BARS; ++bar) {
        uint32_t agent = BENCH_BAR_FIRST_AGENT + bar * 3;
        uint32_t skills[CHAR_SKILL_HOTKEYS], copies[CHAR_SKILL_HOTKEYS] = {};
        for (uint32_t key = 0; key < CHAR_SKILL_HOTKEYS; ++key)
            skills[key] = 1 + bar * CHAR_SKILL_HOTKEYS + key;
        CharCliSkillBarLoad(agent, CHAR_SKILL_HOTKEYS, skills, CHAR_SKILL_HOTKEYS, copies, 1);
        for (uint32_t key = 0; key < CHAR_SKILL_HOTKEYS; key += 3)
            CharCliSkillRechargeStart(agent, skills[key], 0, 30 + key);
        CharCliSkillDisable(agent, skills[7], 0);
        CharCliSkillAdrenalineSet(agent, skills[1], 0, 50);
    }
    uint64_t allocs = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        for (uint32_t bar = 0; bar < BENCH_BARS; ++bar) {
            uint32_t agent = BENCH_BAR_FIRST_AGENT + bar * 3;
            for (uint32_t key = 0; key < CHAR_SKILL_HOTKEYS; ++key) {
                uint32_t skill, copy;
                CharCliSkillBarGetSkill(agent, key, &skill, &copy);
                sum += skill + copy + CharCliSkillBarGetRecharge(agent, key) + CharCliSkillBarGetAdrenaline(agent, key);
            }
        }
        allocs += BenchAllocCount() - before;
        benchmark::DoNotOptimize(sum);
    }
    PropContextSet(previous);
    PropContextDestroy(context);
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_BARS * CHAR_SKILL_HOTKEYS);
    state.counters["allocs/frame"] = state.iterations() ? (double)allocs / (double)state.iterations() : 0;
}

struct BenchFlatSlot {
    uint32_t skill, copy, rechargeEnd, adrenaline;
};

static void BenchFlatSkillBar(benchmark::State& state) {
    std::vector<BenchFlatSlot> slots(BENCH_BARS * CHAR_SKILL_HOTKEYS);
    for (size_t i = 0; i < slots.size(); ++i)
        slots[i] = {1 + (uint32_t)i, 0, i % 3 ? 0 : 30000 + (uint32_t)i, i % 8 == 1 ? 50u : 0u};
    uint32_t now = 0;
    uint32_t sum = 0;
    for (auto _ : state) {
        ++now;
        for (const BenchFlatSlot& slot : slots) {
            uint32_t left = slot.rechargeEnd ? (int32_t)(slot.rechargeEnd - now) > 0 ? slot.rechargeEnd - now : 1 : 0;
            sum += slot.skill + slot.copy + left + slot.adrenaline;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_BARS * CHAR_SKILL_HOTKEYS);
}

BENCHMARK(BenchSkillBar);
BENCHMARK(BenchFlatSkillBar);

static const bool s_skillBarRatio = (BenchAddRatio("BenchSkillBar", "BenchFlatSkillBar"), true);
