// The item client's moves between bags: 10,000 server messages 331 that carry 50 items from
// one basic bag to another and back, through the item client's own handler, against the limit
// of 2 us a move (a run that spends exactly that on each move), with the heap allocations per
// move counted: a move allocates nothing.

#include "Base/Rtl/Prop.h"
#include "Client/Item/Cli/ItCliApi.h"
#include "Client/Item/Cli/ItCliBag.h"
#include "Client/Item/Cli/ItCliContext.h"
#include "Client/Item/Cli/ItCliInv.h"
#include "Client/Item/Cli/ItCliItem.h"
#include "Client/Item/Cli/ItCliMsg.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <stdint.h>
#include <vector>

constexpr unsigned BENCH_MOVES = 10000;
constexpr uint32_t BENCH_MOVE_ITEMS = 50;
constexpr uint32_t BENCH_BAG_SLOTS = 64;
constexpr auto BENCH_MOVE_LIMIT = std::chrono::microseconds(2);

// The unpacked form of 331: id, inventory, item, bag, slot.
struct BenchMoveRecord {
    uint32_t words[5];
};

static const std::vector<BenchMoveRecord>& BenchMoveRecords() {
    static const std::vector<BenchMoveRecord> s_records = [] {
        std::vector<BenchMoveRecord> records;
        for (unsigned i = 0; i < BENCH_MOVES; ++i) {
            uint32_t item = 1 + i % BENCH_MOVE_ITEMS;
            uint32_t round = i / BENCH_MOVE_ITEMS;
            records.push_back({{ITEM_SC_ITEM_MOVE, 1, item, round % 2 ? 10u : 11u, item - 1}});
        }
        return records;
    }();
    return s_records;
}

static MsgHandler BenchMoveHandler() {
    unsigned count;
    const MsgRecvDef* table = ItemCliGetRecvTable(&count);
    for (unsigned i = 0; i < count; ++i) {
        if (table[i].fields[0] == ITEM_SC_ITEM_MOVE)
            return table[i].dispatch;
    }
    return nullptr;
}

static void SetCounters(benchmark::State& state) {
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_MOVES);
    state.SetBytesProcessed((int64_t)state.iterations() * BENCH_MOVES * (int64_t)sizeof(BenchMoveRecord));
}

static void BenchItemMoves(benchmark::State& state) {
    static const bool s_registered = (ItemCliRegisterSlot(), true);
    (void)s_registered;
    PropContext* previous = PropContextGet();
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    ItemCliContext* items = IItemCliGetContext();
    ItemClient::CInventory* inventory = IItemCliInvCreate(items, 1, false);
    ItemClient::CBag* from = IItemCliBagCreate(items, ITEM_BAG_TYPE_BASIC, 0, 10, BENCH_BAG_SLOTS, 0);
    IItemCliInvAttachBag(inventory, from);
    IItemCliInvAttachBag(inventory, IItemCliBagCreate(items, ITEM_BAG_TYPE_BASIC, 1, 11, BENCH_BAG_SLOTS, 0));
    for (uint32_t id = 1; id <= BENCH_MOVE_ITEMS; ++id) {
        ItemCliGeneral g = {id, 0x100, 0, 0, 0, 0, 0, 0, 0};
        bool existed;
        IItemCliBagAdd(from, IItemCliSetGeneral(items, g, &existed), id - 1);
    }
    MsgHandler handler = BenchMoveHandler();
    const std::vector<BenchMoveRecord>& records = BenchMoveRecords();
    uint64_t allocs = 0;
    for (auto _ : state) {
        uint64_t before = BenchAllocCount();
        for (const BenchMoveRecord& record : records)
            handler(record.words, nullptr);
        allocs += BenchAllocCount() - before;
    }
    if (ItemCliGetBagItem(10, 0) != 1)
        state.SkipWithError("the moves did not come back");
    state.counters["allocs/move"] = (double)allocs / ((double)state.iterations() * BENCH_MOVES);
    SetCounters(state);
    ItemCliReset();
    PropContextSet(previous);
    PropContextDestroy(context);
}

// The limit: each move takes exactly 2 us.
static void BenchItemMoveLimit(benchmark::State& state) {
    for (auto _ : state) {
        auto end = std::chrono::steady_clock::now() + BENCH_MOVES * BENCH_MOVE_LIMIT;
        while (std::chrono::steady_clock::now() < end) {
        }
    }
    SetCounters(state);
}

BENCHMARK(BenchItemMoves)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchItemMoveLimit)->Unit(benchmark::kMillisecond);

static const bool s_moveRatios = (BenchAddRatio("BenchItemMoves", "BenchItemMoveLimit"), true);
