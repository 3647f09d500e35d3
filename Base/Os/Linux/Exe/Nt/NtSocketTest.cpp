#include "Base/Os/Linux/Exe/Nt/NtSocket.h"

#include "Base/Os/Linux/Exe/ExeTime.h"
#include "Base/Os/Linux/Exe/Nt/IoSock.h"
#include "Base/Os/Linux/Exe/Nt/NtPool.h"
#include "Base/Os/Linux/Exe/Nt/NtThread.h"
#include "Base/Rtl/Log.h"
#include "Tests/Support/TestSupport.h"

#include <chrono>
#include <condition_variable>
#include <errno.h>
#include <functional>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <string.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

// Peers are plain sockets on loopback; every wait gives up after this long.
constexpr int TEST_PATIENCE_MS = 20000;
constexpr uint32_t LOOPBACK = 0x7F000001;

static NetAddr Loopback(unsigned port) {
    NetAddr addr = {};
    addr.family = NET_ADDR_FAMILY_IPV4;
    addr.addr = htonl(LOOPBACK);
    AddrSetPort(&addr, port);
    return addr;
}

static int PeerListen(int backlog, unsigned* port, int receiveBuffer = 0) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (receiveBuffer)
        setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof(receiveBuffer));
    NetAddr addr = Loopback(0);
    socklen_t length = sizeof(sockaddr_in);
    if (bind(fd, (sockaddr*)&addr, length) || listen(fd, backlog) || getsockname(fd, (sockaddr*)&addr, &length)) {
        close(fd);
        return -1;
    }
    *port = AddrGetPort(&addr);
    return fd;
}

static bool PeerWait(int fd, short events, int ms = TEST_PATIENCE_MS) {
    pollfd poller = {fd, events, 0};
    return poll(&poller, 1, ms) == 1;
}

static int PeerAccept(int listenFd) {
    if (!PeerWait(listenFd, POLLIN))
        return -1;
    return accept4(listenFd, nullptr, nullptr, SOCK_CLOEXEC);
}

static bool PeerSend(int fd, const void* data, size_t bytes) {
    return send(fd, data, bytes, MSG_NOSIGNAL) == (ssize_t)bytes;
}

static bool PeerRecv(int fd, void* data, size_t bytes) {
    for (size_t got = 0; got < bytes;) {
        if (!PeerWait(fd, POLLIN))
            return false;
        ssize_t n = recv(fd, (uint8_t*)data + got, bytes - got, 0);
        if (n <= 0)
            return false;
        got += (size_t)n;
    }
    return true;
}

// Reads until the stream ends: 0 for an orderly end, else the error.
static int PeerRecvToEnd(int fd) {
    for (;;) {
        if (!PeerWait(fd, POLLIN))
            return -1;
        uint8_t buffer[4096];
        ssize_t n = recv(fd, buffer, sizeof(buffer), 0);
        if (n == 0)
            return 0;
        if (n < 0)
            return errno;
    }
}

static void PeerReset(int fd) {
    linger hard = {1, 0};
    setsockopt(fd, SOL_SOCKET, SO_LINGER, &hard, sizeof(hard));
    close(fd);
}

// The bytes of a test stream, by position, so that any reordering shows.
static uint8_t StreamByte(size_t position) {
    return (uint8_t)(position * 7 + position / 251);
}

static std::string StreamBytes(size_t from, size_t bytes) {
    std::string text(bytes, 0);
    for (size_t i = 0; i < bytes; ++i)
        text[i] = (char)StreamByte(from + i);
    return text;
}

// One owner of sockets: what its notify procedure saw, and how it answers.
struct Owner {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<unsigned> codes;
    NtSocket* sock = nullptr;
    IoSockConnectInfo info = {};
    NtSocket* failedSock = (NtSocket*)1;
    uintptr_t* failedUserWord = (uintptr_t*)1;
    std::string data;                        // what it consumed, in order
    std::vector<std::string> views;          // every buffer it was shown
    std::vector<IoSockWriteResult> written;  // code 5 results
    std::string dataThread;
    // Bytes to consume of what the buffer holds; all by default.
    std::function<uint32_t(const uint8_t* buffer, uint32_t bytes)> consume;
    int receive = 1;
    int keep = 1;
    int keepAfterWrite = 1;

    template <class Done>
    bool WaitFor(Done done) {
        std::unique_lock<std::mutex> guard(lock);
        return changed.wait_for(guard, std::chrono::milliseconds(TEST_PATIENCE_MS), done);
    }
    bool WaitCode(unsigned code) {
        return WaitFor([&] {
            for (unsigned seen : codes)
                if (seen == code)
                    return true;
            return false;
        });
    }
    bool WaitData(size_t bytes) {
        return WaitFor([&] { return data.size() >= bytes; });
    }
    bool Saw(unsigned code) {
        std::lock_guard<std::mutex> guard(lock);
        for (unsigned seen : codes)
            if (seen == code)
                return true;
        return false;
    }
};

