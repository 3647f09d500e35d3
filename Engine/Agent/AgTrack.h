#pragma once
// The tracking part of the agent model: which records are alive, which agent the player
// controls, and the client clock's carried state. Recording the server's movements as a history
// and pulling the client copies back onto it come with the reconciliation of the two worlds;
// until then no movement is recorded and a frame corrects nothing.

#include "Base/Rtl/Array.h"
#include "Engine/Agent/AgApi.h"

#include <stdint.h>

class CAgent;
struct AgentHistoryEntry;

struct AgentTrackState {
    uint32_t clientControlled;
    AgentHistoryEntry* history;
    PathPosition lastEnd;
    uint32_t lastEndTime;
};

struct AgentTracking {
    uint32_t m_agentCount = 0;  // records alive, each world's counted once
    uint32_t remainder = 0;     // 0..31, the client rate's carried fraction
    uint32_t controlledAgent = 0;
    uint32_t previousStall = 0;  // time since tick at the previous frame
    MsgConn* connection = nullptr;
    TArray<AgentTrackState> states{64};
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
