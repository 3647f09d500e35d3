#include "Base/Os/Linux/Exe/Nt/NtSocket.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/ExeTimer.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Rtl/Array.h"
#include "Base/Rtl/Log.h"
#include "Base/Rtl/Mem.h"

#include <atomic>
#include <errno.h>
#include <fcntl.h>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <new>
#include <poll.h>
#include <string.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

struct SendOp : NtOp {
    uint32_t createMs;
    uint32_t capacity;  // room for copied bytes, which follow the record; 0 for the caller's buffer
    uint32_t sent;
    IoSockWriteResult result;
};

struct ConnectOp : NtOp {
    uint32_t cancelId;
    NetAddr target;
    IoSockNotifyProc notifyProc;
    uintptr_t userValue;
    uint32_t deadline;
    uint32_t bytes;  // of initial data, which follows the record
    uint32_t sent;
    NtSocket* sock;
    bool connected;
    bool closed;  // by its time-out or a cancel
};

struct ListenEvent {
    int fd;
};

// A connection accepted by "NtListen", handed on once the socket-layer lock is released.
struct Accepted {
    int fd;
    NetAddr peer;
    unsigned port;
    IoSockNotifyProc notifyProc;
};

enum SockStep {
    STEP_DONE,
    STEP_WAIT,
    STEP_FAILED,
};

static constexpr unsigned LISTEN_BACKLOG = 200;
static constexpr unsigned LISTEN_MAX_POLLED = 64;
static constexpr unsigned LISTEN_WAIT_MS = 1000;
static constexpr unsigned CONNECT_WAIT_MS = 250;
static constexpr int ACCEPT_TIMER_MIN_MS = 2000;
static constexpr unsigned ACCEPTS_PER_PASS = 64;
static constexpr unsigned READS_IN_A_ROW = 16;

// The socket-layer lock guards the connect list, the listen list, the unidentified list and
// the listening set. Taken before a socket's own lock, never while holding one.
static std::mutex s_layerLock;
static TList<ConnectOp>& s_connectList = *new TList<ConnectOp>(&ConnectOp::link);
static TList<NtListenSocket>& s_listenList = *new TList<NtListenSocket>(&NtListenSocket::link);
static TList<NtSocket>& s_unidentifiedList = *new TList<NtSocket>(&NtSocket::unidentifiedLink);
static bool s_listenChanged;
static uint32_t s_nextConnectCancelId = 1;
static ThreadHandle* s_listenThread;
static std::atomic<bool> s_listenRunning;
static ListenEvent* s_listenEvent;
static ExeTimer* s_acceptTimer;
static std::once_flag s_installed;

static bool WouldBlock(int error) {
    return error == EAGAIN || error == EWOULDBLOCK || error == EINTR;
}

static uint8_t* SendData(SendOp* op) {
    return (uint8_t*)(op + 1);
}

static const uint8_t* ConnectData(ConnectOp* op) {
    return (const uint8_t*)(op + 1);
}

static void SetBufferSizes(int fd, unsigned sendBufferSize, unsigned receiveBufferSize) {
    if (sendBufferSize) {
        int value = (int)sendBufferSize;
        setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &value, sizeof(value));
    }
    if (receiveBufferSize) {
        int value = (int)receiveBufferSize;
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &value, sizeof(value));
    }
}

// The first byte names the protocol, or with a first byte 0 the second, when a full
// 12-byte header follows.
static uint32_t ProtocolIdOf(const uint8_t* data, unsigned bytes) {
    if (!bytes)
        return 0;
    if (data[0])
        return data[0];
    return bytes >= 12 ? data[1] : 0;
}

static void ListenWake() {
    if (s_listenEvent) {
        uint64_t one = 1;
        ssize_t written = write(s_listenEvent->fd, &one, sizeof(one));
        (void)written;
    }
}

static void ReadWatchProc(NtWatch* watch, uint32_t events);
static void WriteWatchProc(NtWatch* watch, uint32_t events);

static NtSocket* SocketCreate(int fd, uint32_t protocolId, IoSockNotifyProc notify, uint32_t createMs) {
    NtSocket* sock = new (MEM_ALLOC(sizeof(NtSocket), 0)) NtSocket();
    NtConnInit(sock, NT_SOCKET);
    sock->handle = fd;
    sock->fd = fd;
    sock->writeFd = NT_INVALID_HANDLE;
    sock->protocolId = protocolId;
    sock->notifyProc = notify;
    sock->createMs = createMs;
    sock->readOp.opType = OP_SOCK_READ;
    sock->readWatch.proc = ReadWatchProc;
    sock->readWatch.sock = sock;
    sock->writeWatch.proc = WriteWatchProc;
    sock->writeWatch.sock = sock;
    IoPerfCounterAdd(IOPERF_SOCK_OBJECTS, 1);
    return sock;
}