// Accepted sockets start with user word 0: they find their owner here.
static Owner* s_listenOwner;

static int OwnerNotify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    Owner* owner;
    if (code == IO_SOCK_NOTIFY_FAILED)
        owner = (Owner*)((IoSockConnectInfo*)info)->userValue;
    else if (code == IO_SOCK_NOTIFY_ACCEPTED)
        owner = s_listenOwner;
    else
        owner = (Owner*)*userWord;
    if (code == IO_SOCK_NOTIFY_ACCEPTED)
        *userWord = (uintptr_t)owner;

    std::lock_guard<std::mutex> guard(owner->lock);
    owner->codes.push_back(code);
    owner->changed.notify_all();
    switch (code) {
        case IO_SOCK_NOTIFY_FAILED:
            owner->info = *(IoSockConnectInfo*)info;
            owner->failedSock = sock;
            owner->failedUserWord = userWord;
            return 0;
        case IO_SOCK_NOTIFY_CONNECTED:
        case IO_SOCK_NOTIFY_ACCEPTED:
            owner->info = *(IoSockConnectInfo*)info;
            owner->sock = sock;
            return owner->receive;
        case IO_SOCK_NOTIFY_DATA: {
            IoSockReadInfo* read = (IoSockReadInfo*)info;
            owner->views.emplace_back((const char*)read->buffer, read->bytes);
            uint32_t consumed = owner->consume ? owner->consume(read->buffer, read->bytes) : read->bytes;
            if (consumed <= read->bytes)
                owner->data.append((const char*)read->buffer, consumed);
            read->consumed = consumed;
            char name[16] = {};
            pthread_getname_np(pthread_self(), name, sizeof(name));
            owner->dataThread = name;
            return owner->keep;
        }
        case IO_SOCK_NOTIFY_WRITTEN:
            owner->written.push_back(*(IoSockWriteResult*)info);
            return owner->keepAfterWrite;
        default:
            return 0;
    }
}

// A second procedure, for the cancels that must tell owners apart.
static int OtherNotify(NtSocket* sock, unsigned code, void* info, uintptr_t* userWord) {
    return OwnerNotify(sock, code, info, userWord);
}

// A listener whose backlog is full: connects to it stay pending until they time out.
struct FullListener {
    int fd = -1;
    unsigned port = 0;
    std::vector<int> fillers;

    bool Fill() {
        fd = PeerListen(0, &port);
        for (int i = 0; fd >= 0 && i < 16; ++i) {
            int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
            NetAddr addr = Loopback(port);
            connect(filler, (sockaddr*)&addr, sizeof(sockaddr_in));
            fillers.push_back(filler);
            // A loopback connect that the listener takes is up at once.
            if (!PeerWait(filler, POLLOUT, 200))
                return true;
        }
        return false;
    }
    ~FullListener() {
        for (int filler : fillers)
            close(filler);
        if (fd >= 0)
            close(fd);
    }
};

class NtSocketTest : public ::testing::Test {
protected:
    void SetUp() override {
        IoInit();
        m_objects = IoPerfCounterGet(IOPERF_SOCK_OBJECTS);
        m_pending = IoPerfCounterGet(IOPERF_SOCK_CONNECTS_PENDING);
    }

    void TearDown() override {
        if (m_listenFd >= 0)
            close(m_listenFd);
        for (int fd : m_peers)
            close(fd);
        // Every socket the test made is gone, once the last completions have returned.
        for (int i = 0; i < TEST_PATIENCE_MS && (IoPerfCounterGet(IOPERF_SOCK_OBJECTS) != m_objects ||
                                                 IoPerfCounterGet(IOPERF_SOCK_CONNECTS_PENDING) != m_pending);
             ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_OBJECTS), m_objects);
        EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_CONNECTS_PENDING), m_pending);
        s_listenOwner = nullptr;
    }

    // Connects owner to a fresh loopback peer, which it returns accepted.
    int ConnectPeer(Owner* owner, const void* data = nullptr, unsigned bytes = 0, unsigned sendBuffer = 0,
                    int peerReceiveBuffer = 0) {
        unsigned port;
        if (m_listenFd < 0)
            m_listenFd = PeerListen(8, &port, peerReceiveBuffer);
        else
            port = ListenPort();
        NetAddr target = Loopback(port);
        uint32_t cancelId = 0;
        IoSockConnect(&cancelId, &target, OwnerNotify, nullptr, (uintptr_t)owner, data, bytes, 0, 0, sendBuffer,
                      0);
        EXPECT_EQ(cancelId & 1, 1u);
        int peer = PeerAccept(m_listenFd);
        EXPECT_GE(peer, 0);
        if (peer >= 0)
            m_peers.push_back(peer);
        EXPECT_TRUE(owner->WaitCode(IO_SOCK_NOTIFY_CONNECTED));
        return peer;
    }

    unsigned ListenPort() {
        NetAddr addr;
        socklen_t length = sizeof(addr);
        getsockname(m_listenFd, (sockaddr*)&addr, &length);
        return AddrGetPort(&addr);
    }

    // Waits for the end of owner's socket and frees it.
    static void EndAndDelete(Owner* owner) {
        ASSERT_TRUE(owner->WaitCode(IO_SOCK_NOTIFY_DISCONNECTED));
        IoSockDelete(owner->sock);
    }

    static unsigned OpCount(NtSocket* sock) {
        std::lock_guard<std::mutex> guard(sock->lock);
        unsigned count = 0;
        for (NtOp* op = sock->opList.Head(); op; op = sock->opList.Next(op))
            ++count;
        return count;
    }

    int m_listenFd = -1;
    std::vector<int> m_peers;
    uint32_t m_objects = 0;
    uint32_t m_pending = 0;
};

