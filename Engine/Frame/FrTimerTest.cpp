#include "Engine/Frame/FrTimer.h"

#include "Engine/Frame/FrFrame.h"
#include "Tests/Support/TestFrame.h"
#include "Tests/Support/TestSupport.h"

#include <math.h>

#include <functional>
#include <string>
#include <vector>

namespace {

struct Fired {
    uint32_t frameId;
    uint32_t code;
    float elapsed;
    int tick;
};

// Frames of test class 0 whose FRAME_MSG_TIMER is logged with the tick it came in; onTimer
// runs after the log entry, as a handler's own reaction.
class FrameTimers : public FrameFixture {
protected:
    void SetUp() override {
        FrameFixture::SetUp();
        s_testFrameClasses[0].handler = [this](const FrameMsgHdr& hdr, uintptr_t wparam, uintptr_t lparam,
                                               uint32_t*) {
            if (hdr.msgId != FRAME_MSG_TIMER)
                return false;
            const FrameMsgTimer* msg = (const FrameMsgTimer*)wparam;
            EXPECT_EQ(lparam, 0u);
            m_fired.push_back({hdr.frameId, msg->code, msg->elapsed, m_tick});
            if (m_onTimer)
                m_onTimer(hdr.frameId, *msg);
            return true;
        };
    }

    uint32_t Make() { return FrameCreate(m_rootId, 0, 0, TestFrameProc<0>, 0, nullptr); }
    // One render tick's timer run.
    void Tick(float seconds) {
        ++m_tick;
        IFrameTimerRun(seconds);
    }
    // "frame:code" of each message, in order.
    std::vector<std::string> Order() const {
        std::vector<std::string> order;
        for (const Fired& f : m_fired)
            order.push_back(std::to_string(f.frameId) + ":" + std::to_string(f.code));
        return order;
    }

    int m_tick = 0;
    std::vector<Fired> m_fired;
    std::function<void(uint32_t frameId, const FrameMsgTimer& msg)> m_onTimer;
};

}  // namespace

