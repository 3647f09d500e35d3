#include "Base/Rtl/Fifo.h"

#include <gtest/gtest.h>

#include <deque>

// Pushes and pops interleaved across the ring's wrap and its growth keep the order.
TEST(Fifo, KeepsOrderAcrossWrapAndGrowth) {
    struct Case {
        unsigned pushes, popsEvery;
    };
    const Case cases[] = {{1, 1}, {15, 2}, {16, 3}, {17, 2}, {1000, 3}, {1000, 1000}};
    for (const Case& c : cases) {
        TFifo<int> fifo;
        std::deque<int*> model;
        static int items[1000];
        for (unsigned i = 0; i < c.pushes; ++i) {
            fifo.Push(&items[i]);
            model.push_back(&items[i]);
            if (i % c.popsEvery == c.popsEvery - 1) {
                ASSERT_EQ(model.front(), fifo.Pop());
                model.pop_front();
            }
        }
        ASSERT_EQ(model.size(), fifo.Count());
        while (!model.empty()) {
            ASSERT_EQ(model.front(), fifo.Pop());
            model.pop_front();
        }
        EXPECT_TRUE(fifo.Empty());
        fifo.Push(&items[0]);
        fifo.Clear();
        EXPECT_EQ(0u, fifo.Count());
    }
}
