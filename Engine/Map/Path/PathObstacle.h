#pragma once
// Circular obstacles (trees, rocks) in a grid of 1024-unit cells over the map rectangle,
// rows from its largest y; an obstacle spanning several cells is kept once in each. They
// are not cut out of the walkable area: position checks and movement ask the grid.

#include "Base/Rtl/Array.h"
#include "Engine/Map/Path/PathData.h"
#include "Engine/Map/Services/MsChunk.h"

constexpr float PATH_OBSTACLE_CELL = 1024;
// The stored form's limits: a byte count per cell and u16 indices and sizes.
constexpr uint32_t PATH_OBSTACLE_CELL_MAX = 255;
constexpr uint32_t PATH_OBSTACLE_GRID_MAX = 65535;

// Entries past a cell's or the grid's limit are dropped with a log line.
void PathObstacleGridBuild(PathObstacleGrid* grid, const RectF& mapRect, unsigned count, const PathObstacle* obstacles);
// The body of record 13.
void PathObstacleGridWrite(const PathObstacleGrid* grid, TArray<uint8_t>* buffer);
// False, logged, when the body does not hold a whole grid whose cells stay within its entries.
bool PathObstacleGridRead(PathObstacleGrid* grid, MsReader* reader);

// Strictly inside the map rectangle and inside an obstacle.
bool PathObstaclesCover(const PathObstacleGrid* grid, const RectF& mapRect, const Vec2& point);


// The fraction of d after which a body of radius moving from start along d first touches an
// obstacle of the cells its ray crosses within searchRect: 0 when it already overlaps one it
// approaches, +infinity (centre +infinity, radius 0) for none.
float PathQueryObstacle(PathState* path, const PathPosition& start, const Vec2& d, float radius,
                        const RectF& searchRect, Vec2* obstacleCenter, float* obstacleRadius);
