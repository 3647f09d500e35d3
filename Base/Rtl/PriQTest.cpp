#include "Base/Rtl/PriQ.h"

#include "Tests/Support/TestSupport.h"

#include <algorithm>
#include <memory>
#include <random>
#include <vector>

namespace {

struct Timer {
    int id = 0;
    PriQTime m_priority;
};

using TimerQueue = TPriQ<Timer, PriQTime>;

// Heap order, and every element knows its queue and its index.
void CheckHeap(const TimerQueue& queue) {
    for (unsigned i = 0; i < queue.Count(); ++i) {
        const PriQTime* priority = queue.GetPriority(queue[i]);
        ASSERT_EQ(priority->m_queue, &queue) << i;
        ASSERT_EQ(priority->m_index, i) << i;
        if (i) {
            ASSERT_FALSE(priority->Precedes(*queue.GetPriority(queue[(i - 1) / 2]))) << i;
        }
    }
}

template <class T, class P>
std::vector<int> Drain(TPriQ<T, P>* queue) {
    std::vector<int> order;
    while (T* top = queue->Top()) {
        EXPECT_EQ(queue->Remove(0), top);
        order.push_back(top->id);
    }
    return order;
}

} // namespace

TEST(PriQ, TimesCompareAcrossWrapAround) {
    struct Case {
        unsigned a, b;
        bool aFirst;
    };
    const Case cases[] = {
        {0xFFFFFFF0, 0x00000010, true},
        {0x00000010, 0xFFFFFFF0, false},
        {5, 6, true},
        {6, 6, false},
        {0x7FFFFFF0, 0x80000010, true},
    };
    for (const Case& c : cases) {
        Timer a, b;
        a.id = 1;
        b.id = 2;
        a.m_priority.m_time = c.a;
        b.m_priority.m_time = c.b;
        TimerQueue queue(&Timer::m_priority);
        queue.Add(&b);
        queue.Add(&a);
        EXPECT_EQ(queue.Top(), c.aFirst ? &a : &b) << std::hex << c.a << " vs " << c.b;
    }
}

TEST(PriQ, RandomAddAndRemoveMatchesASortedModel) {
    std::mt19937 random(1234);
    std::vector<std::unique_ptr<Timer>> timers(300);
    for (unsigned i = 0; i < timers.size(); ++i) {
        timers[i] = std::make_unique<Timer>();
        timers[i]->id = (int)i;
    }
    // Times straddle the wrap so the signed comparison is exercised.
    auto key = [](unsigned time) { return (int)(time - 0xFFFF0000u); };
    TimerQueue queue(&Timer::m_priority, 16);
    std::vector<Timer*> model;

    for (int step = 0; step < 5000; ++step) {
        bool add = model.empty() || (model.size() < timers.size() && random() % 3 != 0);
        if (add) {
            Timer* t;
            do
                t = timers[random() % timers.size()].get();
            while (t->m_priority.IsLinked());
            t->m_priority.m_time = 0xFFFF0000u + (unsigned)(random() % 0x20000);
            queue.Add(t);
            model.push_back(t);
        } else {
            unsigned index = (unsigned)(random() % queue.Count());
            Timer* removed = queue.Remove(index);
            EXPECT_FALSE(removed->m_priority.IsLinked());
            EXPECT_EQ(removed->m_priority.m_index, 0u);
            model.erase(std::find(model.begin(), model.end(), removed));
        }
        ASSERT_EQ(queue.Count(), model.size());
        CheckHeap(queue);
        if (::testing::Test::HasFatalFailure())
            return;
        if (!model.empty()) {
            unsigned best = queue.Top()->m_priority.m_time;
            for (Timer* t : model)
                ASSERT_LE(key(best), key(t->m_priority.m_time));
        }
    }

    std::stable_sort(model.begin(), model.end(),
                     [&](Timer* x, Timer* y) { return key(x->m_priority.m_time) < key(y->m_priority.m_time); });
    std::vector<unsigned> times;
    while (Timer* top = queue.Top()) {
        times.push_back(top->m_priority.m_time);
        queue.Remove(0);
    }
    ASSERT_EQ(times.size(), model.size());
    for (unsigned i = 0; i < times.size(); ++i)
        EXPECT_EQ(times[i], model[i]->m_priority.m_time) << i;
}

TEST(PriQ, TwoFieldPriorityBreaksTiesBySecondField) {
    struct Ctx {
        int id = 0;
        PriQTimeSeq m_priority;
    };
    struct Entry {
        unsigned time, seq;
    };
    const Entry entries[] = {{10, 3}, {10, 1}, {9, 7}, {10, 0xFFFFFFFF}, {11, 0}};
    Ctx ctx[5];
    TPriQ<Ctx, PriQTimeSeq> queue(&Ctx::m_priority);
    for (int i = 0; i < 5; ++i) {
        ctx[i].id = i;
        ctx[i].m_priority.m_time = entries[i].time;
        ctx[i].m_priority.m_seq = entries[i].seq;
        queue.Add(&ctx[i]);
    }
    // 0xFFFFFFFF is just before 1 and 3 in wrap-around order.
    EXPECT_EQ(Drain(&queue), (std::vector<int>{2, 3, 1, 0, 4}));
}

TEST(PriQ, FloatPriorityPutsLargerFirst) {
    struct Item {
        int id = 0;
        PriQFloat m_priority;
    };
    const float values[] = {0.5f, 2.0f, -1.0f, 1.5f};
    Item items[4];
    TPriQ<Item, PriQFloat> queue(&Item::m_priority);
    for (int i = 0; i < 4; ++i) {
        items[i].id = i;
        items[i].m_priority.m_priority = values[i];
        queue.Add(&items[i]);
    }
    EXPECT_EQ(Drain(&queue), (std::vector<int>{1, 3, 0, 2}));
}

TEST(PriQ, ClearUnlinksEveryElement) {
    Timer timers[5];
    TimerQueue queue(&Timer::m_priority);
    for (unsigned i = 0; i < 5; ++i) {
        timers[i].m_priority.m_time = 5 - i;
        queue.Add(&timers[i]);
    }
    queue.Clear();
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_EQ(queue.Top(), nullptr);
    for (Timer& t : timers) {
        EXPECT_FALSE(t.m_priority.IsLinked());
        EXPECT_EQ(t.m_priority.m_index, 0u);
    }
    queue.Add(&timers[2]);
    EXPECT_EQ(queue.Top(), &timers[2]);
}

static void AddTwice() {
    Timer t;
    TimerQueue queue(&Timer::m_priority);
    queue.Add(&t);
    queue.Add(&t);
}

static void AddWithoutOffset() {
    Timer t;
    TimerQueue queue;
    queue.Add(&t);
}

TEST(PriQDeathTest, PreconditionsStop) {
    EXPECT_ASSERT(AddTwice(), "!priority->IsLinked()");
    EXPECT_ASSERT(AddWithoutOffset(), "m_linkOffset != LINK_OFFSET_UNINIT");
    EXPECT_EXIT(AddTwice(), ::testing::ExitedWithCode(1), TestAssertPattern("!priority->IsLinked()") + "PriQ\\(");
}