static void SocketFree(NtSocket* sock) {
    IoPerfCounterAdd(IOPERF_SOCK_OBJECTS, -1);
    sock->ioType = NT_SOCKET_DELETED;
    sock->~NtSocket();
    MemFree(sock);
}

// Sockets are counted by their outstanding I/O; once that reached 0 nothing may start
// again, even while the handle is still about to be taken.
static bool AddRefIfAlive(NtSocket* sock) {
    int32_t count = sock->refCount.load();
    while (count > 0) {
        if (sock->refCount.compare_exchange_weak(count, count + 1))
            return true;
    }
    return false;
}

// With the socket's lock held. Resetting the connection instead of closing the descriptor
// wakes every watch still armed on it, and the descriptor cannot be reused under them.
static void CloseHandleLocked(NtSocket* sock) {
    int fd = sock->handle;
    if (fd == NT_INVALID_HANDLE)
        return;
    sock->handle = NT_INVALID_HANDLE;
    linger hard = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    sockaddr unspec = {};
    unspec.sa_family = AF_UNSPEC;
    connect(fd, &unspec, sizeof(unspec));
    shutdown(fd, SHUT_RDWR);
}

// With the socket's lock held; false when no watch could be armed.
static bool ArmWrite(NtSocket* sock, NtOp* op) {
    if (sock->writeFd == NT_INVALID_HANDLE) {
        sock->writeFd = fcntl(sock->fd, F_DUPFD_CLOEXEC, 0);
        if (sock->writeFd < 0) {
            sock->writeFd = NT_INVALID_HANDLE;
            return false;
        }
    }
    sock->writeWaiter = op;
    if (NtPoolWatch(sock->writeFd, NT_WATCH_WRITE, &sock->writeWatch))
        return true;
    sock->writeWaiter = nullptr;
    return false;
}

