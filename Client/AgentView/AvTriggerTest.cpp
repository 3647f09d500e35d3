#include "Client/AgentView/AvTrigger.h"

#include "Client/AgentView/AvTestWorld.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using IAgentView::ActionChar;
using IAgentView::CTrigger;
using IAgentView::EffectChar;

// What a receiver saw: the trigger's type and first parameter, in firing order.
struct Fired {
    int32_t type;
    uintptr_t param1;
    bool operator==(const Fired& o) const { return type == o.type && param1 == o.param1; }
};
std::vector<Fired> g_fired;
// What the next receiver does while being fired.
enum class During { NOTHING, CANCEL_SELF, CANCEL_OTHER, CREATE_ZERO, CREATE_LATER };
During g_during;
CTrigger* g_other;

void Receive(CTrigger* trigger) {
    g_fired.push_back({trigger->type, trigger->param1});
    EXPECT_TRUE(trigger->fired);
    During during = g_during;
    g_during = During::NOTHING;
    switch (during) {
    case During::NOTHING:
        break;
    case During::CANCEL_SELF:
        AvTriggerCancel(trigger);
        break;
    case During::CANCEL_OTHER:
        AvTriggerCancel(g_other);
        break;
    case During::CREATE_ZERO:
        AvTriggerCreateWithCallback(2, 0, 99, 0, Receive);
        break;
    case During::CREATE_LATER:
        AvTriggerCreateWithCallback(2, 0.01f, 98, 0, Receive);
        break;
    }
}

// A view that records its triggers.
class TriggerView : public CAgentView {
public:
    explicit TriggerView(uint32_t agent) : CAgentView(agent, AV_KIND_GADGET) {}
    bool CollectModels(bool, float, TArray<HGrModel>*) override { return false; }
    void OnTrigger(CTrigger* trigger) override { Receive(trigger); }
};

class AvTriggerTest : public AvTestWorld {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(AvTestWorld::SetUp());
        g_fired.clear();
        g_during = During::NOTHING;
        g_other = nullptr;
    }
    static TriggerView* View(uint32_t agent) {
        CreateAgent(agent, 100, 100);
        TriggerView* view = new TriggerView(agent);
        EXPECT_TRUE(AvManagerAddView(view));
        return view;
    }
};

TEST_F(AvTriggerTest, DueTriggersFireEarliestFirstAndOnlyWhenDue) {
    struct Case {
        std::vector<float> delays;
        std::vector<float> ticks;
        std::vector<uintptr_t> fired;  // the delays' indexes, in firing order
    } cases[] = {
        {{0.5f, 0.2f}, {0.3f}, {1}},
        {{0.5f, 0.2f}, {0.3f, 0.3f}, {1, 0}},
        {{0.3f, 0.1f, 0.2f}, {1}, {1, 2, 0}},
        {{0.25f}, {0.1f, 0.1f}, {}},
        {{0}, {0.001f}, {0}},
    };
    for (const Case& c : cases) {
        g_fired.clear();
        for (size_t i = 0; i < c.delays.size(); ++i)
            AvTriggerCreateWithCallback(1, c.delays[i], i, 0, Receive);
        for (float dt : c.ticks)
            AvTriggerTick(dt);
        std::vector<uintptr_t> fired;
        for (const Fired& f : g_fired)
            fired.push_back(f.param1);
        EXPECT_EQ(fired, c.fired) << c.delays.size() << " triggers, first delay " << c.delays[0];
        EXPECT_EQ(AvTriggerGetCount(), c.delays.size() - c.fired.size());
        AvTriggerTick(10);  // drain for the next case
    }
}

TEST_F(AvTriggerTest, AgentTriggersReachOnlyAViewStillThere) {
    View(3);
    View(4);
    AvTriggerCreateForAgent(7, 0.1f, 30, 31, 3);
    AvTriggerCreateForAgent(8, 0.1f, 40, 41, 4);
    AvTriggerCreateForAgent(9, 0.1f, 50, 51, 5);  // never had a view
    AvManagerRemoveView(ManagerFindAgent(4));
    AvTriggerTick(0.2f);
    EXPECT_EQ(g_fired, (std::vector<Fired>{{7, 30}}));
    EXPECT_EQ(AvTriggerGetCount(), 0u) << "the others are freed without effect";
}

