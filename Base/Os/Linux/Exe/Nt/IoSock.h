#pragma once
// The socket half of the I/O interface: TCP connections opened with an initial block of
// data, a receive loop that hands bytes to the owner's notify procedure, sends that never
// block the caller, and listening sockets. Every call goes through the interface table.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Base/Os/Linux/Exe/Nt/Io.h"

#include <stdint.h>

// Codes of IoSockNotifyProc (sock, code, info, user word).
enum : unsigned {
    IO_SOCK_NOTIFY_FAILED = 0,        // connect failed, timed out or cancelled; sock and user word null
    IO_SOCK_NOTIFY_CONNECTED = 1,     // IoSockConnectInfo; non-zero starts receiving
    IO_SOCK_NOTIFY_DISCONNECTED = 2,  // the last I/O ended; free the socket with IoSockDelete
    IO_SOCK_NOTIFY_ACCEPTED = 3,      // IoSockConnectInfo of the accept; non-zero starts receiving
    IO_SOCK_NOTIFY_DATA = 4,          // IoSockReadInfo; non-zero keeps receiving
    IO_SOCK_NOTIFY_WRITTEN = 5,       // IoSockWriteResult of IoSockWriteNotify; 0 closes the socket
};

constexpr unsigned IO_SOCK_CONNECT_TIMEOUT_MS = 10000;  // what a time-out of 0 means
constexpr unsigned IO_SOCK_READ_BUFFER = 1460;

// Codes 0 and 1: userValue as given to IoSockConnect, local address zeros, remote the
// target. Code 3: userValue is the listening port, remote the peer.
struct IoSockConnectInfo {
    uintptr_t userValue;
    NetAddr localAddr;
    NetAddr remoteAddr;
    uint32_t protocolId;
};

// The owner sets consumed to the bytes it has used; the rest stays at the buffer's start
// and the next read appends to it.
struct IoSockReadInfo {
    uint32_t reserved[2];
    uint8_t* buffer;
    uint32_t bytes;
    uint32_t consumed;
};

struct IoSockWriteResult {
    uintptr_t param;
    uint32_t opId;
    const void* data;
    uint32_t bytesUsed;  // the buffer's bytes
    uint32_t bytes;      // the bytes written (0 when the socket closed first)
};

// Returns at once; *cancelId (odd) is written before anything can complete, and every
// outcome reaches notify (code 0 or 1). timeoutMs 0 means 10,000 ms; buffer sizes 0 keep
// the system's; local null and localPort 0 mean any.
void IoSockConnect(uint32_t* cancelId, const NetAddr* target, IoSockNotifyProc notify, const NetAddr* local,
                   uintptr_t userValue, const void* data, unsigned bytes, unsigned timeoutMs, unsigned localPort,
                   unsigned sendBufferSize, unsigned receiveBufferSize);
// Every pending connect of notify with cancelId (0: all of notify's) fails with code 0.
void IoSockConnectCancel(IoSockNotifyProc notify, uint32_t cancelId);

// Copies the bytes; 1 when sent or queued, 0 when the socket is closed or the send failed
// (which closes it).
int IoSockWrite(NtSocket* sock, const void* data, unsigned bytes);
// Sends the caller's buffer, which stays the caller's until code 5 reports it.
int IoSockWriteNotify(NtSocket* sock, const void* buffer, unsigned bytes, uintptr_t param);
// Hard close; the outstanding I/O ends and code 2 follows.
void IoSockDisconnect(NtSocket* sock, unsigned reason);
// Frees a socket after its code 2.
void IoSockDelete(NtSocket* sock);
void IoSockSetNotifyProc(NtSocket* sock, IoSockNotifyProc notify);
// Minimum size of the buffers that hold sends behind earlier ones.
void IoSockSetWriteBufferSize(NtSocket* sock, unsigned bytes);
void IoSockSetNagle(NtSocket* sock, bool enable);

// Port 0 takes the system's choice (NtListenSocket::port); null on failure.
NtListenSocket* IoListen(unsigned port, IoSockNotifyProc notify, unsigned sendBufferSize, unsigned receiveBufferSize,
                         const NetAddr* local);
void IoListenClose(NtListenSocket* listen);
void IoListenSetBufferSizes(NtListenSocket* listen, unsigned sendBufferSize, unsigned receiveBufferSize);
