#pragma once
// What a moving agent meets: the borders of the cells it is linked into, the map's obstacles and
// other agents. Each check takes the world time t and the agent's current point P, keeps one
// event time, and returns whether it changed the agent's motion or links. A contact stops the
// agent, ends its movement as arrived (at its target agent) or starts a side-step detour, at
// most 6 per movement; only client copies report stops and arrivals.

#include "Engine/Agent/AgApi.h"
#include "Engine/Agent/AgMap.h"

#include <stdint.h>

class CAgent;

// The cells a disc of radius r at p touches, with a cell of margin on every side.
AgentCellRect AgentDiscCellRect(const Vec2& p, float r);
// The presence radius: half the definition's spacing plus the bounding radius.
float AgentPresenceRadius(const CAgent* agent);

bool AgentCellCheck(CAgent* agent, uint32_t t, const PathPosition& P);
bool AgentObstacleCheck(CAgent* agent, uint32_t t, const PathPosition& P);
bool AgentContactCheck(CAgent* agent, uint32_t t, const PathPosition& P, bool recalcAll, bool forced);
bool AgentOthersContactCheck(CAgent* agent, uint32_t t, const PathPosition& P, bool recalcAll, bool forced);

// The squared distance at which two agents touch.
float AgentCombinedRadiusSq(const CAgent* a, const CAgent* b);
// Seconds until two discs at squared distance d2, closing at relative speed squared w2 with
// the dot product dw of distance and relative velocity, come within the squared radius R2:
// +infinity when they never do. Discs already overlapping touch now (0).
float AgentTimeToContact(float d2, float w2, float dw, float R2);
// The side-step point around what the agent touches at C, or AGENT_INVALID_POSITION.
PathPosition AgentDetourPoint(const CAgent* agent, const PathPosition& P, const Vec2& C, float R2);
// Whether the agent can step from P toward D without meeting another agent or an obstacle at once.
bool AgentCanStep(const CAgent* agent, const PathPosition& P, const PathPosition& D);