TEST_F(NtSocketTest, ConnectSendsTheHeaderAndNamesItsProtocol) {
    struct Case {
        std::string header;
        uint32_t protocolId;
    };
    const Case cases[] = {
        {"", 0},
        {std::string("\x03", 1), 3},
        {std::string("\x03 and more", 10), 3},
        {std::string("\x00\x05\x0C\x00" "abcdefgh", 12), 5},
        // A zero first byte names nothing without the full 12-byte header.
        {std::string("\x00\x05\x0C\x00", 4), 0},
    };
    for (const Case& c : cases) {
        Owner owner;
        int peer = ConnectPeer(&owner, c.header.data(), (unsigned)c.header.size());
        ASSERT_GE(peer, 0);
        EXPECT_EQ(owner.info.userValue, (uintptr_t)&owner);
        EXPECT_EQ(owner.info.protocolId, c.protocolId);
        EXPECT_EQ(owner.sock->protocolId, c.protocolId);
        NetAddr target = Loopback(ListenPort());
        EXPECT_EQ(memcmp(&owner.info.remoteAddr, &target, sizeof(target)), 0);
        NetAddr zero = {};
        EXPECT_EQ(memcmp(&owner.info.localAddr, &zero, sizeof(zero)), 0);
        std::string got(c.header.size(), 0);
        EXPECT_TRUE(PeerRecv(peer, got.data(), got.size()));
        EXPECT_EQ(got, c.header);

        ASSERT_TRUE(PeerSend(peer, "hello", 5));
        ASSERT_TRUE(owner.WaitData(5));
        EXPECT_EQ(owner.data, "hello");
        EXPECT_EQ(owner.dataThread, "NtWorker");
        close(peer);
        m_peers.pop_back();
        EndAndDelete(&owner);
        EXPECT_EQ(owner.codes, (std::vector<unsigned>{IO_SOCK_NOTIFY_CONNECTED, IO_SOCK_NOTIFY_DATA,
                                                      IO_SOCK_NOTIFY_DISCONNECTED}));
    }
}

TEST_F(NtSocketTest, ARefusedConnectFailsWithoutASocket) {
    unsigned port;
    int fd = PeerListen(1, &port);
    close(fd);  // nothing listens there now
    Owner owner;
    NetAddr target = Loopback(port);
    uint32_t started = IoPerfCounterGet(IOPERF_SOCK_CONNECTS_STARTED);
    uint32_t cancelId;
    IoSockConnect(&cancelId, &target, OwnerNotify, nullptr, (uintptr_t)&owner, "x", 1, 0, 0, 0, 0);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_CONNECTS_STARTED), started + 1);
    ASSERT_TRUE(owner.WaitCode(IO_SOCK_NOTIFY_FAILED));
    EXPECT_EQ(owner.failedSock, nullptr);
    EXPECT_EQ(owner.failedUserWord, nullptr);
    EXPECT_EQ(owner.info.userValue, (uintptr_t)&owner);
    EXPECT_EQ(owner.info.protocolId, 'x');
    EXPECT_EQ(owner.codes, (std::vector<unsigned>{IO_SOCK_NOTIFY_FAILED}));
}

TEST_F(NtSocketTest, ABindThatFailsFailsTheConnect) {
    unsigned port;
    int fd = PeerListen(1, &port);
    LogQueue* reader = LogQueueCreate(0);
    Owner owner;
    NetAddr target = Loopback(port);
    NetAddr local = Loopback(0);
    uint32_t cancelId;
    // The listener holds that port.
    IoSockConnect(&cancelId, &target, OwnerNotify, &local, (uintptr_t)&owner, nullptr, 0, 0, port, 0, 0);
    ASSERT_TRUE(owner.WaitCode(IO_SOCK_NOTIFY_FAILED));
    int severity;
    const char16_t* text = LogQueueRead(reader, &severity);
    ASSERT_TRUE(text);
    std::string digits = std::to_string(port);
    std::u16string expected = u"Connect bind(port=" + std::u16string(digits.begin(), digits.end()) + u") failed (err=";
    EXPECT_EQ(std::u16string(text).rfind(expected, 0), 0u);
    EXPECT_EQ(severity, LOG_TYPE_ERROR);
    LogQueueDestroy(reader);
    close(fd);
}