// Last reference gone: no I/O is left, so the descriptors can go.
static void SocketDestroy(NtConn* conn) {
    NtSocket* sock = (NtSocket*)conn;
    {
        std::lock_guard<std::mutex> guard(s_layerLock);
        if (sock->unidentifiedLink.IsLinked())
            s_unidentifiedList.Unlink(sock);
    }
    IoSockNotifyProc notify;
    {
        std::lock_guard<std::mutex> guard(sock->lock);
        if (sock->handle != NT_INVALID_HANDLE) {
            linger hard = {1, 0};
            setsockopt(sock->handle, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
            sock->handle = NT_INVALID_HANDLE;
        }
        // Closing every descriptor of the socket also ends its watches.
        if (sock->writeFd != NT_INVALID_HANDLE)
            close(sock->writeFd);
        if (sock->fd != NT_INVALID_HANDLE)
            close(sock->fd);
        sock->writeFd = sock->fd = NT_INVALID_HANDLE;
        notify = sock->notifyProc;
        sock->disconnectNotified = notify != nullptr;
    }
    if (!notify) {
        SocketFree(sock);
        return;
    }
    notify(sock, IO_SOCK_NOTIFY_DISCONNECTED, nullptr, &sock->userWord);
}

// Receiving.

// Receives into the buffer after the bytes held, without waiting.
static ssize_t ReadNow(NtSocket* sock) {
    uint32_t room = IO_SOCK_READ_BUFFER - sock->held;
    ssize_t got = recv(sock->fd, sock->buffer + sock->held, room, MSG_DONTWAIT);
    // After a short read the next one would most likely find nothing.
    sock->readShort = got < 0 ? WouldBlock(errno) : (uint32_t)got < room;
    return got;
}

// Takes the read's reference; the read completes through the pool.
static void ReadStart(NtSocket* sock) {
    {
        std::lock_guard<std::mutex> guard(sock->lock);
        if (sock->handle == NT_INVALID_HANDLE)
            return;
        NtConnAddRef(sock);
    }
    // The descriptor stays open while the read holds its reference; a close that comes
    // now makes the receive fail or wakes the watch at once.
    if (!sock->readShort) {
        ssize_t got = ReadNow(sock);
        if (got >= 0 || !WouldBlock(errno)) {
            NtPoolPost(sock, &sock->readOp, got > 0 ? (uint32_t)got : 0);
            return;
        }
    }
    if (!NtPoolWatch(sock->fd, NT_WATCH_READ, &sock->readWatch))
        NtConnRelease(sock);
}

static void ReadWatchProc(NtWatch* watch, uint32_t events) {
    (void)events;
    NtSocket* sock = ((NtSocketWatch*)watch)->sock;
    ssize_t got = ReadNow(sock);
    if (got < 0 && WouldBlock(errno) && NtPoolWatch(sock->fd, NT_WATCH_READ, &sock->readWatch))
        return;
    NtPoolDispatch(sock, &sock->readOp, got > 0 ? (uint32_t)got : 0);
}

// A socket accepted without a listen procedure must name a registered connection handler
// in its first bytes; no handler is ever registered, so none is found.
static int DispatchUnidentified(NtSocket* sock) {
    const IoSockReadInfo* info = &sock->readInfo;
    const uint8_t* header = info->buffer;
    if (header[0]) {
        sock->protocolId = header[0];
    } else {
        // [0][protocol id][u16 header length, at least 12][two u32 words]
        if (info->bytes < 4)
            return 1;
        unsigned headerBytes = header[2] | (unsigned)header[3] << 8;
        if (headerBytes < 12)
            return 0;
        if (info->bytes < headerBytes)
            return 1;
        sock->protocolId = header[1];
    }
    IoPerfCounterAdd(IOPERF_SOCK_ACCEPTED_UNHANDLED, 1);
    return 0;
}

// True when the owner wants more.
static bool DispatchRead(NtSocket* sock, uint32_t bytes) {
    sock->held += bytes;
    IoSockReadInfo* info = &sock->readInfo;
    *info = {};
    info->buffer = sock->buffer;
    info->bytes = sock->held;

    IoSockNotifyProc notify;
    {
        std::lock_guard<std::mutex> guard(sock->lock);
        notify = sock->notifyProc;
    }
    int keep;
    if (sock->unidentifiedLink.IsLinked())
        keep = DispatchUnidentified(sock);
    else
        keep = notify ? notify(sock, IO_SOCK_NOTIFY_DATA, info, &sock->userWord) : 0;
    if (!keep)
        return false;

    uint32_t held = sock->held;
    uint32_t consumed = info->consumed;
    if (consumed == held) {
        sock->held = 0;
        return true;
    }
    if (held - consumed > IO_SOCK_READ_BUFFER || held > IO_SOCK_READ_BUFFER) {
        LogWrite(LOG_TYPE_ERROR, "SocketDispatchRead error for %p: %d %d %d\r\n", (void*)notify,
                 (int)(held - consumed), (int)held, (int)consumed);
        return false;
    }
    memmove(sock->buffer, sock->buffer + consumed, held - consumed);
    sock->held = held - consumed;
    // A full buffer of which nothing was taken can never make progress.
    return sock->held < IO_SOCK_READ_BUFFER;
}

static bool HandleValid(NtSocket* sock) {
    std::lock_guard<std::mutex> guard(sock->lock);
    return sock->handle != NT_INVALID_HANDLE;
}

static void ReadDone(NtConn* conn, NtOp* op, uint32_t bytes) {
    (void)op;
    NtSocket* sock = (NtSocket*)conn;
    ASSERT(sock->ioType == NT_SOCKET);
    // Bytes already waiting are taken here, a few reads in a row, instead of travelling
    // through the queue; the same reference covers them.
    for (unsigned reads = 1; bytes && DispatchRead(sock, bytes); ++reads) {
        if (reads == READS_IN_A_ROW || sock->readShort || !HandleValid(sock)) {
            ReadStart(sock);
            break;
        }
        ssize_t got = ReadNow(sock);
        if (got < 0 && WouldBlock(errno)) {
            ReadStart(sock);
            break;
        }
        bytes = got > 0 ? (uint32_t)got : 0;
    }
    NtConnRelease(sock);
}

// Sending.

// With the socket's lock held.
static SockStep SendContinue(NtSocket* sock, SendOp* op) {
    int fd = sock->handle;
    if (fd == NT_INVALID_HANDLE)
        return STEP_FAILED;
    const uint8_t* data = (const uint8_t*)op->result.data;
    while (op->sent < op->result.bytesUsed) {
        ssize_t sent = send(fd, data + op->sent, op->result.bytesUsed - op->sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0)
            return WouldBlock(errno) ? STEP_WAIT : STEP_FAILED;
        op->sent += (uint32_t)sent;
    }
    return STEP_DONE;
}

// With the socket's lock held. tryFirst is false when the system's buffer is known full.
static int SendStartLocked(NtSocket* sock, SendOp* op, bool tryFirst) {
    ASSERT(!op->overlapped.hEvent);
    op->opType = OP_SOCK_WRITE;
    int32_t bytes = (int32_t)op->result.bytesUsed;
    IoPerfCounterAdd(IOPERF_SOCK_BYTES_QUEUED, -bytes);
    IoPerfCounterAdd(IOPERF_SOCK_BYTES_SENDING, bytes);
    SockStep status = tryFirst ? SendContinue(sock, op) : STEP_WAIT;
    if (status == STEP_WAIT && !ArmWrite(sock, op))
        status = STEP_FAILED;
    if (status == STEP_WAIT)
        return 1;
    if (status == STEP_DONE) {
        NtPoolPost(sock, op, op->sent);
        return 1;
    }
    CloseHandleLocked(sock);
    NtPoolPost(sock, op, 0);
    return 0;
}

static SendOp* SendOpCreate(uint32_t capacity) {
    SendOp* op = new (MEM_ALLOC(sizeof(SendOp) + capacity, 0)) SendOp();
    op->opType = OP_QUEUED_SOCK_WRITE;
    op->pending.store(1);
    op->createMs = ExeTimeGetMs();
    op->capacity = capacity;
    if (capacity)
        op->result.data = SendData(op);
    return op;
}

// With the socket's lock held; op holds one of the socket's references.
static void SendQueueLocked(NtSocket* sock, SendOp* op) {
    op->id = NtConnNextId(sock);
    op->result.opId = op->id;
    IoPerfCounterAdd(IOPERF_SOCK_BYTES_QUEUED, (int32_t)op->result.bytesUsed);
    sock->opList.Link(op);
}

// With the socket's lock held and a send queued or running: true when the oldest has
// waited so long on an old socket that the peer is taken as gone.
static bool BacklogCloseLocked(NtSocket* sock) {
    SendOp* oldest = (SendOp*)sock->opList.Head();
    uint32_t now = ExeTimeGetMs();
    uint32_t queued = now - oldest->createMs;
    uint32_t alive = now - sock->createMs;
    if (queued < NT_SOCKET_BACKLOG_SEND_MS || alive < NT_SOCKET_BACKLOG_LIFE_MS)
        return false;
    IoPerfCounterAdd(IOPERF_SOCK_CLOSED_BACKLOG, 1);
    if (sock->protocolId)
        LogWrite(LOG_TYPE_PERF, "Backlog, c:%u q:%u, i:%u", sock->protocolId, queued, alive);
    CloseHandleLocked(sock);
    return true;
}

int NtSocketWrite(NtSocket* sock, const void* data, unsigned bytes) {
    std::lock_guard<std::mutex> guard(sock->lock);
    int fd = sock->handle;
    if (fd == NT_INVALID_HANDLE)
        return 0;
    const uint8_t* rest = (const uint8_t*)data;
    uint32_t restBytes = bytes;

    bool idle = !sock->opList.Head();
    if (idle) {
        ssize_t sent = send(fd, rest, restBytes, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0) {
            if (!WouldBlock(errno)) {
                CloseHandleLocked(sock);
                return 0;
            }
            sent = 0;
        }
        if ((uint32_t)sent == restBytes)
            return 1;
        rest += sent;
        restBytes -= (uint32_t)sent;
    } else if (BacklogCloseLocked(sock)) {
        return 1;
    }

    SendOp* last = (SendOp*)sock->opList.Tail();
    if (last && last->opType == OP_QUEUED_SOCK_WRITE && last->capacity > last->result.bytesUsed) {
        uint32_t room = last->capacity - last->result.bytesUsed;
        uint32_t take = room < restBytes ? room : restBytes;
        memcpy(SendData(last) + last->result.bytesUsed, rest, take);
        last->result.bytesUsed += take;
        IoPerfCounterAdd(IOPERF_SOCK_BYTES_QUEUED, (int32_t)take);
        rest += take;
        restBytes -= take;
        if (!restBytes)
            return 1;
    }

    if (!AddRefIfAlive(sock))
        return 0;
    uint32_t capacity = NT_SOCKET_MIN_WRITE_BUFFER;
    if (capacity < sock->minWriteBuffer)
        capacity = sock->minWriteBuffer;
    if (capacity < restBytes)
        capacity = restBytes;
    SendOp* op = SendOpCreate(capacity);
    memcpy(SendData(op), rest, restBytes);
    op->result.bytesUsed = restBytes;
    SendQueueLocked(sock, op);
    // What the direct send left over found the system's buffer full.
    return idle ? SendStartLocked(sock, op, false) : 1;
}

int NtSocketWriteNotify(NtSocket* sock, const void* buffer, unsigned bytes, uintptr_t param) {
    std::lock_guard<std::mutex> guard(sock->lock);
    if (sock->handle == NT_INVALID_HANDLE || !AddRefIfAlive(sock))
        return 0;
    SendOp* op = SendOpCreate(0);
    op->notify = true;
    op->result.param = param;
    op->result.data = buffer;
    op->result.bytesUsed = bytes;
    bool idle = !sock->opList.Head();
    SendQueueLocked(sock, op);
    return idle ? SendStartLocked(sock, op, true) : 1;
}

static void WriteDone(NtConn* conn, NtOp* op, uint32_t bytes) {
    NtSocket* sock = (NtSocket*)conn;
    SendOp* send = (SendOp*)op;
    IoPerfCounterAdd(IOPERF_SOCK_BYTES_SENDING, -(int32_t)send->result.bytesUsed);
    if (send->notify) {
        send->result.bytes = bytes;
        IoSockNotifyProc notify;
        {
            std::lock_guard<std::mutex> guard(sock->lock);
            notify = sock->notifyProc;
        }
        if (notify && !notify(sock, IO_SOCK_NOTIFY_WRITTEN, &send->result, &sock->userWord))
            NtSocketDisconnect(sock, 0);
    }
    NtConnCompleteOp(sock, op);
}

// A queued send that reached the head of the list.
static void QueuedWriteStart(NtConn* conn, NtOp* op, uint32_t bytes) {
    (void)bytes;
    NtSocket* sock = (NtSocket*)conn;
    std::lock_guard<std::mutex> guard(sock->lock);
    SendStartLocked(sock, (SendOp*)op, true);
}

// Connecting.

// With the socket's lock held, once the system's connect has reported.
static SockStep ConnectContinue(NtSocket* sock, ConnectOp* op, uint32_t events) {
    int fd = sock->handle;
    if (fd == NT_INVALID_HANDLE)
        return STEP_FAILED;
    int error = 0;
    socklen_t length = sizeof(error);
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) < 0 || error)
        return STEP_FAILED;
    sockaddr_in peer;
    length = sizeof(peer);
    if (getpeername(fd, (sockaddr*)&peer, &length) < 0)
        return errno == ENOTCONN && !(events & NT_WATCH_HANGUP) ? STEP_WAIT : STEP_FAILED;
    const uint8_t* data = ConnectData(op);
    while (op->sent < op->bytes) {
        ssize_t sent = send(fd, data + op->sent, op->bytes - op->sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (sent < 0)
            return WouldBlock(errno) ? STEP_WAIT : STEP_FAILED;
        op->sent += (uint32_t)sent;
    }
    op->connected = true;
    return STEP_DONE;
}

