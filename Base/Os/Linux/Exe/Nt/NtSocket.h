#pragma once
// Sockets on the worker pool: non-blocking TCP sockets whose waits are one-shot watches on
// the pool's queue, so every completion runs on a worker as an operation of NtPool. The
// "NtListen" thread times out connects and accepts on listening sockets.
//
// A close never frees the descriptor while I/O may still wait on it: it resets the
// connection, which wakes every watch, and the descriptor is closed when the last I/O
// has ended.

#include "Base/Os/Linux/Exe/Nt/Addr.h"
#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Os/Linux/Exe/Nt/NtConn.h"
#include "Base/Os/Linux/Exe/Nt/NtPort.h"

#include <stdint.h>

struct NtSocketWatch : NtWatch {
    NtSocket* sock;
};

// The connection head's handle is the usable descriptor, cleared by a close.
struct NtSocket : NtConn {
    uint32_t protocolId;  // 0 when unknown
    IoSockNotifyProc notifyProc;
    NtOp readOp;
    IoSockReadInfo readInfo;
    uint32_t held;  // bytes in buffer
    uint32_t minWriteBuffer;
    uint32_t createMs;
    TLink unidentifiedLink;

    // Reads and writes wait on separate descriptors of the one socket, so that each has
    // its own one-shot watch.
    int fd;
    int writeFd;
    NtSocketWatch readWatch;
    NtSocketWatch writeWatch;
    NtOp* writeWaiter;  // the connect or send that waits to write
    bool readShort;     // the last receive found less than it had room for
    bool disconnectNotified;

    uint8_t buffer[IO_SOCK_READ_BUFFER];
};

struct NtListenSocket {
    TLink link;
    int fd;
    NetAddr localAddr;
    unsigned port;
    IoSockNotifyProc notifyProc;
    bool toClose;
};

// The slots of the interface table.
void NtSocketConnect(uint32_t* cancelId, const NetAddr* target, IoSockNotifyProc notify, const NetAddr* local,
                     uintptr_t userValue, const void* data, unsigned bytes, unsigned timeoutMs, unsigned localPort,
                     unsigned sendBufferSize, unsigned receiveBufferSize);
void NtSocketConnectCancel(IoSockNotifyProc notify, uint32_t cancelId);
int NtSocketWrite(NtSocket* sock, const void* data, unsigned bytes);
int NtSocketWriteNotify(NtSocket* sock, const void* buffer, unsigned bytes, uintptr_t param);
void NtSocketDisconnect(NtSocket* sock, unsigned reason);
void NtSocketDelete(NtSocket* sock);
void NtSocketSetNotifyProc(NtSocket* sock, IoSockNotifyProc notify);
void NtSocketSetWriteBufferSize(NtSocket* sock, unsigned bytes);
void NtSocketSetNagle(NtSocket* sock, bool enable);
NtListenSocket* NtSocketListen(unsigned port, IoSockNotifyProc notify, unsigned sendBufferSize,
                               unsigned receiveBufferSize, const NetAddr* local);
void NtSocketListenClose(NtListenSocket* listen);
void NtSocketListenSetBufferSizes(NtListenSocket* listen, unsigned sendBufferSize, unsigned receiveBufferSize);

// Part of IoDestroy, before the workers stop: stops "NtListen", lets the connects it
// closed complete, checks that nothing is left pending and deletes the accept timer.
void NtSocketStop(unsigned waitMs);

// Sockets accepted with no listen procedure are closed when they have not identified
// themselves within this time.
constexpr unsigned NT_SOCKET_IDENTIFY_MS = 10000;
// Sends at least this old on sockets at least NT_SOCKET_BACKLOG_LIFE_MS old close the socket.
constexpr unsigned NT_SOCKET_BACKLOG_SEND_MS = 120000;
constexpr unsigned NT_SOCKET_BACKLOG_LIFE_MS = 180000;
constexpr unsigned NT_SOCKET_MIN_WRITE_BUFFER = 4096;
