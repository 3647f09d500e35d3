#include "Engine/Agent/AgTimer.h"

#include "Tests/Support/TestLogLines.h"
#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

// A timed object that records when it ran and leaves the queue.
struct Recorder : AgTimerNode {
    Recorder(CAgTimer* queue, std::vector<uint32_t>* order, uint32_t id, uint32_t* at = nullptr)
        : m_queue(queue), m_order(order), m_id(id), m_at(at) {
        SetTieBreak(id);
    }
    void OnTimer() override {
        m_order->push_back(m_id);
        if (m_at)
            *m_at = m_queue->GetTime();
        AgTimerNodeUnlink(this);
    }
    void Arm(uint32_t time) {
        m_targetMs = time;
        m_queue->Insert(this);
    }
    CAgTimer* m_queue;
    std::vector<uint32_t>* m_order;
    uint32_t m_id;
    uint32_t* m_at;
};

TEST(AgTimer, EqualTimesRunInTieBreakOrderAndTheClockIsTheTarget) {
    CAgTimer queue;
    std::vector<uint32_t> order;
    uint32_t at[4] = {};
    Recorder a(&queue, &order, 3, &at[0]), b(&queue, &order, 1, &at[1]), c(&queue, &order, 2, &at[2]),
        d(&queue, &order, 0, &at[3]);
    a.Arm(40);
    b.Arm(40);
    c.Arm(40);
    d.Arm(41);
    EXPECT_EQ(queue.Advance(39, nullptr), 1u);
    EXPECT_TRUE(order.empty());
    EXPECT_EQ(queue.Advance(5, nullptr), AG_TIMER_NONE);
    EXPECT_EQ(order, (std::vector<uint32_t>{1, 2, 3, 0}));
    EXPECT_EQ(at[0], 40u);
    EXPECT_EQ(at[3], 41u);
    EXPECT_EQ(queue.GetTime(), 44u);
}

// Times compare by their signed difference, so the order holds across the wrap.
TEST(AgTimer, OrderAcrossTheWrapAndSettingTheClockKeepsDelays) {
    CAgTimer queue;
    std::vector<uint32_t> order;
    queue.SetTime(0xFFFFFFF0u);
    Recorder late(&queue, &order, 1), early(&queue, &order, 2);
    late.Arm(0x10);
    early.Arm(0xFFFFFFF8u);
    queue.Advance(0x30, nullptr);
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 1}));

    CAgTimer world;
    world.SetTime(1000);
    Recorder node(&world, &order, 5);
    node.Arm(1200);
    world.SetTime(500);
    EXPECT_EQ(node.GetTargetMs(), 700u);
    EXPECT_EQ(world.Advance(100, nullptr), 100u);
}

// A node moved while queued goes to its new place; one destroyed leaves its queue.
TEST(AgTimer, RearmAndDestroyWhileQueued) {
    CAgTimer queue;
    std::vector<uint32_t> order;
    Recorder a(&queue, &order, 1), b(&queue, &order, 2);
    a.Arm(10);
    b.Arm(20);
    {
        Recorder gone(&queue, &order, 3);
        gone.Arm(5);
    }
    EXPECT_EQ(queue.Count(), 2u);
    AgTimerNodeUnlink(&a);
    a.Arm(30);
    queue.Advance(100, nullptr);
    EXPECT_EQ(order, (std::vector<uint32_t>{2, 1}));
}

// A millisecond crowded beyond 4095 callbacks no longer stops the program: the error is
// logged and the nodes still due run a millisecond later.
TEST(AgTimer, ACrowdedMillisecondDefersTheRest) {
    TestLogLines log;
    CAgTimer queue;
    std::vector<uint32_t> order;
    constexpr uint32_t COUNT = 5000;
    std::vector<uint32_t> at(COUNT);
    std::vector<std::unique_ptr<Recorder>> nodes;
    for (uint32_t i = 0; i < COUNT; ++i) {
        nodes.push_back(std::make_unique<Recorder>(&queue, &order, i, &at[i]));
        nodes.back()->Arm(10);
    }
    queue.Advance(10, nullptr);
    EXPECT_EQ(order.size(), AG_TIMER_REPS_MAX - 1);
    EXPECT_EQ(queue.Count(), COUNT - (AG_TIMER_REPS_MAX - 1));
    std::vector<std::string> errors = log.ReadErrors();
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0], "Agent timers: 4095 callbacks at 10 ms, the rest wait 1 ms");
    queue.Advance(1, nullptr);
    EXPECT_EQ(order.size(), COUNT);
    EXPECT_EQ(at[0], 10u);
    EXPECT_EQ(at[COUNT - 1], 11u);
    // Ids keep their order across the deferral.
    for (uint32_t i = 0; i < COUNT; ++i)
        EXPECT_EQ(order[i], i);
}

// After 3072 callbacks at one millisecond nothing may be queued at it again.
struct Requeue : AgTimerNode {
    explicit Requeue(CAgTimer* queue) : m_queue(queue) {}
    void OnTimer() override {
        AgTimerNodeUnlink(this);
        m_queue->Insert(this);
    }
    CAgTimer* m_queue;
};

TEST(AgTimerDeathTest, MisuseStops) {
    TestSupportUseSafeDeathTests();
    TestUseErrorLogFolder();
    CAgTimer queue;
    std::vector<uint32_t> order;
    Recorder node(&queue, &order, 1);
    node.Arm(10);
    EXPECT_ASSERT(queue.Insert(&node), "!priority->IsLinked()");
    Recorder past(&queue, &order, 2);
    queue.Advance(20, nullptr);
    past.m_targetMs = 19;
    EXPECT_ASSERT(queue.Insert(&past), "(int)(timer->GetTargetMs() - m_time) >= 0");
    EXPECT_ASSERT(queue.Advance(0x80000000u, nullptr), "(int)elapsedMs >= 0");
    Requeue again(&queue);
    again.m_targetMs = 20;
    queue.Insert(&again);
    EXPECT_ASSERT(queue.Advance(0, nullptr), "!m_errorRepsAtTime || ((int)(timer->GetTargetMs() - m_time) > 0)");
}

}  // namespace