static void ConnectStart(ConnectOp* op) {
    NtSocket* sock = op->sock;
    SockStep status = STEP_FAILED;
    {
        std::lock_guard<std::mutex> guard(sock->lock);
        int fd = sock->handle;
        if (fd != NT_INVALID_HANDLE) {
            // The record is the system's address, all 24 bytes of it.
            if (connect(fd, (const sockaddr*)&op->target, sizeof(NetAddr)) == 0)
                status = ConnectContinue(sock, op, 0);
            else if (errno == EINPROGRESS)
                status = STEP_WAIT;
        }
        if (status == STEP_WAIT && !ArmWrite(sock, op))
            status = STEP_FAILED;
    }
    if (status != STEP_WAIT)
        NtPoolPost(sock, op, op->sent);
}

static void WriteWatchProc(NtWatch* watch, uint32_t events) {
    NtSocket* sock = ((NtSocketWatch*)watch)->sock;
    NtOp* op;
    SockStep status;
    {
        std::lock_guard<std::mutex> guard(sock->lock);
        op = sock->writeWaiter;
        sock->writeWaiter = nullptr;
        if (!op)
            return;
        if (op->opType == OP_SOCK_CONNECT)
            status = ConnectContinue(sock, (ConnectOp*)op, events);
        else
            status = SendContinue(sock, (SendOp*)op);
        if (status == STEP_WAIT && ArmWrite(sock, op))
            return;
        if (status != STEP_DONE && op->opType == OP_SOCK_WRITE)
            CloseHandleLocked(sock);
    }
    uint32_t bytes;
    if (op->opType == OP_SOCK_CONNECT)
        bytes = ((ConnectOp*)op)->sent;
    else
        bytes = status == STEP_DONE ? ((SendOp*)op)->sent : 0;
    NtPoolDispatch(sock, op, bytes);
}