TEST_F(NtSocketTest, PendingConnectsTimeOut) {
    FullListener full;
    ASSERT_TRUE(full.Fill());
    NetAddr target = Loopback(full.port);
    Owner owner;
    uint32_t cancelId;
    auto start = std::chrono::steady_clock::now();
    IoSockConnect(&cancelId, &target, OwnerNotify, nullptr, (uintptr_t)&owner, nullptr, 0, 300, 0, 0, 0);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_CONNECTS_PENDING), m_pending + 1);
    ASSERT_TRUE(owner.WaitCode(IO_SOCK_NOTIFY_FAILED));
    auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // Not before its deadline (the clock counts whole milliseconds).
    EXPECT_GE(waited.count(), 298);
    EXPECT_EQ(owner.failedSock, nullptr);

    // The "NtListen" thread does it.
    bool listenThread = false;
    ThreadRegistryLock();
    for (ThreadRec* rec = ThreadRegistryFirst(); rec; rec = ThreadRegistryNext(rec))
        listenThread |= std::u16string(rec->name) == u"NtListen";
    ThreadRegistryUnlock();
    EXPECT_TRUE(listenThread);
}

TEST_F(NtSocketTest, ATimeOutOfZeroMeansTenSeconds) {
    FullListener full;
    ASSERT_TRUE(full.Fill());
    NetAddr target = Loopback(full.port);
    Owner owner;
    uint32_t cancelId;
    IoSockConnect(&cancelId, &target, OwnerNotify, nullptr, (uintptr_t)&owner, nullptr, 0, 0, 0, 0, 0);
    // Well past "NtListen"'s waits, but short of ten seconds on the connect's clock.
    ExeTimeTestSetMs(ExeTimeGetMs() + IO_SOCK_CONNECT_TIMEOUT_MS - 2000);
    std::this_thread::sleep_for(std::chrono::milliseconds(600));
    EXPECT_FALSE(owner.Saw(IO_SOCK_NOTIFY_FAILED));
    ExeTimeTestSetMs(ExeTimeGetMs() + 2001);
    ASSERT_TRUE(owner.WaitCode(IO_SOCK_NOTIFY_FAILED));
}

TEST_F(NtSocketTest, CancelClosesTheConnectsItNames) {
    FullListener full;
    ASSERT_TRUE(full.Fill());
    NetAddr target = Loopback(full.port);
    Owner first, second, third, other;
    uint32_t firstId, secondId, thirdId, otherId;
    IoSockConnect(&firstId, &target, OwnerNotify, nullptr, (uintptr_t)&first, nullptr, 0, 60000, 0, 0, 0);
    IoSockConnect(&secondId, &target, OwnerNotify, nullptr, (uintptr_t)&second, nullptr, 0, 60000, 0, 0, 0);
    IoSockConnect(&thirdId, &target, OwnerNotify, nullptr, (uintptr_t)&third, nullptr, 0, 60000, 0, 0, 0);
    IoSockConnect(&otherId, &target, OtherNotify, nullptr, (uintptr_t)&other, nullptr, 0, 60000, 0, 0, 0);
    EXPECT_EQ(secondId, firstId + 2);
    EXPECT_EQ(otherId, firstId + 6);

    IoSockConnectCancel(OwnerNotify, secondId);
    ASSERT_TRUE(second.WaitCode(IO_SOCK_NOTIFY_FAILED));
    // An id of another procedure's connect, and a procedure with no connects, close nothing.
    IoSockConnectCancel(OwnerNotify, otherId);
    IoSockConnectCancel(OtherNotify, firstId);
    EXPECT_FALSE(first.Saw(IO_SOCK_NOTIFY_FAILED));

    IoSockConnectCancel(OwnerNotify, 0);
    ASSERT_TRUE(first.WaitCode(IO_SOCK_NOTIFY_FAILED));
    ASSERT_TRUE(third.WaitCode(IO_SOCK_NOTIFY_FAILED));
    EXPECT_FALSE(other.Saw(IO_SOCK_NOTIFY_FAILED));
    IoSockConnectCancel(OtherNotify, otherId);
    ASSERT_TRUE(other.WaitCode(IO_SOCK_NOTIFY_FAILED));
    for (Owner* owner : {&first, &second, &third, &other})
        EXPECT_EQ(owner->codes, (std::vector<unsigned>{IO_SOCK_NOTIFY_FAILED}));
}