TEST_F(AvTriggerTest, ReceiversChangeTheQueueDuringThePass) {
    struct Case {
        During during;
        std::vector<uintptr_t> fired;
        unsigned left;
    } cases[] = {
        {During::NOTHING, {1, 2}, 0},
        {During::CANCEL_SELF, {1, 2}, 0},   // freed once, by its firing
        {During::CANCEL_OTHER, {1}, 0},     // the other never fires
        {During::CREATE_ZERO, {1, 2, 99}, 0},  // due at the tick's clock, as the second is
        {During::CREATE_LATER, {1, 2}, 1},  // due after the tick's clock
    };
    for (const Case& c : cases) {
        g_fired.clear();
        AvTriggerCreateWithCallback(1, 0.1f, 1, 0, Receive);
        g_other = AvTriggerCreateWithCallback(1, 0.2f, 2, 0, Receive);
        g_during = c.during;
        AvTriggerTick(0.2f);
        std::vector<uintptr_t> fired;
        for (const Fired& f : g_fired)
            fired.push_back(f.param1);
        EXPECT_EQ(fired, c.fired) << (int)c.during;
        EXPECT_EQ(AvTriggerGetCount(), c.left) << (int)c.during;
        AvTriggerTick(10);
    }
    // A trigger freed twice would hand its slot out twice.
    std::set<CTrigger*> slots;
    for (int i = 0; i < 8; ++i)
        slots.insert(AvTriggerCreateWithCallback(1, 1, 0, 0, nullptr));
    EXPECT_EQ(slots.size(), 8u);
}

TEST_F(AvTriggerTest, FireTimesKeepTheClockPrecisionLateInASession) {
    // Past 10^6 seconds a float steps by 1/16 s; a 10 ms trigger must still wait 10 ms.
    AvTriggerTick(1.0e6f);
    AvTriggerCreateWithCallback(1, 0.01f, 1, 0, Receive);
    AvTriggerTick(0.005f);
    EXPECT_TRUE(g_fired.empty());
    AvTriggerTick(0.006f);
    EXPECT_EQ(g_fired.size(), 1u);
}

TEST_F(AvTriggerTest, FireCancelAndDetachOutsideATick) {
    CTrigger* fired = AvTriggerCreateWithCallback(4, 5, 1, 0, Receive);
    CTrigger* cancelled = AvTriggerCreateWithCallback(4, 5, 2, 0, Receive);
    CTrigger* detached = AvTriggerCreateWithCallback(4, 5, 3, 0, Receive);
    TList<CTrigger> owner{&CTrigger::ownerLink};
    owner.Link(cancelled);
    owner.Link(detached);
    AvTriggerFire(fired);
    EXPECT_EQ(g_fired, (std::vector<Fired>{{4, 1}}));
    AvTriggerCancel(cancelled);
    AvTriggerDetach(detached);
    EXPECT_EQ(owner.Head(), nullptr) << "both left their owner's list";
    EXPECT_EQ(AvTriggerGetCount(), 0u);
    EXPECT_FALSE(detached->priority.IsLinked());
    AvTriggerTick(10);
    EXPECT_EQ(g_fired.size(), 1u) << "a detached trigger is no longer due";
    // The detached one is its holder's to fire or cancel.
    AvTriggerFire(detached);
    EXPECT_EQ(g_fired.size(), 2u);
}

TEST_F(AvTriggerTest, RecordsComeEmptyAndFreeingUnlinksWithoutFreeingOthers) {
    ActionChar* action = AvActionAlloc();
    EXPECT_FALSE(action->queueLink.IsLinked() || action->sequenceLink.IsLinked() || action->triggerLink.IsLinked());
    EXPECT_EQ(action->effects.Head(), nullptr);
    EffectChar* effects[2] = {AvEffectAlloc(), AvEffectAlloc()};
    TList<EffectChar> queue{&EffectChar::queueLink};
    for (EffectChar* effect : effects) {
        EXPECT_FALSE(effect->queueLink.IsLinked() || effect->effectLink.IsLinked());
        queue.Link(effect);
        action->effects.Link(effect);
    }
    // A trigger's action list lets go of its actions when the trigger ends.
    CTrigger* trigger = AvTriggerCreateWithCallback(1, 0, 0, 0, nullptr);
    trigger->actions.Link(action);
    AvTriggerTick(0.01f);
    EXPECT_FALSE(action->triggerLink.IsLinked());
    AvActionFree(action);
    for (EffectChar* effect : effects)
        EXPECT_FALSE(effect->effectLink.IsLinked()) << "unlinked from the freed action";
    EXPECT_EQ(queue.Head(), effects[0]) << "the effects themselves stay";
    AvEffectFree(effects[0]);
    EXPECT_EQ(queue.Head(), effects[1]);
    AvEffectFree(effects[1]);
    EXPECT_EQ(queue.Head(), nullptr);
}

TEST_F(AvTriggerTest, PoolsShutWithARecordOutWaitForItAndSayWhy) {
    EffectChar* late = AvEffectAlloc();
    AvRecordPoolsShutdown();
    EXPECT_EQ(m_log.ReadErrors().size(), 1u);
    // The block it sits in is still there.
    late->args[0] = 1;
    AvEffectFree(late);
    AvEffectFree(AvEffectAlloc());
}

}  // namespace
