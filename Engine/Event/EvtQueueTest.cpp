#include "Engine/Event/EvtQueue.h"

#include "Engine/Event/EvtTypes.h"
#include "Tests/Support/TestSupport.h"

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

namespace {

// An event read from the queue, with a copy of its payload: the queue's blocks may be
// reused once the read has ended.
struct ReadEvent {
    unsigned id;
    unsigned bytes;
    bool live;
    uintptr_t address;
    std::vector<uint8_t> payload;
    const void* data;
};

struct QueueFixture : ::testing::Test {
    QueueFixture() { EvtQueueInit(&queue, true); }
    ~QueueFixture() override { EvtQueueDestroy(&queue); }

    std::vector<ReadEvent> ReadAll() {
        std::vector<ReadEvent> events;
        EvtQueueReader reader;
        EvtQueueBeginRead(&queue, &reader);
        EvtQueueEvent event;
        while (EvtQueueReadNext(&reader, &event)) {
            const uint8_t* data = (const uint8_t*)event.data;
            events.push_back({event.id, event.bytes, event.live, (uintptr_t)data,
                              std::vector<uint8_t>(data, data + event.bytes), nullptr});
        }
        EvtQueueEndRead(&reader);
        for (ReadEvent& read : events)
            read.data = read.payload.data();
        return events;
    }

    EvtQueue queue;
};

std::vector<uint8_t> Pattern(unsigned bytes, unsigned seed) {
    std::vector<uint8_t> data(bytes);
    for (unsigned i = 0; i < bytes; ++i)
        data[i] = (uint8_t)(seed * 31 + i * 7);
    return data;
}

TEST_F(QueueFixture, RecordsComeBackAsPushed) {
    struct Case {
        unsigned id;
        unsigned bytes;
        bool live;
    };
    const Case cases[] = {{EVENT_QUIT - 1, 0, true}, {EVENT_TICK, 4, false},    {EVENT_CHAR, 12, true},
                          {EVENT_MESSAGE, 1, true},  {EVENT_MESSAGE, 3, false}, {EVENT_MOUSE_MOVE, 24, true},
                          {EVENT_MESSAGE, 8193, false}, {0x7FFF, 5, true}};
    std::vector<std::vector<uint8_t>> payloads;
    for (unsigned i = 0; i < std::size(cases); ++i) {
        payloads.push_back(Pattern(cases[i].bytes, i));
        ASSERT_TRUE(EvtQueuePush(&queue, cases[i].id, cases[i].bytes, payloads[i].data(), 0, nullptr, cases[i].live));
    }
    EXPECT_EQ(EvtQueuePendingBytes(&queue), 4 + 8 + 16 + 8 + 8 + 28 + 8200 + 12u);

    std::vector<ReadEvent> events = ReadAll();
    ASSERT_EQ(events.size(), std::size(cases));
    for (unsigned i = 0; i < events.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i].id, cases[i].id);
        EXPECT_EQ(events[i].bytes, cases[i].bytes);
        EXPECT_EQ(events[i].live, cases[i].live);
        EXPECT_EQ(events[i].address % 4, 0u);
        EXPECT_EQ(events[i].payload, payloads[i]);
    }
    EXPECT_TRUE(EvtQueueIsEmpty(&queue));
}

TEST_F(QueueFixture, TwoPartsMakeOneRecord) {
    const char head[] = "head";
    const char tail[] = "tail!";
    ASSERT_TRUE(EvtQueuePushMarked(&queue, EVENT_CHAR, 4, head, 5, tail));
    std::vector<ReadEvent> events = ReadAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].live);
    ASSERT_EQ(events[0].bytes, 9u);
    EXPECT_EQ(0, memcmp(events[0].data, "headtail!", 9));
}

TEST_F(QueueFixture, LargeRecordGetsABlockOfItsOwn) {
    std::vector<uint8_t> small = Pattern(16, 1), large = Pattern(8193, 2);
    ASSERT_TRUE(EvtQueuePush(&queue, EVENT_MESSAGE, 16, small.data(), 0, nullptr, true));
    ASSERT_TRUE(EvtQueuePush(&queue, EVENT_MESSAGE, 8193, large.data(), 0, nullptr, true));
    EvtQueueBlock* first = queue.filled.Head();
    ASSERT_TRUE(first);
    EvtQueueBlock* second = queue.filled.Next(first);
    ASSERT_TRUE(second);
    EXPECT_EQ(first->capacity, EVT_QUEUE_BLOCK_BYTES);
    EXPECT_EQ(second->capacity, 9216u);
    EXPECT_EQ(ReadAll().size(), 2u);
}

