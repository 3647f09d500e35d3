#pragma once
// What a moving agent meets: the borders of the cells it is linked into, the map's obstacles and
// other agents. Each check takes the world time t and the agent's current point P, keeps one
// event time, and returns whether it changed the agent's motion or links. The cell check is
// complete; obstacles and agent contacts come with the map's obstacle queries and detours, so
// until then nothing is ever met: their checks keep no event and change nothing.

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
