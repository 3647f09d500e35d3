#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Os/Linux/Exe/Nt/NtSocket.h"

#include "bench/BenchMain.h"

#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <atomic>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <string.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// A loopback echo: the client sends, the server sends every byte back, the benchmark
// thread waits for the echo. Ours runs both ends through the I/O interface on the worker
// pool; the reference is one thread with a bare epoll loop over the same two sockets,
// reading as much at a time as a socket's receive buffer holds (and, for scale, 64 KiB).
// Round trips are 64-byte messages, one at a time; bulk is 16 MB in 64 KiB writes with at
// most 1 MB in flight. Round trips are reported in the bytes column too, so that the ratio
// printer compares them.
constexpr unsigned BENCH_ROUND_TRIPS = 2000;
constexpr unsigned BENCH_MESSAGE = 64;
constexpr size_t BENCH_BULK_BYTES = 16 << 20;
constexpr unsigned BENCH_BULK_CHUNK = 64 << 10;
constexpr size_t BENCH_BULK_WINDOW = 1 << 20;

static NetAddr BenchLoopback(unsigned port) {
    NetAddr addr = {};
    addr.family = NET_ADDR_FAMILY_IPV4;
    addr.addr = htonl(INADDR_LOOPBACK);
    AddrSetPort(&addr, port);
    return addr;
}

static void WaitAtLeast(const std::atomic<uint64_t>& value, uint64_t target) {
    while (value.load(std::memory_order_acquire) < target)
        std::this_thread::yield();
}

// Ours.

struct EchoClient {
    std::atomic<NtSocket*> sock{nullptr};
    std::atomic<bool> failed{false};
    std::atomic<bool> closed{false};
    std::atomic<uint64_t> received{0};
};

static std::atomic<int> s_echoServers;

static int EchoServerNotify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    (void)userWord;
    switch (code) {
        case IO_SOCK_NOTIFY_ACCEPTED:
            IoSockSetNagle(sock, false);
            s_echoServers.fetch_add(1);
            return 1;
        case IO_SOCK_NOTIFY_DATA: {
            IoSockReadInfo* read = (IoSockReadInfo*)info;
            read->consumed = read->bytes;
            return IoSockWrite(sock, read->buffer, read->bytes);
        }
        case IO_SOCK_NOTIFY_DISCONNECTED:
            IoSockDelete(sock);
            s_echoServers.fetch_sub(1);
            return 0;
        default:
            return 0;
    }
}

static int EchoClientNotify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    EchoClient* client =
        (EchoClient*)(code == IO_SOCK_NOTIFY_FAILED ? ((IoSockConnectInfo*)info)->userValue : *userWord);
    switch (code) {
        case IO_SOCK_NOTIFY_FAILED:
            client->failed = true;
            return 0;
        case IO_SOCK_NOTIFY_CONNECTED:
            IoSockSetNagle(sock, false);
            client->sock = sock;
            return 1;
        case IO_SOCK_NOTIFY_DATA: {
            IoSockReadInfo* read = (IoSockReadInfo*)info;
            read->consumed = read->bytes;
            client->received.fetch_add(read->bytes, std::memory_order_release);
            return 1;
        }
        case IO_SOCK_NOTIFY_DISCONNECTED:
            client->closed = true;
            return 0;
        default:
            return 0;
    }
}

class CIoEcho {
public:
    bool Open() {
        NetAddr local = BenchLoopback(0);
        m_listen = IoListen(0, EchoServerNotify, 0, 0, &local);
        if (!m_listen)
            return false;
        NetAddr target = BenchLoopback(m_listen->port);
        uint32_t cancelId;
        IoSockConnect(&cancelId, &target, EchoClientNotify, nullptr, (uintptr_t)&m_client, nullptr, 0, 0, 0, 65535,
                      65535);
        while (!m_client.sock.load() && !m_client.failed.load())
            std::this_thread::yield();
        return m_client.sock.load() != nullptr;
    }
    ~CIoEcho() {
        if (NtSocket* sock = m_client.sock.load()) {
            IoSockDisconnect(sock, 0);
            while (!m_client.closed.load())
                std::this_thread::yield();
            IoSockDelete(sock);
        }
        while (s_echoServers.load())
            std::this_thread::yield();
        if (m_listen)
            IoListenClose(m_listen);
    }
    void Send(const void* data, unsigned bytes) { IoSockWrite(m_client.sock.load(), data, bytes); }
    const std::atomic<uint64_t>& Received() const { return m_client.received; }

private:
    NtListenSocket* m_listen = nullptr;
    EchoClient m_client;
};

