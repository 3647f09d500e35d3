#pragma once
// The established connections as the application event context sees them: one record per
// connection that came up, whose posted socket events (Net/Cli/GcConn.h) go to the handler
// of the connection's protocol. After each of them the pending transactions advance.

#include <stdint.h>

struct NtSocket;

// Codes of the protocol handler (code, socket, bytes, data, link slot).
enum : unsigned {
    GC_CONN_CODE_FAILED = 0,    // every attempt failed; no socket
    GC_CONN_CODE_UP = 1,        // data: GcConnUp; false closes the socket
    GC_CONN_CODE_CLOSED = 2,
    GC_CONN_CODE_RELEASED = 3,  // one message after code 2, or at shutdown
    GC_CONN_CODE_DATA = 4,      // false closes the socket
};

using GcProtocolHandler = bool (*)(unsigned code, NtSocket* sock, unsigned bytes, const void* data,
                                   uintptr_t* linkSlot);

// A message of bytes posted to the application context: counted against the link whose read
// is being handled, if any, until every handler has seen it (Net/Cli/GcConn.h).
void GcSrvNotePost(unsigned bytes);

// Handles EVENT_MESSAGE on the current context.
void GcSrvInit();
void GcSrvShutdown();
void GcSrvDisconnectAll();
void GcSrvReleaseAll();