TEST_F(QueueFixture, QuitClosesTheQueue) {
    EXPECT_TRUE(EvtQueuePushMarked(&queue, EVENT_TICK, 4, "abcd"));
    EXPECT_TRUE(EvtQueuePushMarked(&queue, EVENT_QUIT, 0, nullptr));
    EXPECT_FALSE(EvtQueuePushMarked(&queue, EVENT_QUIT, 0, nullptr));
    EXPECT_FALSE(EvtQueuePushMarked(&queue, EVENT_TICK, 4, "abcd"));
    EXPECT_FALSE(EvtQueuePostMessage(&queue, 1, 0, nullptr, 0));
    std::vector<ReadEvent> events = ReadAll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[1].id, EVENT_QUIT);
}

TEST_F(QueueFixture, PayloadsPastSixteenBitsAreRefusedNotCut) {
    std::vector<uint8_t> data(0x10000);
    struct Case {
        unsigned bytes, bytes2;
        bool accepted;
    };
    const Case cases[] = {{0xFFFF, 0, true}, {0x10000, 0, false}, {0xFFF0, 0xF, true}, {0xFFF0, 0x10, false}};
    unsigned accepted = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes + c.bytes2);
        EXPECT_EQ(EvtQueuePush(&queue, EVENT_MESSAGE, c.bytes, data.data(), c.bytes2, data.data(), true), c.accepted);
        accepted += c.accepted;
    }
    EXPECT_TRUE(EvtQueuePostMessage(&queue, 1, 0, data.data(), EVENT_MESSAGE_MAX_BYTES));
    EXPECT_FALSE(EvtQueuePostMessage(&queue, 1, 0, data.data(), EVENT_MESSAGE_MAX_BYTES + 1));

    std::vector<ReadEvent> events = ReadAll();
    ASSERT_EQ(events.size(), accepted + 1);
    EXPECT_EQ(events.back().bytes, 0xFFFFu);
}

TEST_F(QueueFixture, MessageCarriesItsHeadAndData) {
    const uintptr_t target = (uintptr_t)0x123456789ABCull;
    ASSERT_TRUE(EvtQueuePostMessage(&queue, 77, target, "xyz", 3));
    std::vector<ReadEvent> events = ReadAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].id, EVENT_MESSAGE);
    EventMessage message;
    ASSERT_TRUE(EventMessageGet(events[0].data, events[0].bytes, &message));
    EXPECT_EQ(message.messageId, 77u);
    EXPECT_EQ(message.target, target);
    ASSERT_EQ(message.bytes, 3u);
    EXPECT_EQ(0, memcmp(message.data, "xyz", 3));
}

TEST_F(QueueFixture, UnreadRecordsComeFirstInTheNextPass) {
    for (uint32_t i = 0; i < 3; ++i)
        EvtQueuePushMarked(&queue, EVENT_TICK, 4, &i);
    EvtQueueReader reader;
    EvtQueueBeginRead(&queue, &reader);
    EvtQueueEvent event;
    ASSERT_TRUE(EvtQueueReadNext(&reader, &event));
    ASSERT_TRUE(EvtQueueReadNext(&reader, &event));
    EXPECT_EQ(EventGetU32(event.data, 0), 1u);
    EvtQueueUnread(&reader);
    uint32_t late = 3;
    EvtQueuePushMarked(&queue, EVENT_TICK, 4, &late);
    EvtQueueEndRead(&reader);

    std::vector<ReadEvent> events = ReadAll();
    ASSERT_EQ(events.size(), 3u);
    for (unsigned i = 0; i < 3; ++i)
        EXPECT_EQ(EventGetU32(events[i].data, 0), i + 1);
}

TEST_F(QueueFixture, RecordsLeftUnreadAreSeenWithoutNewPosts) {
    for (uint32_t i = 0; i < 3; ++i)
        EvtQueuePushMarked(&queue, EVENT_TICK, 4, &i);
    EvtQueueReader reader;
    EvtQueueBeginRead(&queue, &reader);
    EvtQueueEvent event;
    ASSERT_TRUE(EvtQueueReadNext(&reader, &event));
    EvtQueueEndRead(&reader);
    EXPECT_FALSE(EvtQueueIsEmpty(&queue));
    EXPECT_EQ(EvtQueuePendingBytes(&queue), 16u);

    std::vector<ReadEvent> events = ReadAll();
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(EventGetU32(events[0].data, 0), 1u);
    EXPECT_EQ(EventGetU32(events[1].data, 0), 2u);
    EXPECT_TRUE(ReadAll().empty());
}

