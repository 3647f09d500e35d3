// The plain records at the start of a server's stream: a fresh connection takes any bytes,
// cut into any reads, and ends as its first record says (still waiting, keyed, refused, or
// told of a server error), the same whichever way the bytes were cut. The owner may close or
// destroy the connection from its connect procedure or a handler at any point; nothing is
// dispatched after that. Apart, the key agreement takes any key block.
//
// Input: two control bytes, a key block of 136 bytes when control 0 asks for one, then the
// server's stream, except that the bytes after a leading key record are given deciphered.
//   control 0: bits 0-5 read size (0: all in one read), bit 6 a key block follows, bit 7
//              the connect procedure refuses
//   control 1: bits 0-1 the owner's end (1 close, 2 destroy), bits 2-4 where: 0 in the
//              connect procedure, n in the n-th handler call
// The connections themselves agree on nothing (no key block: a zero shared value, so the key
// record's body is the key), which keeps the big-number work to the runs that ask for it.

#include "Base/Services/BigNum.h"
#include "Net/Msg/MsgChannel.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgKey.h"
#include "Tests/Support/MsgTestRecord.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

constexpr unsigned FUZZ_PROTOCOL = 0xF2;
constexpr unsigned FUZZ_REFUSED_ID = 4;

static const MsgField s_word[] = {1, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};
static const MsgField s_empty[] = {2};
static const MsgField s_text[] = {
    3,
    MSG_FIELD(MSG_FIELD_TYPE_STRING, 1, 4),
    MSG_FIELD(MSG_FIELD_TYPE_COUNT, 0, 3),
    MSG_FIELD(MSG_FIELD_TYPE_ARRAY, 0, 0),
};
static const MsgField s_refused[] = {FUZZ_REFUSED_ID, MSG_FIELD(MSG_FIELD_TYPE_U32, 0, 0)};

struct FuzzDef {
    const MsgField* fields;
    unsigned count;
};
#define FUZZ_DEF(fields) {fields, sizeof(fields) / sizeof(fields[0])}
static const FuzzDef s_defs[] = {FUZZ_DEF(s_word), FUZZ_DEF(s_empty), FUZZ_DEF(s_text), FUZZ_DEF(s_refused)};
constexpr unsigned FUZZ_NUM_DEFS = sizeof(s_defs) / sizeof(s_defs[0]);

static const uint8_t FUZZ_SEED[MSGCONN_SEED_BYTES] = {7, 1, 8, 2, 8, 1, 8, 2, 8, 4, 5, 9, 0, 4, 5, 2, 3, 5, 3, 6};

enum : unsigned { END_NONE = 0, END_CLOSE = 1, END_DESTROY = 2 };

static void Check(bool condition) {
    if (!condition)
        abort();
}

struct FuzzRun {
    MsgConn* conn = nullptr;
    int connectResult = 1;
    unsigned end = END_NONE;
    unsigned endAt = 0;
    bool ended = false;
    std::vector<unsigned> connects;
    std::vector<std::vector<uint8_t>> records;  // canonical
};

static void FuzzEnd(FuzzRun* run) {
    if (run->end == END_NONE || run->ended)
        return;
    run->ended = true;
    if (run->end == END_CLOSE) {
        MsgConnClose(run->conn);
    } else {
        MsgConnDestroy(run->conn, false, 0);
        run->conn = nullptr;
    }
}

static int FuzzHandle(const void* record, void* param) {
    FuzzRun* run = (FuzzRun*)param;
    Check(!run->ended);
    uint32_t id;
    memcpy(&id, record, 4);
    const FuzzDef* def = nullptr;
    for (const FuzzDef& entry : s_defs)
        if (entry.fields[0] == id)
            def = &entry;
    Check(def);
    std::vector<uint8_t> copy((const uint8_t*)record,
                              (const uint8_t*)record + MsgTestRecordBytes(def->fields, def->count));
    MsgTestRecordCanonical(def->fields, def->count, copy.data());
    run->records.push_back(copy);
    if (run->endAt && run->records.size() == run->endAt)
        FuzzEnd(run);
    return id != FUZZ_REFUSED_ID;
}

static int FuzzConnected(void* param, unsigned code) {
    FuzzRun* run = (FuzzRun*)param;
    Check(!run->ended);
    run->connects.push_back(code);
    if (!run->endAt)
        FuzzEnd(run);
    return run->connectResult;
}

static void FuzzRegister() {
    static bool s_registered;
    if (s_registered)
        return;
    s_registered = true;
    MsgRecvDef recv[FUZZ_NUM_DEFS];
    for (unsigned i = 0; i < FUZZ_NUM_DEFS; ++i)
        recv[i] = {s_defs[i].fields, s_defs[i].count, FuzzHandle};
    MsgChannelRegister(FUZZ_PROTOCOL, nullptr, nullptr, 0, recv, FUZZ_NUM_DEFS);
}

// Feeds the wire in reads of piece bytes (0: one read) until one fails; returns the last
// result. A connection that failed and still exists keeps failing.
static bool FuzzFeed(FuzzRun* run, const std::vector<uint8_t>& wire, size_t piece) {
    if (!piece)
        piece = wire.size() ? wire.size() : 1;
    bool ok = true;
    for (size_t at = 0; ok && at < wire.size(); at += piece) {
        size_t take = wire.size() - at < piece ? wire.size() - at : piece;
        ok = MsgConnReceive(run->conn, wire.data() + at, (unsigned)take, run);
    }
    if (!ok && run->conn)
        Check(!MsgConnReceive(run->conn, wire.data(), wire.empty() ? 0 : 1, run));
    return ok;
}

