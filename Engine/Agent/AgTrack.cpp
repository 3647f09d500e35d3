#include "Engine/Agent/AgTrack.h"

#include "Base/Os/Linux/Exe/ExeAssert.h"
#include "Engine/Agent/AgContext.h"

static AgentTracking* Tracking() {
    return &IAgentGetContext()->tracking;
}

void AgentTrackCount(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    if (agent >= tracking->states.Count())
        tracking->states.SetCountZero(agent + 1);
    if (tracking->controlledAgent == agent)
        tracking->controlledAgent = 0;
    ++tracking->m_agentCount;
}

void AgentTrackUncount(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    if (agent < tracking->states.Count())
        tracking->states[agent] = {};
    ASSERT(tracking->m_agentCount);
    if (--tracking->m_agentCount)
        return;
    tracking->controlledAgent = 0;
    tracking->previousStall = 0;
    tracking->remainder = 0;
    tracking->states.Trim(0);
}

void AgentTrackSetClientControlled(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    ASSERT(agent < tracking->states.Count());
    AgentTrackState* state = &tracking->states[agent];
    if (state->clientControlled)
        return;
    tracking->controlledAgent = agent;
    state->clientControlled = 1;
    state->history = nullptr;
}

void AgentTrackRelease(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    if (agent >= tracking->states.Count() || !tracking->states[agent].clientControlled)
        return;
    tracking->states[agent].clientControlled = 0;
    tracking->states[agent].history = nullptr;
}

bool AgentTrackIsClientControlled(uint32_t agent) {
    AgentTracking* tracking = Tracking();
    return agent < tracking->states.Count() && tracking->states[agent].clientControlled;
}

void AgentTrackOnMove(const CAgent*) {
    // Nothing is recorded until the history exists.
}

void AgentTrackUpdate() {
    // No history, so no client copy has a track to be pulled back onto.
}
