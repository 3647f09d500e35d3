#pragma once
// Server connections: one record per TCP connection attempt to the authentication or game
// server, the authentication server's addresses (looked up, or given by a switch), connect
// retries, and every socket notification turned into a message posted to the application
// event context, where GcSrv (Net/Cli/GcSrv.h) hands it to the protocol's handler.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Net/Msg/MsgModule.h"

#include <stdint.h>

struct NtSocket;
struct GcConnRec;
struct EventContext;

enum : unsigned {
    GC_PROTOCOL_GAME = MSG_PROTOCOL_GAME,
    GC_PROTOCOL_AUTH = 3,
};

// Messages posted to the application context (EVENT_MESSAGE ids).
enum : unsigned {
    GC_EVENT_CONN_FAILED = 4,     // u32 protocol
    GC_EVENT_CONN_UP = 5,         // GcConnUp
    GC_EVENT_CONN_CLOSED = 6,     // target: connection id
    GC_EVENT_CONN_RELEASE = 7,    // target: connection id (GcSrv posts it itself)
    GC_EVENT_CONN_DATA = 8,       // target: connection id; the bytes read
    GC_EVENT_AUTH_ADDRESSES = 9,
    // target: connection id; u32: the queued bytes of what one read's messages posted, which
    // every handler has now seen (GcSrv posts it itself, behind them)
    GC_EVENT_CONN_HANDLED = 11,
};

constexpr unsigned GC_CONN_DEFAULT_PORT = 6112;
constexpr unsigned GC_CONN_RETRIES_GAME = 2;
constexpr unsigned GC_CONN_RETRIES_AUTH = 1;
constexpr unsigned GC_CONN_BUFFER_BYTES = 65535;
constexpr unsigned GC_CONN_ENTROPY_BYTES = 20;
constexpr unsigned GC_DNS_NAME_CHARS = 128;
// The most a link's events may hold in the application context's queue at once: its reads
// not yet handled and what its messages posted that no handler has seen yet. A link past it
// floods the client faster than the client can take its messages, and is closed. Generous,
// so that a burst while the main thread is busy (an account's whole reply, a map's state)
// never closes a healthy link.
constexpr int64_t GC_LINK_QUEUED_MAX_BYTES = 16 << 20;
// The DNS index of the name "Auth", and the one that stands for none.
constexpr unsigned GC_DNS_AUTH = 0;
constexpr unsigned GC_DNS_NONE = 1;

// Results of GcConnGetAuthState.
constexpr int GC_CONN_STATE_PENDING = -1;
constexpr int GC_CONN_STATE_NO_CONNECTION = 58;  // addresses known, no connection stands
constexpr int GC_CONN_STATE_NO_ADDRESS = 26;

// The record of GC_EVENT_CONN_UP, handed to the protocol handler with code 1. Lives only in
// memory: larger than the 32-bit original because it holds pointers.
struct GcConnUp {
    NtSocket* sock;
    GcConnRec* rec;
    NetAddr addr;
    uint32_t protocol;
    uint32_t connId;
    uint8_t entropy[GC_CONN_ENTROPY_BYTES];
};

// ctx receives every posted message. fqdn: host names end in "." (the lookup is rooted).
void GcConnInit(EventContext* ctx, unsigned port, bool fqdn);
unsigned GcConnGetPort();
void GcConnOpen(unsigned protocol, const NetAddr* addr, const void* connectData, unsigned bytes);
// Moves to DNS index dnsIndex (GC_DNS_AUTH) and opens the authentication connection once
// addresses are known; true when the index changed (links on the old one were closed).
bool GcConnOpenAuth(unsigned dnsIndex, const NetAddr* preferred);
// Every record of the protocol: disconnected, or its pending connect cancelled.
void GcConnClose(unsigned protocol);
// Whether a link of the protocol stands whose end the socket layer has not reported yet; on
// any thread, without the application context.
bool GcConnIsOpen(unsigned protocol);
int GcConnGetAuthState();
void GcConnRelease(GcConnRec* rec);
// Adds delta to the bytes the link's events hold in the queue (a negative delta once they
// are handled). False once they have passed GC_LINK_QUEUED_MAX_BYTES: then the link is
// logged and disconnected, once. A null record (a played-back link) always passes.
bool GcConnNoteQueued(GcConnRec* rec, int64_t delta);
// The one authentication address the authsrv switch gives (kept against lookups), or null
// to go back to looking the name up.
void GcConnSetAuthAddress(const NetAddr* addr);
void GcConnShutdown();
void GcConnWaitIdle();
