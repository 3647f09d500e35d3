// The message connection's two hot paths against RC4 alone over the same bytes: packing and
// enciphering a stream of messages, and deciphering and unpacking it again. The ratio says
// how much the descriptor walk adds to the cipher, which every byte pays anyway.

#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <stdint.h>
#include <string.h>
#include <vector>

// Bit 7 allows fields of 4096 bytes both ways: one table packs and unpacks.
constexpr unsigned BENCH_MSG_PROTOCOL = 0xF2;
// Messages in one run: a few hundred kilobytes on the wire.
constexpr unsigned BENCH_MSG_COUNT = 3000;

enum : unsigned { BENCH_MSG_MOVE = 1, BENCH_MSG_CHAT = 2, BENCH_MSG_ITEMS = 3 };

// What the game link carries most: short fixed records, chat lines and item lists.
static const MsgField s_move[] = {
    BENCH_MSG_MOVE,
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X2, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1),
};
static const MsgField s_chat[] = {
    BENCH_MSG_CHAT,
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 122),
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 20),
};
static const MsgField s_items[] = {
    BENCH_MSG_ITEMS,
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 16),
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, 8),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
};

static const uint8_t BENCH_MSG_KEY[MSGCONN_KEY_BYTES] = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3, 5, 8, 9, 7, 9, 3, 2, 3, 8, 4};

static unsigned s_dispatched;

static int BenchMsgHandle(const void*, void*) {
    ++s_dispatched;
    return 1;
}

static void BenchMsgRegister() {
    static bool s_registered;
    if (s_registered)
        return;
    s_registered = true;
    const MsgSendDef send[] = {{s_move, 5}, {s_chat, 4}, {s_items, 7}};
    const MsgRecvDef recv[] = {{s_move, 5, BenchMsgHandle}, {s_chat, 4, BenchMsgHandle}, {s_items, 7, BenchMsgHandle}};
    MsgChannelRegister(BENCH_MSG_PROTOCOL, nullptr, send, 3, recv, 3);
}

static void Put32(std::vector<uint8_t>* record, uint32_t value) {
    record->insert(record->end(), (const uint8_t*)&value, (const uint8_t*)&value + 4);
}

static void PutString(std::vector<uint8_t>* record, const char* text, unsigned room) {
    size_t start = record->size();
    record->resize(start + 2 * room);
    for (unsigned k = 0; text[k]; ++k)
        (*record)[start + 2 * k] = (uint8_t)text[k];
}

// The three kinds of record in turn, as a module would fill them.
static std::vector<std::vector<uint8_t>> BenchMsgRecords() {
    std::vector<std::vector<uint8_t>> records(3);
    std::vector<uint8_t>* move = &records[0];
    Put32(move, BENCH_MSG_MOVE);
    for (uint32_t value : {0x1234u, 0x40490FDBu, 0xC0490FDBu, 0x3FFu, 0x7u})
        Put32(move, value);
    std::vector<uint8_t>* chat = &records[1];
    Put32(chat, BENCH_MSG_CHAT);
    Put32(chat, 42);
    PutString(chat, "Anyone for the mines? Need two more, meet at the gate in five minutes.", 122);
    PutString(chat, "Wanderer", 20);
    std::vector<uint8_t>* items = &records[2];
    Put32(items, BENCH_MSG_ITEMS);
    Put32(items, 9);
    Put32(items, 12);
    for (uint32_t i = 0; i < 16; ++i) {
        Put32(items, 1000 + i);
        Put32(items, i * 3);
        Put32(items, i < 12 ? i % 8 + 1 : 0);
        for (uint32_t k = 0; k < 8; ++k)
            Put32(items, i * 8 + k);
    }
    return records;
}

struct BenchMsgSink {
    size_t bytes = 0;
    std::vector<uint8_t>* keep = nullptr;
};

static void BenchMsgWrite(void* user, const void* data, unsigned bytes) {
    BenchMsgSink* sink = (BenchMsgSink*)user;
    sink->bytes += bytes;
    if (sink->keep)
        sink->keep->insert(sink->keep->end(), (const uint8_t*)data, (const uint8_t*)data + bytes);
}

static int BenchMsgConnected(void*, unsigned code) {
    return code == 0;
}

