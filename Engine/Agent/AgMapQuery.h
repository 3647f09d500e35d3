#pragma once
// The map services the agent model asks: walking distances and walks, positions, and the
// obstacles a moving disc meets. Without a current map (the model runs before a map loads and
// in its own tests) the world is open ground: distances are straight, every walk goes
// straight to its goal, every position is accepted and nothing blocks a movement.

#include "Engine/Agent/AgMap.h"
#include "Engine/Map/PathPosition.h"

#include <stdint.h>

// At most limit + 1.
float AgentPathDistance(const PathPosition& a, const PathPosition& b, float limit);
// The points of a walk from a toward b (at most maxCount): 0 when none is found.
unsigned AgentFindPath(const PathPosition& a, const PathPosition& b, float limit, unsigned maxCount,
                       PathPosition* points);
// The points of the walk from p along the displacement d.
unsigned AgentQueryMove(const PathPosition& p, const Vec2& d, unsigned maxCount, PathPosition* points);
bool AgentCheckPosition(const PathPosition& p);
// Seconds until a disc of radius at p moving at velocity (units per second) touches an obstacle
// of the cells of rect: +infinity for none; the obstacle's centre and radius when one is met.
float AgentQueryObstacle(const PathPosition& p, const Vec2& velocity, float radius, const AgentCellRect& rect,
                         Vec2* centre, float* obstacleRadius);