// The reference.

template <unsigned READ_BYTES>
class CEpollEcho {
public:
    bool Open() {
        int listenFd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        NetAddr addr = BenchLoopback(0);
        socklen_t length = sizeof(sockaddr_in);
        if (bind(listenFd, (sockaddr*)&addr, length) || listen(listenFd, 1) ||
            getsockname(listenFd, (sockaddr*)&addr, &length)) {
            close(listenFd);
            return false;
        }
        m_client = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        int size = 65535;
        setsockopt(m_client, SOL_SOCKET, SO_SNDBUF, &size, sizeof(size));
        setsockopt(m_client, SOL_SOCKET, SO_RCVBUF, &size, sizeof(size));
        bool connected = connect(m_client, (sockaddr*)&addr, sizeof(sockaddr_in)) == 0;
        m_server = connected ? accept4(listenFd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC) : -1;
        close(listenFd);
        if (m_server < 0)
            return false;
        int one = 1;
        setsockopt(m_client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));
        setsockopt(m_server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof(one));

        m_epoll = epoll_create1(EPOLL_CLOEXEC);
        m_stop = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        Watch(EPOLL_CTL_ADD, m_server, EPOLLIN);
        Watch(EPOLL_CTL_ADD, m_client, EPOLLIN);
        Watch(EPOLL_CTL_ADD, m_stop, EPOLLIN);
        m_thread = std::thread([this] { Run(); });
        return true;
    }
    ~CEpollEcho() {
        if (m_thread.joinable()) {
            uint64_t one = 1;
            ssize_t written = write(m_stop, &one, sizeof(one));
            (void)written;
            m_thread.join();
        }
        for (int fd : {m_client, m_server, m_epoll, m_stop})
            if (fd >= 0)
                close(fd);
    }
    // The client's descriptor blocks; the loop only ever reads it without waiting.
    void Send(const void* data, unsigned bytes) {
        for (unsigned sent = 0; sent < bytes;) {
            ssize_t n = send(m_client, (const uint8_t*)data + sent, bytes - sent, MSG_NOSIGNAL);
            if (n < 0)
                return;
            sent += (unsigned)n;
        }
    }
    const std::atomic<uint64_t>& Received() const { return m_received; }

private:
    void Watch(int op, int fd, uint32_t events) {
        epoll_event event = {};
        event.events = events;
        event.data.fd = fd;
        epoll_ctl(m_epoll, op, fd, &event);
    }

    // Echoes what the server side reads; what it cannot send yet waits for room, and
    // reading stops meanwhile.
    void Run() {
        std::vector<uint8_t> buffer(READ_BYTES);
        std::vector<uint8_t> pending;
        size_t pendingAt = 0;
        for (;;) {
            epoll_event events[4];
            int count = epoll_wait(m_epoll, events, 4, -1);
            for (int i = 0; i < count; ++i) {
                int fd = events[i].data.fd;
                if (fd == m_stop)
                    return;
                if (fd == m_client) {
                    ssize_t n = recv(m_client, buffer.data(), buffer.size(), MSG_DONTWAIT);
                    if (n > 0)
                        m_received.fetch_add((uint64_t)n, std::memory_order_release);
                    continue;
                }
                if (events[i].events & EPOLLOUT) {
                    ssize_t n = send(m_server, pending.data() + pendingAt, pending.size() - pendingAt,
                                     MSG_DONTWAIT | MSG_NOSIGNAL);
                    if (n > 0)
                        pendingAt += (size_t)n;
                    if (pendingAt == pending.size()) {
                        pending.clear();
                        pendingAt = 0;
                        Watch(EPOLL_CTL_MOD, m_server, EPOLLIN);
                    }
                    continue;
                }
                ssize_t n = recv(m_server, buffer.data(), buffer.size(), MSG_DONTWAIT);
                if (n <= 0)
                    continue;
                ssize_t sent = send(m_server, buffer.data(), (size_t)n, MSG_DONTWAIT | MSG_NOSIGNAL);
                if (sent < 0)
                    sent = 0;
                if (sent < n) {
                    pending.assign(buffer.data() + sent, buffer.data() + n);
                    pendingAt = 0;
                    Watch(EPOLL_CTL_MOD, m_server, EPOLLOUT);
                }
            }
        }
    }

    int m_client = -1;
    int m_server = -1;
    int m_epoll = -1;
    int m_stop = -1;
    std::thread m_thread;
    std::atomic<uint64_t> m_received{0};
};

