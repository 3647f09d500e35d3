// The trade session's server messages through the module's table (the session's state in its
// property-context slot, the windows told by UI messages) against the message layer's unpack
// of the same stream into handlers that do nothing: the ratio is what the module's handlers
// add to the unpacking every message pays. A steady session allocates nothing per message.

#include "Base/Rtl/Prop.h"
#include "Client/Trade/Cli/TrdCliApi.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgModule.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>
#include <vector>

constexpr unsigned BENCH_TRADE_RECORDS = 100000;
// The empty handlers' copy of the trade tables, on a protocol of its own.
constexpr unsigned BENCH_TRADE_PROTOCOL = 0x73;

static const uint8_t BENCH_TRADE_KEY[MSGCONN_KEY_BYTES] = {2, 7, 1, 8, 2, 8, 1, 8, 2, 8,
                                                           4, 5, 9, 0, 4, 5, 2, 3, 5, 3};

static unsigned s_emptyDispatched;

static int BenchTradeEmpty(const void*, void*) {
    ++s_emptyDispatched;
    return 1;
}

static void BenchTradeRegister() {
    static bool s_registered;
    if (s_registered)
        return;
    s_registered = true;
    TradeCliRegisterSlot();
    TradeCliRegisterMessages();
    unsigned count;
    const MsgRecvDef* trade = TradeCliGetRecvTable(&count);
    std::vector<MsgRecvDef> empty(trade, trade + count);
    for (MsgRecvDef& def : empty)
        def.dispatch = BenchTradeEmpty;
    MsgChannelRegister(BENCH_TRADE_PROTOCOL, nullptr, nullptr, 0, empty.data(), count);
}

static void Put(std::vector<uint8_t>* wire, uint32_t value, unsigned bytes) {
    for (unsigned k = 0; k < bytes; ++k)
        wire->push_back((uint8_t)(value >> (8 * k)));
}

// A session opened, then rounds of what a busy trade window sees: the partner's offer cleared
// and filled with 16 items again, counts, flags and requests. Each round starts with the clear,
// so a stream read after another finds the offer's room as it left it.
static const std::vector<uint8_t>& BenchTradeWire() {
    static const std::vector<uint8_t> s_wire = [] {
        std::vector<uint8_t> wire;
        Put(&wire, TRADE_SC_INVITE, 2);
        Put(&wire, 77, 4);
        for (unsigned i = 1; i < BENCH_TRADE_RECORDS; ++i) {
            switch (i % 20) {
                case 1:
                    Put(&wire, TRADE_SC_PARTNER_CLEAR, 2);
                    break;
                case 5:
                    Put(&wire, TRADE_SC_STATUS, 2);
                    Put(&wire, TRADE_STATUS_OFFER_COUNT, 1);
                    Put(&wire, i, 4);
                    break;
                case 10:
                    Put(&wire, TRADE_SC_FLAGS, 2);
                    Put(&wire, TRADE_FLAG_SESSION, 4);
                    break;
                case 15:
                    Put(&wire, TRADE_SC_REQUEST, 2);
                    break;
                default:
                    Put(&wire, TRADE_SC_PARTNER_ITEM, 2);
                    Put(&wire, 1000 + i, 4);
                    Put(&wire, i & 0xff, 1);
                    break;
            }
        }
        MsgCipher cipher;
        MsgConnCipherInit(&cipher, BENCH_TRADE_KEY, sizeof(BENCH_TRADE_KEY));
        MsgCipherProcess(&cipher, wire.data(), wire.data(), wire.size());
        return wire;
    }();
    return s_wire;
}

static int BenchTradeConnected(void*, unsigned code) {
    return code == 0;
}

static MsgConn* BenchTradeConnect(unsigned protocol) {
    static const uint8_t seed[MSGCONN_SEED_BYTES] = {};
    MsgConn* conn = MsgConnCreate(nullptr, protocol, BenchTradeConnected, 0, nullptr, sizeof(seed), seed);
    uint8_t record[MSGCONN_SERVER_KEY_RECORD_BYTES] = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
    memcpy(record + 2, BENCH_TRADE_KEY, sizeof(BENCH_TRADE_KEY));
    MsgConnReceive(conn, record, sizeof(record), nullptr);
    return conn;
}

// One stream in socket-sized reads; the allocations made while it is read are added to allocs.
static bool BenchTradeFeed(unsigned protocol, uint64_t* allocs) {
    const std::vector<uint8_t>& wire = BenchTradeWire();
    MsgConn* conn = BenchTradeConnect(protocol);
    bool ok = true;
    uint64_t before = BenchAllocCount();
    for (size_t at = 0; ok && at < wire.size(); at += MSGCONN_OUT_BUFFER_BYTES) {
        size_t take = wire.size() - at < MSGCONN_OUT_BUFFER_BYTES ? wire.size() - at : MSGCONN_OUT_BUFFER_BYTES;
        ok = MsgConnReceive(conn, wire.data() + at, (unsigned)take, nullptr);
    }
    *allocs += BenchAllocCount() - before;
    MsgConnDestroy(conn, false, 0);
    return ok;
}

static void SetCounters(benchmark::State& state, uint64_t allocs) {
    int64_t messages = (int64_t)state.iterations() * BENCH_TRADE_RECORDS;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BenchTradeWire().size());
    state.SetItemsProcessed(messages);
    state.counters["allocs/msg"] = messages ? (double)allocs / (double)messages : 0;
}

static void BenchTradeTable(benchmark::State& state) {
    BenchTradeRegister();
    PropContext* previous = PropContextGet();
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    // The first session grows the partner offer to its bound; later ones reuse its room.
    uint64_t allocs = 0;
    BenchTradeFeed(MSG_PROTOCOL_GAME, &allocs);
    allocs = 0;
    for (auto _ : state)
        if (!BenchTradeFeed(MSG_PROTOCOL_GAME, &allocs))
            state.SkipWithError("the stream broke");
    uint32_t flags = TradeCliGetFlags();
    PropContextSet(previous);
    PropContextDestroy(context);
    if (flags != TRADE_FLAG_SESSION)
        state.SkipWithError("the session did not follow the stream");
    SetCounters(state, allocs);
}

static void BenchTradeUnpack(benchmark::State& state) {
    BenchTradeRegister();
    uint64_t allocs = 0;
    s_emptyDispatched = 0;
    for (auto _ : state)
        if (!BenchTradeFeed(BENCH_TRADE_PROTOCOL, &allocs))
            state.SkipWithError("the stream broke");
    if (s_emptyDispatched != state.iterations() * BENCH_TRADE_RECORDS)
        state.SkipWithError("not every message was dispatched");
    SetCounters(state, allocs);
}

BENCHMARK(BenchTradeTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchTradeUnpack)->Unit(benchmark::kMillisecond);

static const bool s_tradeRatio = (BenchAddRatio("BenchTradeTable", "BenchTradeUnpack"), true);
