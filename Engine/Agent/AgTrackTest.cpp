// The tracks on open ground (no map loaded): remote copies replaying the server's recorded
// movements, history blocks reused by age, and the controlled agent's prediction checked
// against the server's movements.

#include "Engine/Agent/AgTrack.h"

#include "Engine/Agent/AgTestWorld.h"

#include <gtest/gtest.h>

namespace {

class AgTrack : public AgTestWorld {
protected:
    static Vec2 Point(CAgent* record) { return record->GetCurrentPoint(record->Now()).position; }
    // The client clock forward, then the frame's track correction.
    static void Frame(uint32_t ms) {
        Step(WORLD_CLIENT, ms);
        AgentTrackUpdate();
    }
    static AgentTracking* Tracking() { return &IAgentGetContext()->tracking; }
};

TEST_F(AgTrack, ARemoteCopyReplaysTheTrackAndIsPulledToItsEndAfterwards) {
    Create(1);
    Sync(1)->MoveTo(At(1100, 1000), 0, (uint32_t)-1);  // 50 units a second: ends at 2000 ms
    AgentTrackUpdate();
    EXPECT_TRUE(Copy(1)->IsMoving()) << "aimed at the track's end";
    Frame(1000);
    EXPECT_NEAR(Point(Copy(1)).x, 1050, 1);
    Frame(1100);
    EXPECT_NEAR(Point(Copy(1)).x, 1100, 0.01f);
    // Pushed away once the server's movement has ended: within 250 ms the track still holds...
    Copy(1)->Teleport(At(1100, 1100));
    Frame(100);
    EXPECT_EQ(Point(Copy(1)).y, 1000);
    Copy(1)->Teleport(At(1100, 1100));
    Frame(300);
    // ...and past it the copy is pulled onto the last end.
    EXPECT_EQ(Point(Copy(1)).x, 1100);
    EXPECT_EQ(Point(Copy(1)).y, 1000);
}

TEST_F(AgTrack, ACopyFarOffIsTeleportedANearOneOnlyReAimed) {
    const struct {
        float off;
        bool teleported;
    } cases[] = {{30, true}, {20, false}};
    for (const auto& c : cases) {
        Create(1);
        Sync(1)->MoveTo(At(2000, 1000), 0, (uint32_t)-1);
        Copy(1)->Teleport(At(1000, 1000 + c.off));
        AgentTrackUpdate();
        EXPECT_EQ(Point(Copy(1)).y, c.teleported ? 1000 : 1000 + c.off) << c.off;
        EXPECT_TRUE(Copy(1)->IsMoving()) << c.off;
        EXPECT_EQ(Copy(1)->m_targetPoint.position.x, 2000) << c.off;
        AgentDestroyAll(true);
    }
}

TEST_F(AgTrack, AFullBlockIsReusedOnlyWhenItsLastEntryIsOldEnough) {
    const struct {
        uint32_t age;
        unsigned blocks;
    } cases[] = {{5001, 1}, {4999, 2}};
    for (const auto& c : cases) {
        Create(1);
        // Every movement to a new end is a new entry.
        for (unsigned i = 0; i < AGENT_HISTORY_BLOCK_ENTRIES; ++i)
            Sync(1)->MoveTo(At(3000, 1000 + (float)i), 0, (uint32_t)-1);
        ASSERT_EQ(Tracking()->blocks.Count(), 1u);
        ASSERT_EQ(Tracking()->blocks[0]->count, AGENT_HISTORY_BLOCK_ENTRIES);
        Step(WORLD_SYNC, c.age);
        Sync(1)->MoveTo(At(3000, 5000), 0, (uint32_t)-1);
        EXPECT_EQ(Tracking()->blocks.Count(), c.blocks) << c.age;
        const AgentHistoryEntry* newest = Tracking()->states[1].history;
        ASSERT_TRUE(newest);
        EXPECT_EQ(newest->older == nullptr, c.age > 5000) << "a reused block takes the history with it";
        AgentDestroyAll(true);
        EXPECT_EQ(Tracking()->blocks.Count(), 0u) << "freed with the last record";
    }
}

TEST_F(AgTrack, TheServerMovementIsCheckedAgainstThePrediction) {
    const struct {
        const char* what;
        Vec2 server;
        bool kept;
    } cases[] = {
        {"near the predicted path", {1400, 1080}, true},
        {"150 off but reachable", {1000, 1150}, true},
        {"400 away", {1000, 1400}, false},
    };
    for (const auto& c : cases) {
        Create(1);
        Create(2, 3000, 3000);
        PathPosition target = At(2000, 1000);
        AgentMove(1, &target, 0.5f, 1, 5);
        Copy(2)->Teleport(At(3000, 3100));  // a remote copy off its record
        Sync(1)->Teleport({c.server, 0, nullptr});
        EXPECT_EQ(AgentTrackIsClientControlled(1), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(Copy(1)->m_targetPoint.position.x, 2000) << c.what;
            EXPECT_EQ(Point(Copy(2)).y, 3100) << c.what;
        } else {
            // Every copy rebuilt from its server record.
            EXPECT_EQ(Point(Copy(1)).x, c.server.x) << c.what;
            EXPECT_EQ(Point(Copy(1)).y, c.server.y) << c.what;
            EXPECT_EQ(Point(Copy(2)).y, 3000) << c.what;
        }
        AgentDestroyAll(true);
    }
}

TEST_F(AgTrack, AServerMoveWithFacingNineIsAlwaysAccepted) {
    for (uint32_t facing : {9u, 1u}) {
        Create(1);
        Sync(1)->Teleport(At(3000, 3000));
        PathPosition target = At(1500, 1000);
        AgentMove(1, &target, 0.5f, 1, 5);
        Sync(1)->SetSpeedAndFacing(0.5f, facing);
        Sync(1)->MoveTo(At(3500, 3000), 0, (uint32_t)-1);
        EXPECT_EQ(AgentTrackIsClientControlled(1), facing == 9) << facing;
        AgentDestroyAll(true);
    }
}

TEST_F(AgTrack, ATimeSetDropsTheHistories) {
    Create(1);
    Sync(1)->MoveTo(At(2000, 1000), 0, (uint32_t)-1);
    ASSERT_TRUE(Tracking()->states[1].history);
    AgentTrackDropHistories();
    IAgentTimeSet(900000);
    EXPECT_FALSE(Tracking()->states[1].history);
    AgentTrackUpdate();
    EXPECT_FALSE(Copy(1)->IsMoving()) << "no track left to replay";
}

}  // namespace