// The owner takes whole 64-byte messages only; the peer splits each one at a different
// point and sends the second part only once the first has been seen.
TEST_F(NtSocketTest, ReceivesSplitAtEveryByte) {
    constexpr uint32_t MESSAGE = 64;
    Owner owner;
    owner.consume = [](const uint8_t*, uint32_t bytes) { return bytes >= MESSAGE ? MESSAGE : 0; };
    int peer = ConnectPeer(&owner);
    ASSERT_GE(peer, 0);
    int noDelay = 1;
    setsockopt(peer, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof(noDelay));

    std::string expected;
    for (uint32_t split = 1; split < MESSAGE; ++split) {
        std::string message = StreamBytes(expected.size(), MESSAGE);
        size_t views;
        {
            std::lock_guard<std::mutex> guard(owner.lock);
            views = owner.views.size();
        }
        ASSERT_TRUE(PeerSend(peer, message.data(), split));
        ASSERT_TRUE(owner.WaitFor([&] { return owner.views.size() > views && owner.views.back().size() == split; }));
        ASSERT_TRUE(PeerSend(peer, message.data() + split, MESSAGE - split));
        expected += message;
        ASSERT_TRUE(owner.WaitData(expected.size()));
    }
    // And one byte at a time: each read appends to what the owner left.
    std::string message = StreamBytes(expected.size(), MESSAGE);
    for (uint32_t i = 0; i < MESSAGE; ++i) {
        ASSERT_TRUE(PeerSend(peer, &message[i], 1));
        if (i + 1 < MESSAGE) {
            ASSERT_TRUE(owner.WaitFor([&] { return owner.views.back() == message.substr(0, i + 1); }));
        }
    }
    expected += message;
    ASSERT_TRUE(owner.WaitData(expected.size()));
    EXPECT_EQ(owner.data, expected);

    IoSockDisconnect(owner.sock, 0);
    EndAndDelete(&owner);
}

TEST_F(NtSocketTest, UnconsumedBytesMoveToTheStart) {
    Owner owner;
    bool first = true;
    // Waits for 300 bytes, takes 100 of them, then everything.
    owner.consume = [&](const uint8_t*, uint32_t bytes) -> uint32_t {
        if (!first)
            return bytes;
        if (bytes < 300)
            return 0;
        first = false;
        return 100;
    };
    int peer = ConnectPeer(&owner);
    ASSERT_GE(peer, 0);
    std::string stream = StreamBytes(0, 350);
    ASSERT_TRUE(PeerSend(peer, stream.data(), 300));
    ASSERT_TRUE(owner.WaitData(100));
    ASSERT_TRUE(PeerSend(peer, stream.data() + 300, 50));
    ASSERT_TRUE(owner.WaitData(350));
    EXPECT_EQ(owner.data, stream);
    // Some view started with the 200 bytes left over.
    bool leftOverFirst = false;
    for (const std::string& view : owner.views)
        leftOverFirst |= view.size() >= 200 && view.compare(0, 200, stream, 100, 200) == 0;
    EXPECT_TRUE(leftOverFirst);
    IoSockDisconnect(owner.sock, 0);
    EndAndDelete(&owner);
}

TEST_F(NtSocketTest, ReceivingStopsOnRefusalOverrunOrAStuckBuffer) {
    struct Case {
        const char* name;
        int keep;
        std::function<uint32_t(const uint8_t*, uint32_t)> consume;
        size_t send;
        bool logged;
    };
    const Case cases[] = {
        {"refused", 0, nullptr, 10, false},
        {"overrun", 1, [](const uint8_t*, uint32_t bytes) { return bytes + 1; }, 10, true},
        {"stuck", 1, [](const uint8_t*, uint32_t) { return 0u; }, 3000, false},
    };
    for (const Case& c : cases) {
        LogQueue* reader = LogQueueCreate(0);
        Owner owner;
        owner.keep = c.keep;
        owner.consume = c.consume;
        int peer = ConnectPeer(&owner);
        ASSERT_GE(peer, 0);
        std::string stream = StreamBytes(0, c.send);
        ASSERT_TRUE(PeerSend(peer, stream.data(), stream.size()));
        EndAndDelete(&owner);
        EXPECT_GE(owner.views.size(), 1u) << c.name;
        if (std::string(c.name) == "stuck") {
            EXPECT_EQ(owner.views.back().size(), IO_SOCK_READ_BUFFER);
        }

        int severity;
        const char16_t* text = LogQueueRead(reader, &severity);
        EXPECT_EQ(text != nullptr, c.logged) << c.name;
        if (text && c.logged) {
            std::u16string line(text);
            EXPECT_EQ(line.rfind(u"SocketDispatchRead error for ", 0), 0u);
            EXPECT_NE(line.find(u": -1 10 11\r\n"), std::u16string::npos);
            EXPECT_EQ(severity, LOG_TYPE_ERROR);
        }
        LogQueueDestroy(reader);
    }
}

TEST_F(NtSocketTest, RemoteCloseAndResetEndTheSocket) {
    for (bool reset : {false, true}) {
        Owner owner;
        int peer = ConnectPeer(&owner);
        ASSERT_GE(peer, 0);
        m_peers.pop_back();
        if (reset)
            PeerReset(peer);
        else
            close(peer);
        EndAndDelete(&owner);
        EXPECT_EQ(owner.codes, (std::vector<unsigned>{IO_SOCK_NOTIFY_CONNECTED, IO_SOCK_NOTIFY_DISCONNECTED}));
    }
}

