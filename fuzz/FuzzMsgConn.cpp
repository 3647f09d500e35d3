// Server messages from the wire: after a handshake done in memory, any deciphered bytes,
// in any pieces, unpack or break the stream cleanly. Every message that unpacks is sent
// back as it arrived; a second connection unpacks those bytes to the very same records.
//
// Input: one byte that chooses the reads' sizes, then the deciphered stream.

#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Tests/Support/MsgTestRecord.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

// Bit 7: fields of 4096 bytes both ways, so one table serves to receive and to send back.
constexpr unsigned FUZZ_PROTOCOL = 0xF1;
constexpr unsigned FUZZ_REFUSED_ID = 5;

static const MsgField s_scalars[] = {
    1,
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X1, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X2, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_U32X3, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 2),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 3),
    MSG_FIELD(MSG_FIELD_TYPE_INT_ALT, 0, 4),
};
static const MsgField s_variable[] = {
    2,
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 8),
    MSG_FIELD(MSG_FIELD_TYPE_BYTES, 0, 3),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 1, 4),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, 5),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY_ALT, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_BYTES_ALT, 0, 2),
    MSG_FIELD(MSG_FIELD_TYPE_INT_ALT, 0, 3),
};
static const MsgField s_repeat[] = {
    3,
    MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0),
    MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, 3),
    MSG_FIELD(MSG_FIELD_TYPE_INT, 0, 1),
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 2),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 2, 2),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
};
static const MsgField s_empty[] = {4};
static const MsgField s_refused[] = {FUZZ_REFUSED_ID, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
// A repeat at the largest item count, whose u8 count can also exceed it.
static const MsgField s_wideRepeat[] = {
    6,
    MSG_FIELD(MSG_FIELD_TYPE_REPEAT, 0, MSG_FIELD_MAX_STRUCT_COUNT),
    MSG_FIELD(MSG_FIELD_TYPE_U32X1, 0, 0),
};
// Ids far apart leave empty entries between them.
static const MsgField s_far[] = {300, MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 2)};

struct FuzzDef {
    const MsgField* fields;
    unsigned count;
};
#define FUZZ_DEF(fields) {fields, sizeof(fields) / sizeof(fields[0])}
static const FuzzDef s_defs[] = {
    FUZZ_DEF(s_scalars), FUZZ_DEF(s_variable), FUZZ_DEF(s_repeat),  FUZZ_DEF(s_empty),
    FUZZ_DEF(s_refused), FUZZ_DEF(s_wideRepeat), FUZZ_DEF(s_far),
};
constexpr unsigned FUZZ_NUM_DEFS = sizeof(s_defs) / sizeof(s_defs[0]);

static const uint8_t FUZZ_KEY[MSGCONN_KEY_BYTES] = {0x4d, 0x6f, 0x73, 0x73, 0x67, 0x61, 0x74, 0x65, 0x20, 0x66,
                                                     0x75, 0x7a, 0x7a, 0x20, 0x6b, 0x65, 0x79, 0x20, 0x30, 0x31};
static const uint8_t FUZZ_SEED[MSGCONN_SEED_BYTES] = {1};

static void Check(bool condition) {
    if (!condition)
        abort();
}

struct FuzzSide {
    MsgConn* conn;
    bool echo;
    std::vector<std::vector<uint8_t>> records;  // canonical
    std::vector<uint8_t> written;               // what the connection flushed, enciphered
};

static const FuzzDef* FindDef(unsigned id) {
    for (const FuzzDef& def : s_defs)
        if (def.fields[0] == id)
            return &def;
    return nullptr;
}

static int FuzzHandle(const void* record, void* param) {
    FuzzSide* side = (FuzzSide*)param;
    uint32_t id;
    memcpy(&id, record, 4);
    const FuzzDef* def = FindDef(id);
    Check(def);
    unsigned bytes = MsgTestRecordBytes(def->fields, def->count);
    std::vector<uint8_t> copy((const uint8_t*)record, (const uint8_t*)record + bytes);
    MsgTestRecordCanonical(def->fields, def->count, copy.data());
    side->records.push_back(copy);
    // Whatever unpacked packs again: its values keep to their descriptors.
    if (side->echo)
        MsgConnSend(side->conn, bytes, record);
    return id != FUZZ_REFUSED_ID;
}