// With the socket-layer lock held.
static void ConnectCloseLocked(ConnectOp* op) {
    if (op->closed)
        return;
    op->closed = true;
    std::lock_guard<std::mutex> guard(op->sock->lock);
    CloseHandleLocked(op->sock);
}

static void ConnectDone(NtConn* conn, NtOp* nop, uint32_t bytes) {
    (void)bytes;
    NtSocket* sock = (NtSocket*)conn;
    ConnectOp* op = (ConnectOp*)nop;
    {
        std::lock_guard<std::mutex> guard(s_layerLock);
        if (op->link.IsLinked())
            s_connectList.Unlink(op);
    }
    bool up;
    {
        std::lock_guard<std::mutex> guard(sock->lock);
        up = op->connected && sock->handle != NT_INVALID_HANDLE;
    }
    IoSockConnectInfo info = {};
    info.userValue = op->userValue;
    info.remoteAddr = op->target;
    info.protocolId = sock->protocolId;
    if (up) {
        if (op->notifyProc(sock, IO_SOCK_NOTIFY_CONNECTED, &info, &sock->userWord))
            ReadStart(sock);
    } else {
        op->notifyProc(nullptr, IO_SOCK_NOTIFY_FAILED, &info, nullptr);
        std::lock_guard<std::mutex> guard(sock->lock);
        sock->notifyProc = nullptr;
    }
    NtConnRelease(sock);
    ASSERT(!op->link.IsLinked());
    ASSERT(!op->signalComplete);
    MemFree(op);
    IoPerfCounterAdd(IOPERF_SOCK_CONNECTS_PENDING, -1);
}

// On the first connect or listen; every socket operation comes after one of them.
static void Install() {
    NtPoolSetOpProc(OP_SOCK_CONNECT, ConnectDone);
    NtPoolSetOpProc(OP_SOCK_WRITE, WriteDone);
    NtPoolSetOpProc(OP_SOCK_READ, ReadDone);
    NtPoolSetOpProc(OP_QUEUED_SOCK_WRITE, QueuedWriteStart);
    NtConnSetDestroyProc(NT_SOCKET, SocketDestroy);
}

