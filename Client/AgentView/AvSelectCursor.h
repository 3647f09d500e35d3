#pragma once
// What target selection keeps of walking: the ground point the player last clicked (the target
// cursor) and the movement stick's direction in the world. Both belong to the selection module.

#include "Client/AgentView/AvSelect.h"

// The stick's direction steers the automatic target in mode 1.
inline void AvSelectSetStickDirection(const Vec2& direction) {
    AvSelectSetSteerDirection(direction);
}