TEST_F(NtSocketTest, DisconnectResetsAndEndsEveryOutstandingIo) {
    Owner owner;
    int peer = ConnectPeer(&owner, nullptr, 0, 4096, 4096);
    ASSERT_GE(peer, 0);
    // A send the peer never takes keeps waiting for room; the receive waits too.
    std::string big = StreamBytes(0, 1 << 20);
    ASSERT_EQ(IoSockWrite(owner.sock, big.data(), (unsigned)big.size()), 1);
    ASSERT_EQ(IoSockWrite(owner.sock, "tail", 4), 1);
    EXPECT_GE(OpCount(owner.sock), 1u);
    IoSockDisconnect(owner.sock, 0);
    ASSERT_TRUE(owner.WaitCode(IO_SOCK_NOTIFY_DISCONNECTED));
    EXPECT_EQ(IoSockWrite(owner.sock, "more", 4), 0);
    EXPECT_EQ(IoSockWriteNotify(owner.sock, "more", 4, 0), 0);
    EXPECT_EQ(PeerRecvToEnd(peer), ECONNRESET);
    IoSockDelete(owner.sock);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_BYTES_SENDING), 0u);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_BYTES_QUEUED), 0u);
}

TEST_F(NtSocketTest, SendsNeverBlockAndArriveInOrder) {
    Owner owner;
    int peer = ConnectPeer(&owner, nullptr, 0, 4096, 4096);
    ASSERT_GE(peer, 0);
    // The peer reads nothing until every write has returned.
    const unsigned sizes[] = {1, 17, 1000, 4095, 4096, 4097, 10000, 65536, 3, 200000};
    std::vector<std::string> notified;
    notified.reserve(64);
    size_t total = 0;
    for (int round = 0; round < 6; ++round) {
        for (unsigned bytes : sizes) {
            std::string chunk = StreamBytes(total, bytes);
            if (bytes == 4097) {
                notified.push_back(chunk);
                ASSERT_EQ(IoSockWriteNotify(owner.sock, notified.back().data(), bytes, notified.size()), 1);
            } else {
                ASSERT_EQ(IoSockWrite(owner.sock, chunk.data(), bytes), 1);
            }
            total += bytes;
        }
    }
    EXPECT_GT(IoPerfCounterGet(IOPERF_SOCK_BYTES_QUEUED) + IoPerfCounterGet(IOPERF_SOCK_BYTES_SENDING), 0u);

    std::string got(total, 0);
    ASSERT_TRUE(PeerRecv(peer, got.data(), total));
    EXPECT_TRUE(got == StreamBytes(0, total));
    ASSERT_TRUE(owner.WaitFor([&] { return owner.written.size() == notified.size(); }));
    for (size_t i = 0; i < notified.size(); ++i) {
        const IoSockWriteResult& result = owner.written[i];
        EXPECT_EQ(result.param, i + 1);
        EXPECT_EQ(result.data, notified[i].data());
        EXPECT_EQ(result.bytesUsed, 4097u);
        EXPECT_EQ(result.bytes, 4097u);
        if (i) {
            EXPECT_GT(result.opId, owner.written[i - 1].opId);
        }
    }
    ASSERT_TRUE(owner.WaitFor([&] { return OpCount(owner.sock) == 0; }));
    EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_BYTES_SENDING), 0u);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_BYTES_QUEUED), 0u);
    IoSockDisconnect(owner.sock, 0);
    EndAndDelete(&owner);
}

TEST_F(NtSocketTest, QueuedSendsFillTheLastBufferBeforeMakingOne) {
    Owner owner;
    int peer = ConnectPeer(&owner, nullptr, 0, 4096, 4096);
    ASSERT_GE(peer, 0);
    // One send far larger than both buffers stays running.
    std::string stream = StreamBytes(0, (1 << 20) + 1000 + 100 + 10000 + 100);
    size_t at = 0;
    auto write = [&](unsigned bytes) {
        int result = IoSockWrite(owner.sock, stream.data() + at, bytes);
        at += bytes;
        return result;
    };
    ASSERT_EQ(write(1 << 20), 1);
    ASSERT_EQ(OpCount(owner.sock), 1u);
    EXPECT_GT(IoPerfCounterGet(IOPERF_SOCK_BYTES_SENDING), 0u);
    EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_BYTES_QUEUED), 0u);

    struct Step {
        unsigned bytes;
        unsigned ops;     // running one included
        uint32_t queued;  // counter 9
    };
    const Step steps[] = {
        {1000, 2, 1000},    // a new 4 KiB buffer
        {100, 2, 1100},     // appended to it
        {10000, 3, 11100},  // fills it, the rest in a buffer of its own size
        {100, 4, 11200},    // that one is full: another 4 KiB buffer
    };
    for (const Step& step : steps) {
        ASSERT_EQ(write(step.bytes), 1);
        EXPECT_EQ(OpCount(owner.sock), step.ops) << step.bytes;
        EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_BYTES_QUEUED), step.queued) << step.bytes;
    }
    std::string got(stream.size(), 0);
    ASSERT_TRUE(PeerRecv(peer, got.data(), got.size()));
    EXPECT_TRUE(got == stream);
    ASSERT_TRUE(owner.WaitFor([&] { return OpCount(owner.sock) == 0; }));
    IoSockDisconnect(owner.sock, 0);
    EndAndDelete(&owner);
}

