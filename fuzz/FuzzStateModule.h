#pragma once
// What the state-module targets share: server records of any shape fed through the client's
// own receive path (the message connection on the game channel, keyed in memory) to one
// module's table, in a property context that holds the module's slot, with the connection
// handed to the module layer so that the handlers' and requests' sends go out as they do on a
// link. Between the reads the target may make requests of its own, as a window would. The
// context goes after each input, so its slot's destructor runs too.
//
// Input: one control byte (the reads' sizes: (control % 32) + 1 bytes), then the deciphered
// stream. Before each read the target's between hook gets that read's first byte.

#include "Base/Rtl/Prop.h"
#include "Base/Rtl/Time.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgModule.h"

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <vector>

// A broken invariant names its line: the checks are inlined, so the stack alone does not.
static void FuzzModuleCheck(bool condition, const char* file = __builtin_FILE(), int line = __builtin_LINE()) {
    if (!condition) {
        fprintf(stderr, "Invariant broken at %s:%d\n", file, line);
        abort();
    }
}

static const uint8_t FUZZ_MODULE_KEY[MSGCONN_KEY_BYTES] = {0x53, 0x74, 0x61, 0x74, 0x65, 0x20, 0x6d, 0x6f, 0x64, 0x75,
                                                            0x6c, 0x65, 0x20, 0x66, 0x75, 0x7a, 0x7a, 0x20, 0x6b, 0x31};
static const uint8_t FUZZ_MODULE_SEED[MSGCONN_SEED_BYTES] = {7};

struct FuzzModule {
    // Registers the module's slot and tables (once per process).
    void (*registerModule)();
    // A request or two of the window's, chosen by selector; runs with the context current.
    void (*between)(uint8_t selector);
    // The module's invariants after each read.
    void (*check)();
    // Optional: runs after the last read, with the context still current.
    void (*finish)() = nullptr;
    // The context is the interface's, as the program's is, for modules whose messages reach
    // the graphics (textures are made there only).
    bool interactive = false;
};

static void FuzzModuleWrite(void*, const void*, unsigned) {}

static int FuzzModuleConnected(void*, unsigned code) {
    return code == 0;
}

// A link switched on in memory: no key block, so the shared value is zero and the server key
// record's body is the key itself.
static MsgConn* FuzzModuleConnect() {
    MsgConn* conn = MsgConnCreate(nullptr, MSG_PROTOCOL_GAME, FuzzModuleConnected, 0, nullptr,
                                  sizeof(FUZZ_MODULE_SEED), FUZZ_MODULE_SEED);
    FuzzModuleCheck(conn);
    uint8_t record[MSGCONN_SERVER_KEY_RECORD_BYTES] = {MSGCONN_RECORD_SERVER_KEY, MSGCONN_SERVER_KEY_RECORD_BYTES};
    memcpy(record + 2, FUZZ_MODULE_KEY, sizeof(FUZZ_MODULE_KEY));
    FuzzModuleCheck(MsgConnReceive(conn, record, sizeof(record), nullptr));
    MsgConnSetWriteProc(conn, FuzzModuleWrite, nullptr);
    return conn;
}

static int FuzzModuleRun(const FuzzModule& module, const uint8_t* data, size_t size) {
    if (size < 1 || size > 65536)
        return 0;
    static bool s_registered;
    if (!s_registered) {
        s_registered = true;
        module.registerModule();
    }
    size_t piece = (size_t)(data[0] % 32) + 1;
    std::vector<uint8_t> plain(data + 1, data + size);
    std::vector<uint8_t> wire = plain;
    MsgCipher server;
    MsgConnCipherInit(&server, FUZZ_MODULE_KEY, sizeof(FUZZ_MODULE_KEY));
    MsgCipherProcess(&server, wire.data(), wire.data(), wire.size());

    PropContext* previous = PropContextGet();
    PropContext* context = PropContextCreate(module.interactive ? PROP_CONTEXT_FLAG_INTERACTIVE : 0);
    PropContextSet(context);
    // The modules read the context's clock, which no event loop advances here.
    if (PropGetSlot(PROP_SLOT_TIME))
        TimeSetRealTime(TIME_FILE_TIME_2001, 1000);
    MsgConn* conn = FuzzModuleConnect();
    MsgModuleSetConnection(conn);
    bool ok = true;
    for (size_t at = 0; ok && at < wire.size(); at += piece) {
        size_t take = wire.size() - at < piece ? wire.size() - at : piece;
        module.between(plain[at]);
        ok = MsgConnReceive(conn, wire.data() + at, (unsigned)take, nullptr);
        module.check();
    }
    // A broken stream stays broken.
    if (!ok)
        FuzzModuleCheck(!MsgConnReceive(conn, wire.data(), 1, nullptr));
    if (module.finish)
        module.finish();
    MsgModuleSetConnection(nullptr);
    MsgConnDestroy(conn, false, 0);
    PropContextSet(previous);
    PropContextDestroy(context);
    return 0;
}
