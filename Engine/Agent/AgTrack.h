#pragma once
// The tracking part of the agent model keeps the client world close to the server-synchronised
// one in two opposite ways. For every agent the player does not control, the server's
// movements are recorded as a short history, and every frame the client copy is compared with
// the point of that history at the client time: a copy that strays more than 25 units is put
// back on the track, a copy heading elsewhere is re-aimed at the track's next point. For the
// agent the player controls, the client's own predicted movements are recorded instead, and
// the server's movement for that agent is checked against them: a confirmed prediction costs
// nothing, a contradicted one ends client control and every copy is rebuilt from the server.

#include "Base/Rtl/Array.h"
#include "Engine/Agent/AgApi.h"

#include <stdint.h>

class CAgent;

// One recorded motion: from point at time, until the next (newer) entry's time, whose point is
// where it ends (for the newest entry, the state's last end).
struct AgentHistoryEntry {
    uint32_t time;
    AgentHistoryEntry* older;
    PathPosition point;
    Vec2 velocity;
    float maxSpeed;
    float moveSpeed;
    uint32_t facing;
};

constexpr unsigned AGENT_HISTORY_BLOCK_ENTRIES = 256;

struct AgentHistoryBlock {
    AgentHistoryEntry entries[AGENT_HISTORY_BLOCK_ENTRIES];
    unsigned count;
};

struct AgentTrackState {
    uint32_t clientControlled;
    AgentHistoryEntry* history;  // the newest entry, or null
    PathPosition lastEnd;        // the end of the movement recorded last
    uint32_t lastEndTime;        // when it ends (when it was recorded, for a standing one)
};

struct AgentTracking {
    AgentTracking() = default;
    AgentTracking(const AgentTracking&) = delete;
    AgentTracking& operator=(const AgentTracking&) = delete;
    ~AgentTracking();

    uint32_t m_agentCount = 0;  // records alive, each world's counted once
    uint32_t remainder = 0;     // 0..31, the client rate's carried fraction
    uint32_t controlledAgent = 0;
    uint32_t previousStall = 0;    // time since tick at the previous frame
    AgentSendFunc send = nullptr;  // the game connection's send path, null without one
    void* connection = nullptr;
    TArray<AgentTrackState> states{64};
    // Least recently used first; the last is the one entries are taken from.
    TArray<AgentHistoryBlock*> blocks{8};
};

// A record of the agent was created / deleted.
void AgentTrackCount(uint32_t agent);
void AgentTrackUncount(uint32_t agent);
void AgentTrackSetClientControlled(uint32_t agent);
void AgentTrackRelease(uint32_t agent);
bool AgentTrackIsClientControlled(uint32_t agent);
// After every change of a record's movement.
void AgentTrackOnMove(const CAgent* record);
// Once per frame, before the client world advances.
void AgentTrackUpdate();
// The clocks are about to jump: no recorded time stays comparable.
void AgentTrackDropHistories();