static unsigned ListenThreadProc(ThreadRec* thread);

// With the socket-layer lock held.
static void ListenThreadStartLocked() {
    if (s_listenThread)
        return;
    int fd = s_listenEvent ? -1 : eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (fd >= 0) {
        s_listenEvent = (ListenEvent*)MEM_ALLOC(sizeof(ListenEvent), 0);
        s_listenEvent->fd = fd;
    }
    ASSERT(s_listenEvent);
    s_listenRunning.store(true);
    s_listenThread = ThreadCreate(ListenThreadProc, nullptr, u"NtListen");
}

void NtSocketConnect(uint32_t* cancelId, const NetAddr* target, IoSockNotifyProc notify, const NetAddr* local,
                     uintptr_t userValue, const void* data, unsigned bytes, unsigned timeoutMs, unsigned localPort,
                     unsigned sendBufferSize, unsigned receiveBufferSize) {
    std::call_once(s_installed, Install);
    ConnectOp* op = new (MEM_ALLOC(sizeof(ConnectOp) + bytes, 0)) ConnectOp();
    {
        std::lock_guard<std::mutex> guard(s_layerLock);
        ASSERT(s_nextConnectCancelId & 1);
        op->cancelId = s_nextConnectCancelId;
        s_nextConnectCancelId += 2;
    }
    *cancelId = op->cancelId;

    uint32_t now = ExeTimeGetMs();
    op->opType = OP_SOCK_CONNECT;
    op->pending.store(1);
    op->target = *target;
    op->notifyProc = notify;
    op->userValue = userValue;
    op->deadline = now + (timeoutMs ? timeoutMs : IO_SOCK_CONNECT_TIMEOUT_MS);
    op->bytes = bytes;
    if (bytes)
        memcpy((uint8_t*)(op + 1), data, bytes);

    int fd = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
    NtSocket* sock = SocketCreate(fd < 0 ? NT_INVALID_HANDLE : fd, ProtocolIdOf(ConnectData(op), bytes), notify, now);
    sock->userWord = userValue;
    op->sock = sock;
    IoPerfCounterAdd(IOPERF_SOCK_CONNECTS_PENDING, 1);
    IoPerfCounterAdd(IOPERF_SOCK_CONNECTS_STARTED, 1);

    bool ready = fd >= 0;
    if (ready) {
        SetBufferSizes(fd, sendBufferSize, receiveBufferSize);
        // Binding to any address and port is what the connect does anyway.
        if ((local && local->addr) || localPort) {
            NetAddr bound = {};
            bound.family = NET_ADDR_FAMILY_IPV4;
            bound.addr = local ? local->addr : 0;
            AddrSetPort(&bound, localPort);
            if (bind(fd, (const sockaddr*)&bound, sizeof(bound)) < 0) {
                LogWrite(LOG_TYPE_ERROR, "Connect bind(port=%u) failed (err=%u)", localPort, (unsigned)errno);
                ready = false;
            }
        }
    }
    if (!ready) {
        NtPoolPost(sock, op, 0);
        return;
    }

    {
        std::lock_guard<std::mutex> guard(s_layerLock);
        ListenThreadStartLocked();
        ConnectOp* later = s_connectList.Head();
        while (later && !ExeTimeIsLater(later->deadline, op->deadline))
            later = s_connectList.Next(later);
        s_connectList.Link(op, LIST_LINK_BEFORE, later);
        // "NtListen" waits for the earliest deadline.
        if (s_connectList.Head() == op)
            ListenWake();
    }
    ConnectStart(op);
}

void NtSocketConnectCancel(IoSockNotifyProc notify, uint32_t cancelId) {
    std::lock_guard<std::mutex> guard(s_layerLock);
    for (ConnectOp* op = s_connectList.Head(); op; op = s_connectList.Next(op)) {
        if (op->notifyProc == notify && (!cancelId || op->cancelId == cancelId))
            ConnectCloseLocked(op);
    }
}

void NtSocketDisconnect(NtSocket* sock, unsigned reason) {
    (void)reason;
    std::lock_guard<std::mutex> guard(sock->lock);
    CloseHandleLocked(sock);
}

void NtSocketDelete(NtSocket* sock) {
    uint32_t ioType;
    bool notified;
    IoSockNotifyProc notify;
    {
        std::lock_guard<std::mutex> guard(sock->lock);
        ioType = sock->ioType;
        notified = sock->disconnectNotified;
        notify = sock->notifyProc;
    }
    if (ioType != NT_SOCKET || !notified) {
        LogWrite(LOG_TYPE_ERROR, "NtSocketDelete %u %p", ioType, (void*)notify);
        return;
    }
    SocketFree(sock);
}