template <class Echo>
static void BenchRoundTrips(benchmark::State& state) {
    Echo echo;
    if (!echo.Open()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    uint8_t message[BENCH_MESSAGE];
    memset(message, 0x5A, sizeof(message));
    uint64_t expected = 0;
    for (auto _ : state) {
        for (unsigned i = 0; i < BENCH_ROUND_TRIPS; ++i) {
            echo.Send(message, BENCH_MESSAGE);
            expected += BENCH_MESSAGE;
            WaitAtLeast(echo.Received(), expected);
        }
    }
    state.SetItemsProcessed(state.iterations() * BENCH_ROUND_TRIPS);
    state.SetBytesProcessed(state.iterations() * BENCH_ROUND_TRIPS);
}

template <class Echo>
static void BenchBulk(benchmark::State& state) {
    Echo echo;
    if (!echo.Open()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    std::vector<uint8_t> chunk(BENCH_BULK_CHUNK, 0xA5);
    uint64_t sent = 0;
    for (auto _ : state) {
        for (size_t done = 0; done < BENCH_BULK_BYTES; done += BENCH_BULK_CHUNK) {
            if (sent >= BENCH_BULK_WINDOW)
                WaitAtLeast(echo.Received(), sent + BENCH_BULK_CHUNK - BENCH_BULK_WINDOW);
            echo.Send(chunk.data(), BENCH_BULK_CHUNK);
            sent += BENCH_BULK_CHUNK;
        }
        WaitAtLeast(echo.Received(), sent);
    }
    state.SetBytesProcessed(state.iterations() * BENCH_BULK_BYTES);
}

static void BenchIoSockEchoRoundTrip(benchmark::State& state) {
    BenchRoundTrips<CIoEcho>(state);
}
static void BenchEpollEchoRoundTrip(benchmark::State& state) {
    BenchRoundTrips<CEpollEcho<IO_SOCK_READ_BUFFER>>(state);
}
static void BenchIoSockEchoBulk(benchmark::State& state) {
    BenchBulk<CIoEcho>(state);
}
static void BenchEpollEchoBulk(benchmark::State& state) {
    BenchBulk<CEpollEcho<IO_SOCK_READ_BUFFER>>(state);
}
static void BenchEpollEchoBulk64K(benchmark::State& state) {
    BenchBulk<CEpollEcho<BENCH_BULK_CHUNK>>(state);
}

BENCHMARK(BenchIoSockEchoRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchEpollEchoRoundTrip)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchIoSockEchoBulk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchEpollEchoBulk)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BenchEpollEchoBulk64K)->Unit(benchmark::kMillisecond)->UseRealTime();

static const bool s_socketRatios =
    (BenchAddRatio("BenchIoSockEchoRoundTrip/real_time", "BenchEpollEchoRoundTrip/real_time"),
     BenchAddRatio("BenchIoSockEchoBulk/real_time", "BenchEpollEchoBulk/real_time"), true);
