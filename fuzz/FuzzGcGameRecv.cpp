// The game server's core messages as the client takes them: a game connect request, the
// link made as the connection module makes one, keyed in memory, then any stream of
// deciphered server messages in any pieces. Whatever arrives must end in handled messages
// or a closed link, never more; the request still ends with its result and the link's
// state is cleared when it is released.
//
// Input: one byte that chooses the reads' sizes, then the deciphered stream. The four bytes
// "TRN0" stand for the connect request's sequence id.

#include "Net/Cli/GcApi.h"
#include "Net/Cli/GcConn.h"
#include "Net/Cli/GcGameCmd.h"
#include "Net/Cli/GcSrv.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgKey.h"
#include "fuzz/FuzzGcLink.h"

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

static const uint8_t FUZZ_KEY[MSGCONN_KEY_BYTES] = {0x67, 0x61, 0x6d, 0x65, 0x20, 0x66, 0x75, 0x7a, 0x7a, 0x20,
                                                     0x6b, 0x65, 0x79, 0x20, 0x39, 0x38, 0x37, 0x36, 0x35, 0x34};
static const uint8_t FUZZ_SEED[MSGCONN_SEED_BYTES] = {1, 3, 5, 7, 9, 11};

static uint8_t s_keyRecord[MSGCONN_SERVER_KEY_RECORD_BYTES];
static uint32_t s_lastSeq;
static NetAddr s_closed;

// Game connections go to a closed port too, so the connection module's own attempt fails.
static void FuzzSetUp() {
    static bool s_done;
    if (s_done)
        return;
    s_done = true;
    FuzzGcStartClient(FUZZ_KEY, FUZZ_SEED, s_keyRecord);
    AddrFromString(&s_closed, u"127.0.0.1", 1);
}

static bool Feed(const uint8_t* data, size_t bytes) {
    bool ok = GcGameOnConnEvent(GC_CONN_CODE_DATA, nullptr, (unsigned)bytes, data, nullptr);
    GcTransPump();
    return ok;
}

static void RunOne(const uint8_t* data, size_t size) {
    uint8_t control = data[0];
    std::vector<uint8_t> wire(data + 1, data + size);

    NetGameClientConnectGame(1, 2, &s_closed, 3, 4, 5);
    if (++s_lastSeq == 0)
        s_lastSeq = 1;
    uint32_t seq = s_lastSeq;
    FuzzGcCheck(GcGameIsConnecting());

    GcConnUp up = {};
    up.protocol = GC_PROTOCOL_GAME;
    up.connId = 0x61;
    up.addr = s_closed;
    memcpy(up.entropy, FUZZ_SEED, sizeof(FUZZ_SEED));
    uintptr_t slot = 0;
    FuzzGcCheck(GcGameOnConnEvent(GC_CONN_CODE_UP, nullptr, sizeof(up), &up, &slot));
    FuzzGcCheck(Feed(s_keyRecord, sizeof(s_keyRecord)));

    for (size_t at = 0; at + 4 <= wire.size(); ++at) {
        if (!memcmp(wire.data() + at, "TRN0", 4)) {
            memcpy(wire.data() + at, &seq, 4);
            at += 3;
        }
    }
    MsgCipher server;
    MsgConnCipherInit(&server, FUZZ_KEY, sizeof(FUZZ_KEY));
    MsgCipherProcess(&server, wire.data(), wire.data(), wire.size());

    FuzzGcFeedPieces(wire, control, Feed);
    GcGameOnConnEvent(GC_CONN_CODE_CLOSED, nullptr, 0, nullptr, &slot);
    GcGameOnConnEvent(GC_CONN_CODE_RELEASED, nullptr, 0, nullptr, &slot);
    FuzzGcCheck(!GcGameGetConnection() && !GcGameIsLinkUp() && !GcGameIsConnecting());
    NetGameClientLogout();
    GcTransPump();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536)
        return 0;
    FuzzSetUp();
    TestAppContext& app = TestAppContext::Get();
    app.Run([&] { RunOne(data, size); });
    app.Events().clear();
    return 0;
}