void NtSocketSetNotifyProc(NtSocket* sock, IoSockNotifyProc notify) {
    std::lock_guard<std::mutex> guard(sock->lock);
    sock->notifyProc = notify;
}

void NtSocketSetWriteBufferSize(NtSocket* sock, unsigned bytes) {
    std::lock_guard<std::mutex> guard(sock->lock);
    sock->minWriteBuffer = bytes;
}

void NtSocketSetNagle(NtSocket* sock, bool enable) {
    std::lock_guard<std::mutex> guard(sock->lock);
    if (sock->handle == NT_INVALID_HANDLE)
        return;
    int noDelay = !enable;
    setsockopt(sock->handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));
}

// Listening.

static int AcceptTimerProc(void* param) {
    (void)param;
    uint32_t now = ExeTimeGetMs();
    int next = TIMER_STOP;
    std::lock_guard<std::mutex> guard(s_layerLock);
    for (NtSocket* sock = s_unidentifiedList.Head(); sock; sock = s_unidentifiedList.Next(sock)) {
        std::lock_guard<std::mutex> sockGuard(sock->lock);
        if (sock->handle == NT_INVALID_HANDLE)
            continue;
        uint32_t age = now - sock->createMs;
        if (age >= NT_SOCKET_IDENTIFY_MS) {
            IoPerfCounterAdd(IOPERF_SOCK_CLOSED_UNIDENTIFIED, 1);
            CloseHandleLocked(sock);
        } else {
            int left = (int)(NT_SOCKET_IDENTIFY_MS - age);
            if (next == TIMER_STOP || left < next)
                next = left;
        }
    }
    if (next != TIMER_STOP && next < ACCEPT_TIMER_MIN_MS)
        next = ACCEPT_TIMER_MIN_MS;
    return next;
}

static void AcceptedStart(const Accepted& accepted) {
    IoPerfCounterAdd(IOPERF_SOCK_ACCEPTED, 1);
    NtSocket* sock = SocketCreate(accepted.fd, 0, accepted.notifyProc, ExeTimeGetMs());
    if (accepted.notifyProc) {
        // The listener's procedure takes it as it is.
        IoSockConnectInfo info = {};
        info.userValue = accepted.port;
        socklen_t length = sizeof(info.localAddr);
        getsockname(accepted.fd, (sockaddr*)&info.localAddr, &length);
        info.remoteAddr = accepted.peer;
        if (accepted.notifyProc(sock, IO_SOCK_NOTIFY_ACCEPTED, &info, &sock->userWord))
            ReadStart(sock);
    } else {
        {
            std::lock_guard<std::mutex> guard(s_layerLock);
            s_unidentifiedList.Link(sock);
        }
        // Unscheduled when no socket waited; a sooner run stays.
        TimerSet(s_acceptTimer, NT_SOCKET_IDENTIFY_MS, TIMER_SET_EARLIER);
        sock->userWord = accepted.port;
        ReadStart(sock);
    }
    // The accept's own reference.
    NtConnRelease(sock);
}