// What the first record alone decides.
struct FuzzExpect {
    bool waiting;  // no whole record yet: the read succeeds, nothing is called
    bool keyed;    // a key record: the connect procedure sees 0
    std::vector<unsigned> connects;
};

static FuzzExpect FuzzModel(const std::vector<uint8_t>& stream) {
    FuzzExpect expect = {false, false, {}};
    if (stream.size() < 2) {
        expect.waiting = true;
        return expect;
    }
    unsigned type = stream[0], length = stream[1];
    bool known = (type == MSGCONN_RECORD_SERVER_KEY && length == MSGCONN_SERVER_KEY_RECORD_BYTES) ||
                 (type == MSGCONN_RECORD_ERROR && length >= MSGCONN_ERROR_RECORD_MIN_BYTES);
    if (!known)
        return expect;
    if (stream.size() < length) {
        expect.waiting = true;
        return expect;
    }
    if (type == MSGCONN_RECORD_SERVER_KEY) {
        expect.keyed = true;
        expect.connects.push_back(0);
    } else {
        expect.connects.push_back((unsigned)stream[2] | (unsigned)stream[3] << 8 | (unsigned)stream[4] << 16 |
                                  (unsigned)stream[5] << 24);
    }
    return expect;
}

static FuzzRun* FuzzStart(FuzzRun* run, uint8_t control0, uint8_t control1) {
    run->connectResult = (control0 & 0x80) ? 0 : 1;
    run->end = control1 & 3;
    if (run->end > END_DESTROY)
        run->end = END_NONE;
    run->endAt = (control1 >> 2) & 7;
    run->conn = MsgConnCreate(nullptr, FUZZ_PROTOCOL, FuzzConnected, 0, nullptr, sizeof(FUZZ_SEED), FUZZ_SEED);
    Check(run->conn);
    Check(MsgConnGetMode(run->conn) == MSGCONN_MODE_HANDSHAKE);
    return run;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2 || size > 16384)
        return 0;
    FuzzRegister();
    uint8_t control0 = data[0], control1 = data[1];
    const uint8_t* rest = data + 2;
    size_t restBytes = size - 2;

    if (control0 & 0x40) {
        if (restBytes < MSGCONN_KEY_BLOCK_BYTES)
            return 0;
        // Any block agrees on a public value of whole words below the modulus, or refuses.
        uint8_t shared[MSGCONN_KEY_BYTES], publicValue[MSGCONN_PUBLIC_MAX_BYTES];
        unsigned publicBytes = MsgConnKeyAgree(MSGCONN_KEY_BLOCK_BYTES, rest, FUZZ_SEED, shared, publicValue);
        Check(publicBytes <= MSGCONN_PUBLIC_MAX_BYTES && publicBytes % 4 == 0);
        if (publicBytes) {
            BigNum modulus, pub;
            BigNumSetBytes(&modulus, MSGCONN_PUBLIC_MAX_BYTES, rest + 8);
            BigNumSetBytes(&pub, publicBytes, publicValue);
            Check(BigNumCompare(pub, modulus) < 0);
        }
        rest += MSGCONN_KEY_BLOCK_BYTES;
        restBytes -= MSGCONN_KEY_BLOCK_BYTES;
    }

    // The server enciphers what follows its key record with the key the record gives.
    std::vector<uint8_t> stream(rest, rest + restBytes);
    std::vector<uint8_t> wire = stream;
    if (stream.size() >= MSGCONN_SERVER_KEY_RECORD_BYTES && stream[0] == MSGCONN_RECORD_SERVER_KEY &&
        stream[1] == MSGCONN_SERVER_KEY_RECORD_BYTES) {
        MsgCipher server;
        MsgConnCipherInit(&server, stream.data() + 2, MSGCONN_KEY_BYTES);
        MsgCipherProcess(&server, wire.data() + MSGCONN_SERVER_KEY_RECORD_BYTES,
                         wire.data() + MSGCONN_SERVER_KEY_RECORD_BYTES,
                         wire.size() - MSGCONN_SERVER_KEY_RECORD_BYTES);
    }

    FuzzRun whole, pieces;
    bool wholeOk = FuzzFeed(FuzzStart(&whole, control0, control1), wire, 0);
    bool piecesOk = FuzzFeed(FuzzStart(&pieces, control0, control1), wire, control0 & 63);

    FuzzExpect expect = FuzzModel(stream);
    Check(whole.connects == expect.connects);
    if (expect.waiting)
        Check(wholeOk && whole.records.empty());
    if (!expect.waiting && !expect.keyed)
        Check(!wholeOk && whole.records.empty());
    if (expect.keyed && (!whole.connectResult || (whole.end && !whole.endAt)))
        Check(!wholeOk && whole.records.empty());
    if (whole.conn)
        Check(MsgConnGetMode(whole.conn) == (expect.keyed ? MSGCONN_MODE_ENCRYPTED : MSGCONN_MODE_HANDSHAKE));
    // An end in a handler stops the dispatch right there.
    if (whole.end && whole.endAt && whole.records.size() >= whole.endAt)
        Check(!wholeOk && whole.records.size() == whole.endAt);

    Check(piecesOk == wholeOk);
    Check(pieces.connects == whole.connects);
    Check(pieces.records == whole.records);
    Check(pieces.ended == whole.ended);
    Check((pieces.conn == nullptr) == (whole.conn == nullptr));
    Check(!whole.conn || MsgConnGetMode(pieces.conn) == MsgConnGetMode(whole.conn));

    if (whole.conn)
        MsgConnDestroy(whole.conn, false, 0);
    if (pieces.conn)
        MsgConnDestroy(pieces.conn, false, 0);
    return 0;
}