static void FuzzWrite(void* user, const void* data, unsigned bytes) {
    FuzzSide* side = (FuzzSide*)user;
    side->written.insert(side->written.end(), (const uint8_t*)data, (const uint8_t*)data + bytes);
}

static int FuzzConnected(void*, unsigned code) {
    return code == 0;
}

static void FuzzRegister() {
    static bool s_registered;
    if (s_registered)
        return;
    s_registered = true;
    MsgSendDef send[FUZZ_NUM_DEFS];
    MsgRecvDef recv[FUZZ_NUM_DEFS];
    for (unsigned i = 0; i < FUZZ_NUM_DEFS; ++i) {
        send[i] = {s_defs[i].fields, s_defs[i].count};
        recv[i] = {s_defs[i].fields, s_defs[i].count, FuzzHandle};
    }
    MsgChannelRegister(FUZZ_PROTOCOL, nullptr, send, FUZZ_NUM_DEFS, recv, FUZZ_NUM_DEFS);
}

// A connection switched on in memory: no key block, so the shared value is zero and the
// server key record's body is the key itself.
static MsgConn* FuzzConnect(FuzzSide* side) {
    MsgConn* conn = MsgConnCreate(nullptr, FUZZ_PROTOCOL, FuzzConnected, 0, nullptr, sizeof(FUZZ_SEED), FUZZ_SEED);
    Check(conn);
    uint8_t record[MSGCONN_SERVER_KEY_RECORD_BYTES] = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
    memcpy(record + 2, FUZZ_KEY, sizeof(FUZZ_KEY));
    Check(MsgConnReceive(conn, record, sizeof(record), side));
    Check(MsgConnGetMode(conn) == MSGCONN_MODE_ENCRYPTED);
    MsgConnSetWriteProc(conn, FuzzWrite, side);
    return conn;
}

// Control below 128: reads of (control % 32) + 1 bytes; otherwise two reads split at a point
// the control scales to the stream.
static bool FuzzFeed(MsgConn* conn, const uint8_t* wire, size_t bytes, uint8_t control, FuzzSide* side) {
    if (control < 128) {
        size_t piece = (size_t)(control % 32) + 1;
        for (size_t at = 0; at < bytes; at += piece) {
            size_t take = bytes - at < piece ? bytes - at : piece;
            if (!MsgConnReceive(conn, wire + at, (unsigned)take, side))
                return false;
        }
        return true;
    }
    size_t split = bytes * (size_t)(control - 128) / 127;
    return MsgConnReceive(conn, wire, (unsigned)split, side) &&
           MsgConnReceive(conn, wire + split, (unsigned)(bytes - split), side);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536)
        return 0;
    FuzzRegister();
    uint8_t control = data[0];
    std::vector<uint8_t> wire(data + 1, data + size);
    MsgCipher server;
    MsgConnCipherInit(&server, FUZZ_KEY, sizeof(FUZZ_KEY));
    MsgCipherProcess(&server, wire.data(), wire.data(), wire.size());

    FuzzSide first = {nullptr, true, {}, {}};
    first.conn = FuzzConnect(&first);
    bool ok = FuzzFeed(first.conn, wire.data(), wire.size(), control, &first);
    // A broken stream stays broken.
    if (!ok)
        Check(!MsgConnReceive(first.conn, wire.data(), wire.empty() ? 0 : 1, &first));
    MsgConnFlush(first.conn);

    FuzzSide second = {nullptr, false, {}, {}};
    second.conn = FuzzConnect(&second);
    bool echoOk = MsgConnReceive(second.conn, first.written.data(), (unsigned)first.written.size(), &second);
    uint32_t lastId = 0;
    if (!first.records.empty())
        memcpy(&lastId, first.records.back().data(), 4);
    Check(echoOk == (lastId != FUZZ_REFUSED_ID));
    Check(second.records == first.records);

    MsgConnDestroy(first.conn, false, 0);
    MsgConnDestroy(second.conn, false, 0);
    return 0;
}