// With the socket-layer lock held.
static void AcceptAllLocked(NtListenSocket* listen, TArray<Accepted>* accepted) {
    for (unsigned i = 0; i < ACCEPTS_PER_PASS; ++i) {
        Accepted next = {};
        socklen_t length = sizeof(next.peer);
        next.fd = accept4(listen->fd, (sockaddr*)&next.peer, &length, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (next.fd < 0)
            return;
        next.port = listen->port;
        next.notifyProc = listen->notifyProc;
        accepted->Add(next);
    }
}

// With the socket-layer lock held.
static void ListenSetRebuildLocked(pollfd* polls, NtListenSocket** polled, unsigned* polledCount) {
    for (NtListenSocket* listen = s_listenList.Head(); listen;) {
        NtListenSocket* next = s_listenList.Next(listen);
        if (listen->toClose) {
            close(listen->fd);
            s_listenList.Unlink(listen);
            listen->~NtListenSocket();
            MemFree(listen);
        }
        listen = next;
    }
    unsigned count = 0;
    for (NtListenSocket* listen = s_listenList.Head(); listen && count < LISTEN_MAX_POLLED;
         listen = s_listenList.Next(listen)) {
        polled[count] = listen;
        polls[count] = {listen->fd, POLLIN, 0};
        ++count;
    }
    *polledCount = count;
}

static unsigned ListenThreadProc(ThreadRec* thread) {
    (void)thread;
    pollfd polls[LISTEN_MAX_POLLED + 1] = {};
    NtListenSocket* polled[LISTEN_MAX_POLLED];
    unsigned polledCount = 0;
    TArray<Accepted> accepted;

    while (s_listenRunning.load()) {
        int waitMs;
        {
            std::lock_guard<std::mutex> guard(s_layerLock);
            for (unsigned i = 0; i < polledCount; ++i) {
                if ((polls[i].revents & POLLIN) && !polled[i]->toClose)
                    AcceptAllLocked(polled[i], &accepted);
            }

            uint32_t now = ExeTimeGetMs();
            ConnectOp* op = s_connectList.Head();
            for (; op && !ExeTimeIsLater(op->deadline, now); op = s_connectList.Next(op))
                ConnectCloseLocked(op);

            if (s_listenChanged) {
                s_listenChanged = false;
                ListenSetRebuildLocked(polls, polled, &polledCount);
            }

            waitMs = polledCount ? LISTEN_WAIT_MS : CONNECT_WAIT_MS;
            if (op && (int)(op->deadline - now) < waitMs)
                waitMs = (int)(op->deadline - now);
        }

        for (unsigned i = 0; i < accepted.Count(); ++i)
            AcceptedStart(accepted[i]);
        accepted.SetCount(0);

        polls[polledCount] = {s_listenEvent->fd, POLLIN, 0};
        if (poll(polls, polledCount + 1, waitMs) > 0 && (polls[polledCount].revents & POLLIN)) {
            uint64_t value;
            ssize_t got = read(s_listenEvent->fd, &value, sizeof(value));
            (void)got;
        }
    }

    std::lock_guard<std::mutex> guard(s_layerLock);
    for (ConnectOp* op = s_connectList.Head(); op; op = s_connectList.Next(op))
        ConnectCloseLocked(op);
    ListenSetRebuildLocked(polls, polled, &polledCount);
    return 0;
}

NtListenSocket* NtSocketListen(unsigned port, IoSockNotifyProc notify, unsigned sendBufferSize,
                               unsigned receiveBufferSize, const NetAddr* local) {
    std::call_once(s_installed, Install);
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP);
    if (fd < 0)
        return nullptr;
    SetBufferSizes(fd, sendBufferSize, receiveBufferSize);
    // Without it a restarted listener could not bind its port while old connections linger.
    int reuse = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &reuse, sizeof(reuse));

    NetAddr addr = {};
    addr.family = NET_ADDR_FAMILY_IPV4;
    addr.addr = local ? local->addr : 0;
    AddrSetPort(&addr, port);
    if (bind(fd, (const sockaddr*)&addr, sizeof(addr)) < 0) {
        LogWrite(LOG_TYPE_ERROR, "Listen bind(port=%u) failed (err=%u)", port, (unsigned)errno);
        close(fd);
        return nullptr;
    }
    socklen_t length = sizeof(addr);
    if (!port && getsockname(fd, (sockaddr*)&addr, &length) < 0) {
        close(fd);
        return nullptr;
    }
    if (fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) < 0 || listen(fd, LISTEN_BACKLOG) < 0) {
        close(fd);
        return nullptr;
    }

    NtListenSocket* listen = new (MEM_ALLOC(sizeof(NtListenSocket), 0)) NtListenSocket();
    listen->fd = fd;
    listen->localAddr = addr;
    listen->port = AddrGetPort(&addr);
    listen->notifyProc = notify;
    {
        std::lock_guard<std::mutex> guard(s_layerLock);
        if (!s_acceptTimer)
            TimerCreate(&s_acceptTimer, AcceptTimerProc, TIMER_STOP, nullptr, nullptr);
        ListenThreadStartLocked();
        s_listenList.Link(listen);
        s_listenChanged = true;
    }
    ListenWake();
    return listen;
}

void NtSocketListenClose(NtListenSocket* listen) {
    {
        std::lock_guard<std::mutex> guard(s_layerLock);
        listen->toClose = true;
        s_listenChanged = true;
    }
    ListenWake();
}

void NtSocketListenSetBufferSizes(NtListenSocket* listen, unsigned sendBufferSize, unsigned receiveBufferSize) {
    std::lock_guard<std::mutex> guard(s_layerLock);
    if (!listen->toClose)
        SetBufferSizes(listen->fd, sendBufferSize, receiveBufferSize);
}

void NtSocketStop(unsigned waitMs) {
    ThreadHandle* thread;
    {
        std::lock_guard<std::mutex> guard(s_layerLock);
        thread = s_listenThread;
        s_listenRunning.store(false);
    }
    if (thread) {
        ListenWake();
        ThreadWait(thread, waitMs);
        ThreadClose(thread);
    }
    // The connects "NtListen" closed last still complete on the workers.
    for (unsigned waited = 0; waited < waitMs; ++waited) {
        {
            std::lock_guard<std::mutex> guard(s_layerLock);
            if (!s_connectList.Head())
                break;
        }
        timespec step = {0, 1000000};
        nanosleep(&step, nullptr);
    }
    ExeTimer* acceptTimer;
    {
        std::lock_guard<std::mutex> guard(s_layerLock);
        ASSERT(!s_connectList.Head());
        ASSERT(!s_listenList.Head());
        s_listenThread = nullptr;
        acceptTimer = s_acceptTimer;
        s_acceptTimer = nullptr;
    }
    if (acceptTimer)
        TimerDelete(acceptTimer, false);
}
