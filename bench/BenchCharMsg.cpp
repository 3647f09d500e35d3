// The character client's server messages through its table (the state in its property-context
// slot, the windows told by UI messages) against the message layer's unpack of the same stream
// into handlers that do nothing: the ratio is what the character handlers add to the
// unpacking every message pays, whose goal is under 1 us a message. Once the tables have grown
// to the players, classes and agents the stream names, a message allocates nothing.

#include "Base/Rtl/Prop.h"
#include "Client/Char/CharMsg.h"
#include "Client/Char/Cli/ChCliApi.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgModule.h"
#include "bench/BenchClaim.h"
#include "bench/BenchAlloc.h"
#include "bench/BenchChar.h"
#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>
#include <vector>

constexpr unsigned BENCH_CHAR_RECORDS = 100000;
// The empty handlers' copy of the character tables, on a protocol of its own.
constexpr unsigned BENCH_CHAR_PROTOCOL = 0x74;

static const uint8_t BENCH_CHAR_KEY[MSGCONN_KEY_BYTES] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3,
                                                          5, 8, 9, 7, 9, 3, 2, 3, 8, 4};

static unsigned s_emptyDispatched;

static int BenchCharEmpty(const void*, void*) {
    ++s_emptyDispatched;
    return 1;
}

void BenchCharRegister() {
    static bool s_registered;
    if (s_registered)
        return;
    s_registered = true;
    BenchClaim(PROP_SLOT_CHAR, CharCliRegisterSlot);
    BenchClaim(BENCH_CLAIM_MESSAGES + PROP_SLOT_CHAR, CharCliRegisterMessages);
    unsigned count;
    const MsgRecvDef* table = CharMsgGetRecvTable(&count);
    std::vector<MsgRecvDef> empty(table, table + count);
    for (MsgRecvDef& def : empty)
        def.dispatch = BenchCharEmpty;
    MsgChannelRegister(BENCH_CHAR_PROTOCOL, nullptr, nullptr, 0, empty.data(), count);
}

static void Put(std::vector<uint8_t>* wire, uint32_t value, unsigned bytes) {
    for (unsigned k = 0; k < bytes; ++k)
        wire->push_back((uint8_t)(value >> (8 * k)));
}

static void PutText(std::vector<uint8_t>* wire, const char16_t* text) {
    unsigned length = 0;
    while (text[length])
        ++length;
    Put(wire, length, 2);
    for (unsigned i = 0; i < length; ++i)
        Put(wire, text[i], 2);
}

static uint32_t Bits(float value) {
    uint32_t bits;
    memcpy(&bits, &value, 4);
    return bits;
}

// What a busy game shows the character client: 64 players, 32 monster classes and 256 agents
// named, flagged, scaled and labelled again and again, with buffs and skill timers between.
static const std::vector<uint8_t>& BenchCharWire() {
    static const std::vector<uint8_t> s_wire = [] {
        std::vector<uint8_t> wire;
        for (unsigned i = 0; i < BENCH_CHAR_RECORDS; ++i) {
            uint32_t agent = 1 + i % 256;
            switch (i % 12) {
                case 0:
                    Put(&wire, 60, 2);
                    Put(&wire, (i / 12) % 64, 2);
                    Put(&wire, i & 0xF, 4);
                    Put(&wire, (i >> 4) & 0xF, 4);
                    break;
                case 1:
                    Put(&wire, 86, 2);
                    Put(&wire, i % 32, 4);
                    for (unsigned k = 0; k < 5; ++k)
                        Put(&wire, i + k, 4);
                    Put(&wire, 3, 1);
                    Put(&wire, 4, 1);
                    PutText(&wire, u"Beast");
                    break;
                case 2:
                    Put(&wire, 89, 2);
                    Put(&wire, (i / 12) % 64, 4);
                    Put(&wire, agent, 4);
                    Put(&wire, 0x00500007, 4);
                    Put(&wire, 2, 1);
                    Put(&wire, 0x800, 4);
                    Put(&wire, 0, 4);
                    PutText(&wire, u"Player name");
                    break;
                case 3:
                    Put(&wire, 155, 2);
                    Put(&wire, agent, 4);
                    PutText(&wire, u"Agent name");
                    break;
                case 4:
                    Put(&wire, 154, 2);
                    Put(&wire, agent, 4);
                    Put(&wire, 90u << 24, 4);
                    break;
                case 5:
                    Put(&wire, 170, 2);
                    Put(&wire, agent, 4);
                    Put(&wire, 0x1234, 4);
                    Put(&wire, 0x20000000 + i % 32, 4);
                    break;
                case 6:
                    Put(&wire, 61, 2);
                    PutText(&wire, u"");
                    PutText(&wire, u"Label");
                    Put(&wire, 1, 1);
                    Put(&wire, i, 4);
                    break;
                case 7:
                    Put(&wire, 53, 2);
                    Put(&wire, agent, 4);
                    Put(&wire, Bits(1.25f), 4);
                    Put(&wire, Bits(0.5f), 4);
                    break;
                case 8:
                    Put(&wire, 63, 2);
                    Put(&wire, agent, 4);
                    Put(&wire, agent + 1, 4);
                    Put(&wire, 77, 2);
                    Put(&wire, i, 4);
                    Put(&wire, 5, 4);
                    break;
                case 9:
                    Put(&wire, 229, 2);
                    Put(&wire, agent, 4);
                    Put(&wire, 12, 2);
                    Put(&wire, 3, 4);
                    Put(&wire, i, 4);
                    break;
                case 10:
                    Put(&wire, 113, 2);
                    Put(&wire, agent, 4);
                    break;
                default:
                    Put(&wire, 58, 2);
                    Put(&wire, agent, 4);
                    Put(&wire, 6, 2);
                    for (unsigned k = 0; k < 6; ++k)
                        Put(&wire, k, 4);
                    break;
            }
        }
        MsgCipher cipher;
        MsgConnCipherInit(&cipher, BENCH_CHAR_KEY, sizeof(BENCH_CHAR_KEY));
        MsgCipherProcess(&cipher, wire.data(), wire.data(), wire.size());
        return wire;
    }();
    return s_wire;
}

