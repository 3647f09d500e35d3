#include "Engine/Event/EvtDispatch.h"

#include "Tests/Support/TestSupport.h"

#include <vector>

namespace {

std::vector<int> s_calls;
EvtDispatcher* s_dispatcher;

template <int N>
void Record(const EventHeader*, const void*) {
    s_calls.push_back(N);
}

void StopHere(const EventHeader* header, const void*) {
    s_calls.push_back(100);
    *header->handled = 1;
}

struct DispatchFixture : ::testing::Test {
    DispatchFixture() {
        EvtDispatchInit(&dispatcher);
        s_dispatcher = &dispatcher;
        s_calls.clear();
    }
    ~DispatchFixture() override { EvtDispatchFree(&dispatcher); }

    std::vector<int> Dispatch(unsigned id = EVENT_CHAR) {
        s_calls.clear();
        EvtDispatch(&dispatcher, id, 0, 0, nullptr, nullptr);
        return s_calls;
    }

    EvtDispatcher dispatcher;
};

TEST_F(DispatchFixture, HigherPriorityFirstThenOrderOfSetting) {
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<1>, 0);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<2>, 5);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<3>, -1);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<4>, 5);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<5>, 3);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<6>, 0);
    EXPECT_EQ(Dispatch(), (std::vector<int>{2, 4, 5, 1, 6, 3}));
    EXPECT_EQ(Dispatch(EVENT_KEY_DOWN), (std::vector<int>{}));
}

TEST_F(DispatchFixture, HeaderCarriesTheEvent) {
    static EventHeader s_seen;
    static const void* s_data;
    EvtDispatchSetHandler(&dispatcher, EVENT_FRAME,
                          [](const EventHeader* header, const void* data) {
                              s_seen = *header;
                              s_data = data;
                          },
                          0);
    uint32_t report[2];
    uint32_t elapsed = 16;
    EvtDispatch(&dispatcher, EVENT_FRAME, EVENT_HEADER_FLAG_LIVE, 4, &elapsed, report);
    EXPECT_EQ(s_seen.flags, EVENT_HEADER_FLAG_LIVE);
    EXPECT_EQ(s_seen.id, EVENT_FRAME);
    EXPECT_EQ(s_seen.bytes, 4u);
    EXPECT_EQ(s_seen.param, report);
    EXPECT_EQ(s_data, &elapsed);
}

TEST_F(DispatchFixture, HandledWordStopsTheRest) {
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<1>, 2);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, StopHere, 1);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<2>, 0);
    EXPECT_EQ(Dispatch(), (std::vector<int>{1, 100}));
}

// A handler that removes itself and sets a replacement: one that lands before the cursor
// waits for the next dispatch, one that lands after it runs in this one.
void ReplaceHigher(const EventHeader*, const void*) {
    s_calls.push_back(10);
    EvtDispatchRemoveHandler(s_dispatcher, EVENT_CHAR, ReplaceHigher);
    EvtDispatchSetHandler(s_dispatcher, EVENT_CHAR, Record<11>, 9);
}

void ReplaceLower(const EventHeader*, const void*) {
    s_calls.push_back(20);
    EvtDispatchRemoveHandler(s_dispatcher, EVENT_CHAR, ReplaceLower);
    EvtDispatchSetHandler(s_dispatcher, EVENT_CHAR, Record<21>, -9);
}

TEST_F(DispatchFixture, HandlersChangedDuringDispatch) {
    struct Case {
        EventHandler replace;
        std::vector<int> first, second;
    };
    const Case cases[] = {
        {ReplaceHigher, {1, 10, 2}, {11, 1, 2}},
        {ReplaceLower, {1, 20, 2, 21}, {1, 2, 21}},
    };
    for (const Case& c : cases) {
        EvtDispatchFree(&dispatcher);
        EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<1>, 1);
        EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, c.replace, 0);
        EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<2>, 0);
        EXPECT_EQ(Dispatch(), c.first);
        EXPECT_EQ(Dispatch(), c.second);
    }
}

void RemoveNext(const EventHeader*, const void*) {
    s_calls.push_back(30);
    EvtDispatchRemoveHandler(s_dispatcher, EVENT_CHAR, Record<2>);
}

TEST_F(DispatchFixture, RemovingALaterHandlerSkipsIt) {
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, RemoveNext, 1);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<2>, 0);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<3>, 0);
    EXPECT_EQ(Dispatch(), (std::vector<int>{30, 3}));
}

TEST_F(DispatchFixture, RemoveTakesTheFirstRecordOnly) {
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<1>, 0);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<2>, 0);
    EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, Record<1>, 0);
    EvtDispatchRemoveHandler(&dispatcher, EVENT_CHAR, Record<1>);
    EvtDispatchRemoveHandler(&dispatcher, EVENT_CHAR, Record<3>);
    EXPECT_EQ(Dispatch(), (std::vector<int>{2, 1}));
}

TEST(EvtDispatchDeathTest, BadRegistrations) {
    EvtDispatcher dispatcher;
    EvtDispatchInit(&dispatcher);
    EXPECT_ASSERT(EvtDispatchSetHandler(&dispatcher, EVENTS, Record<1>, 0), "id < EVENTS");
    EXPECT_ASSERT(EvtDispatchSetHandler(&dispatcher, EVENT_TIMER, Record<1>, 0), "id != EVENT_TIMER");
    EXPECT_ASSERT(EvtDispatchSetHandler(&dispatcher, EVENT_CHAR, nullptr, 0), "handler");
    EXPECT_ASSERT(EvtDispatchRemoveHandler(&dispatcher, EVENT_TIMER, Record<1>), "id != EVENT_TIMER");
}

}  // namespace