TEST_F(NtSocketTest, ALargerMinimumBufferTakesLaterSends) {
    Owner owner;
    int peer = ConnectPeer(&owner, nullptr, 0, 4096, 4096);
    ASSERT_GE(peer, 0);
    std::string stream = StreamBytes(0, (1 << 20) + 3 * 5000);
    ASSERT_EQ(IoSockWrite(owner.sock, stream.data(), 1 << 20), 1);
    IoSockSetWriteBufferSize(owner.sock, 16384);
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(IoSockWrite(owner.sock, stream.data() + (1 << 20) + i * 5000, 5000), 1);
    EXPECT_EQ(OpCount(owner.sock), 2u);
    std::string got(stream.size(), 0);
    ASSERT_TRUE(PeerRecv(peer, got.data(), got.size()));
    EXPECT_TRUE(got == stream);
    IoSockDisconnect(owner.sock, 0);
    EndAndDelete(&owner);
}

TEST_F(NtSocketTest, AStuckBacklogOnAnOldSocketClosesIt) {
    for (bool named : {true, false}) {
        LogQueue* reader = LogQueueCreate(0);
        Owner owner;
        int peer = ConnectPeer(&owner, named ? "\x07" : nullptr, named ? 1 : 0, 4096, 4096);
        ASSERT_GE(peer, 0);
        std::string big = StreamBytes(0, 1 << 20);
        ASSERT_EQ(IoSockWrite(owner.sock, big.data(), (unsigned)big.size()), 1);
        uint32_t closed = IoPerfCounterGet(IOPERF_SOCK_CLOSED_BACKLOG);
        // Young: queued as usual.
        ASSERT_EQ(IoSockWrite(owner.sock, "x", 1), 1);
        EXPECT_EQ(OpCount(owner.sock), 2u);

        ExeTimeTestSetMs(ExeTimeGetMs() + NT_SOCKET_BACKLOG_LIFE_MS);
        EXPECT_EQ(IoSockWrite(owner.sock, "y", 1), 1);
        EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_CLOSED_BACKLOG), closed + 1);
        EndAndDelete(&owner);

        int severity = LOG_TYPE_NONE;
        const char16_t* text = nullptr;
        while ((text = LogQueueRead(reader, &severity)) && std::u16string(text).rfind(u"Backlog", 0) != 0) {
        }
        EXPECT_EQ(text != nullptr, named);
        if (text && named) {
            EXPECT_EQ(std::u16string(text).rfind(u"Backlog, c:7 q:18", 0), 0u);
            EXPECT_EQ(severity, LOG_TYPE_PERF);
        }
        LogQueueDestroy(reader);
    }
}

TEST_F(NtSocketTest, AWrittenNotificationOfZeroClosesTheSocket) {
    Owner owner;
    owner.keepAfterWrite = 0;
    int peer = ConnectPeer(&owner);
    ASSERT_GE(peer, 0);
    static const char message[] = "notify me";
    ASSERT_EQ(IoSockWriteNotify(owner.sock, message, 9, 42), 1);
    EndAndDelete(&owner);
    ASSERT_EQ(owner.written.size(), 1u);
    EXPECT_EQ(owner.written[0].param, 42u);
    EXPECT_EQ(owner.written[0].data, message);
    EXPECT_EQ(owner.written[0].bytes, 9u);
    char got[9];
    EXPECT_TRUE(PeerRecv(peer, got, 9));
}

TEST_F(NtSocketTest, DeletingALiveSocketOnlyLogs) {
    Owner owner;
    int peer = ConnectPeer(&owner);
    ASSERT_GE(peer, 0);
    LogQueue* reader = LogQueueCreate(0);
    IoSockDelete(owner.sock);
    int severity;
    const char16_t* text = LogQueueRead(reader, &severity);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text).rfind(u"NtSocketDelete 1 ", 0), 0u);
    EXPECT_EQ(severity, LOG_TYPE_ERROR);
    LogQueueDestroy(reader);
    // Still working.
    ASSERT_EQ(IoSockWrite(owner.sock, "ok", 2), 1);
    char got[2];
    EXPECT_TRUE(PeerRecv(peer, got, 2));
    IoSockDisconnect(owner.sock, 0);
    EndAndDelete(&owner);
}

TEST_F(NtSocketTest, NagleIsTheInverseOfNoDelay) {
    Owner owner;
    ASSERT_GE(ConnectPeer(&owner), 0);
    for (bool enable : {false, true}) {
        IoSockSetNagle(owner.sock, enable);
        int noDelay = -1;
        socklen_t length = sizeof(noDelay);
        getsockopt(owner.sock->handle, IPPROTO_TCP, TCP_NODELAY, &noDelay, &length);
        EXPECT_EQ(noDelay != 0, !enable);
    }
    IoSockDisconnect(owner.sock, 0);
    EndAndDelete(&owner);
}