static int BenchCharConnected(void*, unsigned code) {
    return code == 0;
}

static MsgConn* BenchCharConnect(unsigned protocol) {
    static const uint8_t seed[MSGCONN_SEED_BYTES] = {};
    MsgConn* conn = MsgConnCreate(nullptr, protocol, BenchCharConnected, 0, nullptr, sizeof(seed), seed);
    uint8_t record[MSGCONN_SERVER_KEY_RECORD_BYTES] = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
    memcpy(record + 2, BENCH_CHAR_KEY, sizeof(BENCH_CHAR_KEY));
    MsgConnReceive(conn, record, sizeof(record), nullptr);
    return conn;
}

// One stream in socket-sized reads; the allocations made while it is read are added to allocs.
static bool BenchCharFeed(unsigned protocol, uint64_t* allocs) {
    const std::vector<uint8_t>& wire = BenchCharWire();
    MsgConn* conn = BenchCharConnect(protocol);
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
    int64_t messages = (int64_t)state.iterations() * BENCH_CHAR_RECORDS;
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BenchCharWire().size());
    state.SetItemsProcessed(messages);
    state.counters["allocs/msg"] = messages ? (double)allocs / (double)messages : 0;
}

static void BenchCharTable(benchmark::State& state) {
    BenchCharRegister();
    PropContext* previous = PropContextGet();
    PropContext* context = PropContextCreate(0);
    PropContextSet(context);
    // The first stream grows the tables; later ones reuse their room.
    uint64_t allocs = 0;
    BenchCharFeed(MSG_PROTOCOL_GAME, &allocs);
    allocs = 0;
    for (auto _ : state)
        if (!BenchCharFeed(MSG_PROTOCOL_GAME, &allocs))
            state.SkipWithError("the stream broke");
    size_t players = ICharCliGetContext()->playerTable.size();
    PropContextSet(previous);
    PropContextDestroy(context);
    if (players != 64)
        state.SkipWithError("the players did not follow the stream");
    SetCounters(state, allocs);
}

static void BenchCharUnpack(benchmark::State& state) {
    BenchCharRegister();
    uint64_t allocs = 0;
    s_emptyDispatched = 0;
    for (auto _ : state)
        if (!BenchCharFeed(BENCH_CHAR_PROTOCOL, &allocs))
            state.SkipWithError("the stream broke");
    if (s_emptyDispatched != state.iterations() * BENCH_CHAR_RECORDS)
        state.SkipWithError("not every message was dispatched");
    SetCounters(state, allocs);
}

BENCHMARK(BenchCharTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BenchCharUnpack)->Unit(benchmark::kMillisecond);

static const bool s_charRatio = (BenchAddRatio("BenchCharTable", "BenchCharUnpack"), true);
