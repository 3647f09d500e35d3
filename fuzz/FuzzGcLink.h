#pragma once
// What the two client-link targets share: the stop on a broken promise, the client started
// once, the server-key record made as the connection module makes one, and the deciphered
// stream fed in pieces whose size the input chooses.

#include "Net/Cli/GcApi.h"
#include "Net/Msg/MsgConn.h"
#include "Net/Msg/MsgKey.h"
#include "Tests/Support/GcStandIn.h"

#include <functional>
#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <vector>

static void FuzzGcCheck(bool condition) {
    if (!condition)
        abort();
}

// The client is started against a closed port, so the connection module's own attempts
// fail and the fuzzed link is the only one. keyRecord gets the server's key record for
// key, agreed from seed.
static void FuzzGcStartClient(const uint8_t* key, const uint8_t* seed,
                              uint8_t (&keyRecord)[MSGCONN_SERVER_KEY_RECORD_BYTES]) {
    uint8_t shared[MSGCONN_KEY_BYTES], publicValue[MSGCONN_PUBLIC_MAX_BYTES];
    FuzzGcCheck(MsgConnKeyAgree(MSGCONN_KEY_BLOCK_BYTES, MSGCONN_KEY_BLOCK_DEFAULT, seed, shared, publicValue) != 0);
    keyRecord[0] = MSGCONN_RECORD_SERVER_KEY;
    keyRecord[1] = MSGCONN_SERVER_KEY_RECORD_BYTES;
    for (unsigned i = 0; i < MSGCONN_KEY_BYTES; ++i)
        keyRecord[2 + i] = key[i] ^ shared[i];
    FuzzGcCheck(NetGameClientSetAuthServer(u"127.0.0.1:1"));
    TestAppContext::Get().Run([] {
        NetGameClientOptions options;
        options.fmod = true;
        FuzzGcCheck(NetGameClientInit(options));
    });
    // Before the context itself ends (registered earlier, so it runs later).
    atexit([] { TestAppContext::Get().Run([] { NetGameClientShutdown(); }); });
}

// Feeds the enciphered wire in pieces of (control % 64) + 1 bytes until one is refused; a
// broken link stays broken.
static void FuzzGcFeedPieces(const std::vector<uint8_t>& wire, uint8_t control,
                             const std::function<bool(const uint8_t*, size_t)>& feed) {
    bool ok = true;
    size_t piece = (size_t)(control % 64) + 1;
    for (size_t at = 0; ok && at < wire.size(); at += piece) {
        size_t take = wire.size() - at < piece ? wire.size() - at : piece;
        ok = feed(wire.data() + at, take);
    }
    if (!ok && !wire.empty())
        FuzzGcCheck(!feed(wire.data(), 1));
}