// A pass over an empty queue takes nothing; what is posted while it is open comes in the
// next pass, and the queue can be destroyed under a reader that took nothing.
TEST_F(QueueFixture, PostDuringAnEmptyPassComesNextPass) {
    EvtQueueReader reader;
    EvtQueueBeginRead(&queue, &reader);
    uint32_t value = 7;
    EvtQueuePushMarked(&queue, EVENT_TICK, 4, &value);
    EvtQueueEvent event;
    EXPECT_FALSE(EvtQueueReadNext(&reader, &event));
    EvtQueueEndRead(&reader);
    std::vector<ReadEvent> events = ReadAll();
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(EventGetU32(events[0].data, 0), 7u);

    EvtQueue other;
    EvtQueueInit(&other, false);
    EvtQueueReader open;
    EvtQueueBeginRead(&other, &open);
    EvtQueueDestroy(&other);
}

// Readers that took blocks are ended by the queue's destruction; their blocks are freed
// (the sanitizer build reports a leak or a double free otherwise).
TEST(EvtQueue, DestroyEndsAReaderThatTookBlocks) {
    EvtQueue queue;
    EvtQueueInit(&queue, true);
    uint32_t value = 1;
    EvtQueuePushMarked(&queue, EVENT_TICK, 4, &value);
    EvtQueueReader reader;
    EvtQueueBeginRead(&queue, &reader);
    EvtQueueDestroy(&queue);
    EXPECT_EQ(reader.queue, nullptr);
    EXPECT_EQ(reader.blocks.Head(), nullptr);
}

// The lock under contention: threads that spin and threads that sleep (a holder that
// stays long sends the others to sleep) all get in, one at a time, and none is left asleep.
TEST(EvtQueueLock, KeepsOneHolderAndWakesSleepers) {
    constexpr unsigned THREADS = 8, ROUNDS = 20000;
    CEvtQueueLock lock;
    uint64_t counter = 0;
    std::atomic<unsigned> inside{0}, overlaps{0};
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < THREADS; ++t) {
        threads.emplace_back([&, t] {
            for (unsigned round = 0; round < ROUNDS; ++round) {
                std::lock_guard<CEvtQueueLock> guard(lock);
                if (inside.fetch_add(1) != 0)
                    overlaps.fetch_add(1);
                ++counter;
                if (round % 2000 == t)
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                inside.fetch_sub(1);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0u);
    EXPECT_EQ(counter, (uint64_t)THREADS * ROUNDS);
}

TEST_F(QueueFixture, WarmQueueReusesItsBlock) {
    std::set<EvtQueueBlock*> blocks;
    for (int pass = 0; pass < 100; ++pass) {
        for (uint32_t i = 0; i < 50; ++i)
            EvtQueuePostMessage(&queue, i, 0, &i, sizeof(i));
        blocks.insert(queue.filled.Head());
        EXPECT_EQ(ReadAll().size(), 50u);
    }
    EXPECT_EQ(blocks.size(), 1u);
}

TEST_F(QueueFixture, PostsFromManyThreadsKeepEachSendersOrder) {
    constexpr uint32_t SENDERS = 8, POSTS = 5000;
    std::atomic<bool> go{false};
    std::vector<std::thread> senders;
    for (uint32_t sender = 0; sender < SENDERS; ++sender) {
        senders.emplace_back([&, sender] {
            while (!go.load())
                std::this_thread::yield();
            for (uint32_t i = 0; i < POSTS; ++i) {
                uint32_t data[2] = {sender, i};
                EXPECT_TRUE(EvtQueuePostMessage(&queue, 1, sender, data, sizeof(data)));
            }
        });
    }
    go = true;
    std::vector<uint32_t> next(SENDERS, 0);
    uint32_t received = 0, outOfOrder = 0;
    while (received < SENDERS * POSTS) {
        for (const ReadEvent& event : ReadAll()) {
            EventMessage message = {};
            uint32_t sender = SENDERS;
            if (EventMessageGet(event.data, event.bytes, &message) && message.bytes == 8)
                sender = EventGetU32(message.data, 0);
            if (sender < SENDERS && message.target == sender && EventGetU32(message.data, 1) == next[sender])
                ++next[sender];
            else
                ++outOfOrder;
            ++received;
        }
    }
    for (std::thread& thread : senders)
        thread.join();
    EXPECT_EQ(outOfOrder, 0u);
    EXPECT_EQ(next, std::vector<uint32_t>(SENDERS, POSTS));
    EXPECT_TRUE(EvtQueueIsEmpty(&queue));
}

TEST(EvtQueueDeathTest, DataIsNeededForBytes) {
    EvtQueue queue;
    EvtQueueInit(&queue, true);
    EXPECT_ASSERT(EvtQueuePush(&queue, EVENT_TICK, 4, nullptr, 0, nullptr, true), "!bytes || data");
    EXPECT_ASSERT(EvtQueuePush(&queue, EVENT_TICK, 0, nullptr, 4, nullptr, true), "!bytes2 || data2");
    EvtQueueDestroy(&queue);
}

}  // namespace