TEST_F(NtSocketTest, ListenersHandAcceptedSocketsToTheirProcedure) {
    Owner owner;
    s_listenOwner = &owner;
    NetAddr local = Loopback(0);
    uint32_t accepted = IoPerfCounterGet(IOPERF_SOCK_ACCEPTED);
    NtListenSocket* listen = IoListen(0, OwnerNotify, 0, 0, &local);
    ASSERT_TRUE(listen);
    ASSERT_NE(listen->port, 0u);
    IoListenSetBufferSizes(listen, 65535, 65535);

    int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    NetAddr target = Loopback(listen->port);
    ASSERT_EQ(connect(peer, (sockaddr*)&target, sizeof(sockaddr_in)), 0);
    m_peers.push_back(peer);
    ASSERT_TRUE(owner.WaitCode(IO_SOCK_NOTIFY_ACCEPTED));
    EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_ACCEPTED), accepted + 1);
    EXPECT_EQ(owner.info.userValue, listen->port);
    NetAddr peerAddr;
    socklen_t length = sizeof(peerAddr);
    getsockname(peer, (sockaddr*)&peerAddr, &length);
    EXPECT_EQ(owner.info.remoteAddr.addr, peerAddr.addr);
    EXPECT_EQ(owner.info.remoteAddr.port, peerAddr.port);
    EXPECT_EQ(AddrGetPort(&owner.info.localAddr), listen->port);

    ASSERT_TRUE(PeerSend(peer, "ping", 4));
    ASSERT_TRUE(owner.WaitData(4));
    ASSERT_EQ(IoSockWrite(owner.sock, "pong", 4), 1);
    char got[4];
    ASSERT_TRUE(PeerRecv(peer, got, 4));
    EXPECT_EQ(std::string(got, 4), "pong");

    IoListenClose(listen);
    close(peer);
    m_peers.pop_back();
    EndAndDelete(&owner);
}

TEST_F(NtSocketTest, AnUnidentifiedSocketFindsNoHandler) {
    NetAddr local = Loopback(0);
    NtListenSocket* listen = IoListen(0, nullptr, 0, 0, &local);
    ASSERT_TRUE(listen);
    struct Case {
        std::string header;
    };
    const Case cases[] = {{std::string("\x03", 1)}, {std::string("\x00\x03\x0C\x00" "abcdefgh", 12)}};
    for (const Case& c : cases) {
        uint32_t unhandled = IoPerfCounterGet(IOPERF_SOCK_ACCEPTED_UNHANDLED);
        int peer = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        NetAddr target = Loopback(listen->port);
        ASSERT_EQ(connect(peer, (sockaddr*)&target, sizeof(sockaddr_in)), 0);
        ASSERT_TRUE(PeerSend(peer, c.header.data(), c.header.size()));
        EXPECT_GE(PeerRecvToEnd(peer), 0);
        close(peer);
        EXPECT_EQ(IoPerfCounterGet(IOPERF_SOCK_ACCEPTED_UNHANDLED), unhandled + 1);
    }
    IoListenClose(listen);
}

TEST_F(NtSocketTest, ABusyListenPortFails) {
    unsigned port;
    int fd = PeerListen(1, &port);
    LogQueue* reader = LogQueueCreate(0);
    NetAddr local = Loopback(0);
    EXPECT_EQ(IoListen(port, OwnerNotify, 0, 0, &local), nullptr);
    int severity;
    const char16_t* text = LogQueueRead(reader, &severity);
    ASSERT_TRUE(text);
    EXPECT_EQ(std::u16string(text).rfind(u"Listen bind(port=", 0), 0u);
    LogQueueDestroy(reader);
    close(fd);
}

TEST_F(NtSocketTest, WritesCheckTheirArguments) {
    NtSocket* sock = (NtSocket*)8;
    EXPECT_ASSERT(IoSockWrite(nullptr, "x", 1), "sock");
    EXPECT_ASSERT(IoSockWrite(sock, nullptr, 1), "data");
    EXPECT_ASSERT(IoSockWrite(sock, "x", 0), "bytes");
}

TEST(NtSocketShutdown, PendingConnectsFailAndListenersMustBeClosed) {
    EXPECT_EXIT(
        {
            FullListener full;
            if (!full.Fill())
                exit(4);
            NetAddr target = Loopback(full.port);
            Owner owner;
            uint32_t cancelId;
            IoSockConnect(&cancelId, &target, OwnerNotify, nullptr, (uintptr_t)&owner, nullptr, 0, 60000, 0, 0, 0);
            IoDestroy(IO_INFINITE);
            exit(owner.Saw(IO_SOCK_NOTIFY_FAILED) ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_ASSERT(
        {
            NetAddr local = Loopback(0);
            IoListen(0, OwnerNotify, 0, 0, &local);
            IoDestroy(IO_INFINITE);
        },
        "!s_listenList.Head()");
}