TEST_F(FrameTimers, ATimerFiresInTheTickThatReachesItsInterval) {
    struct Case {
        const char* name;
        float seconds;
        float tick;
        int firesIn;
        float elapsed;
    };
    const Case cases[] = {
        {"0 seconds: the next tick, with that tick's time", 0, 0.016f, 1, 0.016f},
        {"1 second in ticks of 0.4: the third, with 1.2", 1, 0.4f, 3, 0.4f + 0.4f + 0.4f},
        {"exactly reached in one tick", 0.5f, 0.5f, 1, 0.5f},
        {"a tick of no time advances nothing but fires a 0-second timer", 0, 0, 1, 0},
        {"0.25 in ticks of 0.1: the third", 0.25f, 0.1f, 3, 0.1f + 0.1f + 0.1f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_fired.clear();
        m_tick = 0;
        uint32_t frame = Make();
        FrameSetTimer(frame, 7, c.seconds);
        for (int i = 0; i < 5; ++i)
            Tick(c.tick);
        ASSERT_EQ(m_fired.size(), 1u);
        EXPECT_EQ(m_fired[0].frameId, frame);
        EXPECT_EQ(m_fired[0].code, 7u);
        EXPECT_EQ(m_fired[0].tick, c.firesIn);
        EXPECT_FLOAT_EQ(m_fired[0].elapsed, c.elapsed);
        // One-shot: the node went with the message.
        EXPECT_EQ(IFrameTimerCount(frame), 0u);
        FrameDestroy(frame);
    }
}

TEST_F(FrameTimers, TimersOfTheSameCodeBothFireAndStopTogether) {
    uint32_t frame = Make();
    FrameSetTimer(frame, 1, 0);
    FrameSetTimer(frame, 1, 0.1f);
    Tick(0.2f);
    EXPECT_EQ(Order(), (std::vector<std::string>{std::to_string(frame) + ":1", std::to_string(frame) + ":1"}));

    m_fired.clear();
    FrameSetTimer(frame, 1, 0);
    FrameSetTimer(frame, 2, 0);
    FrameSetTimer(frame, 1, 0);
    EXPECT_EQ(IFrameTimerCount(frame), 3u);
    FrameStopTimer(frame, 1);
    EXPECT_EQ(IFrameTimerCount(frame), 1u);
    // An unknown code changes nothing.
    FrameStopTimer(frame, 9);
    Tick(0.1f);
    EXPECT_EQ(Order(), (std::vector<std::string>{std::to_string(frame) + ":2"}));
}

TEST_F(FrameTimers, FramesRunInTheOrderTheyLastSetATimerAndNodesInTheOrderSet) {
    uint32_t a = Make(), b = Make(), c = Make();
    FrameSetTimer(a, 1, 0);
    FrameSetTimer(b, 2, 0);
    FrameSetTimer(c, 3, 0);
    FrameSetTimer(a, 4, 0);  // a moves behind c
    FrameSetTimer(b, 5, 1);  // b too, with one that is not due
    Tick(0.1f);
    auto ev = [](uint32_t frame, int code) { return std::to_string(frame) + ":" + std::to_string(code); };
    EXPECT_EQ(Order(), (std::vector<std::string>{ev(c, 3), ev(a, 1), ev(a, 4), ev(b, 2)}));
}

TEST_F(FrameTimers, ARearmingZeroSecondTimerFiresOncePerTick) {
    uint32_t frame = Make();
    m_onTimer = [](uint32_t id, const FrameMsgTimer& msg) { FrameSetTimer(id, msg.code, 0); };
    FrameSetTimer(frame, 3, 0);
    for (int i = 0; i < 4; ++i)
        Tick(0.016f);
    ASSERT_EQ(m_fired.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(m_fired[i].tick, i + 1);
        // Each new timer starts counting in the tick after it was set.
        EXPECT_FLOAT_EQ(m_fired[i].elapsed, 0.016f);
    }
}

TEST_F(FrameTimers, TimersSetDuringARunFirstCountInTheNextTick) {
    struct Case {
        const char* name;
        bool onWalked;  // the new timer goes to the frame that fired (walked already) or to one not walked yet
    };
    for (const Case& c : {Case{"on a frame walked already", true}, Case{"on a frame not walked yet", false}}) {
        SCOPED_TRACE(c.name);
        m_fired.clear();
        m_tick = 0;
        uint32_t first = Make(), second = Make();
        // first: a trigger of 0 seconds and a slow timer of 1 second; second: a slow timer.
        FrameSetTimer(first, 1, 0);
        FrameSetTimer(first, 2, 1);
        FrameSetTimer(second, 2, 1);
        uint32_t target = c.onWalked ? first : second;
        m_onTimer = [target](uint32_t, const FrameMsgTimer& msg) {
            if (msg.code == 1)
                FrameSetTimer(target, 5, 0.1f);  // the target moves to the end of the frame list
        };
        Tick(0.4f);
        EXPECT_EQ(Order(), (std::vector<std::string>{std::to_string(first) + ":1"}));
        m_fired.clear();
        Tick(0.4f);
        // The new timer counted only this tick's 0.4; the slow ones were advanced once per tick.
        ASSERT_EQ(m_fired.size(), 1u);
        EXPECT_EQ(m_fired[0].frameId, target);
        EXPECT_EQ(m_fired[0].code, 5u);
        EXPECT_FLOAT_EQ(m_fired[0].elapsed, 0.4f);
        m_fired.clear();
        Tick(0.4f);
        ASSERT_EQ(m_fired.size(), 2u);
        for (const Fired& f : m_fired) {
            EXPECT_EQ(f.code, 2u);
            EXPECT_FLOAT_EQ(f.elapsed, 0.4f + 0.4f + 0.4f);
        }
        m_onTimer = nullptr;
        FrameDestroy(first);
        FrameDestroy(second);
    }
}

TEST_F(FrameTimers, AFrameGainingItsFirstTimerDuringARunWaitsForTheNextTick) {
    uint32_t trigger = Make();
    uint32_t made = 0;
    m_onTimer = [this, &made](uint32_t, const FrameMsgTimer& msg) {
        if (msg.code != 1)
            return;
        made = Make();
        FrameSetTimer(made, 2, 0);
    };
    FrameSetTimer(trigger, 1, 0);
    Tick(0.25f);
    EXPECT_EQ(Order(), (std::vector<std::string>{std::to_string(trigger) + ":1"}));
    Tick(0.25f);
    ASSERT_EQ(m_fired.size(), 2u);
    EXPECT_EQ(m_fired[1].frameId, made);
    EXPECT_EQ(m_fired[1].tick, 2);
    EXPECT_FLOAT_EQ(m_fired[1].elapsed, 0.25f);
}

TEST_F(FrameTimers, AHandlerThatDestroysItsFrameEndsOnlyThatFramesWalk) {
    uint32_t doomed = Make(), other = Make();
    FrameSetTimer(doomed, 1, 0);
    FrameSetTimer(doomed, 2, 0);
    FrameSetTimer(other, 3, 0);
    m_onTimer = [](uint32_t id, const FrameMsgTimer& msg) {
        if (msg.code == 1)
            FrameDestroy(id);
    };
    Tick(0.1f);
    EXPECT_FALSE(FrameIsValid(doomed));
    EXPECT_EQ(Order(), (std::vector<std::string>{std::to_string(doomed) + ":1", std::to_string(other) + ":3"}));
    Tick(0.1f);
    EXPECT_EQ(m_fired.size(), 2u);
}

TEST_F(FrameTimers, AHandlerMayDestroyOrStopWhatItsRunHasNotReachedYet) {
    uint32_t a = Make(), b = Make();
    FrameSetTimer(a, 1, 0);
    FrameSetTimer(a, 2, 0);
    FrameSetTimer(a, 3, 0);
    FrameSetTimer(b, 4, 0);
    m_onTimer = [b](uint32_t id, const FrameMsgTimer& msg) {
        if (msg.code == 1) {
            FrameStopTimer(id, 2);  // the next node of the walk
            FrameDestroy(b);        // a frame later in the run
        }
    };
    Tick(0.1f);
    EXPECT_EQ(Order(), (std::vector<std::string>{std::to_string(a) + ":1", std::to_string(a) + ":3"}));
}

TEST_F(FrameTimers, ADestroyedFrameTakesItsTimersAlong) {
    uint32_t parent = Make();
    uint32_t child = FrameCreate(parent, 0, 0, TestFrameProc<0>, 0, nullptr);
    FrameSetTimer(parent, 1, 0);
    FrameSetTimer(child, 2, 0);
    FrameSetTimer(child, 3, 5);
    FrameDestroy(parent);
    Tick(10);
    EXPECT_TRUE(m_fired.empty());
    // The ids come back after the time step; their new frames start without timers.
    IFrameReleaseIds();
    uint32_t again = Make();
    EXPECT_EQ(IFrameTimerCount(again), 0u);
    Tick(10);
    EXPECT_TRUE(m_fired.empty());
}

TEST_F(FrameTimers, BadIntervalsAndFramesStop) {
    uint32_t frame = Make();
    EXPECT_ASSERT(FrameSetTimer(frame, 1, -0.001f), "seconds >= 0");
    EXPECT_ASSERT(FrameSetTimer(frame, 1, NAN), "seconds >= 0");
    EXPECT_ASSERT(FrameSetTimer(frame, 1, INFINITY), "seconds < (float)HUGE_VAL");
    EXPECT_ASSERT(FrameSetTimer(0, 1, 1), "frameId");
    EXPECT_ASSERT(FrameStopTimer(frame + 100, 1), "Validate(id)");
}