// Switched on in memory: with no key block the key record's body is the key itself.
static MsgConn* BenchMsgConnect() {
    BenchMsgRegister();
    static const uint8_t seed[MSGCONN_SEED_BYTES] = {};
    MsgConn* conn = MsgConnCreate(nullptr, BENCH_MSG_PROTOCOL, BenchMsgConnected, 0, nullptr, sizeof(seed), seed);
    uint8_t record[MSGCONN_SERVER_KEY_RECORD_BYTES] = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
    memcpy(record + 2, BENCH_MSG_KEY, sizeof(BENCH_MSG_KEY));
    MsgConnReceive(conn, record, sizeof(record), nullptr);
    return conn;
}

static void BenchMsgSendAll(MsgConn* conn, const std::vector<std::vector<uint8_t>>& records) {
    for (unsigned i = 0; i < BENCH_MSG_COUNT; ++i) {
        const std::vector<uint8_t>& record = records[i % records.size()];
        MsgConnSend(conn, (unsigned)record.size(), record.data());
    }
    MsgConnFlush(conn);
}

// The enciphered stream of one run, made once.
static const std::vector<uint8_t>& BenchMsgWire() {
    static const std::vector<uint8_t> s_wire = [] {
        std::vector<uint8_t> wire;
        BenchMsgSink sink;
        sink.keep = &wire;
        MsgConn* conn = BenchMsgConnect();
        MsgConnSetWriteProc(conn, BenchMsgWrite, &sink);
        BenchMsgSendAll(conn, BenchMsgRecords());
        MsgConnDestroy(conn, false, 0);
        return wire;
    }();
    return s_wire;
}

static void SetThroughput(benchmark::State& state) {
    state.SetBytesProcessed((int64_t)state.iterations() * (int64_t)BenchMsgWire().size());
    state.SetItemsProcessed((int64_t)state.iterations() * BENCH_MSG_COUNT);
}

static void BenchMsgPack(benchmark::State& state) {
    std::vector<std::vector<uint8_t>> records = BenchMsgRecords();
    BenchMsgSink sink;
    MsgConn* conn = BenchMsgConnect();
    MsgConnSetWriteProc(conn, BenchMsgWrite, &sink);
    for (auto _ : state) {
        sink.bytes = 0;
        BenchMsgSendAll(conn, records);
    }
    if (sink.bytes != BenchMsgWire().size())
        state.SkipWithError("the stream's size changed between runs");
    MsgConnDestroy(conn, false, 0);
    SetThroughput(state);
}

// The socket layer hands over at most one segment per read.
static void BenchMsgUnpack(benchmark::State& state) {
    const std::vector<uint8_t>& wire = BenchMsgWire();
    s_dispatched = 0;
    for (auto _ : state) {
        MsgConn* conn = BenchMsgConnect();
        for (size_t at = 0; at < wire.size(); at += MSGCONN_OUT_BUFFER_BYTES) {
            size_t take = wire.size() - at < MSGCONN_OUT_BUFFER_BYTES ? wire.size() - at : MSGCONN_OUT_BUFFER_BYTES;
            if (!MsgConnReceive(conn, wire.data() + at, (unsigned)take, nullptr))
                state.SkipWithError("the stream broke");
        }
        MsgConnDestroy(conn, false, 0);
    }
    if (s_dispatched != state.iterations() * BENCH_MSG_COUNT)
        state.SkipWithError("not every message was dispatched");
    SetThroughput(state);
}

// The bound: the cipher alone over the same bytes, in the same pieces.
static void BenchMsgRc4(benchmark::State& state) {
    const std::vector<uint8_t>& wire = BenchMsgWire();
    std::vector<uint8_t> out(MSGCONN_OUT_BUFFER_BYTES);
    for (auto _ : state) {
        MsgCipher cipher;
        MsgConnCipherInit(&cipher, BENCH_MSG_KEY, sizeof(BENCH_MSG_KEY));
        for (size_t at = 0; at < wire.size(); at += MSGCONN_OUT_BUFFER_BYTES) {
            size_t take = wire.size() - at < MSGCONN_OUT_BUFFER_BYTES ? wire.size() - at : MSGCONN_OUT_BUFFER_BYTES;
            MsgCipherProcess(&cipher, out.data(), wire.data() + at, take);
            benchmark::DoNotOptimize(out.data());
        }
    }
    SetThroughput(state);
}

BENCHMARK(BenchMsgPack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchMsgUnpack)->Unit(benchmark::kMicrosecond);
BENCHMARK(BenchMsgRc4)->Unit(benchmark::kMicrosecond);

static const bool s_msgRatios = (BenchAddRatio("BenchMsgPack", "BenchMsgRc4"),
                                 BenchAddRatio("BenchMsgUnpack", "BenchMsgRc4"), true);
