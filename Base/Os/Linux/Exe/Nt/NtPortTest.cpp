#include "Base/Os/Linux/Exe/Nt/NtPort.h"

#include "Base/Os/Linux/Exe/Nt/NtConn.h"
#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <unistd.h>
#include <vector>

constexpr unsigned NO_LIMIT = 0xFFFFFFFF;

class NtPortTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_port = NtPortCreate();
        ASSERT_TRUE(m_port);
    }
    void TearDown() override { NtPortDestroy(m_port); }

    NtPort* m_port = nullptr;
};

TEST_F(NtPortTest, PacketsComeOutInPostingOrder) {
    NtOp ops[3] = {};
    int keys[3];
    for (int i = 0; i < 3; ++i)
        NtPortPost(m_port, &keys[i], &ops[i], 100 + i);
    NtPortPostEmpty(m_port, 1);
    for (int i = 0; i < 3; ++i) {
        NtPacket packet;
        ASSERT_EQ(NtPortGet(m_port, 0, &packet), NT_PORT_PACKET);
        EXPECT_EQ(packet.op, &ops[i]);
        EXPECT_EQ(packet.key, &keys[i]);
        EXPECT_EQ(packet.bytes, 100u + i);
    }
    NtPacket packet;
    ASSERT_EQ(NtPortGet(m_port, 0, &packet), NT_PORT_PACKET);
    EXPECT_EQ(packet.op, nullptr);
    EXPECT_EQ(NtPortGet(m_port, 0, &packet), NT_PORT_TIMEOUT);
    EXPECT_EQ(NtPortGet(m_port, 5, &packet), NT_PORT_TIMEOUT);
}

// With no spinners, some of the consumers, and more than all of them: the extra ones sleep.
class NtPortSpinTest : public NtPortTest, public ::testing::WithParamInterface<unsigned> {};

TEST_P(NtPortSpinTest, EveryPacketReachesExactlyOneWaiter) {
    NtPortSetSpinners(m_port, GetParam());
    constexpr int PRODUCERS = 4, CONSUMERS = 6, PER_PRODUCER = 20000;
    std::vector<NtOp> ops(PRODUCERS * PER_PRODUCER);
    std::vector<std::atomic<int>> seen(ops.size());
    std::atomic<int> received{0};
    std::vector<std::thread> threads;
    for (int c = 0; c < CONSUMERS; ++c) {
        threads.emplace_back([&] {
            for (;;) {
                NtPacket packet;
                if (NtPortGet(m_port, NO_LIMIT, &packet) != NT_PORT_PACKET)
                    continue;
                if (!packet.op)
                    return;
                seen[packet.op - ops.data()].fetch_add(1);
                received.fetch_add(1);
            }
        });
    }
    std::vector<std::thread> producers;
    for (int p = 0; p < PRODUCERS; ++p) {
        producers.emplace_back([&, p] {
            for (int i = 0; i < PER_PRODUCER; ++i)
                NtPortPost(m_port, nullptr, &ops[p * PER_PRODUCER + i], 0);
        });
    }
    for (std::thread& producer : producers)
        producer.join();
    while (received.load() < (int)ops.size())
        std::this_thread::yield();
    NtPortPostEmpty(m_port, CONSUMERS);
    for (std::thread& thread : threads)
        thread.join();
    for (std::atomic<int>& count : seen)
        ASSERT_EQ(count.load(), 1);
}

INSTANTIATE_TEST_SUITE_P(Spinners, NtPortSpinTest, ::testing::Values(0u, 1u, 3u, 8u));

// A spinner that found nothing goes to sleep; a post after that must still wake it, and a
// post while it spins must reach it.
TEST_F(NtPortTest, ASpinnerThatGaveUpIsWokenByTheNextPost) {
    NtPortSetSpinners(m_port, 1);
    NtOp ops[2] = {};
    std::atomic<int> got{0};
    std::thread waiter([&] {
        for (int i = 0; i < 2;) {
            NtPacket packet;
            if (NtPortGet(m_port, NO_LIMIT, &packet) != NT_PORT_PACKET)
                continue;
            if (packet.op == &ops[i])
                got.fetch_add(1);
            ++i;
        }
    });
    // Far longer than any spin: the waiter sleeps by then.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    NtPortPost(m_port, nullptr, &ops[0], 0);
    while (got.load() < 1)
        std::this_thread::yield();
    NtPortPost(m_port, nullptr, &ops[1], 0);
    waiter.join();
    EXPECT_EQ(got.load(), 2);
}

// Waits with a time-out end on time whether or not the waiter spins first.
TEST_F(NtPortTest, ATimedWaitOfASpinnerEnds) {
    NtPortSetSpinners(m_port, 1);
    NtPacket packet;
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(NtPortGet(m_port, 20, &packet), NT_PORT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(19));
    EXPECT_EQ(NtPortGet(m_port, 0, &packet), NT_PORT_TIMEOUT);
}

TEST_F(NtPortTest, WatchesAreOneShotUntilArmedAgain) {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    NtWatch watch = {nullptr};
    ASSERT_TRUE(NtPortWatch(m_port, fds[0], NT_WATCH_READ, &watch));
    NtPacket packet;
    EXPECT_EQ(NtPortGet(m_port, 5, &packet), NT_PORT_TIMEOUT);

    ASSERT_EQ(write(fds[1], "x", 1), 1);
    ASSERT_EQ(NtPortGet(m_port, NO_LIMIT, &packet), NT_PORT_WATCH);
    EXPECT_EQ(packet.key, &watch);
    EXPECT_TRUE(packet.bytes & NT_WATCH_READ);
    // The byte is still unread, but the watch fired once.
    EXPECT_EQ(NtPortGet(m_port, 5, &packet), NT_PORT_TIMEOUT);

    ASSERT_TRUE(NtPortWatch(m_port, fds[0], NT_WATCH_READ, &watch));
    ASSERT_EQ(NtPortGet(m_port, NO_LIMIT, &packet), NT_PORT_WATCH);
    close(fds[1]);
    ASSERT_TRUE(NtPortWatch(m_port, fds[0], NT_WATCH_READ, &watch));
    ASSERT_EQ(NtPortGet(m_port, NO_LIMIT, &packet), NT_PORT_WATCH);
    EXPECT_TRUE(packet.bytes & NT_WATCH_HANGUP);

    NtPortUnwatch(m_port, fds[0]);
    close(fds[0]);
    EXPECT_EQ(NtPortGet(m_port, 5, &packet), NT_PORT_TIMEOUT);
}

TEST_F(NtPortTest, APostWakesASleepingWaiter) {
    NtOp op = {};
    std::atomic<bool> got{false};
    std::thread waiter([&] {
        NtPacket packet;
        while (NtPortGet(m_port, NO_LIMIT, &packet) != NT_PORT_PACKET) {
        }
        got = packet.op == &op;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    NtPortPost(m_port, nullptr, &op, 0);
    waiter.join();
    EXPECT_TRUE(got);
}
